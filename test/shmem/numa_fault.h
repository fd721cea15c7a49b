#ifndef HEADER_qz_test_shmem_numa_fault_h
#define HEADER_qz_test_shmem_numa_fault_h

/* Fault injection for the memory system calls.  The test program defines
   the qz_numa_* wrappers itself and exports them, so that the library's
   calls reach these definitions first; each counts its calls, records what
   the tests look at and passes on to the library's own wrapper unless it
   is told to fail. */

#include "util/shmem/qz_shmem_private.h"

#include <vector>

namespace numa_fault {

enum Call { MLOCK, GET_MEMPOLICY, SET_MEMPOLICY, MBIND, MOVE_PAGES, CALL_CNT };

/* Calls of each wrapper since the last reset. */
extern ulong calls[ CALL_CNT ];

/* Makes call number nth (0 the first after the reset) of wrapper `call`
   fail with errno err, without reaching the system; several such plans
   may stand at once. */
void fail( Call call, ulong nth, int err );

/* When set, every status that a page query returns is replaced by it. */
extern bool status_forced;
extern int  status_force;

/* Address of the first locked range, and the page count of each query. */
extern void *             first_lock;
extern std::vector<ulong> query_cnts;

/* Forgets every count, record and planned failure. */
void reset();

} // namespace numa_fault

#endif /* HEADER_qz_test_shmem_numa_fault_h */
