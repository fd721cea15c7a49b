/* The hyperthread sibling lookup and the h item of the CPU list on a
   made-up CPU topology.  Before the tests run, main moves the process into
   a mount namespace of its own (a user namespace too when it lacks the
   privilege) and mounts a tmpfs over /sys/devices/system/cpu holding the
   sibling files below.  Where no namespace can be had, the tests skip. */

#include "tile_test.h"

#include "util/log/qz_log.h"
#include "util/tile/qz_tile_private.h"

#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qz_tile_test;

namespace {

char const kCpuDir[] = "/sys/devices/system/cpu";

bool fake_sysfs = false;

std::string
sibling_path( ulong cpu ) {
  return std::string( kCpuDir ) + "/cpu" + std::to_string( cpu ) + "/topology/thread_siblings_list";
}

/* A text of exactly n bytes naming the pair lo,hi: the first member padded
   with leading zeros. */
std::string
padded_pair( size_t n, ulong lo, ulong hi ) {
  std::string tail = "," + std::to_string( hi ) + "\n";
  std::string head = std::to_string( lo );
  return std::string( n - tail.size() - head.size(), '0' ) + head + tail;
}

struct File { ulong cpu; std::string text; };

std::vector<File> const &
files() {
  static std::vector<File> const kFiles = {
    { 0,  "0,64\n" },
    { 64, "0,64\n" },
    { 5,  "0,64\n" },          /* lists a pair without cpu 5 */
    { 3,  "3\n" },             /* no sibling */
    { 4,  "0-1\n" },           /* a range: no pair in the listed form */
    { 6,  "0,64" },            /* no newline */
    { 7,  "0,64,128\n" },      /* three members */
    { 8,  "x,8\n" },           /* first member not a number */
    { 9,  padded_pair( 1024, 9, 10 ) },   /* fills the whole buffer */
    { 10, padded_pair( 1023, 9, 10 ) },   /* the longest text accepted */
    { 20, "20,28\n" },
    { 28, "20,28\n" },
    { 30, "30,2000\n" },       /* a sibling outside the 1024-CPU sets */
  };
  return kFiles;
}

bool
write_file( std::string const & path, std::string const & text ) {
  int fd = open( path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644 );
  if( fd < 0 ) return false;
  bool ok = write( fd, text.data(), text.size() ) == (ssize_t)text.size();
  return close( fd ) == 0 && ok;
}

bool
write_id_map( char const * path, char const * text ) {
  int fd = open( path, O_WRONLY );
  if( fd < 0 ) return false;
  bool ok = write( fd, text, strlen( text ) ) == (ssize_t)strlen( text );
  return close( fd ) == 0 && ok;
}

bool
enter_namespace() {
  if( !unshare( CLONE_NEWNS ) ) return true;
  uid_t uid = getuid();
  gid_t gid = getgid();
  if( unshare( CLONE_NEWUSER | CLONE_NEWNS ) ) return false;
  std::string uid_map = "0 " + std::to_string( uid ) + " 1";
  std::string gid_map = "0 " + std::to_string( gid ) + " 1";
  write_id_map( "/proc/self/setgroups", "deny" );
  return write_id_map( "/proc/self/uid_map", uid_map.c_str() ) && write_id_map( "/proc/self/gid_map", gid_map.c_str() );
}

/* Builds the made-up topology; false when it cannot. */
bool
make_fake_sysfs() {
  if( !enter_namespace() ) return false;
  /* Nothing mounted here may reach the rest of the system. */
  if( mount( NULL, "/", NULL, MS_REC | MS_PRIVATE, NULL ) ) return false;
  if( mount( "tmpfs", kCpuDir, "tmpfs", 0, "size=1m" ) ) return false;
  for( File const & f : files() ) {
    std::string dir = std::string( kCpuDir ) + "/cpu" + std::to_string( f.cpu );
    if( mkdir( dir.c_str(), 0755 ) || mkdir( ( dir + "/topology" ).c_str(), 0755 ) ) return false;
    if( !write_file( sibling_path( f.cpu ), f.text ) ) return false;
  }
  /* cpu12's list is a directory: it opens but does not read. */
  std::string dir = std::string( kCpuDir ) + "/cpu12";
  return !mkdir( dir.c_str(), 0755 ) && !mkdir( ( dir + "/topology" ).c_str(), 0755 ) &&
         !mkdir( sibling_path( 12 ).c_str(), 0755 );
}

class FakeSysfs : public ::testing::Test {
protected:
  void SetUp() override {
    if( !fake_sysfs ) GTEST_SKIP() << "no mount namespace for a made-up topology";
    quiet_deaths();
  }
};

using FakeSysfsDeathTest = FakeSysfs;

std::vector<ushort>
parse( char const * cstr ) {
  std::vector<ushort> table( QZ_TILE_MAX );
  table.resize( qz_tile_private_cpus_parse( cstr, table.data() ) );
  return table;
}

TEST_F( FakeSysfs, SiblingOfAPair ) {
  EXPECT_EQ( qz_tile_private_sibling_idx( 0 ),  64UL );
  EXPECT_EQ( qz_tile_private_sibling_idx( 64 ), 0UL );
  EXPECT_EQ( qz_tile_private_sibling_idx( 20 ), 28UL );
  EXPECT_EQ( qz_tile_private_sibling_idx( 28 ), 20UL );
  EXPECT_EQ( qz_tile_private_sibling_idx( 30 ), 2000UL );
}

TEST_F( FakeSysfs, NoPairListed ) {
  EXPECT_EQ( qz_tile_private_sibling_idx( 3 ), ULONG_MAX );
  EXPECT_EQ( qz_tile_private_sibling_idx( 4 ), ULONG_MAX );
}

TEST_F( FakeSysfsDeathTest, MalformedSiblingFiles ) {
  struct Case { ulong cpu; std::string msg; };
  std::vector<Case> const cases = {
    { 5,  "failed to find sibling of cpu5" },
    { 6,  "failed to parse cpu siblings list of cpu6 `64`" },
    { 7,  "failed to parse cpu siblings list of cpu7 `64,128\n`" },
    { 8,  "failed to parse cpu siblings list of cpu8 `x`" },
    { 9,  "read( \"" + sibling_path( 9 ) + "\" ) failed: buffer too small" },
    { 11, "open( \"" + sibling_path( 11 ) + "\" ) failed (2-ENOENT-no such file or directory)" },
    { 12, "read( \"" + sibling_path( 12 ) + "\" ) failed (21-EISDIR-is a directory)" },
  };
  for( Case const & c : cases ) {
    SCOPED_TRACE( c.cpu );
    EXPECT_EXIT( qz_tile_private_sibling_idx( c.cpu ), ::testing::ExitedWithCode( 1 ), re( c.msg ) );
  }
}

TEST_F( FakeSysfs, HyperthreadItems ) {
  struct Case { char const * list; std::vector<ushort> want; };
  std::vector<Case> const cases = {
    { "0h",         { 0, 64 } },
    { "20h",        { 20, 28 } },
    { " 20 h , 3 ", { 20, 28, 3 } },
    { "0h,20h,3h",  { 0, 64, 20, 28, 3 } },
    { "3h",         { 3 } },
    { "4h,f",       { 4, 0xffff } },
  };
  for( Case const & c : cases ) {
    SCOPED_TRACE( c.list );
    EXPECT_EQ( parse( c.list ), c.want );
  }
}

TEST_F( FakeSysfsDeathTest, MalformedHyperthreadItems ) {
  struct Case { char const * list; std::string msg; };
  std::vector<Case> const cases = {
    { "28h",     "qz_tile: malformed --tile-cpus (invalid range)" },   /* the upper CPU of its pair */
    { "64h",     "qz_tile: malformed --tile-cpus (invalid range)" },
    { "20h,28",  "qz_tile: malformed --tile-cpus (repeated cpu)" },
    { "0h 1",    "qz_tile: malformed --tile-cpus (bad range delimiter)" },
    { "3h4",     "qz_tile: malformed --tile-cpus (bad range delimiter)" },
    { "30h",     "qz_tile: malformed --tile-cpus (cpu out of range)" },
    /* A sibling out of range is tested with its item, after the delimiter. */
    { "30hx",    "qz_tile: malformed --tile-cpus (bad range delimiter)" },
    { "30h 1",   "qz_tile: malformed --tile-cpus (bad range delimiter)" },
    { "30h,x",   "qz_tile: malformed --tile-cpus (cpu out of range)" },
    /* The lookup comes before the delimiter test. */
    { "11hx",    "open( \"" + sibling_path( 11 ) + "\" ) failed (2-ENOENT" },
    { "5h",      "failed to find sibling of cpu5" },
    { "11h",     "open( \"" + sibling_path( 11 ) + "\" ) failed (2-ENOENT" },
  };
  for( Case const & c : cases ) {
    SCOPED_TRACE( c.list );
    EXPECT_EXIT( parse( c.list ), ::testing::ExitedWithCode( 1 ), re( c.msg ) );
  }
}

TEST_F( FakeSysfs, LongestTextAccepted ) {
  ASSERT_EQ( padded_pair( 1023, 9, 10 ).size(), 1023UL );
  EXPECT_EQ( qz_tile_private_sibling_idx( 10 ), 9UL );
}

}

int
main( int argc, char ** argv ) {
  ::testing::InitGoogleTest( &argc, argv );
  /* Before any thread exists: a user namespace needs a single thread.
     Death tests run in children that inherit the namespace. */
  fake_sysfs = make_fake_sysfs();
  return RUN_ALL_TESTS();
}
