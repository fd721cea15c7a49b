/* NUMA topology queries and memory-policy system calls, on the machine's
   own sysfs and, in a child process, on made-up ones. */

#include "shmem_test.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <linux/mempolicy.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

using namespace shmem_test;

// The child processes below hand back one string, so their numbers travel as text; ULONG_MAX
// arrives as 18446744073709551615.
static std::string
str( ulong x ) {
  return std::to_string( x );
}

/* The highest N of /sys/devices/system/node/online ("0", "0-1", "0,2"). */
static ulong
online_node_max() {
  std::ifstream in( "/sys/devices/system/node/online" );
  std::string list;
  std::getline( in, list );
  ulong max = 0UL;
  for( char const * p = list.c_str(); *p; ) {
    char * end;
    ulong v = strtoul( p, &end, 10 );
    if( end==p ) { p++; continue; }
    if( v>max ) max = v;
    p = end;
  }
  return max;
}

TEST( Numa, MachineTopology ) {
  ErrCapture err;
  EXPECT_EQ( qz_numa_node_cnt(), online_node_max() + 1UL );
  EXPECT_EQ( qz_numa_cpu_cnt(), (ulong)get_nprocs() );
  std::vector<ulong> node_of = cpu_nodes();
  for( ulong c=0UL; c<node_of.size(); c++ ) EXPECT_EQ( qz_numa_node_idx( c ), node_of[ c ] ) << "cpu " << c;
  // Queries that succeed must leave the log empty. Checking it here also keeps the warnings looked
  // for further down tied to the failing lookups.
  EXPECT_EQ( err.take(), "" );

  // Index 100000 stands for a CPU without a directory in sysfs. The failure value is ULONG_MAX,
  // not 0, because 0 is a valid node, and the warning has to name both the path and the errno.
  EXPECT_EQ( qz_numa_node_idx( 100000UL ), ULONG_MAX );
  std::string text = err.take();
  EXPECT_NE( text.find( "opendir( \"/sys/devices/system/cpu/cpu100000\" ) failed (2-ENOENT" ), std::string::npos ) << text;
  EXPECT_NE( text.find( "WARNING" ), std::string::npos ) << text;
  /* The largest index still fits the path buffer. */
  EXPECT_EQ( qz_numa_node_idx( ULONG_MAX ), ULONG_MAX );
  // ULONG_MAX has 20 digits, the longest a ulong can print. The closing quote in the expected text
  // matters: a path cut short by its buffer would lose the last digits before the quote.
  EXPECT_NE( err.take().find( "/sys/devices/system/cpu/cpu18446744073709551615\"" ), std::string::npos );
}

TEST( Numa, LockAndUnlock ) {
  ulong sz = 16UL * 4096UL;
  void * mem = mmap( NULL, sz, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0 );
  ASSERT_NE( mem, MAP_FAILED );
  // Taken as a baseline because the process may already hold locked memory; only the change of 16
  // * 4096 = 65536 bytes is checked.
  ulong before = locked_bytes();
  ASSERT_EQ( qz_numa_mlock( mem, sz ), 0 ) << strerror( errno );
  EXPECT_EQ( locked_bytes(), before + sz );
  ASSERT_EQ( qz_numa_munlock( mem, sz ), 0 ) << strerror( errno );
  EXPECT_EQ( locked_bytes(), before );
  munmap( mem, sz );
  /* The result is the system call's: -1 and errno. */
  errno = 0;
  // The range was unmapped a moment ago, which is why the kernel answers ENOMEM. An mmap put
  // between the munmap and this call could reuse the addresses and spoil the check.
  EXPECT_EQ( qz_numa_mlock( mem, sz ), -1 );
  EXPECT_EQ( errno, ENOMEM );
}

TEST( Numa, ThreadPolicy ) {
  // The memory policy belongs to the thread and outlives the test, so it is saved here and put
  // back at the end. Otherwise later tests in the same process would allocate under the changed
  // policy.
  Policy saved = policy();
  ulong node = qz_numa_node_idx( 0UL );
  // The node's bit must fit in the first word of the mask. The bound also stops the test when the
  // lookup failed, since ULONG_MAX is no usable shift count.
  ASSERT_LT( node, 64UL );
  ulong mask[ 16 ] = { 0UL };
  mask[ 0 ] = 1UL << node;
  // The last argument counts bits, not words or bytes: 16 words of 64 bits make 1024.
  ASSERT_EQ( qz_numa_set_mempolicy( MPOL_PREFERRED, mask, 1024UL ), 0L ) << strerror( errno );
  Policy now = policy();
  EXPECT_EQ( now.mode, MPOL_PREFERRED );
  EXPECT_EQ( now.mask[ 0 ], 1UL << node );

  // Starting from -1 and a zero mask shows up a call that returns 0 without writing its answers.
  int   mode = -1;
  ulong got[ 16 ] = { 0UL };
  ASSERT_EQ( qz_numa_get_mempolicy( &mode, got, 1024UL, NULL, 0U ), 0L );
  EXPECT_EQ( mode, MPOL_PREFERRED );
  EXPECT_EQ( got[ 0 ], 1UL << node );

  errno = 0;
  // 99 is no mode the kernel knows, so the wrapper has to pass on the system call's -1 and leave
  // EINVAL in errno.
  EXPECT_EQ( qz_numa_set_mempolicy( 99, mask, 1024UL ), -1L );
  EXPECT_EQ( errno, EINVAL );
  ASSERT_EQ( qz_numa_set_mempolicy( saved.mode, saved.mask, 1024UL ), 0L );
  EXPECT_TRUE( policy()==saved );
}

TEST( Numa, RangePolicyAndPageQuery ) {
  ulong node = qz_numa_node_idx( 0UL );
  ASSERT_LT( node, 64UL );
  ulong sz = 4UL * 4096UL;
  uchar * mem = (uchar *)mmap( NULL, sz, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0 );
  ASSERT_NE( (void *)mem, MAP_FAILED );
  ulong mask[ 16 ] = { 0UL };
  mask[ 0 ] = 1UL << node;
  // No page has been touched yet, so the policy is in place before the first fault. That is why
  // page 0, once written, is expected on this very node.
  ASSERT_EQ( qz_numa_mbind( mem, sz, MPOL_BIND, mask, 1024UL, MPOL_MF_MOVE | MPOL_MF_STRICT ), 0L ) << strerror( errno );
  int   mode = -1;
  ulong got[ 16 ] = { 0UL };
  // MPOL_F_ADDR asks for the policy of the mapping that holds the address. With a NULL address and
  // no flags, as in ThreadPolicy, the same call reports the thread's own policy.
  ASSERT_EQ( qz_numa_get_mempolicy( &mode, got, 1024UL, mem, MPOL_F_ADDR ), 0L );
  EXPECT_EQ( mode, MPOL_BIND );
  EXPECT_EQ( got[ 0 ], 1UL << node );

  /* Page 0 touched, page 1 never: the query gives the node and -ENOENT. */
  mem[ 0 ] = 1;
  void * pages[ 2 ] = { mem, mem + 4096 };
  int status[ 2 ] = { 99, 99 };
  // A NULL node list turns move_pages into a pure query: nothing moves, and each page's node or
  // negative errno lands in status. Process 0 is the caller. The 99s set above would remain if an
  // entry were not written.
  ASSERT_EQ( qz_numa_move_pages( 0, 2UL, pages, NULL, status, 0 ), 0L ) << strerror( errno );
  EXPECT_EQ( status[ 0 ], (int)node );
  EXPECT_EQ( status[ 1 ], -ENOENT );
  munmap( mem, sz );
}

/* Made-up sysfs trees **************************************************/

TEST( NumaFakeSysfs, NodeEntryNames ) {
  struct Case { std::vector<std::string> names; std::string cnt; };
  // The expected count is the highest accepted index plus one, so gaps count: node0 and node2 give
  // 3. Leading zeros are read as decimal, so node007 gives 8. Index 2147483647 is still accepted,
  // while 2147483648 and the 20-digit one are ignored, as is a name with a sign, a space or a
  // trailing letter.
  Case const cases[] = {
    { { "node0", "node2" }, "3" },
    { { "node0", "node", "nodeX", "node1a", "node2147483648", "node-1", "node+1", "xnode5", "nodes", "node 4",
        "online", "possible", "has_cpu" }, "1" },
    { { "node0", "node2147483647" }, "2147483648" },
    { { "node007", "node3" }, "8" },
    { { "node99999999999999999999" }, "0" },
    { { "online", "possible" }, "0" },
  };
  for( Case const & c : cases ) {
    SCOPED_TRACE( c.cnt );
    std::vector<std::string> dirs = { "node" };
    for( auto const & n : c.names ) dirs.push_back( "node/" + n );
    Child r = in_fake_sysfs( dirs, {}, [] { return str( qz_numa_node_cnt() ); } );
    SHMEM_SKIP_UNLESS_CHILD_RAN( r );
    ASSERT_TRUE( r.exited_ok() ) << r.err;
    EXPECT_EQ( r.out, c.cnt ) << r.err;
    // A count of 0 has to come with its warning. In the other cases the malformed names must be
    // passed over without a word.
    if( c.cnt=="0" ) EXPECT_NE( r.err.find( "No numa nodes found in \"/sys/devices/system/node\"" ), std::string::npos ) << r.err;
    else             EXPECT_EQ( r.err, "" );
  }
}

TEST( NumaFakeSysfs, MissingDirectories ) {
  // One tree gives three different failures: no node directory at all, a cpu0 without a node
  // entry, and no cpu1. The two CPU lookups return the same ULONG_MAX, so only the log tells them
  // apart.
  Child r = in_fake_sysfs( { "cpu", "cpu/cpu0", "cpu/cpu0/topology" }, {}, [] {
    return str( qz_numa_node_cnt() ) + " " + str( qz_numa_node_idx( 0UL ) ) + " " + str( qz_numa_node_idx( 1UL ) );
  } );
  SHMEM_SKIP_UNLESS_CHILD_RAN( r );
  EXPECT_EQ( r.out, "0 " + str( ULONG_MAX ) + " " + str( ULONG_MAX ) );
  EXPECT_NE( r.err.find( "opendir( \"/sys/devices/system/node\" ) failed (2-ENOENT" ), std::string::npos ) << r.err;
  EXPECT_NE( r.err.find( "No numa node found in \"/sys/devices/system/cpu/cpu0\"" ), std::string::npos ) << r.err;
  EXPECT_NE( r.err.find( "opendir( \"/sys/devices/system/cpu/cpu1\" ) failed (2-ENOENT" ), std::string::npos ) << r.err;
}

TEST( NumaFakeSysfs, FirstNodeEntryOfACpuWins ) {
  // Directory order depends on the file system, so the expected node can't be written down here.
  // The child reads the same directory itself and reports both answers side by side.
  Child r = in_fake_sysfs( { "cpu", "cpu/cpu0", "cpu/cpu0/node1", "cpu/cpu0/node0", "cpu/cpu0/nodeX" }, {}, [] {
    /* The first node entry in the directory's own order. */
    std::string first;
    DIR * d = opendir( "/sys/devices/system/cpu/cpu0" );
    while( struct dirent * e = readdir( d ) )
      if( first.empty() && ( !strcmp( e->d_name, "node0" ) || !strcmp( e->d_name, "node1" ) ) ) first = e->d_name + 4;
    closedir( d );
    return str( qz_numa_node_idx( 0UL ) ) + " " + first;
  } );
  SHMEM_SKIP_UNLESS_CHILD_RAN( r );
  // The output must be digit, space, digit, such as "1 1". This guards the two indexings below and
  // also catches a failed lookup, which would print 20 digits.
  ASSERT_EQ( r.out.size(), 3UL ) << r.out;
  EXPECT_EQ( r.out[ 0 ], r.out[ 2 ] ) << r.out;
}

TEST( NumaFakeSysfs, TwoNodesAndAMemoryOnlyNode ) {
  std::vector<std::string> dirs;
  std::vector<std::pair<std::string, std::string>> files;
  // CPUs 0 to 3 sit on node 0 and CPUs 4 to 7 on node 1; the count of 3 adds a node 2 that has no
  // CPU.
  fake_topology( { 0, 0, 0, 0, 1, 1, 1, 1 }, 3UL, dirs, files );
  Child r = in_fake_sysfs( dirs, files, [] {
    std::string s = str( qz_numa_node_cnt() ) + " " + str( qz_numa_cpu_cnt() ) + " |";
    boot();
    s += " " + str( qz_shmem_numa_cnt() ) + " " + str( qz_shmem_cpu_cnt() ) + " |";
    for( ulong c=0UL; c<8UL; c++ ) s += " " + str( qz_shmem_numa_idx( c ) );
    s += " |";
    // Runs one past the last node. Nodes 0 and 1 answer with their lowest CPUs, 0 and 4; node 2
    // answers 0 although CPU 0 is not on it; index 3 is out of range and gives ULONG_MAX.
    for( ulong n=0UL; n<4UL; n++ ) s += " " + str( qz_shmem_cpu_idx( n ) );
    halt();
    return s;
  } );
  SHMEM_SKIP_UNLESS_CHILD_RAN( r );
  EXPECT_EQ( r.out, "3 8 | 3 8 | 0 0 0 0 1 1 1 1 | 0 4 0 " + str( ULONG_MAX ) ) << r.err;
}

TEST( NumaFakeSysfs, BootRefusesAnUnusableTopology ) {
  // drop lists one-digit CPU numbers, one character each, whose node entry is taken out of the
  // tree; NULL leaves the tree as built.
  struct Case { std::vector<ulong> cpu_node; ulong node_cnt; char const * drop; std::string msg; };
  Case const cases[] = {
    { { 0, 0 }, 0UL, NULL, "qz_shmem: unexpected numa_cnt 0 (expected in [1,1024])" },
    { { 0, 1024 }, 1025UL, NULL, "qz_shmem: unexpected numa_cnt 1025 (expected in [1,1024])" },
    { { 0, 1024 }, 1UL, NULL, "qz_shmem: unexpected numa idx (1024) for cpu idx 1" },
    /* CPUs 1 and 3 have no node: the walk goes downwards. */
    { { 0, 0, 0, 0 }, 1UL, "13", "qz_shmem: unexpected numa idx (" + str( ULONG_MAX ) + ") for cpu idx 3" },
  };
  for( Case const & c : cases ) {
    SCOPED_TRACE( c.msg );
    std::vector<std::string> dirs;
    std::vector<std::pair<std::string, std::string>> files;
    fake_topology( c.cpu_node, c.node_cnt, dirs, files );
    if( c.drop )
      for( char const * d = c.drop; *d; d++ ) {
        std::string entry = std::string( "cpu/cpu" ) + *d + "/node0";
        // The entry is overwritten with another directory of the same CPU, so the CPU stays
        // present and only its node is missing. Its lookup then yields ULONG_MAX, the index quoted
        // in the expected message.
        for( auto & x : dirs ) if( x==entry ) x = std::string( "cpu/cpu" ) + *d + "/topology";
      }
    Child r = in_fake_sysfs( dirs, files, [] { boot( "/mnt/.qz", false ); return std::string( "booted" ); } );
    SHMEM_SKIP_UNLESS_CHILD_RAN( r );
    // A refused boot ends the process by abort, so the child must die from SIGABRT and never hand
    // back "booted".
    EXPECT_TRUE( WIFSIGNALED( r.status ) && WTERMSIG( r.status )==SIGABRT ) << r.status << " " << r.out;
    EXPECT_NE( r.err.find( c.msg ), std::string::npos ) << r.err;
  }

  /* More than 1024 CPUs online. */
  Child r = in_fake_sysfs( { "node", "node/node0", "cpu" }, { { "cpu/online", "0-1024\n" } }, [] {
    // The range 0-1024 includes both ends, so it makes 1025 CPUs, one over the limit. The tree has
    // no per-CPU directories, so the number can come only from that list.
    boot( "/mnt/.qz", false );
    return std::string( "booted" );
  } );
  SHMEM_SKIP_UNLESS_CHILD_RAN( r );
  EXPECT_NE( r.err.find( "qz_shmem: unexpected cpu_cnt 1025 (expected in [1,1024])" ), std::string::npos ) << r.err;
}
