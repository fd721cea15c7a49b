/*
 * Starts and stops the runtime's modules in opposite orders, and wraps the tick counter, the
 * scheduler yield and a poll with a millisecond timeout.
 */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "qz_util.h"
#include "log/qz_log.h"
#include "shmem/qz_shmem_private.h"
#include "tile/qz_tile_private.h"

#include <poll.h>
#include <sched.h>
#include <time.h>

extern "C" {

void
qz_boot( int * pargc, char *** pargv ) {
  qz_log_private_boot  ( pargc, pargv );
  qz_shmem_private_boot( pargc, pargv );
  qz_tile_private_boot ( pargc, pargv );
}

void
qz_halt( void ) {
  qz_tile_private_halt();
  qz_shmem_private_halt();
  qz_log_private_halt();
}

long
_qz_tickcount( void const * _ ) {
  (void)_;
  return qz_tickcount();
}

void
qz_yield( void ) {
  sched_yield();
}

int
qz_syscall_poll( struct pollfd * fds, uint nfds, int timeout ) {
  // A null timespec makes ppoll wait without limit.
  if( timeout < 0 ) return ppoll( fds, (nfds_t)nfds, NULL, NULL );
  struct timespec ts;
  // Splits milliseconds into seconds and nanoseconds: 1500 becomes 1 s and 500000000 ns.
  ts.tv_sec  = (time_t)( timeout / 1000 );
  ts.tv_nsec = (long)( timeout % 1000 ) * 1000000L;
  return ppoll( fds, (nfds_t)nfds, &ts, NULL );
}

}
