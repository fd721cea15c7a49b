#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "qz_log_private.h"
#include "../io/qz_io.h"

#include <execinfo.h>
#include <signal.h>

/* An ERR line that returns instead of ending the process: the signal
   handler reports and then lets the signal's default action decide. */
#define QZ_LOG_ERR_NOEXIT( a ) QZ_LOG_PRIVATE_LINE( qz_log_private_1, 4, qz_log_private_0 a )

/* Frames kept of a backtrace. */
#define BACKTRACE_MAX 128

extern "C" {

int qz_log_private_signal_handler = 0;

}

/* The crash report: says which signal arrived and where, then returns.
   Installed one-shot, so the default action is back in force: a fault
   recurs on return and ends the process, a signal sent from outside is
   reported once. */
static void
qz_log_private_sig_abort( int sig, siginfo_t * info, void * context ) {
  (void)info; (void)context;
  QZ_LOG_ERR_NOEXIT(( "Received signal %s", qz_io_strsignal( sig ) ));
  void * btrace[ BACKTRACE_MAX ];
  int    cnt = backtrace( btrace, BACKTRACE_MAX );
  qz_backtrace_log( btrace, (ulong)cnt );
}

static void
qz_log_private_sig_trap( int sig ) {
  struct sigaction act[1];
  memset( act, 0, sizeof( act ) );
  act->sa_sigaction = qz_log_private_sig_abort;
  if( sigemptyset( &act->sa_mask ) ) QZ_LOG_ERR(( "sigempty set failed" ));
  act->sa_flags = (int)( SA_SIGINFO | SA_RESETHAND );
  if( sigaction( sig, act, NULL ) ) QZ_LOG_ERR(( "unable to override signal %i", sig ));
}

extern "C" {

void
qz_log_enable_signal_handler( void ) {
  qz_log_private_signal_handler = 1;
}

void
qz_log_private_sig_install( void ) {
  /* The first backtrace loads what backtrace() needs; taking it here keeps
     that work out of the handler. */
  void * btrace[ BACKTRACE_MAX ];
  (void)backtrace( btrace, BACKTRACE_MAX );

  static int const sigs[] = {
    SIGABRT, SIGALRM, SIGFPE,  SIGHUP,  SIGILL,  SIGQUIT,   SIGPIPE, SIGSEGV, SIGUSR1,
    SIGUSR2, SIGBUS,  SIGPOLL, SIGPROF, SIGSYS,  SIGTRAP,   SIGVTALRM, SIGXCPU, SIGXFSZ
  };
  for( ulong i = 0UL; i < sizeof( sigs ) / sizeof( sigs[0] ); i++ ) qz_log_private_sig_trap( sigs[i] );
}

}
