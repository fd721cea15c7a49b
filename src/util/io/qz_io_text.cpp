/*
 * Maps an errno-style result or a signal number to a string literal, with one switch for each of
 * the two number spaces. Both functions take the same path: 0 is answered by hand, a listed number
 * returns from its macro-made case, and the rest falls to the default. The entry macros join the
 * symbolic name, a hyphen and the description while compiling, so a lookup formats nothing and
 * uses no buffer or shared state. Callers get a pointer to static storage that they must neither
 * change nor free.
 */
#include "qz_io.h"

#include <errno.h>
#include <signal.h>

/* Fixed texts for errno values and signal numbers.  These are the texts the
   runtime's failure messages carry ("(%i-%s)"), so they are spelled out here
   rather than taken from strerror, whose texts follow the locale and the C
   library's version.  The numbers are those of Linux on x86-64; each entry
   checks its number against the system's symbolic name. */

#define ERRNO_TEXT( num, name, text ) \
  case num: QZ_STATIC_ASSERT( name==num, errno_##name ); return #name "-" text;

// The # and ## operators use the name as written, so the text says SIGHUP, while name==num uses
// the system's value. An entry whose number differs from that value therefore stops the build
// instead of returning the wrong text. Each entry ends in a return, so no case falls through into
// the next.
#define SIGNAL_TEXT( num, name, text ) \
  case num: QZ_STATIC_ASSERT( name==num, signal_##name ); return #name "-" text;

extern "C" {

// Takes positive errno values, as the I/O operations return them. A negated errno is not
// recognised: 2 gives the ENOENT text, but -2 gives "end-of-file".
char const *
qz_io_strerror( int err ) {
  // The operations report end of file as -1, which is no errno value, so it is answered before the
  // table.
  if( err < 0 ) return "end-of-file";
  switch( err ) {
  case 0: return "success";
  // Each number may appear once, since a repeated case label does not compile. Names that share a
  // value on Linux therefore get one entry: EAGAIN also answers for EWOULDBLOCK, and ENOTSUP for
  // EOPNOTSUPP. Numbers without an entry, such as 41, reach the default. In an entry's text the
  // first hyphen ends the name; later ones belong to the description, as in "EXDEV-invalid
  // cross-device link".
  ERRNO_TEXT(   1, EPERM,           "operation not permitted" )
  ERRNO_TEXT(   2, ENOENT,          "no such file or directory" )
  ERRNO_TEXT(   3, ESRCH,           "no such process" )
  ERRNO_TEXT(   4, EINTR,           "interrupted system call" )
  ERRNO_TEXT(   5, EIO,             "input/output error" )
  ERRNO_TEXT(   6, ENXIO,           "no such device or address" )
  ERRNO_TEXT(   7, E2BIG,           "argument list too long" )
  ERRNO_TEXT(   8, ENOEXEC,         "exec format error" )
  ERRNO_TEXT(   9, EBADF,           "bad file descriptor" )
  ERRNO_TEXT(  10, ECHILD,          "no child processes" )
  ERRNO_TEXT(  11, EAGAIN,          "resource temporarily unavailable" )
  ERRNO_TEXT(  12, ENOMEM,          "cannot allocate memory" )
  ERRNO_TEXT(  13, EACCES,          "permission denied" )
  ERRNO_TEXT(  14, EFAULT,          "bad address" )
  ERRNO_TEXT(  16, EBUSY,           "device or resource busy" )
  ERRNO_TEXT(  17, EEXIST,          "file exists" )
  ERRNO_TEXT(  18, EXDEV,           "invalid cross-device link" )
  ERRNO_TEXT(  19, ENODEV,          "no such device" )
  ERRNO_TEXT(  20, ENOTDIR,         "not a directory" )
  ERRNO_TEXT(  21, EISDIR,          "is a directory" )
  ERRNO_TEXT(  22, EINVAL,          "invalid argument" )
  ERRNO_TEXT(  23, ENFILE,          "too many open files in system" )
  ERRNO_TEXT(  24, EMFILE,          "too many open files" )
  ERRNO_TEXT(  25, ENOTTY,          "inappropriate ioctl for device" )
  ERRNO_TEXT(  26, ETXTBSY,         "text file busy" )
  ERRNO_TEXT(  27, EFBIG,           "file too large" )
  ERRNO_TEXT(  28, ENOSPC,          "no space left on device" )
  ERRNO_TEXT(  29, ESPIPE,          "illegal seek" )
  ERRNO_TEXT(  30, EROFS,           "read-only file system" )
  ERRNO_TEXT(  31, EMLINK,          "too many links" )
  ERRNO_TEXT(  32, EPIPE,           "broken pipe" )
  ERRNO_TEXT(  33, EDOM,            "numerical argument out of domain" )
  ERRNO_TEXT(  34, ERANGE,          "numerical result out of range" )
  ERRNO_TEXT(  35, EDEADLK,         "resource deadlock avoided" )
  ERRNO_TEXT(  36, ENAMETOOLONG,    "file name too long" )
  ERRNO_TEXT(  37, ENOLCK,          "no locks available" )
  ERRNO_TEXT(  38, ENOSYS,          "function not implemented" )
  ERRNO_TEXT(  39, ENOTEMPTY,       "directory not empty" )
  ERRNO_TEXT(  40, ELOOP,           "too many levels of symbolic links" )
  ERRNO_TEXT(  42, ENOMSG,          "no message of desired type" )
  ERRNO_TEXT(  43, EIDRM,           "identifier removed" )
  ERRNO_TEXT(  71, EPROTO,          "protocol error" )
  ERRNO_TEXT(  74, EBADMSG,         "bad message" )
  ERRNO_TEXT(  75, EOVERFLOW,       "value too large for defined data type" )
  ERRNO_TEXT(  84, EILSEQ,          "invalid or incomplete multibyte or wide character" )
  ERRNO_TEXT(  88, ENOTSOCK,        "socket operation on non-socket" )
  ERRNO_TEXT(  89, EDESTADDRREQ,    "destination address required" )
  ERRNO_TEXT(  90, EMSGSIZE,        "message too long" )
  ERRNO_TEXT(  91, EPROTOTYPE,      "protocol wrong type for socket" )
  ERRNO_TEXT(  92, ENOPROTOOPT,     "protocol not available" )
  ERRNO_TEXT(  93, EPROTONOSUPPORT, "protocol not supported" )
  ERRNO_TEXT(  95, ENOTSUP,         "operation not supported" )
  ERRNO_TEXT(  97, EAFNOSUPPORT,    "address family not supported by protocol" )
  ERRNO_TEXT(  98, EADDRINUSE,      "address already in use" )
  ERRNO_TEXT(  99, EADDRNOTAVAIL,   "cannot assign requested address" )
  ERRNO_TEXT( 100, ENETDOWN,        "network is down" )
  ERRNO_TEXT( 101, ENETUNREACH,     "network is unreachable" )
  ERRNO_TEXT( 102, ENETRESET,       "network dropped connection on reset" )
  ERRNO_TEXT( 103, ECONNABORTED,    "software caused connection abort" )
  ERRNO_TEXT( 104, ECONNRESET,      "connection reset by peer" )
  ERRNO_TEXT( 105, ENOBUFS,         "no buffer space available" )
  ERRNO_TEXT( 106, EISCONN,         "transport endpoint is already connected" )
  ERRNO_TEXT( 107, ENOTCONN,        "transport endpoint is not connected" )
  ERRNO_TEXT( 110, ETIMEDOUT,       "connection timed out" )
  ERRNO_TEXT( 111, ECONNREFUSED,    "connection refused" )
  ERRNO_TEXT( 113, EHOSTUNREACH,    "no route to host" )
  ERRNO_TEXT( 114, EALREADY,        "operation already in progress" )
  ERRNO_TEXT( 115, EINPROGRESS,     "operation now in progress" )
  ERRNO_TEXT( 125, ECANCELED,       "operation canceled" )
  ERRNO_TEXT( 130, EOWNERDEAD,      "owner died" )
  ERRNO_TEXT( 131, ENOTRECOVERABLE, "state not recoverable" )
  default: return "unknown";
  }
}

// Only a switch over constants: it takes no lock, allocates nothing and leaves errno alone, which
// a signal handler depends on, so keep it that way. Signal numbers are not errno values: 11 is
// SIGSEGV here but EAGAIN in qz_io_strerror.
char const *
qz_io_strsignal( int sig ) {
  // Negative numbers get no test of their own here and end as "unknown", unlike in qz_io_strerror.
  // So do numbers from 32 up, where Linux has its real-time signals.
  switch( sig ) {
  case 0: return "success";
  // Signal 1 returns "SIGHUP-Hangup". The numbers run from 1 to 31 without a gap.
  SIGNAL_TEXT(  1, SIGHUP,     "Hangup" )
  SIGNAL_TEXT(  2, SIGINT,     "Interrupt" )
  SIGNAL_TEXT(  3, SIGQUIT,    "Quit" )
  SIGNAL_TEXT(  4, SIGILL,     "Illegal instruction" )
  SIGNAL_TEXT(  5, SIGTRAP,    "Trace/breakpoint trap" )
  SIGNAL_TEXT(  6, SIGABRT,    "Aborted" )
  SIGNAL_TEXT(  7, SIGBUS,     "Bus error" )
  SIGNAL_TEXT(  8, SIGFPE,     "Arithmetic exception" )
  SIGNAL_TEXT(  9, SIGKILL,    "Killed" )
  SIGNAL_TEXT( 10, SIGUSR1,    "User defined signal 1" )
  SIGNAL_TEXT( 11, SIGSEGV,    "Segmentation fault" )
  SIGNAL_TEXT( 12, SIGUSR2,    "User defined signal 2" )
  SIGNAL_TEXT( 13, SIGPIPE,    "Broken pipe" )
  SIGNAL_TEXT( 14, SIGALRM,    "Alarm clock" )
  SIGNAL_TEXT( 15, SIGTERM,    "Terminated" )
  SIGNAL_TEXT( 16, SIGSTKFLT,  "Stack fault" )
  SIGNAL_TEXT( 17, SIGCHLD,    "Child process status" )
  SIGNAL_TEXT( 18, SIGCONT,    "Continued" )
  SIGNAL_TEXT( 19, SIGSTOP,    "Stopped (signal)" )
  SIGNAL_TEXT( 20, SIGTSTP,    "Stopped" )
  SIGNAL_TEXT( 21, SIGTTIN,    "Stopped (tty input)" )
  SIGNAL_TEXT( 22, SIGTTOU,    "Stopped (tty output)" )
  SIGNAL_TEXT( 23, SIGURG,     "Urgent I/O condition" )
  SIGNAL_TEXT( 24, SIGXCPU,    "CPU time limit exceeded" )
  SIGNAL_TEXT( 25, SIGXFSZ,    "File size limit exceeded" )
  SIGNAL_TEXT( 26, SIGVTALRM,  "Virtual timer expired" )
  SIGNAL_TEXT( 27, SIGPROF,    "Profiling timer expired" )
  SIGNAL_TEXT( 28, SIGWINCH,   "Window changed" )
  SIGNAL_TEXT( 29, SIGPOLL,    "I/O possible" )
  SIGNAL_TEXT( 30, SIGPWR,     "Power failure" )
  SIGNAL_TEXT( 31, SIGSYS,     "Bad system call" )
  default: return "unknown";
  }
}

}
