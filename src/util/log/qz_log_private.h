#ifndef HEADER_qz_src_util_log_qz_log_private_h
#define HEADER_qz_src_util_log_qz_log_private_h

/* State that the log sources share among themselves.  Hidden: none of it
   leaves the library. */

#include "qz_log.h"

#define QZ_LOG_HIDDEN __attribute__((visibility("hidden")))

QZ_PROTOTYPES_BEGIN

/* Repeat suppression on (nonzero) or off; set only by the boots and the
   halt. */
extern int qz_log_private_dedup QZ_LOG_HIDDEN;

/* Where the long line goes: the log file, 1 (standard output) or -1 (no log
   file); set only by the boots and the exit cleanup. */
extern int qz_log_private_fileno QZ_LOG_HIDDEN;

/* Nonzero once qz_log_enable_unclean_exit was called. */
extern int qz_log_private_unclean_exit QZ_LOG_HIDDEN;

/* Nonzero once qz_log_enable_signal_handler was called: the boots install
   the signal reports whatever the options say. */
extern int qz_log_private_signal_handler QZ_LOG_HIDDEN;

/* The process-wide counter from which threads take their log thread ids. */
extern ulong qz_log_private_thread_id_ctr QZ_LOG_HIDDEN;

/* Returns the process-wide identity to its state before boot (names "",
   ids 0, the user id unset, the thread-id counter 0) and clears the calling
   thread's thread id, thread name, cpu id, cpu name and OS thread id, so
   that they are derived again on first use. */
void qz_log_private_identity_reset( void ) QZ_LOG_HIDDEN;

/* Installs the crash report for SIGABRT, SIGALRM, SIGFPE, SIGHUP, SIGILL,
   SIGQUIT, SIGPIPE, SIGSEGV, SIGUSR1, SIGUSR2, SIGBUS, SIGPOLL, SIGPROF,
   SIGSYS, SIGTRAP, SIGVTALRM, SIGXCPU and SIGXFSZ, each one-shot.  Ends the
   process (ERR) when a handler cannot be installed. */
void qz_log_private_sig_install( void ) QZ_LOG_HIDDEN;

QZ_PROTOTYPES_END

#endif /* HEADER_qz_src_util_log_qz_log_private_h */
