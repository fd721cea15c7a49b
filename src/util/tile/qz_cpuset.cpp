/*
 * Hands CPU sets to the Linux affinity calls, which sched.h declares only when _GNU_SOURCE
 * precedes the first system header.
 */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "qz_cpuset.h"

#include <sched.h>
#include <sys/types.h>

// The pointer casts below need equal sizes: 16 words of 8 bytes, 128 in all.
QZ_STATIC_ASSERT( sizeof(cpu_set_t)==8UL*qz_cpuset_word_cnt, qz_cpuset_matches_cpu_set_t );

extern "C" {

int
qz_cpuset_getaffinity( ulong pid, qz_cpuset_t * mask ) {
  return sched_getaffinity( (pid_t)pid, (size_t)qz_cpuset_footprint(), (cpu_set_t *)qz_type_pun( mask ) );
}

int
qz_cpuset_setaffinity( ulong pid, qz_cpuset_t const * mask ) {
  return sched_setaffinity( (pid_t)pid, (size_t)qz_cpuset_footprint(),
                            (cpu_set_t const *)qz_type_pun_const( mask ) );
}

}
