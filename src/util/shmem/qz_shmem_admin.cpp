#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "qz_shmem_private.h"
#include "../env/qz_env.h"
#include "../io/qz_io.h"
#include "../bits/qz_bits.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <linux/mempolicy.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

/* Words of a node mask, and the largest batch of one placement query. */
#define NODE_MASK_WORD_CNT ( QZ_SHMEM_NUMA_MAX / 64UL )
#define VALIDATE_BATCH_MAX 512UL

/* Mapping flags of the huge and gigantic page sizes (their log2 above
   MAP_HUGE_SHIFT). */
#define SHMEM_MAP_HUGE_2MB ( 21 << MAP_HUGE_SHIFT )
#define SHMEM_MAP_HUGE_1GB ( 30 << MAP_HUGE_SHIFT )

/* The calling thread is bound to one node while a sub-region is placed;
   the range itself is bound strictly, moving any page not on the node. */
#define PLACE_THREAD_MODE ( MPOL_BIND | MPOL_F_STATIC_NODES )
#define PLACE_RANGE_FLAGS ( MPOL_MF_MOVE | MPOL_MF_STRICT )

/* Message tail of a mount that is not what it should be. */
#define SHMEM_MOUNT_HINT                                                       \
  "\n\tThis thread group's hugetlbfs mount path (--shmem-path / QZ_SHMEM_PATH):" \
  "\n\t\t%s\n\thas probably been corrupted and needs to be redone."            \
  "\n\tSee 'bin/qz_shmem_cfg help' for more information."

QZ_STATIC_ASSERT( PLACE_THREAD_MODE==0x8002, place_thread_mode );
QZ_STATIC_ASSERT( PLACE_RANGE_FLAGS==3, place_range_flags );
QZ_STATIC_ASSERT( ( MAP_PRIVATE | MAP_ANONYMOUS | MAP_HUGETLB | SHMEM_MAP_HUGE_2MB )==0x54040022,
                  map_huge_2mb );
QZ_STATIC_ASSERT( ( MAP_PRIVATE | MAP_ANONYMOUS | MAP_HUGETLB | SHMEM_MAP_HUGE_1GB )==0x78040022,
                  map_huge_1gb );

extern "C" {

pthread_mutex_t qz_shmem_private_lock[ 1 ];
char            qz_shmem_private_base[ QZ_SHMEM_PRIVATE_BASE_MAX ];
ulong           qz_shmem_private_base_len;

}

/* The topology of the booted module: node and CPU counts (0 when not
   booted), the node of each CPU and the lowest CPU of each node. */
static ulong  qz_shmem_private_numa_cnt;
static ulong  qz_shmem_private_cpu_cnt;
static ushort qz_shmem_private_numa_idx[ QZ_SHMEM_CPU_MAX  ];
static ushort qz_shmem_private_cpu_idx [ QZ_SHMEM_NUMA_MAX ];

/* Page sizes ************************************************************/

/* The name of a page size given as log2, or NULL for none of the three. */
static char const *
lg_page_sz_name( int lg_page_sz ) {
  switch( lg_page_sz ) {
  case QZ_SHMEM_NORMAL_LG_PAGE_SZ:   return "normal";
  case QZ_SHMEM_HUGE_LG_PAGE_SZ:     return "huge";
  case QZ_SHMEM_GIGANTIC_LG_PAGE_SZ: return "gigantic";
  default:                           return NULL;
  }
}

/* The log2 of a page-size name, or -1 for a text that is none of them. */
static int
lg_page_sz_of_name( char const * cstr ) {
  static int const lg[3] = { QZ_SHMEM_NORMAL_LG_PAGE_SZ, QZ_SHMEM_HUGE_LG_PAGE_SZ,
                             QZ_SHMEM_GIGANTIC_LG_PAGE_SZ };
  for( int i=0; i<3; i++ ) if( !qz_cstr_casecmp( cstr, lg_page_sz_name( lg[i] ) ) ) return lg[i];
  return QZ_SHMEM_UNKNOWN_LG_PAGE_SZ;
}

/* Node masks and placement **********************************************/

/* Clears the 1024-bit mask and sets the bit of node alone. */
static void
node_mask( ulong * mask, ulong node ) {
  for( ulong w=0UL; w<NODE_MASK_WORD_CNT; w++ ) mask[ w ] = 0UL;
  mask[ node >> 6 ] = 1UL << ( node & 63UL );
}

/* The argument checks that acquisition and region creation share: page
   size, sub-region arrays, CPU indices, the total page count.  Stores the
   total in *_page_cnt; returns 0 or EINVAL after a WARNING. */
static int
check_request( ulong page_sz, ulong sub_cnt, ulong const * sub_page_cnt, ulong const * sub_cpu_idx,
               ulong * _page_cnt ) {
  if( QZ_UNLIKELY( !qz_shmem_is_page_sz( page_sz ) ) ) { QZ_LOG_WARNING(( "bad page_sz (%lu)", page_sz )); return EINVAL; }
  if( QZ_UNLIKELY( !sub_cnt      ) ) { QZ_LOG_WARNING(( "zero sub_cnt"        )); return EINVAL; }
  if( QZ_UNLIKELY( !sub_page_cnt ) ) { QZ_LOG_WARNING(( "NULL sub_page_cnt"   )); return EINVAL; }
  if( QZ_UNLIKELY( !sub_cpu_idx  ) ) { QZ_LOG_WARNING(( "NULL sub_cpu_idx"    )); return EINVAL; }

  ulong cpu_cnt  = qz_shmem_cpu_cnt();
  ulong page_cnt = 0UL;
  for( ulong sub_idx=0UL; sub_idx<sub_cnt; sub_idx++ ) {
    ulong sub_pages = sub_page_cnt[ sub_idx ];
    if( !sub_pages ) continue;
    ulong sum = page_cnt + sub_pages;
    if( QZ_UNLIKELY( sum<page_cnt ) ) {
      QZ_LOG_WARNING(( "sub[%lu] sub page_cnt overflow (page_cnt %lu, sub_page_cnt %lu)",
                       sub_idx, page_cnt, sub_pages ));
      return EINVAL;
    }
    if( QZ_UNLIKELY( sub_cpu_idx[ sub_idx ]>=cpu_cnt ) ) {
      QZ_LOG_WARNING(( "sub[%lu] bad cpu_idx (%lu)", sub_idx, sub_cpu_idx[ sub_idx ] ));
      return EINVAL;
    }
    page_cnt = sum;
  }

  if( QZ_UNLIKELY( !page_cnt || page_cnt>(ulong)LONG_MAX/page_sz ) ) {
    QZ_LOG_WARNING(( "bad total page_cnt (%lu)", page_cnt ));
    return EINVAL;
  }
  *_page_cnt = page_cnt;
  return 0;
}

/* Places the sub-regions of the mapping at mem one after another: binds
   the calling thread to the node of the sub-region's CPU, locks the
   sub-region (which faults its pages in there), binds the range strictly
   and checks where its pages landed (a misplaced page is only a WARNING).
   `what` names the memory in the lock and bind messages (anon or the
   quoted path) and `map` describes the mapping in the placement message.
   Leaves the thread bound to the last node; the caller restores its
   policy.  Returns 0 or the errno of the failing call after a WARNING. */
static int
place_subs( uchar * mem, ulong page_sz, ulong sub_cnt, ulong const * sub_page_cnt,
            ulong const * sub_cpu_idx, char const * what, char const * map ) {
  ulong mask[ NODE_MASK_WORD_CNT ];
  uchar * sub = mem;
  for( ulong sub_idx=0UL; sub_idx<sub_cnt; sub_idx++ ) {
    ulong sub_pages = sub_page_cnt[ sub_idx ];
    if( !sub_pages ) continue;
    ulong sub_sz = sub_pages * page_sz;
    ulong cpu    = sub_cpu_idx[ sub_idx ];
    ulong node   = qz_shmem_numa_idx( cpu );

    node_mask( mask, node );
    if( QZ_UNLIKELY( qz_numa_set_mempolicy( PLACE_THREAD_MODE, mask, QZ_SHMEM_NUMA_MAX ) ) ) {
      int err = errno;
      QZ_LOG_WARNING(( "qz_numa_set_mempolicy failed (%i-%s)", err, qz_io_strerror( err ) ));
      return err;
    }

    if( QZ_UNLIKELY( qz_numa_mlock( sub, sub_sz ) ) ) {
      int err = errno;
      QZ_LOG_WARNING(( "sub[%lu]: qz_numa_mlock(%s,%lu KiB) failed (%i-%s)",
                       sub_idx, what, sub_sz >> 10, err, qz_io_strerror( err ) ));
      return err;
    }

    node_mask( mask, node );
    if( QZ_UNLIKELY( qz_numa_mbind( sub, sub_sz, MPOL_BIND, mask, QZ_SHMEM_NUMA_MAX, PLACE_RANGE_FLAGS ) ) ) {
      int err = errno;
      QZ_LOG_WARNING(( "sub[%lu]: qz_numa_mbind(%s,%lu KiB,MPOL_BIND,1UL<<%lu,MPOL_MF_MOVE|MPOL_MF_STRICT) failed (%i-%s)",
                       sub_idx, what, sub_sz >> 10, node, err, qz_io_strerror( err ) ));
      return err;
    }

    int bad = qz_shmem_numa_validate( sub, page_sz, sub_pages, cpu );
    if( QZ_UNLIKELY( bad ) )
      QZ_LOG_WARNING(( "sub[%lu]: %s numa binding failed (%i-%s)", sub_idx, map, bad, qz_io_strerror( bad ) ));

    sub += sub_sz;
  }
  return 0;
}

/* Region files **********************************************************/

/* Every region operation checks its name first, and refuses to work while
   the module is not booted: no path is ever made from the empty base,
   which would put it at the root of the file system. */
static int
check_region( char const * name ) {
  if( QZ_UNLIKELY( !qz_shmem_name_len( name ) ) ) {
    QZ_LOG_WARNING(( "bad name (%s)", name ? name : "NULL" ));
    return EINVAL;
  }
  return 0;
}

static int
check_booted( void ) {
  if( QZ_UNLIKELY( !qz_shmem_private_base_len ) ) {
    QZ_LOG_WARNING(( "shared memory not booted (no --shmem-path base directory)" ));
    return EINVAL;
  }
  return 0;
}

/* A region of huge or gigantic pages must be a file of a hugetlbfs mount
   of that page size: anywhere else its pages would be ordinary ones.  The
   alignment of the mapping does not tell, as the kernel aligns every large
   shared file mapping to 2 MiB.  Normal-page regions live in any file
   system and are not checked.  Returns 0, EFAULT after a WARNING naming the
   path and the page size, or fstatfs's errno after a WARNING. */
static int
check_mount( int fd, char const * path, ulong page_sz ) {
  if( page_sz==QZ_SHMEM_NORMAL_PAGE_SZ ) return 0;
  struct statfs fs;
  if( QZ_UNLIKELY( fstatfs( fd, &fs ) ) ) {
    int err = errno;
    QZ_LOG_WARNING(( "fstatfs(\"%s\") failed (%i-%s)", path, err, qz_io_strerror( err ) ));
    return err;
  }
  if( QZ_UNLIKELY( (ulong)fs.f_type!=(ulong)HUGETLBFS_MAGIC || (ulong)fs.f_bsize!=page_sz ) ) {
    QZ_LOG_WARNING(( "\"%s\" not in a hugetlbfs mount of page size (%lu)" SHMEM_MOUNT_HINT,
                     path, page_sz, qz_shmem_private_base ));
    return EFAULT;
  }
  return 0;
}

/* Creates (open_flags O_RDWR|O_CREAT|O_EXCL) or updates (O_RDWR|O_NOFOLLOW)
   a region and places its pages; see qz_shmem_create_multi. */
static int
qz_shmem_create_multi_flags( char const *  name,
                             ulong         page_sz,
                             ulong         sub_cnt,
                             ulong const * sub_page_cnt,
                             ulong const * sub_cpu_idx,
                             ulong         mode,
                             int           open_flags ) {
  int err = check_region( name );
  if( err ) return err;
  ulong page_cnt;
  err = check_request( page_sz, sub_cnt, sub_page_cnt, sub_cpu_idx, &page_cnt );
  if( err ) return err;
  if( QZ_UNLIKELY( mode>(ulong)UINT_MAX ) ) { QZ_LOG_WARNING(( "bad mode (0%03lo)", mode )); return EINVAL; }
  err = check_booted();
  if( err ) return err;

  QZ_SHMEM_LOCK();
  ulong sz = page_cnt * page_sz;

  int   saved_mode;
  ulong saved_mask[ NODE_MASK_WORD_CNT ];
  if( QZ_UNLIKELY( qz_numa_get_mempolicy( &saved_mode, saved_mask, QZ_SHMEM_NUMA_MAX, NULL, 0U ) ) ) {
    err = errno;
    QZ_LOG_WARNING(( "qz_numa_get_mempolicy failed (%i-%s)", err, qz_io_strerror( err ) ));
    QZ_SHMEM_UNLOCK();
    return err;
  }

  char path[ QZ_SHMEM_PRIVATE_PATH_BUF_MAX ];
  qz_shmem_private_path( name, page_sz, path );

  void * mem = MAP_FAILED;
  int    fd  = open( path, open_flags | O_CLOEXEC, (mode_t)mode );
  if( QZ_UNLIKELY( fd<0 ) ) {
    err = errno;
    QZ_LOG_WARNING(( "open(\"%s\",%#x,0%03lo) failed (%i-%s)", path, (uint)open_flags, mode, err, qz_io_strerror( err ) ));
    goto restore;
  }

  /* Before the file is resized: an update of a file elsewhere leaves it
     as it was. */
  err = check_mount( fd, path, page_sz );
  if( err ) goto clean;

  if( QZ_UNLIKELY( ftruncate( fd, (off_t)sz ) ) ) {
    err = errno;
    QZ_LOG_WARNING(( "ftruncate(\"%s\",%lu KiB) failed (%i-%s)", path, sz >> 10, err, qz_io_strerror( err ) ));
    goto clean;
  }

  mem = mmap( NULL, sz, PROT_READ | PROT_WRITE, MAP_SHARED, fd, (off_t)0 );
  if( QZ_UNLIKELY( mem==MAP_FAILED ) ) {
    err = errno;
    QZ_LOG_WARNING(( "mmap(NULL,%lu KiB,PROT_READ|PROT_WRITE,MAP_SHARED,\"%s\",0) failed (%i-%s)",
                     sz >> 10, path, err, qz_io_strerror( err ) ));
    goto clean;
  }

  if( QZ_UNLIKELY( !qz_ulong_is_aligned( (ulong)mem, page_sz ) ) ) {
    err = EFAULT;
    QZ_LOG_WARNING(( "misaligned memory mapping for \"%s\"" SHMEM_MOUNT_HINT, path, qz_shmem_private_base ));
    goto clean;
  }

  {
    char what[ QZ_SHMEM_PRIVATE_PATH_BUF_MAX + 2UL ];
    char map [ QZ_SHMEM_PRIVATE_PATH_BUF_MAX + 80UL ];
    qz_cstr_printf( what, sizeof(what), NULL, "\"%s\"", path );
    qz_cstr_printf( map,  sizeof(map),  NULL, "mmap(NULL,%lu KiB,PROT_READ|PROT_WRITE,MAP_SHARED,\"%s\",0)", sz >> 10, path );
    err = place_subs( (uchar *)mem, page_sz, sub_cnt, sub_page_cnt, sub_cpu_idx, what, map );
    if( err ) goto clean;
  }

  /* Done: the pages stay in the file, the mapping and its locks go. */
  if( QZ_UNLIKELY( munmap( mem, sz ) ) ) {
    int e = errno;
    QZ_LOG_ERR(( "munmap(\"%s\",%lu KiB) failed (%i-%s)", path, sz >> 10, e, qz_io_strerror( e ) ));
  }
  if( QZ_UNLIKELY( close( fd ) ) ) {
    int e = errno;
    QZ_LOG_ERR(( "close(\"%s\") failed (%i-%s)", path, e, qz_io_strerror( e ) ));
  }
  goto restore;

clean:
  if( mem!=MAP_FAILED && QZ_UNLIKELY( munmap( mem, sz ) ) ) {
    int e = errno;
    QZ_LOG_ERR(( "munmap(\"%s\",%lu KiB) failed (%i-%s)", path, sz >> 10, e, qz_io_strerror( e ) ));
  }
  /* A failed creation leaves no file; a failed update keeps the region as
     it is for the caller to retry or unlink. */
  if( ( open_flags & O_CREAT ) && QZ_UNLIKELY( unlink( path ) ) ) {
    int e = errno;
    QZ_LOG_ERR(( "unlink(\"%s\") failed (%i-%s)", path, e, qz_io_strerror( e ) ));
  }
  if( QZ_UNLIKELY( close( fd ) ) ) {
    int e = errno;
    QZ_LOG_ERR(( "close(\"%s\") failed (%i-%s)", path, e, qz_io_strerror( e ) ));
  }

restore:
  if( QZ_UNLIKELY( qz_numa_set_mempolicy( saved_mode, saved_mask, QZ_SHMEM_NUMA_MAX ) ) ) {
    int e = errno;
    QZ_LOG_ERR(( "qz_numa_set_mempolicy failed (%i-%s)", e, qz_io_strerror( e ) ));
  }
  QZ_SHMEM_UNLOCK();
  return err;
}

extern "C" {

/* Page sizes ************************************************************/

int
qz_cstr_to_shmem_lg_page_sz( char const * cstr ) {
  if( !cstr ) return QZ_SHMEM_UNKNOWN_LG_PAGE_SZ;
  int lg = lg_page_sz_of_name( cstr );
  if( lg!=QZ_SHMEM_UNKNOWN_LG_PAGE_SZ ) return lg;
  lg = qz_cstr_to_int( cstr );
  return lg_page_sz_name( lg ) ? lg : QZ_SHMEM_UNKNOWN_LG_PAGE_SZ;
}

char const *
qz_shmem_lg_page_sz_to_cstr( int lg_page_sz ) {
  char const * name = lg_page_sz_name( lg_page_sz );
  return name ? name : "unknown";
}

ulong
qz_cstr_to_shmem_page_sz( char const * cstr ) {
  if( !cstr ) return QZ_SHMEM_UNKNOWN_PAGE_SZ;
  int lg = lg_page_sz_of_name( cstr );
  if( lg!=QZ_SHMEM_UNKNOWN_LG_PAGE_SZ ) return 1UL << lg;
  ulong page_sz = qz_cstr_to_ulong( cstr );
  return qz_shmem_is_page_sz( page_sz ) ? page_sz : QZ_SHMEM_UNKNOWN_PAGE_SZ;
}

char const *
qz_shmem_page_sz_to_cstr( ulong page_sz ) {
  switch( page_sz ) {
  case QZ_SHMEM_NORMAL_PAGE_SZ:   return "normal";
  case QZ_SHMEM_HUGE_PAGE_SZ:     return "huge";
  case QZ_SHMEM_GIGANTIC_PAGE_SZ: return "gigantic";
  default:                        return "unknown";
  }
}

/* Names *****************************************************************/

ulong
qz_shmem_name_len( char const * name ) {
  if( !name ) return 0UL;
  ulong len = 0UL;
  for( ; len<QZ_SHMEM_NAME_MAX; len++ ) {
    int c = (int)(uchar)name[ len ];
    if( !c ) break;
    if( !qz_isalnum( c ) && ( !len || ( c!='_' && c!='-' && c!='.' ) ) ) return 0UL;
  }
  return len<QZ_SHMEM_NAME_MAX ? len : 0UL;
}

/* Topology **************************************************************/

ulong qz_shmem_numa_cnt( void ) { return qz_shmem_private_numa_cnt; }
ulong qz_shmem_cpu_cnt ( void ) { return qz_shmem_private_cpu_cnt;  }

ulong
qz_shmem_numa_idx( ulong cpu_idx ) {
  return cpu_idx<qz_shmem_private_cpu_cnt ? (ulong)qz_shmem_private_numa_idx[ cpu_idx ] : ULONG_MAX;
}

ulong
qz_shmem_cpu_idx( ulong numa_idx ) {
  return numa_idx<qz_shmem_private_numa_cnt ? (ulong)qz_shmem_private_cpu_idx[ numa_idx ] : ULONG_MAX;
}

/* Boot and halt *********************************************************/

void
qz_shmem_private_boot( int * pargc, char *** pargv ) {
  QZ_LOG_INFO(( "qz_shmem: booting" ));

  pthread_mutexattr_t attr;
  if( QZ_UNLIKELY( pthread_mutexattr_init( &attr ) ) ) QZ_LOG_ERR(( "qz_shmem: pthread_mutexattr_init failed" ));
  if( QZ_UNLIKELY( pthread_mutexattr_settype( &attr, PTHREAD_MUTEX_RECURSIVE ) ) )
    QZ_LOG_ERR(( "qz_shmem: pthread_mutexattr_settype failed" ));
  if( QZ_UNLIKELY( pthread_mutex_init( qz_shmem_private_lock, &attr ) ) ) QZ_LOG_ERR(( "qz_shmem: pthread_mutex_init failed" ));
  if( QZ_UNLIKELY( pthread_mutexattr_destroy( &attr ) ) )
    QZ_LOG_WARNING(( "qz_shmem: pthread_mutexattr_destroy failed; attempting to continue" ));

  ulong numa_cnt = qz_numa_node_cnt();
  if( QZ_UNLIKELY( !numa_cnt || numa_cnt>QZ_SHMEM_NUMA_MAX ) )
    QZ_LOG_ERR(( "qz_shmem: unexpected numa_cnt %lu (expected in [1,%lu])", numa_cnt, QZ_SHMEM_NUMA_MAX ));
  qz_shmem_private_numa_cnt = numa_cnt;

  ulong cpu_cnt = qz_numa_cpu_cnt();
  if( QZ_UNLIKELY( !cpu_cnt || cpu_cnt>QZ_SHMEM_CPU_MAX ) )
    QZ_LOG_ERR(( "qz_shmem: unexpected cpu_cnt %lu (expected in [1,%lu])", cpu_cnt, QZ_SHMEM_CPU_MAX ));
  qz_shmem_private_cpu_cnt = cpu_cnt;

  /* Downwards, so that each node's entry ends holding its lowest CPU. */
  for( ulong cpu=cpu_cnt; cpu; cpu-- ) {
    ulong cpu_idx  = cpu - 1UL;
    ulong numa_idx = qz_numa_node_idx( cpu_idx );
    if( QZ_UNLIKELY( numa_idx>=QZ_SHMEM_NUMA_MAX ) )
      QZ_LOG_ERR(( "qz_shmem: unexpected numa idx (%lu) for cpu idx %lu", numa_idx, cpu_idx ));
    qz_shmem_private_numa_idx[ cpu_idx  ] = (ushort)numa_idx;
    qz_shmem_private_cpu_idx [ numa_idx ] = (ushort)cpu_idx;
  }

  char const * base = qz_env_strip_cmdline_cstr( pargc, pargv, "--shmem-path", "QZ_SHMEM_PATH", "/mnt/.qz" );
  ulong len = strlen( base );
  while( len>1UL && base[ len-1UL ]=='/' ) len--;
  if( QZ_UNLIKELY( !len ) ) QZ_LOG_ERR(( "Too short --shmem-base" ));
  if( QZ_UNLIKELY( len>=QZ_SHMEM_PRIVATE_BASE_MAX ) ) QZ_LOG_ERR(( "Too long --shmem-base" ));
  qz_memcpy( qz_shmem_private_base, base, len );
  qz_shmem_private_base[ len ] = '\0';
  qz_shmem_private_base_len    = len;

  QZ_LOG_INFO(( "qz_shmem: --shmem-path %s", qz_shmem_private_base ));
  QZ_LOG_INFO(( "qz_shmem: boot success" ));
}

void
qz_shmem_private_halt( void ) {
  QZ_LOG_INFO(( "qz_shmem: halting" ));

  qz_shmem_private_numa_cnt = 0UL;
  qz_shmem_private_cpu_cnt  = 0UL;
  qz_memset( qz_shmem_private_numa_idx, 0, sizeof(qz_shmem_private_numa_idx) );

  qz_shmem_private_base[ 0 ] = '\0';
  qz_shmem_private_base_len  = 0UL;

  if( QZ_UNLIKELY( pthread_mutex_destroy( qz_shmem_private_lock ) ) )
    QZ_LOG_WARNING(( "qz_shmem: pthread_mutex_destroy failed; attempting to continue" ));

  QZ_LOG_INFO(( "qz_shmem: halt success" ));
}

/* Anonymous pages *******************************************************/

void *
qz_shmem_acquire_multi( ulong         page_sz,
                        ulong         sub_cnt,
                        ulong const * sub_page_cnt,
                        ulong const * sub_cpu_idx ) {
  ulong page_cnt;
  if( check_request( page_sz, sub_cnt, sub_page_cnt, sub_cpu_idx, &page_cnt ) ) return NULL;

  int flags = MAP_PRIVATE | MAP_ANONYMOUS;
  if( page_sz==QZ_SHMEM_HUGE_PAGE_SZ     ) flags |= MAP_HUGETLB | SHMEM_MAP_HUGE_2MB;
  if( page_sz==QZ_SHMEM_GIGANTIC_PAGE_SZ ) flags |= MAP_HUGETLB | SHMEM_MAP_HUGE_1GB;
  ulong sz = page_cnt * page_sz;

  QZ_SHMEM_LOCK();

  int   saved_mode;
  ulong saved_mask[ NODE_MASK_WORD_CNT ];
  if( QZ_UNLIKELY( qz_numa_get_mempolicy( &saved_mode, saved_mask, QZ_SHMEM_NUMA_MAX, NULL, 0U ) ) ) {
    int err = errno;
    QZ_LOG_WARNING(( "qz_numa_get_mempolicy failed (%i-%s)", err, qz_io_strerror( err ) ));
    QZ_SHMEM_UNLOCK();
    return NULL;
  }

  void * mem = mmap( NULL, sz, PROT_READ | PROT_WRITE, flags, -1, (off_t)0 );
  if( QZ_UNLIKELY( mem==MAP_FAILED ) ) {
    int err = errno;
    QZ_LOG_WARNING(( "mmap(NULL,%lu KiB,PROT_READ|PROT_WRITE,%x,-1,0) failed (%i-%s)",
                     sz >> 10, (uint)flags, err, qz_io_strerror( err ) ));
    mem = NULL;
  } else {
    int err;
    if( QZ_UNLIKELY( !qz_ulong_is_aligned( (ulong)mem, page_sz ) ) ) {
      QZ_LOG_WARNING(( "mmap(NULL,%lu KiB,PROT_READ|PROT_WRITE,%x,-1,0) misaligned", sz >> 10, (uint)flags ));
      err = EFAULT;
    } else {
      char map[ 80 ];
      qz_cstr_printf( map, sizeof(map), NULL, "mmap(NULL,%lu KiB,PROT_READ|PROT_WRITE,%x,-1,0)", sz >> 10, (uint)flags );
      err = place_subs( (uchar *)mem, page_sz, sub_cnt, sub_page_cnt, sub_cpu_idx, "anon", map );
    }
    if( QZ_UNLIKELY( err ) ) {
      if( QZ_UNLIKELY( munmap( mem, sz ) ) ) {
        int e = errno;
        QZ_LOG_WARNING(( "munmap(anon,%lu KiB) failed (%i-%s); attempting to continue", sz >> 10, e, qz_io_strerror( e ) ));
      }
      mem = NULL;
    }
  }

  if( QZ_UNLIKELY( qz_numa_set_mempolicy( saved_mode, saved_mask, QZ_SHMEM_NUMA_MAX ) ) ) {
    int err = errno;
    QZ_LOG_WARNING(( "qz_numa_set_mempolicy failed (%i-%s); attempting to continue", err, qz_io_strerror( err ) ));
  }

  QZ_SHMEM_UNLOCK();
  return mem;
}

/* The argument checks of release and the placement check, which name the
   failure as the caller's message table does; 0 or 1 for bad. */
static int
bad_run( void const * mem, ulong page_sz, ulong page_cnt ) {
  if( QZ_UNLIKELY( !mem                              ) ) { QZ_LOG_WARNING(( "NULL mem"                    )); return 1; }
  if( QZ_UNLIKELY( !qz_shmem_is_page_sz( page_sz )   ) ) { QZ_LOG_WARNING(( "bad page_sz (%lu)", page_sz  )); return 1; }
  if( QZ_UNLIKELY( !qz_ulong_is_aligned( (ulong)mem, page_sz ) ) ) { QZ_LOG_WARNING(( "misaligned mem" )); return 1; }
  if( QZ_UNLIKELY( !page_cnt || page_cnt>(ulong)LONG_MAX/page_sz ) ) {
    QZ_LOG_WARNING(( "bad page_cnt (%lu)", page_cnt ));
    return 1;
  }
  return 0;
}

int
qz_shmem_release( void * mem, ulong page_sz, ulong page_cnt ) {
  if( bad_run( mem, page_sz, page_cnt ) ) return -1;
  ulong sz = page_cnt * page_sz;
  if( QZ_UNLIKELY( munmap( mem, sz ) ) ) {
    int err = errno;
    QZ_LOG_WARNING(( "munmap(anon,%lu KiB) failed (%i-%s); attempting to continue", sz >> 10, err, qz_io_strerror( err ) ));
    return -1;
  }
  return 0;
}

int
qz_shmem_numa_validate( void const * mem, ulong page_sz, ulong page_cnt, ulong cpu_idx ) {
  if( bad_run( mem, page_sz, page_cnt ) ) return EINVAL;
  if( QZ_UNLIKELY( cpu_idx>=qz_shmem_cpu_cnt() ) ) { QZ_LOG_WARNING(( "bad cpu_idx (%lu)", cpu_idx )); return EINVAL; }
  ulong node = qz_shmem_numa_idx( cpu_idx );

  void * pages [ VALIDATE_BATCH_MAX ];
  int    status[ VALIDATE_BATCH_MAX ];
  uchar const * page = (uchar const *)mem;
  for( ulong left=page_cnt; left; ) {
    ulong batch = qz_ulong_min( left, VALIDATE_BATCH_MAX );
    for( ulong i=0UL; i<batch; i++ ) { pages[ i ] = (void *)page; page += page_sz; }
    if( QZ_UNLIKELY( qz_numa_move_pages( 0, batch, pages, NULL, status, 0 ) ) ) {
      int err = errno;
      QZ_LOG_WARNING(( "qz_numa_move_pages query failed (%i-%s)", err, qz_io_strerror( err ) ));
      return err;
    }
    for( ulong i=0UL; i<batch; i++ ) {
      if( QZ_UNLIKELY( status[ i ]<0 ) ) {
        int err = -status[ i ];
        QZ_LOG_WARNING(( "page status failed (%i-%s)", err, qz_io_strerror( err ) ));
        return err;
      }
      if( QZ_UNLIKELY( (ulong)status[ i ]!=node ) ) {
        QZ_LOG_WARNING(( "page allocated to numa %i instead of numa %lu", status[ i ], node ));
        return EFAULT;
      }
    }
    left -= batch;
  }
  return 0;
}

/* Named regions *********************************************************/

int
qz_shmem_create_multi( char const *  name,
                       ulong         page_sz,
                       ulong         sub_cnt,
                       ulong const * sub_page_cnt,
                       ulong const * sub_cpu_idx,
                       ulong         mode ) {
  return qz_shmem_create_multi_flags( name, page_sz, sub_cnt, sub_page_cnt, sub_cpu_idx, mode,
                                      O_RDWR | O_CREAT | O_EXCL );
}

int
qz_shmem_update_multi( char const *  name,
                       ulong         page_sz,
                       ulong         sub_cnt,
                       ulong const * sub_page_cnt,
                       ulong const * sub_cpu_idx,
                       ulong         mode ) {
  return qz_shmem_create_multi_flags( name, page_sz, sub_cnt, sub_page_cnt, sub_cpu_idx, mode,
                                      O_RDWR | O_NOFOLLOW );
}

int
qz_shmem_unlink( char const * name, ulong page_sz ) {
  int err = check_region( name );
  if( err ) return err;
  if( QZ_UNLIKELY( !qz_shmem_is_page_sz( page_sz ) ) ) { QZ_LOG_WARNING(( "bad page_sz (%lu)", page_sz )); return EINVAL; }
  err = check_booted();
  if( err ) return err;

  char path[ QZ_SHMEM_PRIVATE_PATH_BUF_MAX ];
  qz_shmem_private_path( name, page_sz, path );
  if( QZ_UNLIKELY( unlink( path ) ) ) {
    err = errno;
    QZ_LOG_WARNING(( "unlink(\"%s\") failed (%i-%s)", path, err, qz_io_strerror( err ) ));
    return err;
  }
  return 0;
}

int
qz_shmem_info( char const * name, ulong page_sz, qz_shmem_info_t * opt_info ) {
  int err = check_region( name );
  if( err ) return err;
  err = check_booted();
  if( err ) return err;

  if( !page_sz ) {
    /* Any page size, the largest first. */
    if( !qz_shmem_info( name, QZ_SHMEM_GIGANTIC_PAGE_SZ, opt_info ) ) return 0;
    if( !qz_shmem_info( name, QZ_SHMEM_HUGE_PAGE_SZ,     opt_info ) ) return 0;
    if( !qz_shmem_info( name, QZ_SHMEM_NORMAL_PAGE_SZ,   opt_info ) ) return 0;
    return ENOENT;
  }
  if( QZ_UNLIKELY( !qz_shmem_is_page_sz( page_sz ) ) ) { QZ_LOG_WARNING(( "bad page_sz (%lu)", page_sz )); return EINVAL; }

  char path[ QZ_SHMEM_PRIVATE_PATH_BUF_MAX ];
  qz_shmem_private_path( name, page_sz, path );
  int fd = open( path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC, (mode_t)0 );
  if( fd<0 ) return errno; /* a missing region is a normal answer */

  struct stat st;
  err = check_mount( fd, path, page_sz );
  if( !err ) {
    if( QZ_UNLIKELY( fstat( fd, &st ) ) ) {
      err = errno;
      QZ_LOG_WARNING(( "fstat failed (%i-%s)", err, qz_io_strerror( err ) ));
    } else if( QZ_UNLIKELY( (ulong)st.st_size % page_sz ) ) {
      QZ_LOG_WARNING(( "\"%s\" size (%lu) not a page size (%lu) multiple" SHMEM_MOUNT_HINT,
                       path, (ulong)st.st_size, page_sz, qz_shmem_private_base ));
      err = EFAULT;
    }
  }

  if( QZ_UNLIKELY( close( fd ) ) ) {
    int e = errno;
    QZ_LOG_WARNING(( "close(\"%s\") failed (%i-%s); attempting to continue", path, e, qz_io_strerror( e ) ));
  }
  if( err ) return err;

  if( opt_info ) {
    opt_info->page_sz  = page_sz;
    opt_info->page_cnt = (ulong)st.st_size / page_sz;
  }
  return 0;
}

}
