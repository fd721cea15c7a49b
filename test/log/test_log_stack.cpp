/* The main thread's stack size and the discovery of a thread's stack in
   the memory map. */

#include "log_test.h"

#include <alloca.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>

using namespace qz_log_test;

namespace {

using StackTest = LogTest;

/* The "[stack]" region of the memory map, read independently. */
void
main_stack_region( ulong * lo, ulong * hi ) {
  std::ifstream maps( "/proc/self/maps" );
  std::string line;
  *lo = *hi = 0UL;
  while( std::getline( maps, line ) )
    if( line.find( "[stack]" ) != std::string::npos ) sscanf( line.c_str(), "%lx-%lx", lo, hi );
}

/* Touches 1 MiB below the caller, so that the main stack's mapping does
   not grow while a test compares it with what discovery saw. */
__attribute__((noinline)) void
grow_stack() {
  volatile char * p = (volatile char *)alloca( 1UL << 20 );
  for( ulong i = 0UL; i < ( 1UL << 20 ); i += 4096UL ) p[i] = 0;
}

std::regex
warning( std::string const & msg ) {
  return std::regex( "WARNING [^\n]*\\): " + msg + "\n" );
}

/* Sets the soft stack limit (and the hard one, when given), prints the
   size read back and exits. */
void
print_main_stack_sz( rlim_t cur, rlim_t max ) {
  struct rlimit rl;
  getrlimit( RLIMIT_STACK, &rl );
  rl.rlim_cur = cur;
  if( max ) rl.rlim_max = max;
  setrlimit( RLIMIT_STACK, &rl );
  qz_log_private_fprintf_0( 2, "%lu\n", qz_log_private_main_stack_sz() );
  exit( 0 );
}

TEST_F( StackTest, MainStackSizeIsTheSoftLimit ) {
  EXPECT_EXIT( print_main_stack_sz( 4UL << 20, 0 ), ::testing::ExitedWithCode( 0 ), exactly( "4194304\n" ) );

  struct rlimit rl;
  ASSERT_EQ( getrlimit( RLIMIT_STACK, &rl ), 0 );
  if( rl.rlim_max != RLIM_INFINITY ) GTEST_SKIP() << "hard stack limit is finite";
  EXPECT_EXIT( print_main_stack_sz( RLIM_INFINITY, RLIM_INFINITY ), ::testing::ExitedWithCode( 0 ),
               "^WARNING [^\n]*\\): qz_log: unexpected stack limits \\(rlim_cur 18446744073709551615, "
               "rlim_max 18446744073709551615\\)\n0\n$" );
}

TEST_F( StackTest, MainThread ) {
  grow_stack();
  ulong lo, hi;
  main_stack_region( &lo, &hi );
  ASSERT_NE( hi, 0UL );
  ulong const sz = 64UL << 20;
  ASSERT_LT( hi - lo, sz );

  /* Before the identity says this is the main thread, the region that has
     not grown to the limit is refused. */
  ulong s0 = 1UL, s1 = 1UL;
  qz_log_private_stack_discover( sz, &s0, &s1 );
  EXPECT_EQ( s0, 0UL );
  EXPECT_EQ( s1, 0UL );
  std::string out = err->take();
  EXPECT_TRUE( std::regex_match( out, warning( "unexpected caller stack memory region size \\(got " +
                                               std::to_string( hi - lo ) + " bytes, expected " +
                                               std::to_string( sz ) + " bytes\\)" ) ) ) << out;

  /* The group id is the process id and the tid the OS thread id, as after
     the log boot: the stack ends where the region ends. */
  qz_log_private_group_id_set( (ulong)getpid() );
  qz_log_private_tid_set( (ulong)syscall( SYS_gettid ) );
  main_stack_region( &lo, &hi );
  qz_log_private_stack_discover( sz, &s0, &s1 );
  EXPECT_EQ( s1, hi );
  EXPECT_EQ( s0, hi - sz );
  ulong frame = (ulong)__builtin_frame_address( 0 );
  EXPECT_TRUE( frame >= s0 && frame < s1 );
  EXPECT_EQ( err->take(), "" );

  /* A region larger than the size asked for does not fit it. */
  qz_log_private_stack_discover( 4096UL, &s0, &s1 );
  EXPECT_EQ( s0 | s1, 0UL );
  EXPECT_NE( err->take().find( "expected 4096 bytes" ), std::string::npos );

  /* Size 0: nothing read, nothing said. */
  s0 = s1 = 1UL;
  qz_log_private_stack_discover( 0UL, &s0, &s1 );
  EXPECT_EQ( s0 | s1, 0UL );
  EXPECT_EQ( err->take(), "" );
}

/* A thread on a stack of kThreadStack bytes mapped between two guard
   pages, so that the map shows the stack as a region of its own. */
ulong const kThreadStack = 2UL << 20;

struct Probe { ulong sz, s0, s1; };

void *
discover( void * arg ) {
  Probe * p = (Probe *)arg;
  qz_log_private_stack_discover( p->sz, &p->s0, &p->s1 );
  return nullptr;
}

Probe
on_thread( uchar * stack, ulong sz ) {
  Probe p = { sz, 1UL, 1UL };
  pthread_attr_t attr;
  pthread_attr_init( &attr );
  pthread_attr_setstack( &attr, stack, kThreadStack );
  pthread_t t;
  EXPECT_EQ( pthread_create( &t, &attr, discover, &p ), 0 );
  pthread_join( t, nullptr );
  pthread_attr_destroy( &attr );
  return p;
}

TEST_F( StackTest, OtherThread ) {
  ulong page = (ulong)sysconf( _SC_PAGESIZE );
  uchar * map = (uchar *)mmap( nullptr, kThreadStack + 2UL*page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0 );
  ASSERT_NE( map, MAP_FAILED );
  uchar * stack = map + page;
  ASSERT_EQ( mprotect( stack, kThreadStack, PROT_READ | PROT_WRITE ), 0 );

  Probe p = on_thread( stack, kThreadStack );
  EXPECT_EQ( p.s0, (ulong)stack );
  EXPECT_EQ( p.s1, (ulong)stack + kThreadStack );
  EXPECT_EQ( err->take(), "" );

  /* Larger or smaller than the region: refused with a warning, even though
     a smaller region is accepted on the main thread. */
  for( ulong sz : { 2UL*kThreadStack, kThreadStack/2UL } ) {
    SCOPED_TRACE( sz );
    p = on_thread( stack, sz );
    EXPECT_EQ( p.s0 | p.s1, 0UL );
    std::string out = err->take();
    EXPECT_TRUE( std::regex_match( out, warning( "unexpected caller stack memory region size \\(got " +
                                                 std::to_string( kThreadStack ) + " bytes, expected " +
                                                 std::to_string( sz ) + " bytes\\)" ) ) ) << out;
  }
  munmap( map, kThreadStack + 2UL*page );
}

} // namespace
