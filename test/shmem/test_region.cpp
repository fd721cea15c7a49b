/* Named regions under a private base directory: normal-page regions in a
   plain directory, huge-page regions in a hugetlbfs mount of the test's
   own where the machine allows one. */

#include "shmem_test.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace shmem_test;

namespace {

// Page sizes in bytes: 4 KiB, 2 MiB and 1 GiB. They serve both as page_sz arguments and as units
// for the expected file sizes.
ulong const N = 4096UL, H = 2097152UL, G = 1073741824UL;

/* The tail of the warnings about a region file that the mounts under the
   base directory cannot hold. */
std::string
mount_hint( std::string const & base ) {
  // Compared as one block with the logged warning, so tabs, line breaks and the base path have to
  // match exactly. A change to the wording in the library needs the same change here.
  return "\n\tThis thread group's hugetlbfs mount path (--shmem-path / QZ_SHMEM_PATH):\n"
         "\t\t" + base + "\n\thas probably been corrupted and needs to be redone.\n"
         "\tSee 'bin/qz_shmem_cfg help' for more information.";
}

/* The warning of a file whose size is no whole number of pages. */
std::string
size_warning( std::string const & path, ulong sz, ulong page_sz, std::string const & base ) {
  return "\"" + path + "\" size (" + std::to_string( sz ) + ") not a page size (" + std::to_string( page_sz ) +
         ") multiple" + mount_hint( base );
}

/* The warning of a region file outside a hugetlbfs mount of its page
   size. */
std::string
not_mounted( std::string const & path, ulong page_sz, std::string const & base ) {
  // The page size quoted is the one the region needs, not the one of whatever is mounted there: a
  // 2 MiB mount in the gigantic directory is still reported with 1073741824.
  return "\"" + path + "\" not in a hugetlbfs mount of page size (" + std::to_string( page_sz ) + ")" +
         mount_hint( base );
}

// Gives each test its own base directory and a booted library, and halts it afterwards. Only the
// directory for normal pages is made here; a test that uses larger pages adds its own, either as a
// hugetlbfs mount or as a plain directory.
class Region : public ::testing::Test {
protected:
  TempDir tmp;
  ulong   cpu_cnt = 0UL;
  // The thread's policy right after boot. TearDown compares against it, so every test of the
  // fixture also checks that the operations it ran put the policy back, including those that were
  // refused.
  Policy  before;

  void SetUp() override {
    ASSERT_FALSE( tmp.path.empty() );
    ASSERT_EQ( mkdir( ( tmp.path + "/.normal" ).c_str(), 0700 ), 0 );
    boot( tmp.path.c_str() );
    cpu_cnt = qz_shmem_cpu_cnt();
    before  = policy();
  }
  void TearDown() override {
    // An EXPECT, not an ASSERT: a failure must not return early and skip halt(), which would leave
    // the library booted for the next test.
    EXPECT_TRUE( policy()==before ) << "the thread's policy was not restored";
    halt();
  }

  // Rebuilds the library's layout of base, dot plus page-size name, region name: "blocks" with
  // normal pages is <base>/.normal/blocks.
  std::string path( char const * name, ulong page_sz = N ) {
    return tmp.path + "/." + qz_shmem_page_sz_to_cstr( page_sz ) + "/" + name;
  }
  /* The file's size, -1 when there is none. */
  long size( std::string const & p ) {
    struct stat st;
    // lstat measures a symbolic link itself, not the file behind it. Every failure comes out as
    // -1, so a test reads -1 as "no such file".
    return lstat( p.c_str(), &st ) ? -1L : (long)st.st_size;
  }
};

} // namespace

TEST_F( Region, NormalPagesLifecycle ) {
  ulong pages[] = { 2UL, 0UL, 3UL };
  // The middle entry's CPU is out of range on purpose. It asks for 0 pages, so it must be passed
  // over without its CPU being checked; with a page count of 1, RefusedArguments expects such an
  // index to be refused.
  ulong cpus [] = { 0UL, cpu_cnt + 9UL, cpu_cnt - 1UL };
  // With the umask cleared, the file must get exactly the mode that was asked for. The old mask is
  // put back before the ASSERT, which would otherwise return and leave the process with an empty
  // one.
  mode_t old_mask = umask( 0 );
  ulong locked = locked_bytes();
  int err = qz_shmem_create_multi( "blocks", N, 3UL, pages, cpus, 0640UL );
  umask( old_mask );
  ASSERT_EQ( err, 0 );

  std::string p = path( "blocks" );
  struct stat st;
  ASSERT_EQ( stat( p.c_str(), &st ), 0 );
  // 2 + 0 + 3 pages of 4096 bytes make 20480.
  EXPECT_EQ( (ulong)st.st_size, 5UL*N );
  EXPECT_EQ( st.st_mode & 07777, 0640U );
  EXPECT_FALSE( file_mapped( p ) ) << "a mapping of the region remains";
  // Whatever creation maps or locks while placing the pages must be released again by the time it
  // returns; only the file remains.
  EXPECT_EQ( locked_bytes(), locked );

  qz_shmem_info_t info = { 0UL, 0UL };
  // Page size 0 means "search all sizes", and the answer tells which one matched. A given size
  // looks in that directory only, and a NULL info just asks whether the region is there.
  EXPECT_EQ( qz_shmem_info( "blocks", 0UL, &info ), 0 );
  EXPECT_EQ( info.page_sz, N );
  EXPECT_EQ( info.page_cnt, 5UL );
  EXPECT_EQ( qz_shmem_info( "blocks", N, NULL ), 0 );
  EXPECT_EQ( qz_shmem_info( "blocks", H, &info ), ENOENT );

  /* An update sets the size and places the pages again. */
  ulong one[] = { 1UL }, cpu0[] = { 0UL };
  // Shrinks the region from five pages to one, so an update that kept the old size would show.
  EXPECT_EQ( qz_shmem_update_multi( "blocks", N, 1UL, one, cpu0, 0UL ), 0 );
  EXPECT_EQ( size( p ), (long)N );
  EXPECT_FALSE( file_mapped( p ) );
  EXPECT_EQ( qz_shmem_info( "blocks", N, &info ), 0 );
  EXPECT_EQ( info.page_cnt, 1UL );

  ErrCapture cap;
  EXPECT_EQ( qz_shmem_unlink( "blocks", N ), 0 );
  EXPECT_EQ( size( p ), -1L );
  EXPECT_EQ( qz_shmem_info( "blocks", 0UL, &info ), ENOENT );
  EXPECT_EQ( qz_shmem_info( "blocks", N, &info ), ENOENT );
  EXPECT_EQ( cap.take(), "" ) << "a missing region is reported silently";
  // Unlike the info query, which stays silent about a missing region, unlink both returns ENOENT
  // and logs it.
  EXPECT_EQ( qz_shmem_unlink( "blocks", N ), ENOENT );
  EXPECT_NE( cap.take().find( "unlink(\"" + p + "\") failed (2-ENOENT" ), std::string::npos );
}

TEST_F( Region, CreateNeverReplacesAndUpdateNeverCreates ) {
  std::string p = path( "taken" );
  // Three bytes are neither the size creation would set nor a whole page, so any resizing of the
  // existing file would be seen.
  ASSERT_EQ( write_file( p, 3UL ), 0 );
  ulong one[] = { 1UL }, cpu0[] = { 0UL };
  ErrCapture cap;
  EXPECT_EQ( qz_shmem_create_multi( "taken", N, 1UL, one, cpu0, 0600UL ), EEXIST );
  std::string text = cap.take();
  // The flags are logged in hex: 0xc2 is O_RDWR (2), O_CREAT (0x40) and O_EXCL (0x80). O_EXCL is
  // what makes an existing file an error and keeps its contents.
  EXPECT_NE( text.find( "open(\"" + p + "\",0xc2,0600) failed (17-EEXIST" ), std::string::npos ) << text;
  EXPECT_EQ( size( p ), 3L ) << "the existing file was touched";

  EXPECT_EQ( qz_shmem_update_multi( "absent", N, 1UL, one, cpu0, 0600UL ), ENOENT );
  text = cap.take();
  // Here 0x20002 is O_RDWR with O_NOFOLLOW as x86 Linux numbers it. There is no O_CREAT, so a
  // missing file stays missing.
  EXPECT_NE( text.find( "open(\"" + path( "absent" ) + "\",0x20002,0600) failed (2-ENOENT" ), std::string::npos ) << text;
  EXPECT_EQ( size( path( "absent" ) ), -1L );
}

TEST_F( Region, SymbolicLinksAreNotFollowed ) {
  std::string target = tmp.path + "/target";
  // Two pages, while the update asks for one: had the link been followed, the target would shrink
  // from 8192 to 4096 bytes.
  ASSERT_EQ( write_file( target, 2UL*N ), 0 );
  ASSERT_EQ( symlink( target.c_str(), path( "link" ).c_str() ), 0 );
  ulong one[] = { 1UL }, cpu0[] = { 0UL };
  ErrCapture cap;
  // Update and create refuse for different reasons. Opening without following links fails with
  // ELOOP, while exclusive creation finds the name already taken, whatever the link points to.
  EXPECT_EQ( qz_shmem_update_multi( "link", N, 1UL, one, cpu0, 0UL ), ELOOP );
  EXPECT_EQ( qz_shmem_create_multi( "link", N, 1UL, one, cpu0, 0600UL ), EEXIST );
  EXPECT_EQ( size( target ), (long)( 2UL*N ) ) << "the link's target was changed";
  qz_shmem_info_t info = { 0UL, 0UL };
  // A query for one page size passes the open error on. The search over all sizes treats the link
  // as no match and ends in ENOENT.
  EXPECT_EQ( qz_shmem_info( "link", N, &info ), ELOOP );
  EXPECT_EQ( qz_shmem_info( "link", 0UL, &info ), ENOENT );
  // unlink removes the link's own name, so it succeeds and leaves the target alone.
  EXPECT_EQ( qz_shmem_unlink( "link", N ), 0 );
  EXPECT_EQ( size( target ), (long)( 2UL*N ) );
}

TEST_F( Region, InfoPrefersTheLargerPage ) {
  // mount_huge returns the reason for a failure and an empty string on success. Whether the mount
  // works depends on the machine, so a failure skips the test.
  std::string why = tmp.mount_huge();
  if( !why.empty() ) GTEST_SKIP() << "no hugetlbfs mount: " << why;
  ASSERT_EQ( sized_file( path( "both", H ), H ), 0 );
  ASSERT_EQ( write_file( path( "both", N ), N ), 0 );
  qz_shmem_info_t info = { 0UL, 0UL };
  // The same name exists in both directories, and both files have a valid size; the search must
  // settle on the 2 MiB one.
  EXPECT_EQ( qz_shmem_info( "both", 0UL, &info ), 0 );
  EXPECT_EQ( info.page_sz, H );
  EXPECT_EQ( info.page_cnt, 1UL );
}

TEST_F( Region, InfoChecksTheSize ) {
  /* 6 KiB is no whole number of normal pages. */
  ASSERT_EQ( write_file( path( "odd" ), 6UL << 10 ), 0 );
  ErrCapture cap;
  // The sevens are markers: a failed query must leave the caller's struct as it was, so any other
  // value means it was written too early.
  qz_shmem_info_t info = { 7UL, 7UL };
  EXPECT_EQ( qz_shmem_info( "odd", N, &info ), EFAULT );
  std::string text = cap.take();
  EXPECT_NE( text.find( size_warning( path( "odd" ), 6UL << 10, N, tmp.path ) ), std::string::npos ) << text;
  EXPECT_EQ( info.page_sz, 7UL ) << "a failed query wrote the answer";
  // 6144 bytes are one and a half pages. Asked for directly, the file gives EFAULT; in the search
  // it is no match, and with nothing else by that name the result is ENOENT.
  EXPECT_EQ( qz_shmem_info( "odd", 0UL, &info ), ENOENT );
  EXPECT_EQ( info.page_sz, 7UL );
}

TEST_F( Region, InfoChecksTheSizeOfHugePages ) {
  /* A hugetlbfs mount keeps file sizes to whole pages, except after an
     fallocate that ends inside a page, which takes every page it touches
     from the pool: 3 MiB takes two. */
  std::string why = tmp.mount_huge();
  if( !why.empty() ) GTEST_SKIP() << "no hugetlbfs mount: " << why;
  std::string p = path( "odd", H );
  int fd = open( p.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600 );
  ASSERT_GE( fd, 0 );
  // errno is copied before close(), which may change it. A failure here most likely means too few
  // free huge pages, so it skips the test.
  int err = fallocate( fd, 0, 0, (off_t)( 3UL << 20 ) ) ? errno : 0;
  close( fd );
  if( err ) GTEST_SKIP() << "fallocate of 3 MiB in the mount: " << strerror( err ) << " (the CTest fixture reserves pages)";
  // Makes sure the odd size really came about; 3145728 bytes are one and a half pages of 2 MiB. If
  // it had been rounded, the checks below would test nothing.
  ASSERT_EQ( size( p ), 3L << 20 );

  ErrCapture cap;
  qz_shmem_info_t info = { 7UL, 7UL };
  EXPECT_EQ( qz_shmem_info( "odd", H, &info ), EFAULT );
  std::string text = cap.take();
  EXPECT_NE( text.find( size_warning( p, 3UL << 20, H, tmp.path ) ), std::string::npos ) << text;
  EXPECT_EQ( info.page_sz, 7UL ) << "a failed query wrote the answer";
  EXPECT_EQ( qz_shmem_info( "odd", 0UL, &info ), ENOENT );
}

/* Where the hugetlbfs mount of a page size belongs, a plain directory: a
   mapping of the file would come back aligned all the same, so only the
   file system tells.  Nothing may be resized, mapped or left behind. */
TEST_F( Region, HugePageRegionsRefuseAPlainDirectory ) {
  ulong one[] = { 1UL }, two[] = { 2UL }, cpu0[] = { 0UL };
  for( ulong page_sz : { H, G } ) {
    SCOPED_TRACE( page_sz );
    ASSERT_EQ( mkdir( ( tmp.path + "/." + qz_shmem_page_sz_to_cstr( page_sz ) ).c_str(), 0700 ), 0 );
    std::string p    = path( "r2", page_sz );
    std::string warn = not_mounted( p, page_sz, tmp.path );
    ErrCapture cap;
    // Counted before the first refusal and compared after the last, so a descriptor leaked by
    // create, update or info shows up.
    ulong fds = open_fds();

    EXPECT_EQ( qz_shmem_create_multi( "r2", page_sz, 1UL, one, cpu0, 0600UL ), EFAULT );
    std::string text = cap.take();
    EXPECT_NE( text.find( warn ), std::string::npos ) << text;
    EXPECT_EQ( size( p ), -1L ) << "the refused creation left its file";

    /* A file of one whole page, as a region of that size would be. */
    ASSERT_EQ( sized_file( p, page_sz ), 0 );
    // The file is exactly one page long, so its size gives no ground for refusal and only the file
    // system check is left. The update asks for two pages, which makes any resizing visible.
    EXPECT_EQ( qz_shmem_update_multi( "r2", page_sz, 1UL, two, cpu0, 0UL ), EFAULT );
    text = cap.take();
    EXPECT_NE( text.find( warn ), std::string::npos ) << text;
    EXPECT_EQ( size( p ), (long)page_sz ) << "the refused update resized the file";

    qz_shmem_info_t info = { 7UL, 7UL };
    EXPECT_EQ( qz_shmem_info( "r2", page_sz, &info ), EFAULT );
    text = cap.take();
    EXPECT_NE( text.find( warn ), std::string::npos ) << text;
    EXPECT_EQ( info.page_sz, 7UL ) << "a refused query wrote the answer";
    // The search returns plain ENOENT, as for a missing region, yet still logs the mount warning.
    // That warning is the only hint that a file was there.
    EXPECT_EQ( qz_shmem_info( "r2", 0UL, &info ), ENOENT ) << "the search took the file";
    EXPECT_NE( cap.take().find( warn ), std::string::npos );

    EXPECT_EQ( open_fds(), fds ) << "a descriptor was left open";
    EXPECT_FALSE( file_mapped( p ) );
    // The refusals are early returns, and each must give the library's lock back, or the next
    // operation from another thread would hang.
    EXPECT_TRUE( lock_free() );
    // unlink works in a plain directory too, so a file that the other operations refuse can still
    // be removed.
    EXPECT_EQ( qz_shmem_unlink( "r2", page_sz ), 0 );
  }
}

/* A hugetlbfs mount of 2 MiB pages where the gigantic one belongs. */
TEST_F( Region, HugePageRegionsRefuseAMountOfAnotherPageSize ) {
  // The mount is a real hugetlbfs, so a check of the file system type alone would pass; only its
  // page size, 2 MiB instead of 1 GiB, gives it away.
  std::string why = tmp.mount_huge( ".gigantic" );
  if( !why.empty() ) GTEST_SKIP() << "no hugetlbfs mount: " << why;
  ulong one[] = { 1UL }, cpu0[] = { 0UL };
  std::string p    = path( "r2", G );
  std::string warn = not_mounted( p, G, tmp.path );
  ErrCapture cap;
  EXPECT_EQ( qz_shmem_create_multi( "r2", G, 1UL, one, cpu0, 0600UL ), EFAULT );
  std::string text = cap.take();
  EXPECT_NE( text.find( warn ), std::string::npos ) << text;
  EXPECT_EQ( size( p ), -1L ) << "the refused creation left its file";

  // 1 GiB is 512 pages of 2 MiB, a size that fits this mount as well as a gigantic region, so the
  // size can't be what causes the refusal.
  ASSERT_EQ( sized_file( p, G ), 0 );
  EXPECT_EQ( qz_shmem_update_multi( "r2", G, 1UL, one, cpu0, 0UL ), EFAULT );
  EXPECT_NE( cap.take().find( warn ), std::string::npos );
  EXPECT_EQ( qz_shmem_info( "r2", G, NULL ), EFAULT );
  EXPECT_NE( cap.take().find( warn ), std::string::npos );
  EXPECT_EQ( qz_shmem_unlink( "r2", G ), 0 );
}

TEST_F( Region, RefusedArguments ) {
  // cpu_cnt is the first index out of range, since valid CPUs run from 0 to cpu_cnt - 1.
  ulong one[] = { 1UL }, cpu0[] = { 0UL }, zero[] = { 0UL }, bad_cpu[] = { cpu_cnt };
  std::string n40( 40, 'a' );
  char const * bad_names[] = { NULL, "", n40.c_str(), "../etc", "a/b", ".hidden", "-x" };
  ErrCapture cap;
  for( char const * name : bad_names ) {
    // A null name is logged as "NULL" and an empty one as "bad name ()". The line break at the end
    // makes sure nothing follows the closing bracket.
    std::string msg = std::string( "bad name (" ) + ( name ? name : "NULL" ) + ")\n";
    SCOPED_TRACE( msg );
    EXPECT_EQ( qz_shmem_create_multi( name, N, 1UL, one, cpu0, 0600UL ), EINVAL );
    EXPECT_NE( cap.take().find( msg ), std::string::npos );
    EXPECT_EQ( qz_shmem_update_multi( name, N, 1UL, one, cpu0, 0600UL ), EINVAL );
    EXPECT_NE( cap.take().find( msg ), std::string::npos );
    EXPECT_EQ( qz_shmem_unlink( name, N ), EINVAL );
    EXPECT_NE( cap.take().find( msg ), std::string::npos );
    EXPECT_EQ( qz_shmem_info( name, 0UL, NULL ), EINVAL );
    EXPECT_NE( cap.take().find( msg ), std::string::npos );
  }

  // Arguments of one create call. Each row spoils a single argument and keeps the others valid, so
  // the message shows which check refused it.
  struct Case { ulong page_sz, sub_cnt; ulong const * pages, * cpus; ulong mode; std::string msg; };
  Case const cases[] = {
    { 8192UL, 1UL, one, cpu0, 0600UL, "bad page_sz (8192)" },
    { N, 0UL, one, cpu0, 0600UL, "zero sub_cnt" },
    { N, 1UL, NULL, cpu0, 0600UL, "NULL sub_page_cnt" },
    { N, 1UL, one, NULL, 0600UL, "NULL sub_cpu_idx" },
    { N, 1UL, zero, cpu0, 0600UL, "bad total page_cnt (0)" },
    { N, 1UL, one, bad_cpu, 0600UL, "sub[0] bad cpu_idx (" + std::to_string( cpu_cnt ) + ")" },
    { N, 1UL, one, cpu0, 1UL << 32, "bad mode (040000000000)" },
  };
  for( Case const & c : cases ) {
    SCOPED_TRACE( c.msg );
    EXPECT_EQ( qz_shmem_create_multi( "r", c.page_sz, c.sub_cnt, c.pages, c.cpus, c.mode ), EINVAL );
    // The leading ": " and the final line break pin the whole message. The mode row uses 1 << 32,
    // which is 040000000000 in octal and one more than the largest mode accepted.
    EXPECT_NE( cap.take().find( ": " + c.msg + "\n" ), std::string::npos );
    EXPECT_EQ( size( path( "r" ) ), -1L );
  }
  /* The largest mode passes. */
  EXPECT_EQ( qz_shmem_create_multi( "r", N, 1UL, one, cpu0, 0xffffffffUL ), 0 );
  EXPECT_EQ( qz_shmem_unlink( "r", N ), 0 );

  // Page size 0 is a search only for the info query. For unlink it is an error, so a caller has to
  // say which region is to go.
  EXPECT_EQ( qz_shmem_unlink( "r", 0UL ), EINVAL );
  EXPECT_NE( cap.take().find( "bad page_sz (0)\n" ), std::string::npos );
  EXPECT_EQ( qz_shmem_info( "r", 4000UL, NULL ), EINVAL );
  EXPECT_NE( cap.take().find( "bad page_sz (4000)\n" ), std::string::npos );
}

TEST( RegionNotBooted, EveryOperationIsRefused ) {
  /* No base directory: nothing may be made of a path at the root. */
  ulong one[] = { 1UL }, cpu0[] = { 0UL };
  boot( "/mnt/.qz" );
  // Booting and halting first puts the library in a known state, whatever ran before; halt empties
  // the base directory.
  halt();
  ErrCapture cap;
  EXPECT_EQ( qz_shmem_create_multi( "r", N, 1UL, one, cpu0, 0600UL ), EINVAL );
  EXPECT_EQ( qz_shmem_update_multi( "r", N, 1UL, one, cpu0, 0600UL ), EINVAL );
  // Only the results of create and update are checked. Their messages are dropped so that the text
  // found next comes from unlink.
  cap.take();
  EXPECT_EQ( qz_shmem_unlink( "r", N ), EINVAL );
  EXPECT_NE( cap.take().find( "shared memory not booted" ), std::string::npos );
  EXPECT_EQ( qz_shmem_info( "r", 0UL, NULL ), EINVAL );
  EXPECT_NE( cap.take().find( "shared memory not booted" ), std::string::npos );
  EXPECT_EQ( qz_shmem_info( "r", N, NULL ), EINVAL );
}

TEST_F( Region, HugePagesStayAllocatedInTheFile ) {
  std::string why = tmp.mount_huge();
  if( !why.empty() ) GTEST_SKIP() << "no hugetlbfs mount: " << why;
  ulong node = qz_shmem_numa_idx( 0UL );
  // The region below takes 2 + 0 + 3 = 5 pages from the pool of free huge pages, so fewer than
  // that skips the test.
  ulong free = free_huge_pages( node );
  if( free<5UL ) GTEST_SKIP() << "only " << free << " free 2 MiB pages on node " << node
                             << " (the CTest fixture reserves some)";

  ulong pages[] = { 2UL, 0UL, 3UL }, cpus[] = { 0UL, 0UL, cpu_cnt - 1UL };
  ASSERT_EQ( qz_shmem_create_multi( "blocks", H, 3UL, pages, cpus, 0600UL ), 0 );
  std::string p = path( "blocks", H );
  struct stat st;
  ASSERT_EQ( stat( p.c_str(), &st ), 0 );
  EXPECT_EQ( (ulong)st.st_size, 5UL*H );
  // st_blocks counts units of 512 bytes, so five pages show as 20480 blocks. File size alone would
  // not prove it, because a file can be long without owning any pages.
  EXPECT_EQ( (ulong)st.st_blocks*512UL, 5UL*H ) << "the pages were not allocated in the file";
  EXPECT_FALSE( file_mapped( p ) );
  qz_shmem_info_t info = { 0UL, 0UL };
  EXPECT_EQ( qz_shmem_info( "blocks", 0UL, &info ), 0 );
  EXPECT_EQ( info.page_sz, H );
  EXPECT_EQ( info.page_cnt, 5UL );

  ulong one[] = { 1UL };
  EXPECT_EQ( qz_shmem_update_multi( "blocks", H, 1UL, one, cpus, 0UL ), 0 );
  ASSERT_EQ( stat( p.c_str(), &st ), 0 );
  EXPECT_EQ( (ulong)st.st_size, H );
  // Shrinking must also hand back the four surplus pages; a file that was shorter but still held
  // them would fail here.
  EXPECT_EQ( (ulong)st.st_blocks*512UL, H );
  EXPECT_EQ( qz_shmem_unlink( "blocks", H ), 0 );

  /* More pages than the pool holds: the mapping fails and the file goes. */
  ulong lots[] = { 1UL << 20 };
  ErrCapture cap;
  EXPECT_EQ( qz_shmem_create_multi( "lots", H, 1UL, lots, cpus, 0600UL ), ENOMEM );
  // 1 << 20 pages of 2048 KiB each are the 2147483648 KiB in the message, or 2 TiB. The file has
  // already been made when the mapping fails, so creation has to remove it again.
  EXPECT_NE( cap.take().find( "mmap(NULL,2147483648 KiB,PROT_READ|PROT_WRITE,MAP_SHARED,\"" + path( "lots", H ) +
                              "\",0) failed (12-ENOMEM" ), std::string::npos );
  EXPECT_EQ( size( path( "lots", H ) ), -1L );
}
