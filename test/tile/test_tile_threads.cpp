/* The tile group: boot and halt, dispatch and collection, the manager
   loop, identities, pinning, priorities and tile stacks.  Every group is
   booted and halted on a new thread of its own (see on_new_thread), with
   INFO lines kept off standard error.  Pinned tiles use CPUs of the
   process's allowed set, which other tests may share. */

#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "tile_test.h"

#include "util/log/qz_log.h"
#include "util/tile/qz_tile_private.h"

#include <limits.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace qz_tile_test;

namespace {

class TileTest : public ::testing::Test {
protected:
  void SetUp() override {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    qz_log_level_stderr_set( QZ_LOG_LEVEL_WARNING );
  }
  void TearDown() override {
    qz_log_level_stderr_set( 0 );
  }
};

using TileDeathTest = TileTest;

std::atomic<int> release{ 0 };

/* Tasks. */

int
task_sum( int argc, char ** argv ) {
  long sum = 0;
  for( int i = 0; i < argc; i++ ) sum += atol( argv[i] );
  return (int)sum;
}

int
task_negate( int argc, char ** ) {
  return -argc;
}

/* Returns argc once `release` reads nonzero. */
int
task_wait( int argc, char ** ) {
  while( !release.load() ) std::this_thread::yield();
  return argc;
}

/* What a task sees of its tile. */
struct Seen {
  ulong idx, id, log_id, stack0, stack1, local;
  int   prio, cpu;
  char  name[ 16 ];
  ulong cpus_allowed, cpu_first;
};

int
task_look( int, char ** argv ) {
  Seen * s = (Seen *)argv;
  int local = 0;
  s->idx    = qz_tile_idx();
  s->id     = qz_tile_id();
  s->log_id = qz_log_thread_id();
  s->stack0 = qz_tile_private_stack0;
  s->stack1 = qz_tile_private_stack1;
  s->local  = (ulong)&local;
  errno = 0;
  s->prio   = getpriority( PRIO_PROCESS, 0 );
  s->cpu    = sched_getcpu();
  prctl( PR_GET_NAME, s->name, 0, 0, 0 );
  QZ_CPUSET_DECL( set );
  qz_cpuset_getaffinity( 0, set );
  s->cpus_allowed = qz_cpuset_cnt( set );
  s->cpu_first    = qz_cpuset_first( set );
  return 0;
}

Seen
look( ulong idx ) {
  Seen s = {};
  qz_tile_exec_t * exec = qz_tile_exec_new( idx, task_look, 0, (char **)&s );
  EXPECT_NE( exec, nullptr );
  if( exec ) qz_tile_exec_delete( exec, NULL );
  return s;
}

/* The permissions of the mapping that holds addr ("" when none does).
   Neighbouring mappings of the same kind show as one. */
std::string
mapping_at( ulong addr ) {
  std::ifstream maps( "/proc/self/maps" );
  std::string line;
  while( std::getline( maps, line ) ) {
    ulong lo, hi;
    char perms[ 8 ];
    if( sscanf( line.c_str(), "%lx-%lx %7s", &lo, &hi, perms ) != 3 ) continue;
    if( lo <= addr && addr < hi ) return perms;
  }
  return "";
}

void
expect_halted() {
  EXPECT_EQ( qz_tile_id0(), 0UL );
  EXPECT_EQ( qz_tile_id1(), 0UL );
  EXPECT_EQ( qz_tile_cnt(), 0UL );
  EXPECT_EQ( qz_tile_id(),  0UL );
  EXPECT_EQ( qz_tile_idx(), 0UL );
  EXPECT_EQ( qz_tile_private_stack0, 0UL );
  EXPECT_EQ( qz_tile_private_stack1, 0UL );
  for( ulong i : { 0UL, 1UL, 2UL, 1023UL, 1024UL, ULONG_MAX } ) {
    EXPECT_EQ( qz_tile_cpu_id( i ), ULONG_MAX );
    EXPECT_EQ( qz_tile_exec( i ), nullptr );
    EXPECT_EQ( qz_tile_exec_new( i, task_negate, 0, NULL ), nullptr );
  }
}

TEST_F( TileTest, DispatchAndCollect ) {
  on_new_thread( [] {
    qz_tile_private_boot_str( "f3" );
    ulong id0 = qz_tile_id0();
    EXPECT_EQ( id0, qz_log_thread_id() );
    EXPECT_EQ( qz_tile_id1(), id0 + 3 );
    EXPECT_EQ( qz_tile_cnt(), 3UL );

    char a[] = "40", b[] = "-2", c[] = "7";
    char * argv[] = { a, b, c, NULL };
    for( ulong idx : { 1UL, 2UL } ) {
      SCOPED_TRACE( idx );
      qz_tile_exec_t * exec = qz_tile_exec_new( idx, task_sum, 3, argv );
      ASSERT_NE( exec, nullptr );
      EXPECT_EQ( qz_tile_exec( idx ), exec );
      EXPECT_EQ( qz_tile_exec_idx( exec ), idx );
      EXPECT_EQ( qz_tile_exec_id( exec ), id0 + idx );
      EXPECT_EQ( qz_tile_exec_task( exec ), &task_sum );
      EXPECT_EQ( qz_tile_exec_argc( exec ), 3 );
      EXPECT_EQ( qz_tile_exec_argv( exec ), argv );
      int ret = 0;
      EXPECT_EQ( qz_tile_exec_delete( exec, &ret ), nullptr );
      EXPECT_EQ( ret, 45 );

      /* Negative results come back as they are; a NULL opt_ret only
         waits and frees the tile. */
      exec = qz_tile_exec_new( idx, task_negate, 9, NULL );
      ASSERT_NE( exec, nullptr );
      EXPECT_EQ( qz_tile_exec_delete( exec, &ret ), nullptr );
      EXPECT_EQ( ret, -9 );
      exec = qz_tile_exec_new( idx, task_negate, 1, NULL );
      ASSERT_NE( exec, nullptr );
      ret = 1234;
      EXPECT_EQ( qz_tile_exec_delete( exec, NULL ), nullptr );
      EXPECT_EQ( ret, 1234 );
    }

    /* Both tiles at once, many times over. */
    long want = 0, got = 0;
    for( int round = 0; round < 500; round++ ) {
      qz_tile_exec_t * e1 = qz_tile_exec_new( 1, task_negate, round, NULL );
      qz_tile_exec_t * e2 = qz_tile_exec_new( 2, task_negate, 2 * round, NULL );
      ASSERT_TRUE( e1 && e2 );
      int r1, r2;
      qz_tile_exec_delete( e2, &r2 );
      qz_tile_exec_delete( e1, &r1 );
      got += r1 + r2;
      want -= 3 * round;
    }
    EXPECT_EQ( got, want );
    qz_tile_private_halt();
    expect_halted();
  } );
}

TEST_F( TileTest, RefusedDispatches ) {
  on_new_thread( [] {
    qz_tile_private_boot_str( "f,f,f" );
    EXPECT_EQ( qz_tile_exec_new( 0, task_negate, 0, NULL ), nullptr );
    EXPECT_EQ( qz_tile_exec( 0 ), nullptr );
    for( ulong idx : { 3UL, 4UL, 1023UL, 1024UL, 4096UL, ULONG_MAX } ) {
      SCOPED_TRACE( idx );
      EXPECT_EQ( qz_tile_exec_new( idx, task_negate, 0, NULL ), nullptr );
      EXPECT_EQ( qz_tile_exec( idx ), nullptr );
      EXPECT_EQ( qz_tile_cpu_id( idx ), ULONG_MAX );
    }

    /* A tile whose exec has not been deleted takes nothing else, even once
       its task has returned. */
    qz_tile_exec_t * exec = qz_tile_exec_new( 1, task_negate, 5, NULL );
    ASSERT_NE( exec, nullptr );
    while( !qz_tile_exec_done( exec ) ) std::this_thread::yield();
    EXPECT_EQ( qz_tile_exec_new( 1, task_negate, 0, NULL ), nullptr );
    int ret;
    qz_tile_exec_delete( exec, &ret );
    EXPECT_EQ( ret, -5 );
    exec = qz_tile_exec_new( 1, task_negate, 0, NULL );
    EXPECT_NE( exec, nullptr );
    qz_tile_exec_delete( exec, NULL );

    qz_tile_private_halt();
    expect_halted();
  } );
  expect_halted();
}

/* A task on tile 1 that dispatches to itself (refused) and to tile 2. */
int
task_nested( int, char ** ) {
  if( qz_tile_exec_new( 1, task_negate, 0, NULL ) ) return 1000;
  qz_tile_exec_t * exec = qz_tile_exec_new( 2, task_negate, 21, NULL );
  if( !exec ) return 2000;
  int ret = 0;
  qz_tile_exec_delete( exec, &ret );
  return ret;
}

TEST_F( TileTest, TilesDispatchToOtherTiles ) {
  on_new_thread( [] {
    qz_tile_private_boot_str( "f3" );
    qz_tile_exec_t * exec = qz_tile_exec_new( 1, task_nested, 0, NULL );
    ASSERT_NE( exec, nullptr );
    int ret = 0;
    qz_tile_exec_delete( exec, &ret );
    EXPECT_EQ( ret, -21 );
    qz_tile_private_halt();
  } );
}

TEST_F( TileTest, OneDispatcherWinsARace ) {
  on_new_thread( [] {
    qz_tile_private_boot_str( "f2" );
    /* Two threads outside the group try tile 1 at the same moment, round
       after round; the task holds the tile until both have tried. */
    int const rounds = 100;
    std::atomic<int> go{ -1 }, tried{ 0 };
    std::atomic<qz_tile_exec_t *> got[ 2 ] = { nullptr, nullptr };
    std::thread racers[ 2 ];
    for( int r = 0; r < 2; r++ )
      racers[r] = std::thread( [&, r] {
        for( int round = 0; round < rounds; round++ ) {
          while( go.load() != round ) std::this_thread::yield();
          got[r] = qz_tile_exec_new( 1, task_wait, r, NULL );
          tried++;
        }
      } );
    for( int round = 0; round < rounds; round++ ) {
      release = 0;
      tried   = 0;
      got[0]  = got[1] = nullptr;
      go = round;
      while( tried.load() < 2 ) std::this_thread::yield();
      release = 1;
      qz_tile_exec_t * e0 = got[0], * e1 = got[1];
      ASSERT_EQ( !!e0 + !!e1, 1 ) << round;
      int ret = -1;
      qz_tile_exec_delete( e0 ? e0 : e1, &ret );
      EXPECT_EQ( ret, e0 ? 0 : 1 );
    }
    for( auto & t : racers ) t.join();
    qz_tile_private_halt();
  } );
}

TEST_F( TileTest, IdentitiesAndStacks ) {
  on_new_thread( [] {
    qz_tile_private_boot_str( "f4" );
    ulong id0 = qz_tile_id0();
    EXPECT_EQ( qz_tile_idx(), 0UL );
    EXPECT_EQ( qz_tile_id(), id0 );
    int local = 0;
    if( qz_tile_private_stack0 ) {   /* found in the memory map */
      EXPECT_LE( qz_tile_private_stack0, (ulong)&local );
      EXPECT_LT( (ulong)&local, qz_tile_private_stack1 );
    }

    /* A thread outside the group. */
    on_new_thread( [] {
      EXPECT_EQ( qz_tile_idx(), 0UL );
      EXPECT_EQ( qz_tile_id(), 0UL );
      EXPECT_EQ( qz_tile_private_stack0, 0UL );
    } );

    for( ulong idx = 1; idx < 4; idx++ ) {
      SCOPED_TRACE( idx );
      EXPECT_EQ( qz_tile_cpu_id( idx ), ULONG_MAX - 1 );
      Seen s = look( idx );
      EXPECT_EQ( s.idx, idx );
      EXPECT_EQ( s.id, id0 + idx );
      EXPECT_EQ( s.log_id, id0 + idx );
      EXPECT_STREQ( s.name, ( "tile:" + std::to_string( idx ) ).c_str() );

      /* The task runs on the tile's own 8 MiB stack, which has an
         inaccessible page at each end. */
      EXPECT_EQ( s.stack1 - s.stack0, QZ_TILE_PRIVATE_STACK_SZ );
      EXPECT_LE( s.stack0, s.local );
      EXPECT_LT( s.local, s.stack1 );
      EXPECT_EQ( mapping_at( s.stack0 - 1 ), "---p" );
      EXPECT_EQ( mapping_at( s.stack1 ), "---p" );
      EXPECT_EQ( mapping_at( s.stack0 ).substr( 0, 2 ), "rw" );

      /* A forked child does not get the stack. */
      pid_t pid = fork();
      if( !pid ) {
        unsigned char vec;
        _exit( mincore( (void *)s.stack0, 4096, &vec ) == -1 && errno == ENOMEM ? 0 : 1 );
      }
      int status = -1;
      waitpid( pid, &status, 0 );
      EXPECT_TRUE( WIFEXITED( status ) && WEXITSTATUS( status ) == 0 );
    }
    ulong stack0 = look( 1 ).stack0;
    qz_tile_private_halt();
    expect_halted();
    /* The halt freed the stacks with their guards. */
    EXPECT_EQ( mapping_at( stack0 - 1 ), "" );
  } );
}

TEST_F( TileTest, SingleFloatingTile ) {
  for( char const * cpus : { (char const *)NULL, "", " \t " } ) {
    SCOPED_TRACE( cpus ? cpus : "NULL" );
    on_new_thread( [cpus] {
      QZ_CPUSET_DECL( before );
      ASSERT_EQ( qz_cpuset_getaffinity( 0, before ), 0 );
      setpriority( PRIO_PROCESS, 0, 3 );
      qz_log_level_stderr_set( 0 );
      StderrCapture err;
      qz_tile_private_boot_str( cpus );
      EXPECT_EQ( qz_tile_cnt(), 1UL );
      EXPECT_EQ( qz_tile_cpu_id( 0 ), ULONG_MAX - 1 );
      EXPECT_EQ( qz_tile_exec_new( 1, task_negate, 0, NULL ), nullptr );
      qz_tile_private_halt();
      std::string text = err.take();
      qz_log_level_stderr_set( QZ_LOG_LEVEL_WARNING );

      EXPECT_EQ( count( text, "qz_tile: no cpus specified; treating thread group as single tile running on O/S assigned cpu(s)" ), 1UL );
      EXPECT_EQ( count( text, "qz tile: booting tile 0 on cpu 0:float" ), 1UL );
      EXPECT_EQ( count( text, "qz_tile: boot success" ), 1UL );
      /* Halt logs every step even with nothing to join. */
      for( char const * line : { "qz_tile: halt\n", "qz_tile: disabling dispatch", "qz_tile: waiting for all tasks to complete",
                                 "qz_tile: signaling all tiles to halt", "qz_tile: waiting for all tiles to halt",
                                 "qz_tile: halt tile 0 success", "qz_tile: cleaning up", "qz_tile: halt success" } )
        EXPECT_EQ( count( text, line ), 1UL ) << line;
      EXPECT_EQ( count( text, "halt tile 1" ), 0UL );

      /* Affinity and priority untouched. */
      QZ_CPUSET_DECL( after );
      ASSERT_EQ( qz_cpuset_getaffinity( 0, after ), 0 );
      EXPECT_TRUE( qz_cpuset_eq( before, after ) );
      errno = 0;
      EXPECT_EQ( getpriority( PRIO_PROCESS, 0 ), 3 );
    } );
  }
}

TEST_F( TileTest, HaltWithoutAGroupChangesNothing ) {
  /* After a boot and halt on another thread, too. */
  on_new_thread( [] { qz_tile_private_boot_str( "f2" ); qz_tile_private_halt(); } );
  on_new_thread( [] {
    ASSERT_EQ( setpriority( PRIO_PROCESS, 0, 4 ), 0 );
    qz_tile_private_halt();
    errno = 0;
    EXPECT_EQ( getpriority( PRIO_PROCESS, 0 ), 4 );
    expect_halted();
  } );
}

TEST_F( TileTest, HaltWaitsForOutstandingExecs ) {
  on_new_thread( [] {
    qz_tile_private_boot_str( "f3" );
    release = 0;
    qz_tile_exec_t * exec = qz_tile_exec_new( 2, task_wait, 6, NULL );
    ASSERT_NE( exec, nullptr );
    std::atomic<int> deleting{ 0 };
    int ret = 0;
    std::thread collector( [&] {
      std::this_thread::sleep_for( std::chrono::milliseconds( 50 ) );
      release = 1;
      deleting = 1;
      qz_tile_exec_delete( exec, &ret );
    } );
    qz_tile_private_halt();
    EXPECT_EQ( deleting.load(), 1 );
    collector.join();
    EXPECT_EQ( ret, 6 );
    expect_halted();
  } );
}

/* Boots cpus[0] for tile 0, cpus[1] and the last allowed CPU for tiles 1
   and 2 (as many as there are), and a floating tile when tile 0 starts
   with all the allowed CPUs (a floating tile inherits the booting thread's
   affinity, and would otherwise share tile 0's CPU); checks the pinning,
   the priorities and the log identity of tile 0. */
void
pinned_group( bool start_on_tile0_cpu ) {
  std::vector<ulong> cpus = allowed_cpus();
  ASSERT_FALSE( cpus.empty() );
  std::vector<ulong> use = { cpus[0] };
  if( cpus.size() > 1 ) use.push_back( cpus[1] );
  if( cpus.size() > 2 ) use.push_back( cpus.back() );
  std::string list;
  for( ulong c : use ) list += std::to_string( c ) + ",";
  if( !start_on_tile0_cpu ) list += "f";
  bool raise = can_raise_priority();

  on_new_thread( [&] {
    if( start_on_tile0_cpu ) {
      QZ_CPUSET_DECL( one );
      qz_cpuset_insert( one, use[0] );
      ASSERT_EQ( qz_cpuset_setaffinity( 0, one ), 0 );
    }
    ASSERT_EQ( setpriority( PRIO_PROCESS, 0, 2 ), 0 );
    StderrCapture err;
    qz_tile_private_boot_str( list.c_str() );
    std::string text = err.take();
    ulong cnt = use.size() + !start_on_tile0_cpu;
    ASSERT_EQ( qz_tile_cnt(), cnt );

    /* Tile 0 runs on its CPU alone; when it was allowed on more, it was
       moved with a warning and its log CPU and thread names set afresh. */
    EXPECT_EQ( count( text, "qz_tile: --tile-cpus for tile 0 may not match initial kernel affinity" ),
               start_on_tile0_cpu || cpus.size() == 1 ? 0UL : 1UL );
    QZ_CPUSET_DECL( now );
    ASSERT_EQ( qz_cpuset_getaffinity( 0, now ), 0 );
    EXPECT_EQ( qz_cpuset_cnt( now ), 1UL );
    EXPECT_EQ( qz_cpuset_first( now ), use[0] );
    if( !start_on_tile0_cpu ) {
      EXPECT_EQ( qz_log_cpu_id(), use[0] );
      EXPECT_STREQ( qz_log_cpu(), std::to_string( use[0] ).c_str() );
      EXPECT_STREQ( qz_log_thread(), std::to_string( qz_log_thread_id() ).c_str() );
    }
    errno = 0;
    EXPECT_EQ( getpriority( PRIO_PROCESS, 0 ), raise ? -19 : 2 );

    for( ulong idx = 0; idx < use.size(); idx++ ) EXPECT_EQ( qz_tile_cpu_id( idx ), use[idx] );
    if( !start_on_tile0_cpu ) { EXPECT_EQ( qz_tile_cpu_id( cnt - 1 ), ULONG_MAX - 1 ); }
    for( ulong idx = 1; idx < cnt; idx++ ) {
      SCOPED_TRACE( idx );
      Seen s = look( idx );
      if( idx < use.size() ) {
        EXPECT_EQ( s.cpus_allowed, 1UL );
        EXPECT_EQ( s.cpu_first, use[idx] );
        EXPECT_EQ( (ulong)s.cpu, use[idx] );
        EXPECT_EQ( s.prio, raise ? -19 : 2 );
      } else {
        /* The floating tile keeps the priority it started with. */
        EXPECT_EQ( s.cpus_allowed, cpus.size() );
        EXPECT_EQ( s.prio, 2 );
      }
      EXPECT_EQ( s.stack1 - s.stack0, QZ_TILE_PRIVATE_STACK_SZ );
    }

    qz_tile_private_halt();
    errno = 0;
    EXPECT_EQ( getpriority( PRIO_PROCESS, 0 ), 2 );   /* restored */
    expect_halted();
  } );
}

TEST_F( TileTest, PinnedGroupMovesTile0 )     { pinned_group( false ); }
TEST_F( TileTest, PinnedGroupTile0InPlace )   { pinned_group( true );  }

TEST_F( TileTest, Tile0AlreadyAtTopPriority ) {
  if( !can_raise_priority() ) GTEST_SKIP() << "nice -19 not permitted";
  ulong cpu = allowed_cpus().at( 0 );
  on_new_thread( [cpu] {
    ASSERT_EQ( setpriority( PRIO_PROCESS, 0, -19 ), 0 );
    StderrCapture err;
    qz_tile_private_boot_str( std::to_string( cpu ).c_str() );
    qz_tile_private_halt();
    errno = 0;
    EXPECT_EQ( getpriority( PRIO_PROCESS, 0 ), -19 );
  } );
}

TEST_F( TileTest, GroupsBootAgainAfterHalt ) {
  for( int round = 0; round < 3; round++ ) {
    on_new_thread( [] {
      qz_tile_private_boot_str( "f2" );
      int ret = 0;
      qz_tile_exec_t * exec = qz_tile_exec_new( 1, task_negate, 8, NULL );
      ASSERT_NE( exec, nullptr );
      qz_tile_exec_delete( exec, &ret );
      EXPECT_EQ( ret, -8 );
      qz_tile_private_halt();
    } );
  }
}

TEST_F( TileTest, StacksFallBackToNormalPages ) {
  /* Without huge pages (shared memory is not booted here) a stack comes
     from normal pages, with one warning per node; floating tiles never
     ask for huge pages. */
  ulong cpu = allowed_cpus().at( 0 );
  qz_log_level_stderr_set( QZ_LOG_LEVEL_WARNING );
  StderrCapture err;
  void * a = qz_tile_private_stack_new( 1, cpu );
  std::string first = err.take();
  void * b = qz_tile_private_stack_new( 1, cpu );
  void * c = qz_tile_private_stack_new( 0, cpu );
  std::string later = err.take();
  EXPECT_LE( count( first, "qz_tile: qz_shmem_acquire failed" ), 1UL );
  EXPECT_EQ( count( later, "qz_tile: qz_shmem_acquire failed" ), 0UL );
  for( void * s : { a, b, c } ) {
    ASSERT_NE( s, nullptr );
    ulong lo = (ulong)s;
    EXPECT_EQ( mapping_at( lo - 1 ), "---p" );
    EXPECT_EQ( mapping_at( lo + QZ_TILE_PRIVATE_STACK_SZ ), "---p" );
    memset( s, 0x5a, QZ_TILE_PRIVATE_STACK_SZ );   /* all of it writable */
    munmap( (uchar *)s - 4096, QZ_TILE_PRIVATE_STACK_SZ + 8192 );
  }
}

TEST_F( TileDeathTest, TilesCheckTheirIdentities ) {
  quiet_deaths();
  /* Another thread takes a log thread id after the booting thread took
     its own: tile 1 does not get the booting thread's id plus 1. */
  EXPECT_EXIT( on_new_thread( [] {
                 qz_log_thread_id();
                 on_new_thread( [] { qz_log_thread_id(); } );
                 qz_tile_private_boot_str( "f2" );
               } ),
               ::testing::ExitedWithCode( 1 ), re( "qz_tile: internal error (unexpected thread identifiers)" ) );
}

TEST_F( TileDeathTest, MapBootChecksItsTable ) {
  quiet_deaths();
  ushort table[ QZ_TILE_MAX + 1 ] = {};
  EXPECT_EXIT( qz_tile_private_map_boot( table, 0 ), ::testing::ExitedWithCode( 1 ),
               re( "qz_tile: unexpected tile_cnt 0 (expected in [1,1024])" ) );
  EXPECT_EXIT( qz_tile_private_map_boot( table, QZ_TILE_MAX + 1 ), ::testing::ExitedWithCode( 1 ),
               re( "qz_tile: unexpected tile_cnt 1025 (expected in [1,1024])" ) );
  EXPECT_EXIT( qz_tile_private_map_boot( NULL, 1 ), ::testing::ExitedWithCode( 1 ),
               re( "qz_tile: NULL tile_to_cpu" ) );
  for( ushort bad : { (ushort)1024, (ushort)65534 } ) {
    table[ 1 ] = bad;
    EXPECT_EXIT( qz_tile_private_map_boot( table, 2 ), ::testing::ExitedWithCode( 1 ),
                 re( "qz_tile: unexpected cpu " + std::to_string( bad ) + " for tile 1" ) );
  }
}

TEST_F( TileDeathTest, MalformedListEndsTheBoot ) {
  quiet_deaths();
  EXPECT_EXIT( on_new_thread( [] { qz_tile_private_boot_str( "1-" ); } ), ::testing::ExitedWithCode( 1 ),
               re( "qz_tile: malformed --tile-cpus (range hi not a cpu)" ) );
}

}
