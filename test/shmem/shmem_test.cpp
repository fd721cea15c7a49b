/*
 * Gives the tests their surroundings and an independent view of the results: memory policy,
 * mappings, locked bytes and NUMA nodes are read from the kernel rather than asked of the module.
 * Log text is caught by pointing descriptor 2 at an anonymous file, which the tests then search.
 * Tests that need another machine layout run their body in a forked child with a tmpfs over sysfs,
 * and the result comes back through two more anonymous files. Set-up problems are mostly returned
 * as errno values or text, so that the test can decide whether to skip.
 */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "shmem_test.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace shmem_test {

static std::string
read_all( int fd ) {
  std::string s;
  char buf[ 4096 ];
  // The offset stands at the end of what was last written, so it has to go back to the start
  // before reading.
  lseek( fd, 0, SEEK_SET );
  for(;;) {
    ssize_t n = read( fd, buf, sizeof(buf) );
    if( n<=0 ) break;
    s.append( buf, (size_t)n );
  }
  return s;
}

static std::string
read_text( std::string const & path ) {
  std::ifstream in( path );
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

ErrCapture::ErrCapture() {
  fd    = memfd_create( "qz-shmem-test-err", MFD_CLOEXEC );
  saved = dup( 2 );
  dup2( fd, 2 );
}

ErrCapture::~ErrCapture() {
  dup2( saved, 2 );
  close( saved );
  close( fd );
}

std::string
ErrCapture::take() {
  std::string s = read_all( fd );
  if( ftruncate( fd, 0 ) ) {}
  // Descriptor 2 is a duplicate of fd and shares its offset. Without the rewind the next log line
  // would land at the old offset, behind a gap of zero bytes.
  lseek( fd, 0, SEEK_SET );
  return s;
}

void
boot( char const * base, bool quiet ) {
  static char arg0[] = "test", arg1[] = "--shmem-path";
  static char arg2[ 512 ];
  char * argv[ 4 ] = { arg0, arg1, arg2, NULL };
  int    argc      = 3;
  if( base ) snprintf( arg2, sizeof(arg2), "%s", base ); else argc = 1, argv[1] = NULL;
  // Boot takes the addresses of argc and argv and may change them, so it gets local copies that
  // are built afresh for each call.
  char ** pargv = argv;
  unsetenv( "QZ_SHMEM_PATH" );
  if( !quiet ) { qz_shmem_private_boot( &argc, &pargv ); return; }
  // Lives until the function returns, so standard error is restored only after the boot is over.
  ErrCapture capture;
  qz_shmem_private_boot( &argc, &pargv );
}

void
halt() {
  ErrCapture quiet;
  qz_shmem_private_halt();
}

bool
Policy::operator==( Policy const & o ) const {
  if( mode!=o.mode ) return false;
  for( int i=0; i<16; i++ ) if( mask[i]!=o.mask[i] ) return false;
  return true;
}

Policy
policy() {
  Policy p;
  // Address NULL with flags 0 asks for the thread's own policy; 1024 is the bit count of the 16
  // words of mask. A failure leaves a negative mode, which matches no real policy.
  if( syscall( SYS_get_mempolicy, &p.mode, p.mask, 1024UL, NULL, 0U ) ) p.mode = -errno;
  return p;
}

int
set_policy( int mode, ulong mask0 ) {
  ulong mask[ 16 ] = { mask0 };
  return syscall( SYS_set_mempolicy, mode, mask, 1024UL ) ? errno : 0;
}

bool
lock_free() {
  bool ok = false;
  // The attempt is made from a second thread because a trylock by a thread that already holds the
  // mutex would not answer the question. The join makes ok readable here.
  std::thread( [&] {
    ok = !pthread_mutex_trylock( qz_shmem_private_lock );
    if( ok ) pthread_mutex_unlock( qz_shmem_private_lock );
  } ).join();
  return ok;
}

bool
mapped( void const * addr, ulong sz ) {
  ulong lo = (ulong)addr, hi = lo + sz;
  std::ifstream maps( "/proc/self/maps" );
  std::string line;
  while( std::getline( maps, line ) ) {
    ulong start = 0UL, end = 0UL;
    if( sscanf( line.c_str(), "%lx-%lx", &start, &end )!=2 ) continue;
    // Both ranges are half open, so touching is not overlapping: for [0x2000, 0x3000) a mapping
    // that starts at 0x3000 does not count.
    if( start<hi && lo<end ) return true;
  }
  return false;
}

bool
file_mapped( std::string const & path ) {
  std::ifstream maps( "/proc/self/maps" );
  std::string line;
  while( std::getline( maps, line ) ) if( line.find( path )!=std::string::npos ) return true;
  return false;
}

ulong
locked_bytes() {
  std::ifstream st( "/proc/self/status" );
  std::string line;
  while( std::getline( st, line ) ) {
    ulong kb;
    // The kernel reports KiB; seven locked 4 KiB pages show as 28 kB and come back as 28672.
    if( sscanf( line.c_str(), "VmLck: %lu kB", &kb )==1 ) return kb << 10;
  }
  return 0UL;
}

ulong
free_huge_pages( ulong node ) {
  std::string t = read_text( "/sys/devices/system/node/node" + std::to_string( node ) +
                             "/hugepages/hugepages-2048kB/free_hugepages" );
  // A node or pool that does not exist reads as empty text and counts as no free pages.
  return t.empty() ? 0UL : strtoul( t.c_str(), NULL, 10 );
}

std::vector<ulong>
cpu_nodes() {
  // ULONG_MAX marks a CPU that no node has claimed.
  std::vector<ulong> node_of( (size_t)get_nprocs(), ULONG_MAX );
  DIR * dir = opendir( "/sys/devices/system/node" );
  if( !dir ) return node_of;
  while( struct dirent * e = readdir( dir ) ) {
    ulong node;
    char  tail;
    // The extra %c rejects names with a tail: "node1" converts one item, "node1x" two and
    // "has_cpu" none.
    if( sscanf( e->d_name, "node%lu%c", &node, &tail )!=1 ) continue;
    std::string list = read_text( std::string( "/sys/devices/system/node/" ) + e->d_name + "/cpulist" );
    std::stringstream ss( list );
    std::string item;
    while( std::getline( ss, item, ',' ) ) {
      ulong lo, hi;
      // A list such as "0-3,8" gives the items "0-3" (n is 2) and "8" (n is 1, a range of one). A
      // node without CPUs has a blank list, which converts nothing and is passed over.
      int   n = sscanf( item.c_str(), "%lu-%lu", &lo, &hi );
      if( n<1 ) continue;
      if( n==1 ) hi = lo;
      for( ulong c=lo; c<=hi; c++ ) {
        // CPU numbers can have gaps, so the highest may exceed the online count that sized the
        // vector.
        if( c>=node_of.size() ) node_of.resize( c+1, ULONG_MAX );
        node_of[ c ] = node;
      }
    }
  }
  closedir( dir );
  return node_of;
}

int
write_file( std::string const & path, ulong sz ) {
  // O_EXCL makes an existing file an error (EEXIST), so a test never writes over one.
  int fd = open( path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600 );
  if( fd<0 ) return errno;
  std::string x( sz, 'x' );
  int err = write( fd, x.data(), sz )==(ssize_t)sz ? 0 : EIO;
  close( fd );
  return err;
}

int
sized_file( std::string const & path, ulong sz ) {
  int fd = open( path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600 );
  if( fd<0 ) return errno;
  int err = ftruncate( fd, (off_t)sz ) ? errno : 0;
  close( fd );
  return err;
}

ulong
open_fds() {
  ulong cnt = 0UL;
  DIR * dir = opendir( "/proc/self/fd" );
  if( !dir ) return 0UL;
  while( struct dirent * e = readdir( dir ) ) if( e->d_name[0]!='.' ) cnt++;
  closedir( dir );
  return cnt - 1UL; /* the directory's own */
}

TempDir::TempDir() {
  char const * tmp = getenv( "TMPDIR" );
  std::string tmpl = std::string( tmp && *tmp ? tmp : "/tmp" ) + "/qz-shmem-XXXXXX";
  // mkdtemp writes the final name into its argument, hence the writable copy. If it fails, path
  // stays empty, and the destructor and mount_huge() check for that.
  std::vector<char> buf( tmpl.begin(), tmpl.end() );
  buf.push_back( '\0' );
  if( mkdtemp( buf.data() ) ) path = buf.data();
}

static int
rm_one( char const * p, struct stat const *, int, struct FTW * ) {
  return remove( p );
}

TempDir::~TempDir() {
  // The mounts go before the tree is walked, since a mount point cannot be removed. FTW_DEPTH
  // visits the contents before their directory, and FTW_PHYS keeps the walk from following
  // symbolic links.
  for( std::string const & dir : mounts ) umount2( dir.c_str(), MNT_DETACH );
  if( !path.empty() ) nftw( path.c_str(), rm_one, 16, FTW_DEPTH | FTW_PHYS );
}

std::string
TempDir::mount_huge( char const * under ) {
  if( path.empty() ) return "no temporary directory";
  // Shared by all TempDir objects: the namespace is set up once, and a failure is remembered and
  // returned to later callers without a new attempt. Making the mounts private keeps new ones from
  // spreading to the namespace left behind.
  static bool        unshared = false;
  static std::string why;
  if( !unshared && why.empty() ) {
    if( unshare( CLONE_NEWNS ) ) why = std::string( "unshare(CLONE_NEWNS): " ) + strerror( errno );
    else if( mount( NULL, "/", NULL, MS_REC | MS_PRIVATE, NULL ) )
      why = std::string( "private mounts: " ) + strerror( errno );
    else unshared = true;
  }
  if( !unshared ) return why;
  std::string dir = path + "/" + under;
  if( mkdir( dir.c_str(), 0700 ) && errno!=EEXIST ) return "mkdir " + dir + ": " + strerror( errno );
  if( mount( "qz-shmem-test", dir.c_str(), "hugetlbfs", 0, "pagesize=2M,mode=0700" ) )
    return std::string( "mount -t hugetlbfs: " ) + strerror( errno );
  mounts.push_back( dir );
  return "";
}

bool
Child::exited_ok() const {
  // A child ended by a signal, such as an abort, does not count as a good exit.
  return WIFEXITED( status ) && !WEXITSTATUS( status );
}

static bool
write_at( char const * root, std::string const & rel, std::string const & text ) {
  std::string p = std::string( root ) + "/" + rel;
  int fd = open( p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644 );
  if( fd<0 ) return false;
  bool ok = write( fd, text.data(), text.size() )==(ssize_t)text.size();
  close( fd );
  return ok;
}

Child
in_fake_sysfs( std::vector<std::string> const & dirs,
               std::vector<std::pair<std::string, std::string>> const & files,
               std::function<std::string()> const & body ) {
  Child r;
  // Files in memory rather than pipes: the child can write any amount without waiting for a
  // reader, and the parent reads after it has ended.
  int err_fd = memfd_create( "qz-shmem-child-err", MFD_CLOEXEC );
  int out_fd = memfd_create( "qz-shmem-child-out", MFD_CLOEXEC );
  // Empties the stdio buffers first, so the child holds no copy of pending output that could be
  // written twice.
  fflush( NULL );
  pid_t pid = fork();
  if( !pid ) {
    struct rlimit no_core = { 0, 0 };
    setrlimit( RLIMIT_CORE, &no_core );
    dup2( err_fd, 2 );
    char const * root = "/sys/devices/system";
    std::string out;
    if( unshare( CLONE_NEWNS ) ) out = std::string( "SKIP: unshare(CLONE_NEWNS): " ) + strerror( errno );
    else if( mount( NULL, "/", NULL, MS_REC | MS_PRIVATE, NULL ) ) out = "SKIP: private mounts failed";
    else if( mount( "qz-shmem-test", root, "tmpfs", 0, "mode=0755" ) ) out = "SKIP: tmpfs over sysfs failed";
    else {
      bool ok = true;
      // Directories are made in the order given, so a parent must come before its children. After
      // the first failure the remaining steps are skipped.
      for( auto const & d : dirs ) ok = ok && !mkdir( ( std::string( root ) + "/" + d ).c_str(), 0755 );
      for( auto const & f : files ) ok = ok && write_at( root, f.first, f.second );
      out = ok ? body() : "SKIP: could not build the fake tree";
    }
    if( write( out_fd, out.data(), out.size() ) ) {}
    // Leaves without running the exit handlers and static destructors inherited from the test
    // program.
    _exit( 0 );
  }
  waitpid( pid, &r.status, 0 );
  r.err = read_all( err_fd );
  r.out = read_all( out_fd );
  close( err_fd );
  close( out_fd );
  return r;
}

void
fake_topology( std::vector<ulong> const & cpu_node, ulong node_cnt,
               std::vector<std::string> & dirs,
               std::vector<std::pair<std::string, std::string>> & files ) {
  // Replaces what the caller had in dirs and files, parents first as in_fake_sysfs() needs. For
  // cpu_node { 0, 1 } the online file reads "0-1", and cpu/cpu1 holds a directory node1. cpu_node
  // must not be empty, since the last CPU number is its size less one.
  dirs  = { "node", "cpu" };
  files = { { "cpu/online", "0-" + std::to_string( cpu_node.size() - 1 ) + "\n" } };
  for( ulong n=0UL; n<node_cnt; n++ ) dirs.push_back( "node/node" + std::to_string( n ) );
  for( size_t c=0; c<cpu_node.size(); c++ ) {
    std::string cpu = "cpu/cpu" + std::to_string( c );
    dirs.push_back( cpu );
    dirs.push_back( cpu + "/node" + std::to_string( cpu_node[ c ] ) );
  }
}

} // namespace shmem_test
