/*
 * Pins the exact strings that qz_io_strerror and qz_io_strsignal return, with two constant tables
 * as the reference. Each row ties a literal number to the system macro and the text, so differing
 * platform numbers show up apart from a wrong text. The errno test walks its table, collects the
 * numbers in a set and uses that set to find the values that must come back as unknown. The signal
 * test needs no set, because its table runs from 1 to 31 without gaps. A third test fetches one
 * errno text through a function with C linkage.
 */
#include <gtest/gtest.h>

#include "util/io/qz_io.h"

#include <errno.h>
#include <signal.h>

#include <cstring>
#include <set>

// C linkage keeps the name unmangled, so it can link against a definition compiled as C. The
// parameter and return type must be kept in step with that definition by hand, since the linker
// matches only the name.
extern "C" char const * qz_test_io_from_c( int err );

namespace {

/* The errno and signal texts as the runtime prints them, with the number
   and the system's symbolic name of each. */

struct TextCase { int num; int sys; char const * text; };

// Rows may leave gaps but must not repeat a number: ErrnoTexts expects 71 distinct ones, so adding
// or removing a row means changing that count too. Where two macros share a number, as EAGAIN and
// EWOULDBLOCK do, one row stands for both.
const TextCase kErrnoTexts[] = {
  {   1, EPERM,           "EPERM-operation not permitted" },
  {   2, ENOENT,          "ENOENT-no such file or directory" },
  {   3, ESRCH,           "ESRCH-no such process" },
  {   4, EINTR,           "EINTR-interrupted system call" },
  {   5, EIO,             "EIO-input/output error" },
  {   6, ENXIO,           "ENXIO-no such device or address" },
  {   7, E2BIG,           "E2BIG-argument list too long" },
  {   8, ENOEXEC,         "ENOEXEC-exec format error" },
  {   9, EBADF,           "EBADF-bad file descriptor" },
  {  10, ECHILD,          "ECHILD-no child processes" },
  {  11, EAGAIN,          "EAGAIN-resource temporarily unavailable" },
  {  12, ENOMEM,          "ENOMEM-cannot allocate memory" },
  {  13, EACCES,          "EACCES-permission denied" },
  {  14, EFAULT,          "EFAULT-bad address" },
  {  16, EBUSY,           "EBUSY-device or resource busy" },
  {  17, EEXIST,          "EEXIST-file exists" },
  {  18, EXDEV,           "EXDEV-invalid cross-device link" },
  {  19, ENODEV,          "ENODEV-no such device" },
  {  20, ENOTDIR,         "ENOTDIR-not a directory" },
  {  21, EISDIR,          "EISDIR-is a directory" },
  {  22, EINVAL,          "EINVAL-invalid argument" },
  {  23, ENFILE,          "ENFILE-too many open files in system" },
  {  24, EMFILE,          "EMFILE-too many open files" },
  {  25, ENOTTY,          "ENOTTY-inappropriate ioctl for device" },
  {  26, ETXTBSY,         "ETXTBSY-text file busy" },
  {  27, EFBIG,           "EFBIG-file too large" },
  {  28, ENOSPC,          "ENOSPC-no space left on device" },
  {  29, ESPIPE,          "ESPIPE-illegal seek" },
  {  30, EROFS,           "EROFS-read-only file system" },
  {  31, EMLINK,          "EMLINK-too many links" },
  {  32, EPIPE,           "EPIPE-broken pipe" },
  {  33, EDOM,            "EDOM-numerical argument out of domain" },
  {  34, ERANGE,          "ERANGE-numerical result out of range" },
  {  35, EDEADLK,         "EDEADLK-resource deadlock avoided" },
  {  36, ENAMETOOLONG,    "ENAMETOOLONG-file name too long" },
  {  37, ENOLCK,          "ENOLCK-no locks available" },
  {  38, ENOSYS,          "ENOSYS-function not implemented" },
  {  39, ENOTEMPTY,       "ENOTEMPTY-directory not empty" },
  {  40, ELOOP,           "ELOOP-too many levels of symbolic links" },
  {  42, ENOMSG,          "ENOMSG-no message of desired type" },
  {  43, EIDRM,           "EIDRM-identifier removed" },
  {  71, EPROTO,          "EPROTO-protocol error" },
  {  74, EBADMSG,         "EBADMSG-bad message" },
  {  75, EOVERFLOW,       "EOVERFLOW-value too large for defined data type" },
  {  84, EILSEQ,          "EILSEQ-invalid or incomplete multibyte or wide character" },
  {  88, ENOTSOCK,        "ENOTSOCK-socket operation on non-socket" },
  {  89, EDESTADDRREQ,    "EDESTADDRREQ-destination address required" },
  {  90, EMSGSIZE,        "EMSGSIZE-message too long" },
  {  91, EPROTOTYPE,      "EPROTOTYPE-protocol wrong type for socket" },
  {  92, ENOPROTOOPT,     "ENOPROTOOPT-protocol not available" },
  {  93, EPROTONOSUPPORT, "EPROTONOSUPPORT-protocol not supported" },
  {  95, ENOTSUP,         "ENOTSUP-operation not supported" },
  {  97, EAFNOSUPPORT,    "EAFNOSUPPORT-address family not supported by protocol" },
  {  98, EADDRINUSE,      "EADDRINUSE-address already in use" },
  {  99, EADDRNOTAVAIL,   "EADDRNOTAVAIL-cannot assign requested address" },
  { 100, ENETDOWN,        "ENETDOWN-network is down" },
  { 101, ENETUNREACH,     "ENETUNREACH-network is unreachable" },
  { 102, ENETRESET,       "ENETRESET-network dropped connection on reset" },
  { 103, ECONNABORTED,    "ECONNABORTED-software caused connection abort" },
  { 104, ECONNRESET,      "ECONNRESET-connection reset by peer" },
  { 105, ENOBUFS,         "ENOBUFS-no buffer space available" },
  { 106, EISCONN,         "EISCONN-transport endpoint is already connected" },
  { 107, ENOTCONN,        "ENOTCONN-transport endpoint is not connected" },
  { 110, ETIMEDOUT,       "ETIMEDOUT-connection timed out" },
  { 111, ECONNREFUSED,    "ECONNREFUSED-connection refused" },
  { 113, EHOSTUNREACH,    "EHOSTUNREACH-no route to host" },
  { 114, EALREADY,        "EALREADY-operation already in progress" },
  { 115, EINPROGRESS,     "EINPROGRESS-operation now in progress" },
  { 125, ECANCELED,       "ECANCELED-operation canceled" },
  { 130, EOWNERDEAD,      "EOWNERDEAD-owner died" },
  { 131, ENOTRECOVERABLE, "ENOTRECOVERABLE-state not recoverable" },
};

// Position matters here, unlike in the errno table: the row at index i must hold signal i + 1, so
// SIGHUP (1) sits at index 0 and SIGSYS (31) at index 30.
const TextCase kSignalTexts[] = {
  {  1, SIGHUP,     "SIGHUP-Hangup" },
  {  2, SIGINT,     "SIGINT-Interrupt" },
  {  3, SIGQUIT,    "SIGQUIT-Quit" },
  {  4, SIGILL,     "SIGILL-Illegal instruction" },
  {  5, SIGTRAP,    "SIGTRAP-Trace/breakpoint trap" },
  {  6, SIGABRT,    "SIGABRT-Aborted" },
  {  7, SIGBUS,     "SIGBUS-Bus error" },
  {  8, SIGFPE,     "SIGFPE-Arithmetic exception" },
  {  9, SIGKILL,    "SIGKILL-Killed" },
  { 10, SIGUSR1,    "SIGUSR1-User defined signal 1" },
  { 11, SIGSEGV,    "SIGSEGV-Segmentation fault" },
  { 12, SIGUSR2,    "SIGUSR2-User defined signal 2" },
  { 13, SIGPIPE,    "SIGPIPE-Broken pipe" },
  { 14, SIGALRM,    "SIGALRM-Alarm clock" },
  { 15, SIGTERM,    "SIGTERM-Terminated" },
  { 16, SIGSTKFLT,  "SIGSTKFLT-Stack fault" },
  { 17, SIGCHLD,    "SIGCHLD-Child process status" },
  { 18, SIGCONT,    "SIGCONT-Continued" },
  { 19, SIGSTOP,    "SIGSTOP-Stopped (signal)" },
  { 20, SIGTSTP,    "SIGTSTP-Stopped" },
  { 21, SIGTTIN,    "SIGTTIN-Stopped (tty input)" },
  { 22, SIGTTOU,    "SIGTTOU-Stopped (tty output)" },
  { 23, SIGURG,     "SIGURG-Urgent I/O condition" },
  { 24, SIGXCPU,    "SIGXCPU-CPU time limit exceeded" },
  { 25, SIGXFSZ,    "SIGXFSZ-File size limit exceeded" },
  { 26, SIGVTALRM,  "SIGVTALRM-Virtual timer expired" },
  { 27, SIGPROF,    "SIGPROF-Profiling timer expired" },
  { 28, SIGWINCH,   "SIGWINCH-Window changed" },
  { 29, SIGPOLL,    "SIGPOLL-I/O possible" },
  { 30, SIGPWR,     "SIGPWR-Power failure" },
  { 31, SIGSYS,     "SIGSYS-Bad system call" },
};

// Works in two passes. The first checks the listed numbers and remembers them; the second demands
// "unknown" for the rest up to 4095, so a text added to the function without a row here fails the
// test.
TEST( IoText, ErrnoTexts ) {
  std::set<int> listed;
  for( TextCase const & c : kErrnoTexts ) {
    SCOPED_TRACE( c.text );
    // A mismatch with the system's numbering is reported on its own, because the lookup below uses
    // the literal and not the macro.
    EXPECT_EQ( c.num, c.sys );
    EXPECT_STREQ( qz_io_strerror( c.num ), c.text );
    listed.insert( c.num );
  }
  // A set drops repeats, so this catches a number entered twice as well as a missing row: 71 rows
  // with one repeat would give 70.
  EXPECT_EQ( listed.size(), 71UL );
  /* Every other value has no text: ENOTBLK (15), the unassigned 41, and
     everything above 131 among them. */
  for( int e = 1; e < 4096; e++ ) {
    // Of the 4095 values, 71 are skipped and 4024 go on to the check; 14 is skipped, for example,
    // and 15 is checked.
    if( listed.count( e ) ) continue;
    // The expected text is the same for each of these values, so the trace is what tells which
    // number failed.
    SCOPED_TRACE( e );
    EXPECT_STREQ( qz_io_strerror( e ), "unknown" );
  }
  EXPECT_STREQ( qz_io_strerror( 15 ), "unknown" );
  EXPECT_STREQ( qz_io_strerror( 41 ), "unknown" );
  EXPECT_STREQ( qz_io_strerror( 132 ), "unknown" );
  // The largest int lies far beyond the sweep, so a lookup that indexes by number has to check its
  // upper bound to pass.
  EXPECT_STREQ( qz_io_strerror( 0x7fffffff ), "unknown" );
  EXPECT_STREQ( qz_io_strerror( 0 ), "success" );
  // Negative values are a class of their own, not unknown ones. The cast turns the unsigned
  // literal 0x80000000 into the smallest int; without it the braced list would mix types and not
  // compile. That value has no positive counterpart, so code that negates its argument would
  // overflow.
  for( int e : { -1, -2, -1000, (int)0x80000000 } ) EXPECT_STREQ( qz_io_strerror( e ), "end-of-file" ) << e;
  /* The names that share a number. */
  EXPECT_STREQ( qz_io_strerror( EWOULDBLOCK ), "EAGAIN-resource temporarily unavailable" );
  // Both names are 35 in this numbering, so the function cannot tell them apart and must return
  // the name used in the table.
  EXPECT_STREQ( qz_io_strerror( EDEADLOCK ), "EDEADLK-resource deadlock avoided" );
  EXPECT_STREQ( qz_io_strerror( EOPNOTSUPP ), "ENOTSUP-operation not supported" );
  EXPECT_STREQ( qz_io_strerror( EPROTO ), "EPROTO-protocol error" );
}

// Uses the same constant and expected text as the last check of ErrnoTexts, so a failure here
// alone points at the C route and not at the text itself.
TEST( IoText, FromC ) {
  EXPECT_STREQ( qz_test_io_from_c( EPROTO ), "EPROTO-protocol error" );
}

TEST( IoText, SignalTexts ) {
  // ASSERT ends the test at once, because the loop below indexes up to 30 and would read past the
  // end of a shorter table.
  ASSERT_EQ( sizeof kSignalTexts / sizeof kSignalTexts[0], 31UL );
  for( int i = 0; i < 31; i++ ) {
    TextCase const & c = kSignalTexts[i];
    SCOPED_TRACE( c.text );
    EXPECT_EQ( c.num, i + 1 );
    EXPECT_EQ( c.num, c.sys );
    EXPECT_STREQ( qz_io_strsignal( c.num ), c.text );
  }
  EXPECT_STREQ( qz_io_strsignal( SIGIO ), "SIGPOLL-I/O possible" );
  EXPECT_STREQ( qz_io_strsignal( 0 ), "success" );
  // The values 32 and 33 come right after the table, and 64 and 65 lie on either side of the top
  // of Linux's signal range. Negative numbers are unknown here, while qz_io_strerror calls them
  // end-of-file; dropping the sign of -11 would wrongly give the SIGSEGV text.
  for( int s : { 32, 33, 64, 65, 1000, -1, -11, (int)0x80000000 } ) EXPECT_STREQ( qz_io_strsignal( s ), "unknown" ) << s;
}

}
