/* Process boot and halt.  Every case boots the whole runtime in a forked
   child, so that its process-wide state stays there; the child reports
   what it saw through a pipe and the parent checks it. */

#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "tile_test.h"

#include "util/qz_util.h"
#include "util/log/qz_log.h"
#include "util/shmem/qz_shmem.h"
#include "util/tile/qz_tile_private.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

using namespace qz_tile_test;

namespace {

/* What the child saw. */
struct Report {
  int   argc;
  // Copies of the strings, since the report crosses the pipe as raw bytes and a pointer would mean
  // nothing in the parent.
  char  argv[ 8 ][ 32 ];
  int   argv_null;           /* argv[ argc ] was NULL */
  ulong tile_cnt, tile_id0, tile_id1, log_thread_id;
  ulong shmem_cpu_cnt;
  int   task_ret;
  ulong task_id, task_stack0, task_stack1;
  int   task_huge;           /* the tile's stack is on 2 MiB pages */
  int   task_guard_lo, task_guard_hi;
  int   prio_before, prio_booted, prio_halted;
  ulong tile_cnt_halted, shmem_cpu_cnt_halted;
  int   core_level_booted, core_level_halted;
};

/* The page size in KiB of the mapping that holds addr, from smaps (0 when
   none holds it), and whether the page at addr is inaccessible. */
ulong
page_kib_at( ulong addr, bool * no_access = nullptr ) {
  std::ifstream smaps( "/proc/self/smaps" );
  std::string line;
  bool in = false;
  while( std::getline( smaps, line ) ) {
    ulong lo, hi;
    char perms[ 8 ];
    // The header line of a mapping yields all three fields. An attribute such as "Anonymous:"
    // starts with a hex digit but then lacks the dash, so it goes on to the size check.
    if( sscanf( line.c_str(), "%lx-%lx %7s", &lo, &hi, perms ) == 3 ) {
      in = lo <= addr && addr < hi;
      // "---p" is a private mapping with no access, which is how a guard region shows up.
      if( in && no_access ) *no_access = !strcmp( perms, "---p" );
      continue;
    }
    ulong kib;
    if( in && sscanf( line.c_str(), "KernelPageSize: %lu kB", &kib ) == 1 ) return kib;
  }
  return 0;
}

// Runs on tile 1 and gets the Report through the argv parameter, which is no argument list here.
// The 77 it returns has to come back through qz_tile_exec_delete as task_ret.
int
task_report( int, char ** argv ) {
  Report * r = (Report *)argv;
  r->task_id     = qz_tile_id();
  r->task_stack0 = qz_tile_private_stack0;
  r->task_stack1 = qz_tile_private_stack1;
  r->task_huge   = page_kib_at( r->task_stack0 ) == 2048;
  bool lo = false, hi = false;
  // The byte just below the stack and the first one past its end have to lie in inaccessible
  // mappings.
  page_kib_at( r->task_stack0 - 1, &lo );
  page_kib_at( r->task_stack1, &hi );
  r->task_guard_lo = lo;
  r->task_guard_hi = hi;
  return 77;
}

/* Boots with the arguments args (after a program name) and the
   environment settings env, looks around, halts, and reports. */
Report
boot_in_child( std::vector<std::string> const & args, std::vector<std::pair<char const *, char const *>> const & env = {} ) {
  int fds[ 2 ];
  EXPECT_EQ( pipe( fds ), 0 );
  pid_t pid = fork();
  if( !pid ) {
    close( fds[0] );
    for( auto const & e : env ) setenv( e.first, e.second, 1 );
    std::vector<std::string> store = args;
    // The name goes in before any pointer is taken: growing the vector afterwards would leave argv
    // pointing at moved strings.
    store.insert( store.begin(), "qz_boot_test" );
    std::vector<char *> argv_v;
    for( auto & s : store ) argv_v.push_back( s.data() );
    argv_v.push_back( NULL );
    int    argc = (int)store.size();
    char ** argv = argv_v.data();

    Report r = {};
    errno = 0;
    r.prio_before = getpriority( PRIO_PROCESS, 0 );
    // Both are passed by address: the boot takes its own options out, and what is left of argc and
    // argv goes into the report.
    qz_boot( &argc, &argv );
    r.argc = argc;
    for( int i = 0; i < argc && i < 8; i++ ) snprintf( r.argv[i], sizeof r.argv[i], "%s", argv[i] );
    r.argv_null         = argv[ argc ] == NULL;
    r.tile_cnt          = qz_tile_cnt();
    r.tile_id0          = qz_tile_id0();
    r.tile_id1          = qz_tile_id1();
    r.log_thread_id     = qz_log_thread_id();
    r.shmem_cpu_cnt     = qz_shmem_cpu_cnt();
    r.core_level_booted = qz_log_level_core();
    errno = 0;
    r.prio_booted       = getpriority( PRIO_PROCESS, 0 );
    r.task_ret          = -1;
    // Tile 0 is this thread, so the task needs a second tile; without one task_ret stays -1.
    if( qz_tile_cnt() > 1 ) {
      qz_tile_exec_t * exec = qz_tile_exec_new( 1, task_report, 0, (char **)&r );
      if( exec ) qz_tile_exec_delete( exec, &r.task_ret );
    }
    qz_halt();
    r.tile_cnt_halted      = qz_tile_cnt();
    r.shmem_cpu_cnt_halted = qz_shmem_cpu_cnt();
    r.core_level_halted    = qz_log_level_core();
    errno = 0;
    r.prio_halted          = getpriority( PRIO_PROCESS, 0 );
    // _exit skips the exit handlers and the buffered output that the fork copied from the test
    // process. Status 0 means the whole report was written.
    _exit( write( fds[1], &r, sizeof r ) == (ssize_t)sizeof r ? 0 : 1 );
  }
  // With the parent's write end closed, read() returns 0 if the child dies without a report; with
  // it open, read() would wait for ever.
  close( fds[1] );
  Report r = {};
  EXPECT_EQ( read( fds[0], &r, sizeof r ), (ssize_t)sizeof r );
  close( fds[0] );
  int status = -1;
  waitpid( pid, &status, 0 );
  EXPECT_TRUE( WIFEXITED( status ) && WEXITSTATUS( status ) == 0 ) << status;
  return r;
}

std::string
read_file( std::string const & path ) {
  std::ifstream f( path );
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

TEST( ProcessBoot, TakesItsOptionsAndHaltsInReverse ) {
  Report r = boot_in_child( { "--log-path", "", "--log-thread-id", "100", "--shmem-path", "/tmp/qz_boot_test/",
                              "alpha", "--tile-cpus", "f2", "beta" } );
  // The program name and the two plain words are left, although an option pair stood between the
  // words.
  EXPECT_EQ( r.argc, 3 );
  EXPECT_STREQ( r.argv[0], "qz_boot_test" );
  EXPECT_STREQ( r.argv[1], "alpha" );
  EXPECT_STREQ( r.argv[2], "beta" );
  EXPECT_TRUE( r.argv_null );

  /* The booting thread is tile 0, with the log thread id it was given. */
  EXPECT_EQ( r.log_thread_id, 100UL );
  EXPECT_EQ( r.tile_id0, 100UL );
  // One past the last id: 100 + 2 tiles. Tile 1 therefore has id 101.
  EXPECT_EQ( r.tile_id1, 102UL );
  EXPECT_EQ( r.tile_cnt, 2UL );
  EXPECT_GE( r.shmem_cpu_cnt, 1UL );
  EXPECT_EQ( r.core_level_booted, QZ_LOG_LEVEL_CRIT );
  EXPECT_EQ( r.task_ret, 77 );
  EXPECT_EQ( r.task_id, 101UL );

  EXPECT_EQ( r.tile_cnt_halted, 0UL );
  EXPECT_EQ( r.shmem_cpu_cnt_halted, 0UL );
  EXPECT_EQ( r.core_level_halted, 0 );
}

TEST( ProcessBoot, LogShowsTheOrderOfBootAndHalt ) {
  std::string path = "/tmp/qz_boot_test_" + std::to_string( getpid() ) + ".log";
  // Drops a log left by an earlier process with the same id, whose lines could satisfy the search.
  unlink( path.c_str() );
  boot_in_child( { "--log-path", path, "--tile-cpus", "f2" } );
  std::string log = read_file( path );
  unlink( path.c_str() );
  char const * order[] = { "qz_log: boot success", "qz_shmem: boot success", "qz_tile: --tile-cpus \"f2\"",
                           "qz_tile: boot tile 1 success", "qz_tile: boot success", "qz_tile: halt tile 1 success",
                           "qz_tile: halt success", "qz_shmem: halting", "qz_shmem: halt success", "qz_log: halting" };
  size_t at = 0;
  for( char const * line : order ) {
    size_t next = log.find( line, at );
    EXPECT_NE( next, std::string::npos ) << line;
    // Each search starts at the line found before, so a line that comes too early is missed. An
    // absent line leaves the position alone, and the others are still checked.
    if( next != std::string::npos ) at = next;
  }
}

TEST( ProcessBoot, TileCpusFromTheEnvironment ) {
  EXPECT_EQ( boot_in_child( { "--log-path", "" }, { { "QZ_TILE_CPUS", "f3" } } ).tile_cnt, 3UL );
  // The command line wins: f2 gives two tiles although the environment asks for three.
  EXPECT_EQ( boot_in_child( { "--log-path", "", "--tile-cpus", "f2" }, { { "QZ_TILE_CPUS", "f3" } } ).tile_cnt, 2UL );
  /* Absent or empty: one floating tile. */
  EXPECT_EQ( boot_in_child( { "--log-path", "" } ).tile_cnt, 1UL );
  EXPECT_EQ( boot_in_child( { "--log-path", "", "--tile-cpus", "" } ).tile_cnt, 1UL );
}

TEST( ProcessBoot, PinnedTiles ) {
  std::vector<ulong> cpus = allowed_cpus();
  if( cpus.size() < 2 ) GTEST_SKIP() << "needs two allowed CPUs";
  ulong c0 = cpus[0], c1 = cpus.back();
  bool raise = can_raise_priority();
  Report r = boot_in_child( { "--log-path", "", "--tile-cpus", std::to_string( c0 ) + "," + std::to_string( c1 ) } );
  ASSERT_EQ( r.tile_cnt, 2UL );
  EXPECT_EQ( r.task_ret, 77 );
  // Booting pinned tiles raises the priority to -19 when the process may do so; otherwise it stays
  // as it was. After the halt it has to be the old one in both cases.
  EXPECT_EQ( r.prio_booted, raise ? -19 : r.prio_before );
  EXPECT_EQ( r.prio_halted, r.prio_before );

  /* The tile's 8 MiB stack with its guards, on huge pages of its node
     when enough of them were free. */
  EXPECT_EQ( r.task_stack1 - r.task_stack0, QZ_TILE_PRIVATE_STACK_SZ );
  EXPECT_TRUE( r.task_guard_lo );
  EXPECT_TRUE( r.task_guard_hi );
  // A stack on 2 MiB pages starts on a 2 MiB boundary. The fall-back only prints a note, as free
  // huge pages depend on the machine.
  if( r.task_huge ) EXPECT_EQ( r.task_stack0 % ( 2UL << 20 ), 0UL );
  else              std::cout << "[ NOTE     ] the tile stack fell back to normal pages\n";
}

}
