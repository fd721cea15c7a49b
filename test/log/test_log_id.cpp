/* Log identity: names, defaults, the thread-id counter, cpu names from the
   affinity set and the group liveness query. */

#include "log_test.h"

#include <limits.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <vector>

using namespace qz_log_test;

namespace {

using IdTest = LogTest;

TEST_F( IdTest, NamesAreCutTo39Characters ) {
  // 50 characters are well over the limit; a name of exactly 39, tried at the end, must come back
  // whole.
  std::string name( 50, 'n' );
  qz_log_private_app_set( name.c_str() );   EXPECT_EQ( std::string( qz_log_app()   ), name.substr( 0, 39 ) );
  qz_log_private_host_set( name.c_str() );  EXPECT_EQ( std::string( qz_log_host()  ), name.substr( 0, 39 ) );
  qz_log_private_group_set( name.c_str() ); EXPECT_EQ( std::string( qz_log_group() ), name.substr( 0, 39 ) );
  qz_log_private_user_set( name.c_str() );  EXPECT_EQ( std::string( qz_log_user()  ), name.substr( 0, 39 ) );
  qz_log_thread_set( name.c_str() );        EXPECT_EQ( std::string( qz_log_thread()), name.substr( 0, 39 ) );
  qz_log_cpu_set( name.c_str() );           EXPECT_EQ( std::string( qz_log_cpu()   ), name.substr( 0, 39 ) );
  qz_log_private_app_set( std::string( 39, 'm' ).c_str() );
  EXPECT_EQ( std::string( qz_log_app() ), std::string( 39, 'm' ) );
}

TEST_F( IdTest, EmptyAndNullNames ) {
  // A null name gives the bracketed placeholder for all four setters. An empty one does too,
  // except for the app name, which may really be empty.
  struct Case { void (*set)( char const * ); char const * (*get)( void ); char const * if_null; char const * if_empty; };
  static Case const kCases[] = {
    { qz_log_private_app_set,   qz_log_app,   "[app]",   ""        },
    { qz_log_private_host_set,  qz_log_host,  "[host]",  "[host]"  },
    { qz_log_private_group_set, qz_log_group, "[group]", "[group]" },
    { qz_log_private_user_set,  qz_log_user,  "[user]",  "[user]"  },
  };
  for( Case const & c : kCases ) {
    SCOPED_TRACE( c.if_null );
    c.set( NULL ); EXPECT_STREQ( c.get(), c.if_null  );
    c.set( ""   ); EXPECT_STREQ( c.get(), c.if_empty );
    // Hands the logger its own buffer back, so source and destination are the same memory; the
    // name must survive the copy.
    c.set( "x"  ); c.set( c.get() ); EXPECT_STREQ( c.get(), "x" );
  }
  // An empty thread name falls back to the thread id in decimal, so the id is fixed first.
  qz_log_private_thread_id_set( 123UL );
  qz_log_thread_set( "" );   EXPECT_STREQ( qz_log_thread(), "123" );
  qz_log_thread_set( "t" );  qz_log_thread_set( qz_log_thread() ); EXPECT_STREQ( qz_log_thread(), "t" );
}

TEST_F( IdTest, ProcessWideIdsAndTheUserId ) {
  qz_log_private_app_id_set( 11UL );   EXPECT_EQ( qz_log_app_id(),   11UL );
  qz_log_private_host_id_set( 12UL );  EXPECT_EQ( qz_log_host_id(),  12UL );
  qz_log_private_group_id_set( 13UL ); EXPECT_EQ( qz_log_group_id(), 13UL );
  // Read before the setter runs, since the real uid is only the default and a set value replaces
  // it.
  EXPECT_EQ( qz_log_user_id(), (ulong)getuid() );
  qz_log_private_user_id_set( 14UL );  EXPECT_EQ( qz_log_user_id(),  14UL );
}

TEST_F( IdTest, FreshThreadTakesIdsFromTheCounter ) {
  /* After the halt the counter is 0: the calling thread takes 0, the next
     thread 1, and reading again does not advance it. */
  reset();
  EXPECT_EQ( qz_log_thread_id(), 0UL );
  ulong other_id = 99UL;
  std::string other_name;
  std::thread( [&] {
    // Asking for the name draws id 1 from the counter, and the id read next must return the same
    // 1. If each call drew its own, the id would be 2.
    other_name = qz_log_thread();     /* the name first: it takes the id */
    other_id   = qz_log_thread_id();
    EXPECT_STREQ( qz_log_thread(), other_name.c_str() );
  } ).join();
  EXPECT_EQ( other_id, 1UL );
  EXPECT_EQ( other_name, "1" );
  EXPECT_EQ( qz_log_thread_id(), 0UL );
  EXPECT_STREQ( qz_log_thread(), "0" );

  /* Concurrent takers get distinct ids. */
  std::vector<ulong> ids( 8 );
  std::vector<std::thread> threads;
  // Each thread writes only its own element of a vector that is already full size, so no lock is
  // needed.
  for( int i = 0; i < 8; i++ ) threads.emplace_back( [&ids, i] { ids[i] = qz_log_thread_id(); } );
  for( auto & t : threads ) t.join();
  std::sort( ids.begin(), ids.end() );
  // 0 and 1 are taken above, so the eight threads hold 2 to 9 in some order; sorting makes a gap
  // or a duplicate visible.
  for( int i = 0; i < 8; i++ ) EXPECT_EQ( ids[i], 2UL + (ulong)i );
}

TEST_F( IdTest, TidDefaultIsTheOsThreadId ) {
  EXPECT_EQ( qz_log_private_tid_default(), (ulong)syscall( SYS_gettid ) );
  // The start values differ, so a thread that stored nothing would fail the comparison.
  ulong tid = 0UL, want = 1UL;
  std::thread( [&] { tid = qz_log_tid(); want = (ulong)syscall( SYS_gettid ); } ).join();
  EXPECT_EQ( tid, want );
}

/* The cpu name and id of a fresh thread running on the given CPUs. */
void
cpu_of_thread( std::vector<int> const & cpus, std::string * name, ulong * id ) {
  // Pid 0 in sched_setaffinity means the calling thread, so a new thread takes the change and the
  // test thread keeps its CPUs. It must come before the first qz_log_cpu call, which fixes the
  // default.
  std::thread( [&] {
    cpu_set_t set;
    CPU_ZERO( &set );
    for( int c : cpus ) CPU_SET( c, &set );
    ASSERT_EQ( sched_setaffinity( 0, sizeof( set ), &set ), 0 );
    *name = qz_log_cpu();
    *id   = qz_log_cpu_id();
  } ).join();
}

TEST_F( IdTest, CpuNameFromTheAffinitySet ) {
  cpu_set_t allowed;
  ASSERT_EQ( sched_getaffinity( 0, sizeof( allowed ), &allowed ), 0 );
  std::vector<int> cpus;
  // Collected in ascending order: front() is the lowest allowed CPU and back() the highest. CPU 0
  // need not be among them.
  for( int c = 0; c < CPU_SETSIZE; c++ ) if( CPU_ISSET( c, &allowed ) ) cpus.push_back( c );
  ASSERT_FALSE( cpus.empty() );

  std::string name;
  ulong id;
  int last = cpus.back();
  cpu_of_thread( { last }, &name, &id );
  EXPECT_EQ( name, std::to_string( last ) );
  EXPECT_EQ( id, (ulong)last );
  // This asks for the test thread, whose affinity is untouched, so the answer is its lowest
  // allowed CPU.
  EXPECT_EQ( qz_log_private_cpu_id_default(), (ulong)cpus.front() );

  if( cpus.size() < 3 ) GTEST_SKIP() << "needs three CPUs";
  // With more than one CPU the name is "f" and the lowest number, whatever order they are listed
  // in: {1, 7, 2} gives "f1" and id 1.
  cpu_of_thread( { cpus[1], cpus.back(), cpus[2] }, &name, &id );
  EXPECT_EQ( name, "f" + std::to_string( cpus[1] ) );
  EXPECT_EQ( id, (ulong)cpus[1] );

  /* The default is computed once: a later change of affinity keeps it. */
  std::thread( [&] {
    // A new thread inherits its creator's affinity, here the full set, which gives "f" and the
    // lowest CPU.
    EXPECT_EQ( std::string( qz_log_cpu() ), "f" + std::to_string( cpus[0] ) );
    cpu_set_t one;
    CPU_ZERO( &one );
    CPU_SET( last, &one );
    ASSERT_EQ( sched_setaffinity( 0, sizeof( one ), &one ), 0 );
    EXPECT_EQ( std::string( qz_log_cpu() ), "f" + std::to_string( cpus[0] ) );
    // Setting NULL discards the stored name and derives it again, now from the single CPU.
    qz_log_cpu_set( NULL );
    EXPECT_EQ( std::string( qz_log_cpu() ), std::to_string( last ) );
  } ).join();
}

TEST_F( IdTest, GroupIdQuery ) {
  /* Before boot the own group id is 0, so 0 is alive. */
  reset();
  EXPECT_EQ( qz_log_group_id_query( 0UL ), QZ_LOG_GROUP_ID_QUERY_LIVE );

  boot( 1, 7, 7, 7, -1, "" );
  // The boot's group id 4242 is made up; the real pid gives the query a process that surely
  // exists.
  qz_log_private_group_id_set( (ulong)getpid() );
  EXPECT_EQ( qz_log_group_id_query( (ulong)getpid() ), QZ_LOG_GROUP_ID_QUERY_LIVE );
  EXPECT_EQ( qz_log_group_id_query( 0UL ),            QZ_LOG_GROUP_ID_QUERY_INVAL );
  // 2^32 would become 0 if cut to a 32-bit pid, and 2^31 below would become negative. Calls such
  // as kill read those as process groups, so both must be refused as invalid.
  EXPECT_EQ( qz_log_group_id_query( 4294967296UL ),   QZ_LOG_GROUP_ID_QUERY_INVAL );
  EXPECT_EQ( qz_log_group_id_query( 2147483648UL ),   QZ_LOG_GROUP_ID_QUERY_INVAL );

  pid_t child = fork();
  // _exit leaves without running the exit handlers copied from the test process.
  if( !child ) _exit( 0 );
  ASSERT_GT( child, 0 );
  // The child has to be reaped before the query, because an unreaped process still occupies its
  // pid.
  ASSERT_EQ( waitpid( child, NULL, 0 ), child );
  EXPECT_EQ( qz_log_group_id_query( (ulong)child ), QZ_LOG_GROUP_ID_QUERY_DEAD );
}

TEST_F( IdTest, HaltClearsTheIdentity ) {
  boot( 1, 7, 7, 7, -1, "" );
  EXPECT_STREQ( qz_log_app(), "app" );
  EXPECT_EQ( qz_log_group_id(), 4242UL );
  EXPECT_EQ( qz_log_thread_id(), 7UL );
  // An explicit user id, so that finding the real uid after the halt shows the override was
  // dropped.
  qz_log_private_user_id_set( 5UL );
  qz_log_private_halt();
  // After a halt the names are plainly empty, not the bracketed placeholders that setting NULL
  // would give.
  EXPECT_STREQ( qz_log_app(), "" );
  EXPECT_STREQ( qz_log_host(), "" );
  EXPECT_STREQ( qz_log_group(), "" );
  EXPECT_STREQ( qz_log_user(), "" );
  EXPECT_EQ( qz_log_app_id(), 0UL );
  EXPECT_EQ( qz_log_host_id(), 0UL );
  EXPECT_EQ( qz_log_group_id(), 0UL );
  EXPECT_EQ( qz_log_user_id(), (ulong)getuid() );
  EXPECT_EQ( qz_log_tid(), (ulong)syscall( SYS_gettid ) );
  /* The calling thread derives its values again; the counter restarted. */
  EXPECT_EQ( qz_log_thread_id(), 0UL );
  EXPECT_STREQ( qz_log_thread(), "0" );
  EXPECT_EQ( qz_log_cpu_id(), qz_log_private_cpu_id_default() );
  EXPECT_EQ( qz_log_level_logfile(), 0 );
  EXPECT_EQ( qz_log_level_core(), 0 );
  EXPECT_STREQ( qz_log_private_path, "" );
}

} // namespace
