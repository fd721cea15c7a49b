#ifndef HEADER_qz_src_util_tile_qz_cpuset_h
#define HEADER_qz_src_util_tile_qz_cpuset_h

/* CPU sets and thread affinity.

   A CPU set is an array of qz_cpuset_word_cnt (16) qz_cpuset_t words, 1024
   bits in 128 bytes, CPU i at bit i mod 64 of word i div 64: bit for bit
   the system's 1024-CPU affinity mask, so a set goes to the affinity calls
   unchanged.  Declare one empty with QZ_CPUSET_DECL( name ).  The inline
   operations (qz_cpuset_null, _insert, _test, _cnt, _first and the rest)
   are those of the set template util/tmpl/qz_set.h; they do not check
   indices, which callers keep below QZ_TILE_MAX (1024).  qz_cpuset_first
   of an empty set is QZ_TILE_MAX, which is no CPU. */

#include "../qz_util_base.h"

/* The most tiles, and so the most CPUs, the runtime handles. */
#define QZ_TILE_MAX (1024UL)

#define SET_NAME qz_cpuset
#define SET_MAX  QZ_TILE_MAX
#include "../tmpl/qz_set.h"

#define QZ_CPUSET_DECL( name ) qz_cpuset_t name[ qz_cpuset_word_cnt ] = { 0UL }

QZ_STATIC_ASSERT( qz_cpuset_word_cnt==16, qz_cpuset_word_cnt );

QZ_PROTOTYPES_BEGIN

/* qz_cpuset_getaffinity: reads the CPU affinity of thread (or process) pid,
   0 for the calling thread, into the 128 bytes at mask (sched_getaffinity;
   pid is narrowed to pid_t).  Returns 0, or -1 with errno set; it fails,
   among other causes, when the kernel's mask is wider than 1024 CPUs. */
int
qz_cpuset_getaffinity( ulong pid, qz_cpuset_t * mask );

/* qz_cpuset_setaffinity: sets the CPU affinity of thread (or process) pid,
   0 for the calling thread, to the 128 bytes at mask (sched_setaffinity;
   pid narrowed as above).  Returns 0, or -1 with errno set (EINVAL when
   mask holds no allowed CPU). */
int
qz_cpuset_setaffinity( ulong pid, qz_cpuset_t const * mask );

QZ_PROTOTYPES_END

#endif /* HEADER_qz_src_util_tile_qz_cpuset_h */
