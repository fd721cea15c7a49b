/*
 * Reads the machine's NUMA layout from Linux sysfs and hands memory locking, policy and page
 * placement requests straight to the kernel. Both directory scans pass entry names through one
 * parser: the node count keeps the highest index, while the CPU lookup stops at the first match. A
 * failed lookup logs a WARNING and answers 0 for a count or ULONG_MAX for an index, values that
 * module boot rejects. The system call wrappers log nothing and leave errno to their caller.
 */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "qz_shmem_private.h"
#include "../io/qz_io.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#define NUMA_NODE_DIR "/sys/devices/system/node"

/* The node index named by a directory entry "node<N>" (decimal digits only,
   leading zeros allowed, below 2^31), or -1 for any other name. */
static inline int
qz_numa_private_parse_node_idx( char const * name ) {
  // The tests stop at the first mismatch, so a name shorter than "node" is not read past its
  // terminator.
  if( name[0]!='n' || name[1]!='o' || name[2]!='d' || name[3]!='e' || !name[4] ) return -1;
  long val = 0L;
  for( char const * p = name + 4; *p; p++ ) {
    if( *p<'0' || *p>'9' ) return -1;
    val = val*10L + (long)( *p - '0' );
    // Checking after each digit keeps val small enough for the next multiply: at most
    // 2147483647*10+9, which fits a 64-bit long.
    if( val>=2147483648L ) return -1;
  }
  return (int)val;
}

/* Closes a listed directory; a failure is only a WARNING. */
static void
close_dir( DIR * dir, char const * path ) {
  if( QZ_UNLIKELY( closedir( dir ) ) ) {
    // Saved first, since logging may itself change errno.
    int err = errno;
    QZ_LOG_WARNING(( "closedir( \"%s\" ) failed (%i-%s); attempting to continue", path, err, qz_io_strerror( err ) ));
  }
}

extern "C" {

ulong
qz_numa_node_cnt( void ) {
  DIR * dir = opendir( NUMA_NODE_DIR );
  if( QZ_UNLIKELY( !dir ) ) {
    int err = errno;
    QZ_LOG_WARNING(( "opendir( \"%s\" ) failed (%i-%s)", NUMA_NODE_DIR, err, qz_io_strerror( err ) ));
    return 0UL;
  }

  int max = INT_MIN;
  for(;;) {
    struct dirent * ent = readdir( dir );
    if( !ent ) break;
    int idx = qz_numa_private_parse_node_idx( ent->d_name );
    // Other entries parse as -1, so max stays negative when no node is listed.
    if( idx>max ) max = idx;
  }

  close_dir( dir, NUMA_NODE_DIR );

  if( QZ_UNLIKELY( max<0 ) ) {
    QZ_LOG_WARNING(( "No numa nodes found in \"%s\"", NUMA_NODE_DIR ));
    return 0UL;
  }
  // Highest index plus one, not the number of entries: node0 and node2 alone give 3, so every
  // listed index is below the count.
  return (ulong)max + 1UL;
}

ulong
qz_numa_cpu_cnt( void ) {
  int cnt = get_nprocs();
  if( QZ_UNLIKELY( cnt<=0 ) ) {
    QZ_LOG_WARNING(( "Unexpected return (%i) from get_nprocs", cnt ));
    return 0UL;
  }
  return (ulong)cnt;
}

ulong
qz_numa_node_idx( ulong cpu_idx ) {
  // Room for the 27-character prefix, the 20 digits of the largest ulong and the terminator.
  char path[ 64 ];
  qz_cstr_printf( path, sizeof(path), NULL, "/sys/devices/system/cpu/cpu%lu", cpu_idx );

  DIR * dir = opendir( path );
  if( QZ_UNLIKELY( !dir ) ) {
    int err = errno;
    QZ_LOG_WARNING(( "opendir( \"%s\" ) failed (%i-%s)", path, err, qz_io_strerror( err ) ));
    return ULONG_MAX;
  }

  int idx = -1;
  for(;;) {
    struct dirent * ent = readdir( dir );
    if( !ent ) break;
    // A non-matching entry sets idx back to -1, so running out of entries reads as not found.
    idx = qz_numa_private_parse_node_idx( ent->d_name );
    if( idx>=0 ) break;
  }

  close_dir( dir, path );

  if( QZ_UNLIKELY( idx<0 ) ) {
    QZ_LOG_WARNING(( "No numa node found in \"%s\"", path ));
    return ULONG_MAX;
  }
  return (ulong)idx;
}

int
qz_numa_mlock( void const * addr, ulong len ) {
  // The raw call gives 0, or -1 with errno set, so narrowing to int loses nothing.
  return (int)syscall( SYS_mlock, addr, len );
}

int
qz_numa_munlock( void const * addr, ulong len ) {
  return (int)syscall( SYS_munlock, addr, len );
}

long
qz_numa_get_mempolicy( int * mode, ulong * nodemask, ulong maxnode, void * addr, uint flags ) {
  return syscall( SYS_get_mempolicy, mode, nodemask, maxnode, addr, flags );
}

long
qz_numa_set_mempolicy( int mode, ulong const * nodemask, ulong maxnode ) {
  return syscall( SYS_set_mempolicy, mode, nodemask, maxnode );
}

long
qz_numa_mbind( void * addr, ulong len, int mode, ulong const * nodemask, ulong maxnode, uint flags ) {
  return syscall( SYS_mbind, addr, len, mode, nodemask, maxnode, flags );
}

long
qz_numa_move_pages( int pid, ulong count, void ** pages, int const * nodes, int * status, int flags ) {
  // With nodes NULL nothing moves: status receives each page's node or a negated errno, which is
  // how qz_shmem_numa_validate queries placement.
  return syscall( SYS_move_pages, pid, count, pages, nodes, status, flags );
}

}
