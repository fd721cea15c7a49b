#ifndef HEADER_qz_src_util_shmem_qz_shmem_h
#define HEADER_qz_src_util_shmem_qz_shmem_h

/* Shared memory: memory backed by normal (4 KiB), huge (2 MiB) or gigantic
   (1 GiB) pages, locked in memory and placed on the NUMA node of a chosen
   CPU, and named regions of such pages in hugetlbfs mounts.

   The module is booted by qz_boot and halted by qz_halt.  Boot reads the
   NUMA topology (the node of every CPU, the lowest CPU of every node) and
   the base directory of the hugetlbfs mounts (option --shmem-path, variable
   QZ_SHMEM_PATH, default "/mnt/.qz").  Before boot and after halt the
   topology is empty: every lookup answers ULONG_MAX and every acquisition
   and region operation is refused.  The page-size conversions and the
   region-name rule work in both states.

   Placement requests are split into sub-regions: sub_cnt entries, sub-region
   i of sub_page_cnt[i] pages on the node of CPU sub_cpu_idx[i].  Sub-regions
   lie back to back in array order; one with 0 pages takes no room and its
   CPU is not examined.  Placing changes the calling thread's memory policy
   for the time of the call (under the module's lock) and restores it.

   Failures are WARNING lines and the operation answers NULL, -1 or an errno
   value, as each says; only a failure to undo its own work (unmap, delete,
   close, restore the policy) during a region creation or update ends the
   process.  Sizes in messages are in KiB. */

#include "../log/qz_log.h"

/* Most NUMA nodes (also the node-mask width in bits of the memory-policy
   calls) and most CPUs. */
#define QZ_SHMEM_NUMA_MAX 1024UL
#define QZ_SHMEM_CPU_MAX  1024UL

/* Page sizes, as log2 and in bytes; UNKNOWN is none of the three. */
#define QZ_SHMEM_UNKNOWN_LG_PAGE_SZ  (-1)
#define QZ_SHMEM_NORMAL_LG_PAGE_SZ   (12)
#define QZ_SHMEM_HUGE_LG_PAGE_SZ     (21)
#define QZ_SHMEM_GIGANTIC_LG_PAGE_SZ (30)

#define QZ_SHMEM_UNKNOWN_PAGE_SZ  (0UL)
#define QZ_SHMEM_NORMAL_PAGE_SZ   (4096UL)
#define QZ_SHMEM_HUGE_PAGE_SZ     (2097152UL)
#define QZ_SHMEM_GIGANTIC_PAGE_SZ (1073741824UL)

/* Size of a region-name buffer including the terminator: names hold 1 to
   39 characters. */
#define QZ_SHMEM_NAME_MAX QZ_LOG_NAME_MAX

/* Longest page-size name ("gigantic") plus the terminator. */
#define QZ_SHMEM_PAGE_SZ_CSTR_MAX (9UL)

/* The answer of qz_shmem_info: the page size of the mount in which the
   region was found and the region's size in those pages. */
struct qz_shmem_info {
  ulong page_sz;
  ulong page_cnt;
};

typedef struct qz_shmem_info qz_shmem_info_t;

/* qz_shmem_is_page_sz: 1 if page_sz is 4096, 2097152 or 1073741824, else
   0. */
static inline int
qz_shmem_is_page_sz( ulong page_sz ) {
  return ( page_sz==QZ_SHMEM_NORMAL_PAGE_SZ ) | ( page_sz==QZ_SHMEM_HUGE_PAGE_SZ ) |
         ( page_sz==QZ_SHMEM_GIGANTIC_PAGE_SZ );
}

QZ_PROTOTYPES_BEGIN

/* Page-size names.  qz_cstr_to_shmem_lg_page_sz: "normal", "huge" or
   "gigantic" in any case give 12, 21 or 30; otherwise the text is read as a
   number in base 0 and 12, 21 and 30 pass as they are; anything else, NULL
   included, gives -1.  qz_cstr_to_shmem_page_sz: the same names give 4096,
   2097152 and 1073741824, which also pass as numbers; anything else gives 0.
   So "21" is 21 as a log2 but 0 as a size.  The two _to_cstr forms give the
   static name of a page size or "unknown".  None logs. */
int          qz_cstr_to_shmem_lg_page_sz( char const * cstr );
char const * qz_shmem_lg_page_sz_to_cstr( int lg_page_sz );
ulong        qz_cstr_to_shmem_page_sz   ( char const * cstr );
char const * qz_shmem_page_sz_to_cstr   ( ulong page_sz );

/* qz_shmem_name_len: the length of a valid region name, 0 for an invalid
   one or NULL.  A valid name has 1 to 39 characters, begins with a letter
   or digit and continues with letters, digits, '_', '-' or '.'; so it never
   holds a '/' and is never "." or "..". */
ulong qz_shmem_name_len( char const * name );

/* Topology from boot, read without a lock.  qz_shmem_numa_cnt and
   qz_shmem_cpu_cnt: the node and CPU counts (1 to 1024 after boot, 0 before
   it).  qz_shmem_numa_idx: the node of CPU cpu_idx.  qz_shmem_cpu_idx: the
   lowest CPU of node numa_idx (0 for a node that never had a CPU).  Both
   answer ULONG_MAX for an index not below the count. */
ulong qz_shmem_numa_cnt( void );
ulong qz_shmem_cpu_cnt ( void );
ulong qz_shmem_numa_idx( ulong cpu_idx );
ulong qz_shmem_cpu_idx ( ulong numa_idx );

/* qz_shmem_acquire_multi: maps private anonymous memory of page_sz pages
   (4096, 2097152 or 1073741824), the sum of sub_page_cnt[0..sub_cnt) pages
   in all, and places each sub-region on the node of its CPU: the pages are
   faulted in under a bind policy of that node, locked in memory (mlock) and
   bound to it (mbind, moving strays).  Returns the mapping, aligned to
   page_sz, or NULL after a WARNING: bad arguments, a CPU index not below
   qz_shmem_cpu_cnt() (so always before boot), a total of 0 pages or of
   more than LONG_MAX bytes, or too few free pages of that size on a node.
   On failure nothing stays mapped.  A page found on another node after
   placement is only a WARNING; the memory is returned.  The caller owns the
   memory and gives it back with qz_shmem_release.  Holds the module's lock
   while it works. */
void *
qz_shmem_acquire_multi( ulong         page_sz,
                        ulong         sub_cnt,
                        ulong const * sub_page_cnt,
                        ulong const * sub_cpu_idx );

/* qz_shmem_release: unmaps page_cnt pages of page_sz bytes at mem, any
   page-aligned run of an acquired mapping (the first page of it, the last,
   the whole).  Returns 0, or -1 after a WARNING: mem NULL or not a
   multiple of page_sz, page_sz not a page size, page_cnt 0 or above
   LONG_MAX / page_sz, or munmap failing.  Takes no lock. */
int
qz_shmem_release( void * mem, ulong page_sz, ulong page_cnt );

/* qz_shmem_numa_validate: asks the kernel where the page_cnt pages of
   page_sz bytes at mem lie (move_pages, at most 512 pages a call).  Returns
   0 when every page is on the node of CPU cpu_idx; EINVAL for bad
   arguments (as for qz_shmem_release, and cpu_idx not below
   qz_shmem_cpu_cnt()); the system call's errno when the query fails; a
   page's own error (ENOENT for a page not present, ...); EFAULT for a page
   on another node.  The first offending page decides; each failure is a
   WARNING.  Takes no lock. */
int
qz_shmem_numa_validate( void const * mem, ulong page_sz, ulong page_cnt, ulong cpu_idx );

/* Named regions: files at "<base>/.<page-size name>/<name>" (for instance
   /mnt/.qz/.huge/blocks), in hugetlbfs mounts of that page size that the
   operator prepared under the base directory.  No operation hands out a
   mapping: a region is mapped only to allocate and place its pages, and
   the pages stay allocated in the file.  Every operation answers 0 or an
   errno value, EINVAL after a WARNING for a bad name, a bad page size, bad
   placement arguments, or a module that is not booted.  Creation, update
   and info refuse a region of huge or gigantic pages whose file is not in
   a hugetlbfs mount of that page size: EFAULT after a WARNING that names
   the path and the page size, before the file is resized or mapped.

   qz_shmem_create_multi: creates the region (it must not exist yet), of
   sz = page_sz times the total page count bytes, with permission bits mode
   (at most 32 bits), allocating and placing its pages sub-region by
   sub-region as qz_shmem_acquire_multi does.  On failure the file it
   created is removed.

   qz_shmem_update_multi: the same on an existing region: sets its size to
   sz and places its pages again (mode is checked but unused).  A symbolic
   link at the region's path is refused (ELOOP).  On failure the region is
   kept as it then is (possibly resized, possibly partly re-placed) so that
   the caller may retry or unlink it.

   Both hold the module's lock while they work, and end the process if they
   cannot unmap, delete or close what they made or restore the calling
   thread's memory policy. */
int
qz_shmem_create_multi( char const *  name,
                       ulong         page_sz,
                       ulong         sub_cnt,
                       ulong const * sub_page_cnt,
                       ulong const * sub_cpu_idx,
                       ulong         mode );

int
qz_shmem_update_multi( char const *  name,
                       ulong         page_sz,
                       ulong         sub_cnt,
                       ulong const * sub_page_cnt,
                       ulong const * sub_cpu_idx,
                       ulong         mode );

/* qz_shmem_unlink: deletes the region name of page_sz pages (0 is refused:
   there is no search).  Returns 0, EINVAL, or unlink's errno after a
   WARNING. */
int
qz_shmem_unlink( char const * name, ulong page_sz );

/* qz_shmem_info: finds the region name of page_sz pages, or with page_sz 0
   of gigantic, then huge, then normal pages (the first found wins; ENOENT
   when none is), and stores its page size and page count in *opt_info when
   opt_info is not NULL.  Returns 0; a missing region gives open's errno
   without a message; a file whose size is not a multiple of its page size
   gives EFAULT after a WARNING.  A symbolic link at the region's path is
   refused (ELOOP).  Takes no lock. */
int
qz_shmem_info( char const * name, ulong page_sz, qz_shmem_info_t * opt_info );

QZ_PROTOTYPES_END

/* qz_shmem_acquire: qz_shmem_acquire_multi of one sub-region, page_cnt
   pages on the node of CPU cpu_idx. */
static inline void *
qz_shmem_acquire( ulong page_sz, ulong page_cnt, ulong cpu_idx ) {
  return qz_shmem_acquire_multi( page_sz, 1UL, &page_cnt, &cpu_idx );
}

#endif /* HEADER_qz_src_util_shmem_qz_shmem_h */
