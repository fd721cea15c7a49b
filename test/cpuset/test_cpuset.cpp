/*
 * Checks a fixed-size bit set, generated by a template header, and the calls that read and set a
 * thread's CPU affinity with it. The CPU instance is compared word by word and against the
 * system's own mask, since the affinity calls depend on that layout. Three instances of different
 * sizes then run the same random operations as std::bitset. The affinity tests take the allowed
 * CPUs from the system first and change the affinity of threads they start themselves, so the test
 * process keeps its own.
 */
#include <gtest/gtest.h>

#include "util/tile/qz_cpuset.h"

/* Two more instances of the set template: one whose size is not a whole
   number of words, and one of exactly one word. */
#define SET_NAME odd_set
// 100 members take two 64-bit words and leave 28 spare bits in the second, which operations such
// as full and complement must keep at zero.
#define SET_MAX  100
#include "util/tmpl/qz_set.h"

// Defining both names again with other values relies on the template header undefining them at its
// end, and on it having no include guard.
#define SET_NAME word_set
#define SET_MAX  64
#include "util/tmpl/qz_set.h"

#include <errno.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <bitset>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

extern "C" int qz_test_cpuset_from_c( void );

namespace {

TEST( CpuSet, DeclaredEmptyAndEdgeMembers ) {
  QZ_CPUSET_DECL( set );
  EXPECT_EQ( sizeof set, 128UL );
  EXPECT_EQ( qz_cpuset_footprint(), 128UL );
  EXPECT_EQ( qz_cpuset_align(), 8UL );
  EXPECT_EQ( qz_cpuset_max(), 1024UL );
  EXPECT_EQ( qz_cpuset_cnt( set ), 0UL );
  // An empty set answers with some value at or above the maximum here; the comparison with
  // std::bitset further down demands exactly the maximum.
  EXPECT_GE( qz_cpuset_first( set ), 1024UL );
  EXPECT_TRUE( qz_cpuset_is_null( set ) );

  EXPECT_EQ( qz_cpuset_insert( set, 0 ), set );
  qz_cpuset_insert( set, 1023 );
  EXPECT_EQ( qz_cpuset_cnt( set ), 2UL );
  EXPECT_EQ( qz_cpuset_first( set ), 0UL );
  EXPECT_EQ( set[0], 1UL );
  // Member 1023 is 15 * 64 + 63, so it lands in the top bit of word 15.
  EXPECT_EQ( set[15], 1UL << 63 );
  for( int w = 1; w < 15; w++ ) EXPECT_EQ( set[w], 0UL );
  qz_cpuset_insert( set, 1023 );
  EXPECT_EQ( qz_cpuset_cnt( set ), 2UL );
  EXPECT_EQ( set[15], 1UL << 63 );
  EXPECT_EQ( qz_cpuset_test( set, 1023 ), 1 );
  EXPECT_EQ( qz_cpuset_test( set, 1022 ), 0 );

  EXPECT_EQ( qz_cpuset_null( set ), set );
  EXPECT_TRUE( qz_cpuset_is_null( set ) );
  // Member 64 is bit 0 of word 1, so the search for the first member has to step over an empty
  // word.
  qz_cpuset_insert( set, 64 );
  EXPECT_EQ( qz_cpuset_first( set ), 64UL );
  EXPECT_EQ( set[1], 1UL );

  EXPECT_EQ( qz_test_cpuset_from_c(), 1 );
}

/* The set is the system's CPU mask, bit for bit. */
TEST( CpuSet, LayoutIsTheSystemMask ) {
  std::mt19937 rng( 1 );
  for( int round = 0; round < 50; round++ ) {
    QZ_CPUSET_DECL( set );
    cpu_set_t sys;
    CPU_ZERO( &sys );
    for( int i = 0; i < 40; i++ ) {
      // Forty draws from 1024 may repeat a CPU; the count must then follow the distinct members,
      // as CPU_COUNT does.
      ulong cpu = rng() % 1024;
      qz_cpuset_insert( set, cpu );
      CPU_SET( cpu, &sys );
    }
    ASSERT_EQ( std::memcmp( set, &sys, sizeof sys ), 0 );
    EXPECT_EQ( qz_cpuset_cnt( set ), (ulong)CPU_COUNT( &sys ) );
  }
}

/* Every operation of the template against std::bitset, over random sets,
   for the three instances. */
#define SET_ORACLE_TEST( NAME, N )                                                          \
TEST( SetTemplate, NAME##_AgainstBitset ) {                                                 \
  typedef std::bitset<N> ref_t;                                                             \
  enum { W = NAME##_word_cnt };                                                             \
  EXPECT_EQ( NAME##_footprint(), 8UL * ( ( N + 63 ) / 64 ) );                               \
  auto same = []( NAME##_t const * s, ref_t const & r ) {                                   \
    for( ulong i = 0; i < N; i++ ) if( NAME##_test( s, i ) != (int)r[i] ) return false;     \
    ulong tail = N % 64;                                                                    \
    return !tail || !( s[ W - 1 ] >> tail );   /* nothing above N */                        \
  };                                                                                        \
  std::mt19937 rng( N );                                                                    \
  auto random_set = [&]( NAME##_t * s, ref_t & r ) {                                        \
    NAME##_null( s );                                                                       \
    r.reset();                                                                              \
    ulong k = rng() % 4 ? rng() % 8 : rng() % N;                                            \
    for( ulong j = 0; j < k; j++ ) { ulong i = rng() % N; NAME##_insert( s, i ); r.set( i ); } \
  };                                                                                        \
  NAME##_t full[ W ], none[ W ];                                                            \
  NAME##_full( full );                                                                      \
  NAME##_null( none );                                                                      \
  EXPECT_EQ( NAME##_cnt( full ), (ulong)N );                                                \
  EXPECT_EQ( NAME##_first( none ), (ulong)N );                                              \
  EXPECT_TRUE( same( full, ref_t().set() ) );                                               \
  for( int round = 0; round < 2000; round++ ) {                                             \
    NAME##_t x[ W ], y[ W ], z[ W ];                                                        \
    ref_t rx, ry;                                                                           \
    random_set( x, rx );                                                                    \
    if( round % 5 ) random_set( y, ry ); else { NAME##_copy( y, x ); ry = rx; }             \
    ASSERT_TRUE( same( x, rx ) );                                                           \
    ASSERT_TRUE( same( y, ry ) );                                                           \
    ASSERT_EQ( NAME##_cnt( x ), rx.count() );                                               \
    ulong first = N;                                                                        \
    for( ulong i = 0; i < N; i++ ) if( rx[i] ) { first = i; break; }                        \
    ASSERT_EQ( NAME##_first( x ), first );                                                  \
    ASSERT_EQ( NAME##_is_null( x ), rx.none() );                                            \
    ASSERT_EQ( NAME##_eq( x, y ), rx == ry );                                               \
    ASSERT_EQ( NAME##_subset( x, y ), ( rx & ~ry ).none() );                                \
    ASSERT_TRUE( same( NAME##_union     ( z, x, y ), rx | ry  ) );                          \
    ASSERT_TRUE( same( NAME##_intersect ( z, x, y ), rx & ry  ) );                          \
    ASSERT_TRUE( same( NAME##_subtract  ( z, x, y ), rx & ~ry ) );                          \
    ASSERT_TRUE( same( NAME##_complement( z, x ),    ~rx      ) );                          \
    ASSERT_TRUE( same( NAME##_copy      ( z, x ),    rx       ) );                          \
    /* In place: z may be one of the operands. */                                           \
    ASSERT_TRUE( same( NAME##_union( x, x, y ), rx | ry ) );                                \
    rx |= ry;                                                                               \
    ASSERT_TRUE( same( NAME##_complement( x, x ), ~rx ) );                                  \
    rx = ~rx;                                                                               \
    ulong i = rng() % N;                                                                    \
    ASSERT_TRUE( same( NAME##_remove( x, i ), rx.reset( i ) ) );                            \
    ASSERT_TRUE( same( NAME##_remove( x, i ), rx ) );                                       \
    ASSERT_TRUE( same( NAME##_insert( x, i ), rx.set( i ) ) );                              \
  }                                                                                         \
}

// Sizes 1024 and 64 fill their last word, so the check for stray bits is skipped; for 100 it
// shifts the second word right by 36 and expects zero. Three rounds in four insert at most seven
// members, the rest up to N - 1, so sparse and dense sets both occur. Every fifth round copies x
// into y, because random sets would seldom be equal. The closing steps work in place and change
// the reference along with the set, so their order matters; the second remove of the same member
// must change nothing.
SET_ORACLE_TEST( qz_cpuset, 1024 )
SET_ORACLE_TEST( odd_set,   100  )
SET_ORACLE_TEST( word_set,  64   )

/* The CPUs this process may run on, as the system lists them. */
std::vector<ulong>
allowed_cpus() {
  cpu_set_t sys;
  CPU_ZERO( &sys );
  // A failed system call gives an empty list, which the callers assert against before they use
  // front() or back(). The loop below fills the list in ascending order.
  if( sched_getaffinity( 0, sizeof sys, &sys ) ) return {};
  std::vector<ulong> cpus;
  for( ulong i = 0; i < CPU_SETSIZE; i++ ) if( CPU_ISSET( i, &sys ) ) cpus.push_back( i );
  return cpus;
}

TEST( CpuSet, GetAffinity ) {
  std::vector<ulong> cpus = allowed_cpus();
  ASSERT_FALSE( cpus.empty() );
  QZ_CPUSET_DECL( set );
  ASSERT_EQ( qz_cpuset_getaffinity( 0, set ), 0 );
  EXPECT_EQ( qz_cpuset_cnt( set ), cpus.size() );
  EXPECT_EQ( qz_cpuset_first( set ), cpus.front() );
  for( ulong cpu : cpus ) EXPECT_TRUE( qz_cpuset_test( set, cpu ) ) << cpu;

  /* The process id names the main thread, the thread id this one; pid_t
     is 32 bits, so the high half of the argument does not count. */
  QZ_CPUSET_DECL( by_pid );
  EXPECT_EQ( qz_cpuset_getaffinity( (ulong)getpid(), by_pid ), 0 );
  EXPECT_TRUE( qz_cpuset_eq( by_pid, set ) );
  QZ_CPUSET_DECL( by_tid );
  EXPECT_EQ( qz_cpuset_getaffinity( (ulong)syscall( SYS_gettid ), by_tid ), 0 );
  EXPECT_TRUE( qz_cpuset_eq( by_tid, set ) );
  QZ_CPUSET_DECL( narrowed );
  // The low 32 bits of this argument are 0, which names the calling thread, so the result must
  // match the first query.
  EXPECT_EQ( qz_cpuset_getaffinity( 1UL << 32, narrowed ), 0 );
  EXPECT_TRUE( qz_cpuset_eq( narrowed, set ) );

  /* No such thread. */
  QZ_CPUSET_DECL( none );
  // A successful call does not reset errno, so it is cleared first to tie ESRCH to this call. The
  // id is the largest a 32-bit pid_t can hold, far above what Linux hands out.
  errno = 0;
  EXPECT_EQ( qz_cpuset_getaffinity( 0x7fffffffUL, none ), -1 );
  EXPECT_EQ( errno, ESRCH );
}

/* Pins a thread of its own to one allowed CPU at a time (the lowest, the
   highest and one between), so the test process keeps its affinity. */
TEST( CpuSet, SetAffinityOnAllowedCpus ) {
  std::vector<ulong> cpus = allowed_cpus();
  ASSERT_FALSE( cpus.empty() );
  // With one allowed CPU all three picks are the same, and index size / 2 is still valid because
  // the list is not empty.
  std::vector<ulong> picks = { cpus.front(), cpus[ cpus.size() / 2 ], cpus.back() };
  for( ulong cpu : picks ) {
    SCOPED_TRACE( cpu );
    std::thread t( [cpu] {
      QZ_CPUSET_DECL( one );
      qz_cpuset_insert( one, cpu );
      ASSERT_EQ( qz_cpuset_setaffinity( 0, one ), 0 );
      QZ_CPUSET_DECL( got );
      ASSERT_EQ( qz_cpuset_getaffinity( 0, got ), 0 );
      EXPECT_EQ( qz_cpuset_cnt( got ), 1UL );
      EXPECT_EQ( qz_cpuset_first( got ), cpu );
      // Once the call has returned, the thread may run on this CPU alone, so the CPU it is on now
      // is fixed.
      EXPECT_EQ( (ulong)sched_getcpu(), cpu );
    } );
    t.join();
  }
  /* The test thread kept its own. */
  QZ_CPUSET_DECL( mine );
  ASSERT_EQ( qz_cpuset_getaffinity( 0, mine ), 0 );
  EXPECT_EQ( qz_cpuset_cnt( mine ), cpus.size() );
}

TEST( CpuSet, SetAffinityOfAnotherThread ) {
  std::vector<ulong> cpus = allowed_cpus();
  ASSERT_FALSE( cpus.empty() );
  ulong cpu = cpus.back();
  // Zero means that the id is not published yet; a Linux thread id is not 0. The worker stores its
  // id and waits, this thread changes the mask, and only then does go let the worker read it.
  std::atomic<long> tid{ 0 };
  std::atomic<bool> go{ false };
  // Starting values that fail the final checks if the worker cannot read its mask. They need no
  // atomics because they are read after join.
  ulong seen = ~0UL, cnt = 0;
  std::thread t( [&] {
    tid = syscall( SYS_gettid );
    while( !go ) std::this_thread::yield();
    QZ_CPUSET_DECL( got );
    if( !qz_cpuset_getaffinity( 0, got ) ) { seen = qz_cpuset_first( got ); cnt = qz_cpuset_cnt( got ); }
  } );
  while( !tid ) std::this_thread::yield();
  QZ_CPUSET_DECL( one );
  qz_cpuset_insert( one, cpu );
  // A failure here must not return early: the worker would go on spinning without go, and
  // destroying a joinable std::thread terminates the process.
  EXPECT_EQ( qz_cpuset_setaffinity( (ulong)tid.load(), one ), 0 );
  go = true;
  t.join();
  EXPECT_EQ( seen, cpu );
  EXPECT_EQ( cnt, 1UL );
}

TEST( CpuSet, SetAffinityRefusesAnEmptySet ) {
  // Runs on a thread of its own, so that a mask wrongly accepted would not stay with the test
  // process.
  std::thread t( [] {
    QZ_CPUSET_DECL( before );
    ASSERT_EQ( qz_cpuset_getaffinity( 0, before ), 0 );
    QZ_CPUSET_DECL( empty );
    errno = 0;
    EXPECT_EQ( qz_cpuset_setaffinity( 0, empty ), -1 );
    EXPECT_EQ( errno, EINVAL );
    QZ_CPUSET_DECL( after );
    ASSERT_EQ( qz_cpuset_getaffinity( 0, after ), 0 );
    EXPECT_TRUE( qz_cpuset_eq( before, after ) );
  } );
  t.join();
}

}
