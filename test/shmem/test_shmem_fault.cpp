/* Failures of the memory system calls in the middle of an acquisition or
   a region creation: what is undone, what is reported, what is kept. */

#include "numa_fault.h"
#include "shmem_test.h"

#include <errno.h>
#include <linux/mempolicy.h>
#include <sys/resource.h>
#include <sys/stat.h>


using namespace shmem_test;
namespace nf = numa_fault;

namespace {

// One page. The messages the cases look for show it as "4 KiB".
ulong const N = 4096UL;

class Fault : public ::testing::Test {
protected:
  TempDir tmp;
  Policy  before;
  // The node of CPU 0, for which the sub-regions below are requested, so the one their binds
  // should name.
  ulong   node0 = 0UL;

  // The policy is a preferred node, not the default, so a library that merely reset the policy
  // would not pass for one that restored it. The injector is reset last, which keeps the calls
  // made by the boot out of the counts.
  void SetUp() override {
    ASSERT_FALSE( tmp.path.empty() );
    ASSERT_EQ( mkdir( ( tmp.path + "/.normal" ).c_str(), 0700 ), 0 );
    boot( tmp.path.c_str() );
    node0 = qz_shmem_numa_idx( 0UL );
    ASSERT_EQ( set_policy( MPOL_PREFERRED, 1UL << node0 ), 0 );
    before = policy();
    nf::reset();
  }
  void TearDown() override {
    nf::reset();
    set_policy( MPOL_DEFAULT, 0UL );
    halt();
  }
  /* After a failure: the thread's policy and the lock are as before. */
  void expect_undone() {
    EXPECT_TRUE( policy()==before ) << "the thread's policy was not restored";
    EXPECT_TRUE( lock_free() );
  }
  std::string path( char const * name ) { return tmp.path + "/.normal/" + name; }
  bool exists( std::string const & p ) { struct stat st; return !lstat( p.c_str(), &st ); }
};

// Two sub-regions of one page each, both for CPU 0: one mapping of 2*4096 = 8192 bytes.
ulong two[]  = { 1UL, 1UL };
ulong cpus[] = { 0UL, 0UL };

} // namespace

// Checks the injector before the other cases depend on it: if calls bypassed it, an armed failure
// would not fire. The counts also fix the numbering used below: of the three policy changes, 0 and
// 1 bind for sub[0] and sub[1], and 2 is the restore.
TEST_F( Fault, TheLibraryCallsReachTheInjector ) {
  void * mem = qz_shmem_acquire_multi( N, 2UL, two, cpus );
  ASSERT_NE( mem, nullptr );
  /* One policy save, two binds and a restore, two locks, two range binds,
     two queries. */
  EXPECT_EQ( nf::calls[ nf::GET_MEMPOLICY ], 1UL ) << "the library's calls are not interposable in this build";
  EXPECT_EQ( nf::calls[ nf::SET_MEMPOLICY ], 3UL );
  EXPECT_EQ( nf::calls[ nf::MLOCK ], 2UL );
  EXPECT_EQ( nf::calls[ nf::MBIND ], 2UL );
  EXPECT_EQ( nf::calls[ nf::MOVE_PAGES ], 2UL );
  EXPECT_EQ( nf::first_lock, mem );
  EXPECT_TRUE( policy()==before );
  EXPECT_EQ( qz_shmem_release( mem, N, 2UL ), 0 );
}

// Each case fails one call at a different point of the acquisition. nth counts from 0, so { MLOCK,
// 1 } lets sub[0] be locked and fails the lock of sub[1].
TEST_F( Fault, AcquisitionUndoesEverySubRegion ) {
  struct Case { nf::Call call; ulong nth; int err; std::string msg; };
  Case const cases[] = {
    { nf::SET_MEMPOLICY, 0UL, EINVAL, "qz_numa_set_mempolicy failed (22-EINVAL" },
    { nf::SET_MEMPOLICY, 1UL, EPERM,  "qz_numa_set_mempolicy failed (1-EPERM" },
    { nf::MLOCK,         1UL, ENOMEM, "sub[1]: qz_numa_mlock(anon,4 KiB) failed (12-ENOMEM" },
    { nf::MBIND,         0UL, EIO,    "sub[0]: qz_numa_mbind(anon,4 KiB,MPOL_BIND,1UL<<" },
    { nf::MBIND,         1UL, EIO,    "sub[1]: qz_numa_mbind(anon,4 KiB,MPOL_BIND,1UL<<" + std::to_string( node0 ) +
                                      ",MPOL_MF_MOVE|MPOL_MF_STRICT) failed (5-EIO" },
  };
  ErrCapture cap;
  for( Case const & c : cases ) {
    SCOPED_TRACE( c.msg );
    nf::reset();
    nf::fail( c.call, c.nth, c.err );
    EXPECT_EQ( qz_shmem_acquire_multi( N, 2UL, two, cpus ), nullptr );
    std::string text = cap.take();
    EXPECT_NE( text.find( c.msg ), std::string::npos ) << text;
    // These words go with a failed restore that was passed over, as in
    // AFailedRestoreStillReturnsTheMemory; here the restore during the clean-up has to succeed.
    EXPECT_EQ( text.find( "attempting to continue" ), std::string::npos ) << text;
    /* The mapping starts at the first locked sub-region (none is locked
       when the very first bind fails). */
    if( c.call!=nf::SET_MEMPOLICY || c.nth ) {
      // A failed mbind of sub[0] also gets here, so the check relies on a sub-region being locked
      // before its range is bound.
      ASSERT_NE( nf::first_lock, nullptr );
    }
    if( nf::first_lock ) {
      EXPECT_FALSE( mapped( nf::first_lock, 2UL*N ) ) << "a placed sub-region stayed mapped";
    }
    expect_undone();
  }
}

// The policy is saved before anything is changed. With no saved copy there is nothing to go back
// to, so the call has to stop at once.
TEST_F( Fault, AcquisitionWithoutAPolicyToRestoreChangesNothing ) {
  nf::fail( nf::GET_MEMPOLICY, 0UL, EPERM );
  ErrCapture cap;
  EXPECT_EQ( qz_shmem_acquire_multi( N, 2UL, two, cpus ), nullptr );
  EXPECT_NE( cap.take().find( "qz_numa_get_mempolicy failed (1-EPERM" ), std::string::npos );
  EXPECT_EQ( nf::calls[ nf::SET_MEMPOLICY ], 0UL );
  EXPECT_EQ( nf::calls[ nf::MLOCK ], 0UL );
  expect_undone();
}

TEST_F( Fault, AFailedRestoreStillReturnsTheMemory ) {
  nf::fail( nf::SET_MEMPOLICY, 2UL, EPERM );   /* two binds, then the restore */
  ErrCapture cap;
  void * mem = qz_shmem_acquire_multi( N, 2UL, two, cpus );
  ASSERT_NE( mem, nullptr );
  EXPECT_NE( cap.take().find( "qz_numa_set_mempolicy failed (1-EPERM-operation not permitted); attempting to continue" ),
             std::string::npos );
  /* The thread stays bound to the last sub-region's node. */
  Policy now = policy();
  EXPECT_EQ( now.mode, MPOL_BIND | MPOL_F_STATIC_NODES );
  EXPECT_EQ( now.mask[ node0/64UL ], 1UL << ( node0%64UL ) );
  EXPECT_TRUE( lock_free() );
  EXPECT_EQ( qz_shmem_release( mem, N, 2UL ), 0 );
  ASSERT_EQ( set_policy( MPOL_PREFERRED, 1UL << node0 ), 0 );
}

TEST_F( Fault, AMisplacedPageIsOnlyAWarning ) {
  nf::status_forced = true;
  nf::status_force  = (int)node0 + 1;
  ErrCapture cap;
  void * mem = qz_shmem_acquire_multi( N, 2UL, two, cpus );
  ASSERT_NE( mem, nullptr );
  std::string text = cap.take();
  EXPECT_NE( text.find( "page allocated to numa " + std::to_string( node0 + 1UL ) + " instead of numa " +
                        std::to_string( node0 ) ), std::string::npos ) << text;
  // The mismatch is reported as EFAULT, yet the pointer is still returned. The 8 KiB is the whole
  // mapping, although the prefix names sub[1] alone.
  EXPECT_NE( text.find( "sub[1]: mmap(NULL,8 KiB,PROT_READ|PROT_WRITE,22,-1,0) numa binding failed (14-EFAULT" ),
             std::string::npos ) << text;
  EXPECT_TRUE( mapped( mem, 2UL*N ) );
  EXPECT_TRUE( policy()==before );
  EXPECT_EQ( qz_shmem_release( mem, N, 2UL ), 0 );
}

TEST_F( Fault, PlacementQueriesHoldAtMost512Pages ) {
  void * mem = qz_shmem_acquire( N, 1000UL, 0UL );
  ASSERT_NE( mem, nullptr );
  struct Case { ulong pages; std::vector<ulong> queries; };
  // Around the limit of 512: 1000 pages split into 512 + 488, 512 make one full query with no
  // empty one after it, and 513 leave a last query of a single page.
  Case const cases[] = { { 1000UL, { 512UL, 488UL } }, { 512UL, { 512UL } }, { 513UL, { 512UL, 1UL } }, { 1UL, { 1UL } } };
  for( Case const & c : cases ) {
    nf::reset();
    EXPECT_EQ( qz_shmem_numa_validate( mem, N, c.pages, 0UL ), 0 );
    EXPECT_EQ( nf::query_cnts, c.queries ) << c.pages;
  }

  nf::reset();
  // Index 1 is the second query, the one for the last 488 pages, so an error after a good first
  // batch has to come back too.
  nf::fail( nf::MOVE_PAGES, 1UL, ENOMEM );
  ErrCapture cap;
  EXPECT_EQ( qz_shmem_numa_validate( mem, N, 1000UL, 0UL ), ENOMEM );
  EXPECT_NE( cap.take().find( "qz_numa_move_pages query failed (12-ENOMEM" ), std::string::npos );

  nf::reset();
  nf::status_forced = true;
  // A negative page status is an errno with its sign flipped: -EACCES has to come out as 13.
  nf::status_force  = -EACCES;
  EXPECT_EQ( qz_shmem_numa_validate( mem, N, 1000UL, 0UL ), EACCES );
  EXPECT_NE( cap.take().find( "page status failed (13-EACCES" ), std::string::npos );
  EXPECT_EQ( nf::query_cnts.size(), 1UL ) << "the first bad page decides";
  EXPECT_EQ( qz_shmem_release( mem, N, 1000UL ), 0 );
}

// Where the acquisition returns a null pointer, creation returns the errno of the call that
// failed, and neither the file nor a mapping of it may be left.
TEST_F( Fault, AFailedCreationLeavesNoFile ) {
  struct Case { nf::Call call; ulong nth; int err; std::string msg; };
  Case const cases[] = {
    { nf::MBIND, 1UL, EIO, "sub[1]: qz_numa_mbind(\"" + path( "r" ) + "\",4 KiB,MPOL_BIND,1UL<<" },
    { nf::MLOCK, 0UL, ENOMEM, "sub[0]: qz_numa_mlock(\"" + path( "r" ) + "\",4 KiB) failed (12-ENOMEM" },
    { nf::SET_MEMPOLICY, 1UL, EINVAL, "qz_numa_set_mempolicy failed (22-EINVAL" },
  };
  ErrCapture cap;
  for( Case const & c : cases ) {
    SCOPED_TRACE( c.msg );
    nf::reset();
    nf::fail( c.call, c.nth, c.err );
    EXPECT_EQ( qz_shmem_create_multi( "r", N, 2UL, two, cpus, 0600UL ), c.err );
    std::string text = cap.take();
    EXPECT_NE( text.find( c.msg ), std::string::npos ) << text;
    EXPECT_FALSE( exists( path( "r" ) ) );
    EXPECT_FALSE( file_mapped( path( "r" ) ) );
    expect_undone();
  }

  nf::reset();
  nf::fail( nf::GET_MEMPOLICY, 0UL, EPERM );
  EXPECT_EQ( qz_shmem_create_multi( "r", N, 2UL, two, cpus, 0600UL ), EPERM );
  EXPECT_NE( cap.take().find( "qz_numa_get_mempolicy failed (1-EPERM" ), std::string::npos );
  EXPECT_FALSE( exists( path( "r" ) ) );
  expect_undone();
}

TEST_F( Fault, AFailedUpdateKeepsTheRegion ) {
  ulong one[] = { 1UL };
  ASSERT_EQ( qz_shmem_create_multi( "r", N, 1UL, one, cpus, 0600UL ), 0 );
  // Without this the mbind of the creation would count as index 0, and the failure would hit
  // sub[0] of the update instead of sub[1].
  nf::reset();
  nf::fail( nf::MBIND, 1UL, EIO );
  {
    ErrCapture cap;
    EXPECT_EQ( qz_shmem_update_multi( "r", N, 2UL, two, cpus, 0UL ), EIO );
  }
  struct stat st;
  ASSERT_EQ( stat( path( "r" ).c_str(), &st ), 0 ) << "the region was removed";
  // The file already has its new size of 8192 bytes when the bind fails and is not cut back to one
  // page. The second update has to succeed from that state.
  EXPECT_EQ( (ulong)st.st_size, 2UL*N );
  EXPECT_FALSE( file_mapped( path( "r" ) ) );
  expect_undone();
  nf::reset();
  EXPECT_EQ( qz_shmem_update_multi( "r", N, 2UL, two, cpus, 0UL ), 0 );
  EXPECT_EQ( qz_shmem_unlink( "r", N ), 0 );
}

// Keeps the deaths expected below from leaving core files. It runs inside EXPECT_DEATH, so the
// limit drops in the child process alone.
static void
no_core() {
  struct rlimit r = { 0, 0 };
  setrlimit( RLIMIT_CORE, &r );
}

// An anonymous acquisition goes on after a failed restore, but creating a region must not return
// with the thread still bound. With one sub-region, policy change 0 is the bind and 1 the restore,
// on either path. The failures are armed in the child and do not reach the parent.
TEST_F( Fault, ARegionThatCannotRestoreThePolicyEndsTheProcess ) {
  ulong one[] = { 1UL };
  /* The restore after a success (bind, then restore) ... */
  EXPECT_DEATH( {
      no_core();
      nf::fail( nf::SET_MEMPOLICY, 1UL, EPERM );
      qz_shmem_create_multi( "r", N, 1UL, one, cpus, 0600UL );
    }, "qz_numa_set_mempolicy failed \\(1-EPERM" );
  /* ... and the one in the clean-up after a failed lock. */
  EXPECT_DEATH( {
      no_core();
      nf::fail( nf::MLOCK, 0UL, ENOMEM );
      nf::fail( nf::SET_MEMPOLICY, 1UL, EPERM );
      qz_shmem_create_multi( "s", N, 1UL, one, cpus, 0600UL );
    }, "sub\\[0\\]: qz_numa_mlock.*\n.*qz_numa_set_mempolicy failed \\(1-EPERM" );
}
