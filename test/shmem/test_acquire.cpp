/* Acquisition, release and the placement check of anonymous pages on the
   machine's own nodes. */

#include "shmem_test.h"
#include "util/bits/qz_bits.h"

#include <errno.h>
#include <limits.h>
#include <linux/mempolicy.h>
#include <sys/mman.h>

#include <fstream>
#include <thread>

using namespace shmem_test;

namespace {

/* The node's range policy at addr, as mbind left it. */
Policy
range_policy( void * addr ) {
  Policy p;
  // MPOL_F_ADDR selects the policy of the mapping that holds addr instead of the thread's. A
  // failed call leaves a negative mode, so a comparison with MPOL_BIND fails.
  if( qz_numa_get_mempolicy( &p.mode, p.mask, 1024UL, addr, MPOL_F_ADDR ) ) p.mode = -errno;
  return p;
}

ulong
free_gigantic_pages() {
  // Where the kernel has no such pool the file cannot be opened, the read does nothing and n stays
  // 0.
  std::ifstream in( "/sys/kernel/mm/hugepages/hugepages-1048576kB/free_hugepages" );
  ulong n = 0UL;
  in >> n;
  return n;
}

// Runs each test under a known thread policy and checks afterwards that the module gave that
// policy back and left its lock free. A test body must therefore not change the policy of its own
// thread.
class Acquire : public Booted {
protected:
  ulong cpu_cnt = 0UL, last_cpu = 0UL, node0 = 0UL;
  Policy before;
  void SetUp() override {
    Booted::SetUp();
    // These queries depend on the boot just done, so the base SetUp() has to come first.
    cpu_cnt  = qz_shmem_cpu_cnt();
    last_cpu = cpu_cnt - 1UL;
    node0    = qz_shmem_numa_idx( 0UL );
    /* A policy of the test's own, so that a restore is observable. */
    ASSERT_EQ( set_policy( MPOL_PREFERRED, 1UL << node0 ), 0 );
    // Read back from the kernel instead of built by hand, so the later comparison is between two
    // answers of the same call.
    before = policy();
  }
  void TearDown() override {
    EXPECT_TRUE( policy()==before ) << "the thread's policy was not restored";
    EXPECT_TRUE( lock_free() );
    // The checks above must precede this reset. It keeps the preferred node from carrying over
    // into the next test on this thread.
    set_policy( MPOL_DEFAULT, 0UL );
    Booted::TearDown();
  }
};

} // namespace

TEST_F( Acquire, SubRegionsBackToBackOnTheirNodes ) {
  /* A sub-region of 0 pages takes no room and its CPU is not looked at. */
  ulong pages[] = { 2UL, 0UL, 1UL, 4UL };
  ulong cpus [] = { 0UL, cpu_cnt + 7UL, last_cpu, 0UL };
  // The process may hold other locked memory, so the test compares against this starting value and
  // not against zero.
  ulong locked = locked_bytes();
  uchar * mem = (uchar *)qz_shmem_acquire_multi( 4096UL, 4UL, pages, cpus );
  ASSERT_NE( mem, nullptr );
  EXPECT_TRUE( qz_ulong_is_aligned( (ulong)mem, 4096UL ) );
  EXPECT_EQ( locked_bytes(), locked + 7UL*4096UL );
  // Writes to all seven pages, so the whole range must be mapped and writable.
  memset( mem, 0x5a, 7UL*4096UL );

  // The sub-regions that have pages, in page units: counts 2, 0, 1 and 4 begin at pages 0, 2, 2
  // and 3, and the empty one is left out.
  ulong starts[] = { 0UL, 2UL, 3UL };
  ulong cnts  [] = { 2UL, 1UL, 4UL };
  ulong owners[] = { 0UL, last_cpu, 0UL };
  for( int i=0; i<3; i++ ) {
    SCOPED_TRACE( i );
    uchar * sub  = mem + starts[i]*4096UL;
    ulong   node = qz_shmem_numa_idx( owners[i] );
    Policy  p    = range_policy( sub );
    EXPECT_EQ( p.mode, MPOL_BIND );
    // One bit in the word for the node, so node 70 would be bit 6 of word 1. MPOL_BIND to that
    // single node is what ties the sub-region to its CPU.
    EXPECT_EQ( p.mask[ node/64UL ], 1UL << ( node%64UL ) );
    EXPECT_EQ( qz_shmem_numa_validate( sub, 4096UL, cnts[i], owners[i] ), 0 );
  }

  // One release covers all the sub-regions, as they form a single range of 2+0+1+4 pages.
  ASSERT_EQ( qz_shmem_release( mem, 4096UL, 7UL ), 0 );
  EXPECT_FALSE( mapped( mem, 7UL*4096UL ) );
  EXPECT_EQ( locked_bytes(), locked );
}

TEST_F( Acquire, OneSubRegion ) {
  ulong * mem = (ulong *)qz_shmem_acquire( 4096UL, 3UL, last_cpu );
  ASSERT_NE( mem, nullptr );
  // A page holds 512 words of 8 bytes, so index 1535 is the last word of the third page.
  mem[ 3UL*512UL - 1UL ] = 1UL;
  EXPECT_EQ( qz_shmem_numa_validate( mem, 4096UL, 3UL, last_cpu ), 0 );
  EXPECT_EQ( qz_shmem_release( mem, 4096UL, 3UL ), 0 );
}

TEST_F( Acquire, RefusedRequests ) {
  // The smallest page count whose size in bytes no longer fits a long: 2251799813685248 pages of
  // 4096 bytes are 2^63, one more than LONG_MAX.
  ulong const big = (ulong)LONG_MAX / 4096UL + 1UL;
  ulong zero2[] = { 0UL, 0UL }, any2[] = { 0UL, 0UL };
  ulong one[] = { 1UL };
  ulong bad_cpu[] = { cpu_cnt };
  // The sum wraps to 0 when the second count is added, so the refusal has to come from the
  // addition itself and names sub[1].
  ulong wrap[] = { ULONG_MAX, 1UL };
  ulong huge_total[] = { big };
  // Each count is acceptable alone; only their sum reaches the limit.
  ulong split_total[] = { big - 1UL, 1UL };
  struct Case { ulong page_sz, sub_cnt; ulong const * pages, * cpus; std::string msg; };
  Case const cases[] = {
    { 8192UL, 1UL, one, any2, "bad page_sz (8192)" },
    { 0UL,    1UL, one, any2, "bad page_sz (0)" },
    { 4096UL, 0UL, one, any2, "zero sub_cnt" },
    { 4096UL, 1UL, NULL, any2, "NULL sub_page_cnt" },
    { 4096UL, 1UL, one, NULL, "NULL sub_cpu_idx" },
    { 4096UL, 2UL, zero2, any2, "bad total page_cnt (0)" },
    { 4096UL, 1UL, one, bad_cpu, "sub[0] bad cpu_idx (" + std::to_string( cpu_cnt ) + ")" },
    { 4096UL, 2UL, wrap, any2, "sub[1] sub page_cnt overflow (page_cnt 18446744073709551615, sub_page_cnt 1)" },
    { 4096UL, 1UL, huge_total, any2, "bad total page_cnt (" + std::to_string( big ) + ")" },
    { 4096UL, 2UL, split_total, any2, "bad total page_cnt (" + std::to_string( big ) + ")" },
    { 1073741824UL, 1UL, huge_total, any2, "bad total page_cnt (" + std::to_string( big ) + ")" },
  };
  ErrCapture err;
  for( Case const & c : cases ) {
    SCOPED_TRACE( c.msg );
    EXPECT_EQ( qz_shmem_acquire_multi( c.page_sz, c.sub_cnt, c.pages, c.cpus ), nullptr );
    // take() also empties the capture, so each case is matched against its own log text only.
    std::string text = err.take();
    EXPECT_NE( text.find( "WARNING" ), std::string::npos ) << text;
    // The leading ": " and the newline pin the whole message; a longer text that merely contains
    // it would not pass.
    EXPECT_NE( text.find( ": " + c.msg + "\n" ), std::string::npos ) << text;
  }
}

// Uses no fixture, so the module is not booted here and knows no CPU; even CPU 0 is out of range.
TEST( AcquireNotBooted, EveryCpuIsRefused ) {
  ErrCapture err;
  EXPECT_EQ( qz_shmem_acquire( 4096UL, 1UL, 0UL ), nullptr );
  EXPECT_NE( err.take().find( "sub[0] bad cpu_idx (0)" ), std::string::npos );
  int x = 0;
  EXPECT_EQ( qz_shmem_numa_validate( &x, 4096UL, 1UL, 0UL ), EINVAL );
}

TEST_F( Acquire, HugePagesReleasedPageByPage ) {
  ulong free = free_huge_pages( node0 );
  if( free<6UL ) GTEST_SKIP() << "only " << free << " free 2 MiB pages on node " << node0
                             << " (the CTest fixture reserves some)";
  ulong const H = 2097152UL;
  uchar * mem = (uchar *)qz_shmem_acquire( H, 6UL, 0UL );
  ASSERT_NE( mem, nullptr );
  EXPECT_TRUE( qz_ulong_is_aligned( (ulong)mem, H ) );
  EXPECT_EQ( qz_shmem_numa_validate( mem, H, 6UL, 0UL ), 0 );

  /* The outer pages go; the middle four stay mapped and usable. */
  EXPECT_EQ( qz_shmem_release( mem, H, 1UL ), 0 );
  // Page 5 is the last of the six, so with page 0 gone as well, pages 1 to 4 remain.
  EXPECT_EQ( qz_shmem_release( mem + 5UL*H, H, 1UL ), 0 );
  EXPECT_FALSE( mapped( mem, H ) );
  EXPECT_FALSE( mapped( mem + 5UL*H, H ) );
  EXPECT_TRUE( mapped( mem + H, 4UL*H ) );
  memset( mem + H, 1, 4UL*H );

  /* A 4 KiB step inside a huge page cannot be unmapped. */
  ErrCapture err;
  // The address is a multiple of 4096 and passes the argument checks; it is the kernel that
  // refuses to split a huge page. The mapping must be whole afterwards.
  EXPECT_EQ( qz_shmem_release( mem + H + 4096UL, 4096UL, 1UL ), -1 );
  EXPECT_NE( err.take().find( "munmap(anon,4 KiB) failed (22-EINVAL" ), std::string::npos );
  EXPECT_TRUE( mapped( mem + H, 4UL*H ) );

  EXPECT_EQ( qz_shmem_release( mem + H, H, 4UL ), 0 );
  EXPECT_FALSE( mapped( mem, 6UL*H ) );
}

TEST_F( Acquire, TooFewHugePages ) {
  /* 2 TiB of huge pages, or one gigantic page where none is free: the
     mapping fails, the thread's policy comes back (checked by the
     fixture) and the lock is free. */
  ErrCapture err;
  // 2^20 pages of 2 MiB are 2^41 bytes, which the message below gives as 2147483648 KiB.
  EXPECT_EQ( qz_shmem_acquire( 2097152UL, 1UL << 20, 0UL ), nullptr );
  std::string text = err.take();
  EXPECT_NE( text.find( "mmap(NULL,2147483648 KiB,PROT_READ|PROT_WRITE,54040022,-1,0) failed (12-ENOMEM" ),
             std::string::npos ) << text;
  // With a gigantic page free the next request could succeed, so the test ends here.
  if( free_gigantic_pages() ) return;
  EXPECT_EQ( qz_shmem_acquire( 1073741824UL, 1UL, 0UL ), nullptr );
  text = err.take();
  EXPECT_NE( text.find( "mmap(NULL,1048576 KiB,PROT_READ|PROT_WRITE,78040022,-1,0) failed (" ), std::string::npos ) << text;
}

TEST_F( Acquire, ReleaseRefusals ) {
  ulong const H = 2097152UL;
  uchar * mem = (uchar *)qz_shmem_acquire( 4096UL, 1UL, 0UL );
  ASSERT_NE( mem, nullptr );
  /* An address aligned to 4 KiB but not to 2 MiB. */
  uchar * off = qz_ulong_is_aligned( (ulong)mem, H ) ? mem + 4096UL : mem;
  struct Case { void * mem; ulong page_sz, page_cnt; char const * msg; };
  Case const cases[] = {
    { NULL,    4096UL, 1UL, "NULL mem" },
    { mem,     4000UL, 1UL, "bad page_sz (4000)" },
    { mem + 8, 4096UL, 1UL, "misaligned mem" },
    { off,     H,      1UL, "misaligned mem" },
    { mem,     4096UL, 0UL, "bad page_cnt (0)" },
    { mem,     4096UL, (ulong)LONG_MAX/4096UL + 1UL, "bad page_cnt (2251799813685248)" },
  };
  ErrCapture err;
  // Release and validation share their argument rules and messages but differ in the result: -1
  // from the first, EINVAL from the second.
  for( Case const & c : cases ) {
    SCOPED_TRACE( c.msg );
    EXPECT_EQ( qz_shmem_release( c.mem, c.page_sz, c.page_cnt ), -1 );
    EXPECT_NE( err.take().find( std::string( ": " ) + c.msg + "\n" ), std::string::npos );
    EXPECT_EQ( qz_shmem_numa_validate( c.mem, c.page_sz, c.page_cnt, 0UL ), EINVAL );
    EXPECT_NE( err.take().find( std::string( ": " ) + c.msg + "\n" ), std::string::npos );
  }
  EXPECT_EQ( qz_shmem_numa_validate( mem, 4096UL, 1UL, cpu_cnt ), EINVAL );
  EXPECT_NE( err.take().find( "bad cpu_idx (" + std::to_string( cpu_cnt ) + ")" ), std::string::npos );
  // None of the refused releases may have unmapped the page, so the proper release below still has
  // something to free.
  EXPECT_TRUE( mapped( mem, 4096UL ) );
  EXPECT_EQ( qz_shmem_release( mem, 4096UL, 1UL ), 0 );
}

TEST_F( Acquire, ValidateReportsTheFirstBadPage ) {
  /* 1000 pages, all present but page 700 (in the second query of 512). */
  ulong const n = 1000UL;
  // Mapped directly, without the module, so that no page is present until it is written.
  uchar * mem = (uchar *)mmap( NULL, n*4096UL, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0 );
  ASSERT_NE( (void *)mem, MAP_FAILED );
  // The write brings the page in. The fixture's preferred node is that of CPU 0, which is where
  // the validation below expects the pages.
  for( ulong i=0UL; i<n; i++ ) if( i!=700UL ) mem[ i*4096UL ] = 1;
  ErrCapture err;
  // Covers pages 0 to 699 and so stops just before the hole; with all 1000 pages the hole is
  // found.
  EXPECT_EQ( qz_shmem_numa_validate( mem, 4096UL, 700UL, 0UL ), 0 );
  EXPECT_EQ( qz_shmem_numa_validate( mem, 4096UL, n, 0UL ), ENOENT );
  EXPECT_NE( err.take().find( "page status failed (2-ENOENT" ), std::string::npos );
  mem[ 700UL*4096UL ] = 1;
  EXPECT_EQ( qz_shmem_numa_validate( mem, 4096UL, n, 0UL ), 0 );
  /* A page that is not mapped at all. */
  munmap( mem + 999UL*4096UL, 4096UL );
  EXPECT_EQ( qz_shmem_numa_validate( mem, 4096UL, n, 0UL ), EFAULT );
  EXPECT_NE( err.take().find( "page status failed (14-EFAULT" ), std::string::npos );
  // The last page is already gone, so 999 pages are left to unmap.
  munmap( mem, 999UL*4096UL );
}

TEST_F( Acquire, ThreadsAcquireAtOnceEachKeepingItsPolicy ) {
  /* Each thread has a policy of its own before and after; the lock keeps
     their placements apart. */
  int const T = 4;
  // Each thread writes only its own slot, and the slots are read after the joins, so no lock is
  // needed. A thread that cannot set its policy returns early and leaves false.
  bool ok[ T ] = { false };
  std::vector<std::thread> threads;
  for( int t=0; t<T; t++ ) threads.emplace_back( [&, t] {
    // Odd threads prefer the node and even ones interleave over it, so neighbouring threads have
    // policies that can be told apart.
    int mode = ( t & 1 ) ? MPOL_PREFERRED : MPOL_INTERLEAVE;
    if( set_policy( mode, 1UL << node0 ) ) return;
    Policy mine = policy();
    bool good = true;
    for( int i=0; i<20 && good; i++ ) {
      // Shifts the starting CPU by thread: with 4 CPUs thread 1 takes 1, 2, 3, 0 and so on, while
      // the others are on different ones.
      ulong cpu = (ulong)( t + i ) % cpu_cnt;
      ulong * mem = (ulong *)qz_shmem_acquire( 4096UL, 2UL, cpu );
      // The null check comes first, so validation never sees a failed acquisition. The policy is
      // compared in every round, which catches one thread being given another's.
      good = mem && !qz_shmem_numa_validate( mem, 4096UL, 2UL, cpu ) && policy()==mine;
      // Released even when a check failed, so a bad round leaves nothing mapped behind.
      if( mem ) qz_shmem_release( mem, 4096UL, 2UL );
    }
    ok[ t ] = good;
  } );
  for( auto & th : threads ) th.join();
  for( int t=0; t<T; t++ ) EXPECT_TRUE( ok[ t ] ) << "thread " << t;
}
