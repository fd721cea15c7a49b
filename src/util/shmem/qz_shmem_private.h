#ifndef HEADER_qz_src_util_shmem_qz_shmem_private_h
#define HEADER_qz_src_util_shmem_qz_shmem_private_h

/* Internals of the shared-memory module: its process-wide state, boot and
   halt, the region path, and the NUMA topology queries and memory-policy
   system calls it is built on. */

#include "qz_shmem.h"
#include "../cstr/qz_cstr.h"

#include <pthread.h>

/* Size of a region-path buffer, and of the base-path buffer: base,
   page-size name, region name and the separators "/." and "/" always fit a
   path buffer, so a region path is never cut. */
#define QZ_SHMEM_PRIVATE_PATH_BUF_MAX (256UL)
#define QZ_SHMEM_PRIVATE_BASE_MAX     ( QZ_SHMEM_PRIVATE_PATH_BUF_MAX - QZ_SHMEM_NAME_MAX - \
                                        QZ_SHMEM_PAGE_SZ_CSTR_MAX - 1UL )

QZ_STATIC_ASSERT( QZ_SHMEM_PRIVATE_BASE_MAX==206UL, qz_shmem_private_base_max );

QZ_PROTOTYPES_BEGIN

/* The module's lock, a recursive mutex from boot to halt.  Acquisition and
   region creation and update hold it while they change the calling
   thread's memory policy. */
extern pthread_mutex_t qz_shmem_private_lock[ 1 ];

/* The base directory of the hugetlbfs mounts: 1 to 205 characters after
   boot, without a trailing '/' unless it is "/" itself; empty (length 0)
   before boot and after halt. */
extern char  qz_shmem_private_base[ QZ_SHMEM_PRIVATE_BASE_MAX ];
extern ulong qz_shmem_private_base_len;

/* qz_shmem_private_boot: logs, makes the lock, reads the topology (ends
   the process when it is unusable) and takes --shmem-path out of the
   command line (ends the process when the value is empty or longer than
   205 characters after dropping trailing '/').  Called by qz_boot after the
   logger's boot. */
void qz_shmem_private_boot( int * pargc, char *** pargv );

/* qz_shmem_private_halt: empties the topology and the base directory and
   destroys the lock.  Called by qz_halt before the logger's halt, with no
   other thread in the module. */
void qz_shmem_private_halt( void );

/* NUMA topology, read from sysfs and the system library.  Each logs a
   WARNING on failure and never ends the process.
   qz_numa_node_cnt: 1 + the highest N of the entries "nodeN" of
   /sys/devices/system/node (gaps counted), 0 on failure.
   qz_numa_cpu_cnt: the CPUs online now (get_nprocs), 0 on failure.
   qz_numa_node_idx: the N of the first entry "nodeN" of
   /sys/devices/system/cpu/cpu<cpu_idx>, ULONG_MAX on failure. */
ulong qz_numa_node_cnt( void );
ulong qz_numa_cpu_cnt ( void );
ulong qz_numa_node_idx( ulong cpu_idx );

/* The memory system calls, issued directly (syscall) with their arguments
   unchanged: each returns the call's result (0 on success, -1 with errno
   set).  Node masks are arrays of 64-bit words, node n at bit n%64 of word
   n/64; the module passes 1024-bit masks with maxnode 1024.  The policy
   calls act on the calling thread. */
int  qz_numa_mlock        ( void const * addr, ulong len );
int  qz_numa_munlock      ( void const * addr, ulong len );
long qz_numa_get_mempolicy( int * mode, ulong * nodemask, ulong maxnode, void * addr, uint flags );
long qz_numa_set_mempolicy( int mode, ulong const * nodemask, ulong maxnode );
long qz_numa_mbind        ( void * addr, ulong len, int mode, ulong const * nodemask, ulong maxnode,
                            uint flags );
long qz_numa_move_pages   ( int pid, ulong count, void ** pages, int const * nodes, int * status,
                            int flags );

QZ_PROTOTYPES_END

/* The lock macros; their results are not tested. */
#define QZ_SHMEM_LOCK()   ( (void)pthread_mutex_lock  ( qz_shmem_private_lock ) )
#define QZ_SHMEM_UNLOCK() ( (void)pthread_mutex_unlock( qz_shmem_private_lock ) )

/* qz_shmem_private_path: writes the path of region name of page_sz pages,
   "<base>/.<page-size name>/<name>", into buf (QZ_SHMEM_PRIVATE_PATH_BUF_MAX
   bytes) and returns buf.  The name must be valid (qz_shmem_name_len). */
static inline char *
qz_shmem_private_path( char const * name, ulong page_sz, char * buf ) {
  return qz_cstr_printf( buf, QZ_SHMEM_PRIVATE_PATH_BUF_MAX, NULL, "%s/.%s/%s",
                         qz_shmem_private_base, qz_shmem_page_sz_to_cstr( page_sz ), name );
}

#endif /* HEADER_qz_src_util_shmem_qz_shmem_private_h */
