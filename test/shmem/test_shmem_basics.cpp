/* Page sizes, region names and paths, boot and halt with the topology and
   the base directory. */

#include "shmem_test.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/resource.h>

using namespace shmem_test;

TEST( ShmemPageSz, NamesAndNumbers ) {
  // lg is what the log2 conversion must return and sz what the byte conversion must return; -1 and
  // 0 mean "unknown". The two differ for plain numbers: "21" is a valid log2 but no size, and
  // "2097152" the reverse.
  struct Case { char const * text; int lg; ulong sz; };
  static Case const cases[] = {
    { "normal",     12, 4096UL       }, { "huge",     21, 2097152UL    },
    { "HUGE",       21, 2097152UL    }, { "Huge",     21, 2097152UL    },
    { "gigantic",   30, 1073741824UL }, { "GiGaNtIc", 30, 1073741824UL },
    { "medium",     -1, 0UL          }, { "",         -1, 0UL          },
    /* Each conversion reads only its own kind of number. */
    { "12",         12, 0UL          }, { "21",       21, 0UL          },
    { "30",         30, 0UL          }, { "0x15",     21, 0UL          },
    { "4096",       -1, 4096UL       }, { "2097152",  -1, 2097152UL    },
    { "0x200000",   -1, 2097152UL    }, { "1073741824", -1, 1073741824UL },
    { "13",         -1, 0UL          }, { "8192",     -1, 0UL          },
    { "huge2",      -1, 0UL          }, { " huge",    -1, 0UL          },
  };
  for( Case const & c : cases ) {
    SCOPED_TRACE( c.text );
    // Names match in any letter case but only as a whole, so "huge2" and " huge" are refused.
    // Numbers may be hex: "0x15" is 21.
    EXPECT_EQ( qz_cstr_to_shmem_lg_page_sz( c.text ), c.lg );
    EXPECT_EQ( qz_cstr_to_shmem_page_sz( c.text ), c.sz );
  }
  // NULL is accepted and gives the same answer as unknown text, so callers can pass on an option
  // that was not set.
  EXPECT_EQ( qz_cstr_to_shmem_lg_page_sz( NULL ), QZ_SHMEM_UNKNOWN_LG_PAGE_SZ );
  EXPECT_EQ( qz_cstr_to_shmem_page_sz( NULL ), QZ_SHMEM_UNKNOWN_PAGE_SZ );
}

TEST( ShmemPageSz, ToText ) {
  EXPECT_STREQ( qz_shmem_lg_page_sz_to_cstr( 12 ), "normal" );
  EXPECT_STREQ( qz_shmem_lg_page_sz_to_cstr( 21 ), "huge" );
  EXPECT_STREQ( qz_shmem_lg_page_sz_to_cstr( 30 ), "gigantic" );
  EXPECT_STREQ( qz_shmem_lg_page_sz_to_cstr( 13 ), "unknown" );
  EXPECT_STREQ( qz_shmem_lg_page_sz_to_cstr( -1 ), "unknown" );
  EXPECT_STREQ( qz_shmem_page_sz_to_cstr( 4096UL ), "normal" );
  EXPECT_STREQ( qz_shmem_page_sz_to_cstr( 2097152UL ), "huge" );
  EXPECT_STREQ( qz_shmem_page_sz_to_cstr( 1073741824UL ), "gigantic" );
  EXPECT_STREQ( qz_shmem_page_sz_to_cstr( 8192UL ), "unknown" );
  EXPECT_STREQ( qz_shmem_page_sz_to_cstr( 0UL ), "unknown" );
  /* Every name round-trips and fits its declared buffer. */
  for( int lg : { 12, 21, 30 } ) {
    char const * name = qz_shmem_lg_page_sz_to_cstr( lg );
    // Strictly less, because the buffer also has to hold the terminator: "gigantic" has 8
    // characters and needs 9 bytes.
    EXPECT_LT( strlen( name ), QZ_SHMEM_PAGE_SZ_CSTR_MAX );
    EXPECT_EQ( qz_cstr_to_shmem_lg_page_sz( name ), lg );
    EXPECT_STREQ( qz_shmem_page_sz_to_cstr( 1UL << lg ), name );
  }
  // Chosen around the three valid sizes: 4095 is one short of a page, while 8192 and 2147483648
  // are powers of two, so a test for a power of two alone would let them through.
  for( ulong sz : { 0UL, 1UL, 4095UL, 4096UL, 8192UL, 2097152UL, 1073741824UL, 2147483648UL } )
    EXPECT_EQ( qz_shmem_is_page_sz( sz ), sz==4096UL || sz==2097152UL || sz==1073741824UL ) << sz;
}

TEST( ShmemName, Rule ) {
  // 39 characters is the longest name allowed and 40 the first that is too long.
  std::string n39( 39, 'a' ), n40( 40, 'a' );
  struct Case { std::string name; ulong len; };
  // A length of 0 means "refused", so one call both checks and measures a name. The first
  // character must be a letter or digit; after it dots, dashes and underscores may follow. That
  // rules out "..", hidden names and anything with a slash, so a name can't lead out of its
  // directory.
  Case const cases[] = {
    { "a", 1 }, { "a_b-c.d", 7 }, { "0", 1 }, { "Z9", 2 }, { "a..", 3 }, { n39, 39 },
    { n40, 0 }, { "", 0 }, { "_a", 0 }, { "-a", 0 }, { ".a", 0 }, { ".", 0 }, { "..", 0 },
    { "a/b", 0 }, { "a b", 0 }, { "a\tb", 0 }, { "a\xc3\xa9", 0 }, { "a:b", 0 },
    { n39 + "/", 0 },
  };
  for( Case const & c : cases ) {
    SCOPED_TRACE( c.name );
    EXPECT_EQ( qz_shmem_name_len( c.name.c_str() ), c.len );
  }
  EXPECT_EQ( qz_shmem_name_len( NULL ), 0UL );
  /* No byte past the 40th is read: a name without a terminator in its
     buffer is refused. */
  char unterminated[ QZ_SHMEM_NAME_MAX ];
  // No byte of the buffer is zero, so a scan that ran on to find the terminator would read beyond
  // the array.
  memset( unterminated, 'b', sizeof(unterminated) );
  EXPECT_EQ( qz_shmem_name_len( unterminated ), 0UL );
}

TEST( ShmemPath, Format ) {
  boot( "/mnt/.qz" );
  char buf[ QZ_SHMEM_PRIVATE_PATH_BUF_MAX ];
  // The path is the base, "/.", the page-size name, "/" and the region name. The function returns
  // the caller's buffer, so a second call with the same buffer overwrites the first result.
  EXPECT_STREQ( qz_shmem_private_path( "blocks", QZ_SHMEM_HUGE_PAGE_SZ, buf ), "/mnt/.qz/.huge/blocks" );
  EXPECT_STREQ( qz_shmem_private_path( "x", QZ_SHMEM_NORMAL_PAGE_SZ, buf ), "/mnt/.qz/.normal/x" );
  halt();
  /* The longest base, page-size name and region name fit without a cut. */
  std::string base = "/" + std::string( 204, 'b' );
  std::string name( 39, 'n' );
  boot( base.c_str() );
  EXPECT_EQ( std::string( qz_shmem_private_path( name.c_str(), QZ_SHMEM_GIGANTIC_PAGE_SZ, buf ) ),
             base + "/.gigantic/" + name );
  // A base of 205, "/.gigantic/" with 11 and a name of 39 add up to 255 characters, which with the
  // terminator fills the buffer exactly. Raising the limit for the base or the name means raising
  // the buffer size too.
  EXPECT_EQ( strlen( buf ), QZ_SHMEM_PRIVATE_PATH_BUF_MAX - 1UL );
  halt();
}

TEST( ShmemBoot, TopologyMatchesSysfs ) {
  std::vector<ulong> node_of = cpu_nodes();
  ASSERT_FALSE( node_of.empty() );
  // Before the first boot the counts are 0 and lookups fail. This holds only if every earlier test
  // in the process has halted.
  EXPECT_EQ( qz_shmem_cpu_cnt(), 0UL );
  EXPECT_EQ( qz_shmem_numa_idx( 0UL ), ULONG_MAX );

  for( int round=0; round<2; round++ ) {   /* a second boot rebuilds all */
    boot();
    ulong cpu_cnt = qz_shmem_cpu_cnt(), numa_cnt = qz_shmem_numa_cnt();
    ASSERT_EQ( cpu_cnt, node_of.size() );
    ASSERT_GE( numa_cnt, 1UL );
    for( ulong c=0UL; c<cpu_cnt; c++ ) {
      ulong n = qz_shmem_numa_idx( c );
      EXPECT_EQ( n, node_of[ c ] ) << "cpu " << c;
      if( n>=numa_cnt ) continue;
      /* The node's entry is its lowest CPU. */
      ulong lowest = c;
      // With CPUs on nodes 0, 0, 1, 1, CPU 3 finds CPU 2 first, so node 1 must answer 2. If no
      // lower CPU shares the node, c itself is the lowest.
      for( ulong d=0UL; d<c; d++ ) if( node_of[ d ]==n ) { lowest = d; break; }
      EXPECT_EQ( qz_shmem_cpu_idx( n ), lowest ) << "node " << n;
    }
    // The count itself is the first index out of range, and ULONG_MAX guards against a check that
    // adds one and wraps around to 0.
    EXPECT_EQ( qz_shmem_numa_idx( cpu_cnt ), ULONG_MAX );
    EXPECT_EQ( qz_shmem_cpu_idx( numa_cnt ), ULONG_MAX );
    EXPECT_EQ( qz_shmem_numa_idx( ULONG_MAX ), ULONG_MAX );
    halt();
    // Halt must clear everything that boot has set, or old topology and paths would still be
    // served while the library is down.
    EXPECT_EQ( qz_shmem_cpu_cnt(), 0UL );
    EXPECT_EQ( qz_shmem_numa_cnt(), 0UL );
    EXPECT_EQ( qz_shmem_numa_idx( 0UL ), ULONG_MAX );
    EXPECT_EQ( qz_shmem_cpu_idx( 0UL ), ULONG_MAX );
    EXPECT_EQ( qz_shmem_private_base_len, 0UL );
    EXPECT_STREQ( qz_shmem_private_base, "" );
  }
}

TEST( ShmemBoot, LogLinesAndRecursiveLock ) {
  ErrCapture err;
  // The option's value ends in two slashes, and the log line below must show the path without
  // them.
  static char a0[] = "prog", a1[] = "--shmem-path", a2[] = "/srv/qz//", a3[] = "host-arg";
  char * argv[] = { a0, a1, a2, a3, NULL };
  char ** pargv = argv;
  int argc = 4;
  unsetenv( "QZ_SHMEM_PATH" );
  qz_shmem_private_boot( &argc, &pargv );
  std::string text = err.take();
  EXPECT_NE( text.find( "qz_shmem: booting" ), std::string::npos ) << text;
  EXPECT_NE( text.find( "qz_shmem: --shmem-path /srv/qz\n" ), std::string::npos ) << text;
  EXPECT_NE( text.find( "qz_shmem: boot success" ), std::string::npos ) << text;
  EXPECT_LT( text.find( "booting" ), text.find( "boot success" ) );
  // Boot takes its own option and value out of the command line: four arguments become two,
  // "host-arg" moves up to argv[1], and the closing NULL moves with it.
  ASSERT_EQ( argc, 2 );
  EXPECT_STREQ( argv[1], "host-arg" );
  EXPECT_EQ( argv[2], nullptr );

  /* The lock may be taken again by its holder. */
  ASSERT_EQ( pthread_mutex_lock( qz_shmem_private_lock ), 0 );
  // trylock by the thread that already holds the lock succeeds only on a recursive mutex; a plain
  // one would answer EBUSY. Each of the two acquisitions needs its own unlock, or halt would run
  // with the lock still held.
  EXPECT_EQ( pthread_mutex_trylock( qz_shmem_private_lock ), 0 );
  EXPECT_EQ( pthread_mutex_unlock( qz_shmem_private_lock ), 0 );
  EXPECT_EQ( pthread_mutex_unlock( qz_shmem_private_lock ), 0 );

  qz_shmem_private_halt();
  text = err.take();
  EXPECT_NE( text.find( "qz_shmem: halting" ), std::string::npos ) << text;
  EXPECT_NE( text.find( "qz_shmem: halt success" ), std::string::npos ) << text;
  EXPECT_EQ( text.find( "WARNING" ), std::string::npos ) << text;
}

TEST( ShmemBoot, BaseDirectory ) {
  struct Case { std::string arg; std::string base; };
  // Trailing slashes are dropped, but a path of nothing else keeps one, so "///" stays the root.
  // The limit of 205 characters applies after that: 205 followed by two slashes is accepted. A
  // relative path is taken as given.
  Case const cases[] = {
    { "/mnt/.qz/", "/mnt/.qz" }, { "/mnt/.qz///", "/mnt/.qz" }, { "/", "/" }, { "///", "/" },
    { "rel/dir", "rel/dir" }, { "/" + std::string( 204, 'p' ), "/" + std::string( 204, 'p' ) },
    { "/" + std::string( 204, 'p' ) + "//", "/" + std::string( 204, 'p' ) },
  };
  for( Case const & c : cases ) {
    SCOPED_TRACE( c.arg );
    boot( c.arg.c_str() );
    EXPECT_EQ( std::string( qz_shmem_private_base ), c.base );
    EXPECT_EQ( qz_shmem_private_base_len, c.base.size() );
    halt();
  }
  // A null argument stands for no path at all, and the base falls back to the default, 8
  // characters long.
  boot( NULL );
  EXPECT_STREQ( qz_shmem_private_base, "/mnt/.qz" );
  EXPECT_EQ( qz_shmem_private_base_len, 8UL );
  halt();
}

TEST( ShmemBoot, CommandLineWinsOverEnvironment ) {
  static char a0[] = "prog", a1[] = "--shmem-path", a2[] = "/first", a3[] = "--shmem-path", a4[] = "/last";
  char * argv[] = { a0, a1, a2, a3, a4, NULL };
  char ** pargv = argv;
  int argc = 5;
  setenv( "QZ_SHMEM_PATH", "/from/env", 1 );
  {
    ErrCapture quiet;
    qz_shmem_private_boot( &argc, &pargv );
  }
  // The option appears twice and the last one wins, over the environment as well. Both pairs are
  // removed, so argc falls from 5 to 1.
  EXPECT_STREQ( qz_shmem_private_base, "/last" );
  EXPECT_EQ( argc, 1 );
  EXPECT_EQ( argv[1], nullptr );
  halt();

  // The variable is still set from above, so a boot without the option now has to take its value.
  char * argv2[] = { a0, NULL };
  pargv = argv2;
  argc = 1;
  {
    ErrCapture quiet;
    qz_shmem_private_boot( &argc, &pargv );
  }
  EXPECT_STREQ( qz_shmem_private_base, "/from/env" );
  halt();
  // The environment is shared by the whole process; left set, the variable would steer the base
  // directory of later boots.
  unsetenv( "QZ_SHMEM_PATH" );
}

/* Boots from QZ_SHMEM_PATH alone. */
static void
boot_from_env( char const * value ) {
  // Sets the variable and never clears it, so it is meant for the child process of a death test,
  // where the change dies with the child.
  setenv( "QZ_SHMEM_PATH", value, 1 );
  static char a0[] = "prog";
  char * argv[] = { a0, NULL };
  char ** pargv = argv;
  int argc = 1;
  qz_shmem_private_boot( &argc, &pargv );
}

// A refused boot aborts, which could leave a core file for each death test. The hard limit is
// lowered too and an ordinary process can't raise it again, so this belongs in the child and not
// in the test process.
static void
no_core() {
  struct rlimit r = { 0, 0 };
  setrlimit( RLIMIT_CORE, &r );
}

TEST( ShmemBootDeath, BadBaseDirectory ) {
  EXPECT_DEATH( { no_core(); boot( "", false ); }, "Too short --shmem-base" );
  // One slash and 205 letters make 206 characters, one over the limit. With a further slash at the
  // end the path is still 206 after trimming, so the next case must fail the same way.
  EXPECT_DEATH( { no_core(); boot( ( "/" + std::string( 205, 'p' ) ).c_str(), false ); }, "Too long --shmem-base" );
  EXPECT_DEATH( { no_core(); boot( ( "/" + std::string( 205, 'p' ) + "/" ).c_str(), false ); },
                "Too long --shmem-base" );
  /* An empty environment value counts too. */
  EXPECT_DEATH( { no_core(); boot_from_env( "" ); }, "Too short --shmem-base" );
}
