#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "qz_util.h"

#include <poll.h>
#include <sched.h>
#include <time.h>

extern "C" {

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
  if( timeout < 0 ) return ppoll( fds, (nfds_t)nfds, NULL, NULL );
  struct timespec ts;
  ts.tv_sec  = (time_t)( timeout / 1000 );
  ts.tv_nsec = (long)( timeout % 1000 ) * 1000000L;
  return ppoll( fds, (nfds_t)nfds, &ts, NULL );
}

}
