#ifndef HEADER_qz_src_util_qz_util_h
#define HEADER_qz_src_util_qz_util_h

/* Umbrella of the runtime foundation: process boot and halt, and small
   system services shared by the runtime modules. */

#include "qz_util_base.h"
#include "bits/qz_bits.h"

struct pollfd;

QZ_PROTOTYPES_BEGIN

/* qz_boot: boots the runtime from the process's command line (the
   addresses of main's argc and argv): the logger, then shared memory, then
   the tile group, each taking its own options out of the command line
   (--log-*, --shmem-path, --tile-cpus; each a key and a value argument,
   with an environment variable as fallback).  On return *pargc and *pargv
   hold the program name and the host's own arguments in their order,
   followed by a NULL entry.  The calling thread becomes tile 0 of the tile
   group (a pinned tile 0 is moved to its CPU and raised to nice -19 where
   that is permitted).  Call it once, on the thread that is to be tile 0,
   before the other runtime services (logging works before it, to standard
   error).  A failure in any of the three boots ends the process. */
void qz_boot( int * pargc, char *** pargv );

/* qz_halt: halts the runtime in the reverse order: the tile group (waiting
   for every dispatched task to be collected, joining the tiles and
   restoring tile 0's priority), then shared memory, then the logger, which
   is back in its form before boot.  Call it on the thread that called
   qz_boot, once the host has finished dispatching tasks. */
void qz_halt( void );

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
