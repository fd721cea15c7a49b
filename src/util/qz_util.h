#ifndef HEADER_qz_src_util_qz_util_h
#define HEADER_qz_src_util_qz_util_h

/* Umbrella of the runtime foundation: small system services shared by the
   runtime modules. */

#include "qz_util_base.h"
#include "bits/qz_bits.h"

struct pollfd;

QZ_PROTOTYPES_BEGIN

/* _qz_tickcount: the processor's time-stamp counter as a signed 64-bit
   value, in the form of a log clock callback (the argument is ignored, NULL
   included).  Install it as the log clock to have times count ticks. */
long _qz_tickcount( void const * _ );

/* qz_syscall_poll: waits at most `timeout` milliseconds (negative: without
   limit, 0: check and return) for events on the `nfds` poll records at
   `fds`.  The calling thread's signal mask stays in force.  Returns the
   number of records with events, 0 on time-out, -1 with errno on failure. */
int qz_syscall_poll( struct pollfd * fds, uint nfds, int timeout );

QZ_PROTOTYPES_END

#endif /* HEADER_qz_src_util_qz_util_h */
