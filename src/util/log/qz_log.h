#ifndef HEADER_qz_src_util_log_qz_log_h
#define HEADER_qz_src_util_log_qz_log_h

/* The logger: eight levels, one macro per level, a per-thread message
   buffer, a line writer with repeat suppression, the fatal path, the log
   identity, the wall clock, the log file, and probes of the process's
   surroundings (colour on the terminal, the calling thread's stack).

   Every macro takes its printf arguments in one extra pair of parentheses:

     QZ_LOG_WARNING(( "open( \"%s\" ) failed (%i-%s)", path, err, txt ));

   DEBUG, INFO, NOTICE and WARNING write a line and return.  ERR, CRIT,
   ALERT and EMERG write a line and end the process: they abort when the
   level is at or above the core level, and exit with status 1 otherwise.

   Before the logger is booted (and again after its halt) every level
   setting is 0, there is no log file and neither colour nor repeat
   suppression is on: every line of any level goes to standard error in the
   short form and any ERR aborts.  After a boot with the default levels,
   INFO and up reach the log file, NOTICE and up standard error, WARNING and
   up are followed by a flush of the log file, ERR exits with status 1 and
   CRIT to EMERG abort.

   Line formats (the level name is 7 characters, the time text 36):
     log file:        "%s %s %6lu:%-6lu %s:%s:%-4s %s:%s:%-4s %s(%i)[%s]: %s\n"
                      level, time, group id, tid, user, host, cpu,
                      application, group, thread, file, line, function, msg
     standard error:  "%s %s %-6lu %-4s %-4s %s(%i): %s\n"
                      level (coloured when colour is on), month to
                      microsecond of the time, tid, cpu, thread, file, line,
                      msg

   A thread that logs needs more than 128 KiB of free stack: each line is
   formatted in a 128 KiB buffer on the caller's stack. */

#include "../qz_util_base.h"
#include "qz_backtrace.h"

/* Levels. */
#define QZ_LOG_LEVEL_DEBUG   0
#define QZ_LOG_LEVEL_INFO    1
#define QZ_LOG_LEVEL_NOTICE  2
#define QZ_LOG_LEVEL_WARNING 3
#define QZ_LOG_LEVEL_ERR     4
#define QZ_LOG_LEVEL_CRIT    5
#define QZ_LOG_LEVEL_ALERT   6
#define QZ_LOG_LEVEL_EMERG   7

/* Size of each thread's message buffer (and of the line buffer on the
   stack): messages are cut to QZ_LOG_BUF_SZ-1 characters. */
#define QZ_LOG_BUF_SZ (32UL*4096UL)

/* Identity names hold at most QZ_LOG_NAME_MAX-1 characters. */
#define QZ_LOG_NAME_MAX 40

/* Room for the wall-clock text: 36 characters and a NUL. */
#define QZ_LOG_WALLCLOCK_CSTR_BUF_SZ 37

/* Hexdump limits. */
#define QZ_LOG_HEXDUMP_BYTES_PER_LINE           16UL
#define QZ_LOG_HEXDUMP_BLOB_DESCRIPTION_MAX_LEN 32UL
#define QZ_LOG_HEXDUMP_MAX_INPUT_BLOB_SZ        1664UL

/* Results of qz_log_group_id_query. */
#define QZ_LOG_GROUP_ID_QUERY_LIVE   1
#define QZ_LOG_GROUP_ID_QUERY_DEAD   0
#define QZ_LOG_GROUP_ID_QUERY_INVAL (-1)
#define QZ_LOG_GROUP_ID_QUERY_PERM  (-2)
#define QZ_LOG_GROUP_ID_QUERY_FAIL  (-3)

/* Paranoid checks are compiled out in this build. */
#define QZ_PARANOID 0

/* The level macros.  The time is read before the message is formatted. */
#define QZ_LOG_PRIVATE_LINE( writer, level, msg ) do {                          \
    long _qz_log_msg_now = qz_log_wallclock();                                 \
    writer( (level), _qz_log_msg_now, __FILE__, __LINE__, __func__, (msg) );   \
  } while(0)

#define QZ_LOG_DEBUG(   a ) QZ_LOG_PRIVATE_LINE( qz_log_private_1, 0, qz_log_private_0 a )
#define QZ_LOG_INFO(    a ) QZ_LOG_PRIVATE_LINE( qz_log_private_1, 1, qz_log_private_0 a )
#define QZ_LOG_NOTICE(  a ) QZ_LOG_PRIVATE_LINE( qz_log_private_1, 2, qz_log_private_0 a )
#define QZ_LOG_WARNING( a ) QZ_LOG_PRIVATE_LINE( qz_log_private_1, 3, qz_log_private_0 a )
#define QZ_LOG_ERR(     a ) QZ_LOG_PRIVATE_LINE( qz_log_private_2, 4, qz_log_private_0 a )
#define QZ_LOG_CRIT(    a ) QZ_LOG_PRIVATE_LINE( qz_log_private_2, 5, qz_log_private_0 a )
#define QZ_LOG_ALERT(   a ) QZ_LOG_PRIVATE_LINE( qz_log_private_2, 6, qz_log_private_0 a )
#define QZ_LOG_EMERG(   a ) QZ_LOG_PRIVATE_LINE( qz_log_private_2, 7, qz_log_private_0 a )

/* Hexdump macros: (descr, mem, sz), descr may be NULL. */
#define QZ_LOG_HEXDUMP_DEBUG(   a ) QZ_LOG_PRIVATE_LINE( qz_log_private_1, 0, qz_log_private_hexdump_msg a )
#define QZ_LOG_HEXDUMP_INFO(    a ) QZ_LOG_PRIVATE_LINE( qz_log_private_1, 1, qz_log_private_hexdump_msg a )
#define QZ_LOG_HEXDUMP_NOTICE(  a ) QZ_LOG_PRIVATE_LINE( qz_log_private_1, 2, qz_log_private_hexdump_msg a )
#define QZ_LOG_HEXDUMP_WARNING( a ) QZ_LOG_PRIVATE_LINE( qz_log_private_1, 3, qz_log_private_hexdump_msg a )
#define QZ_LOG_HEXDUMP_ERR(     a ) QZ_LOG_PRIVATE_LINE( qz_log_private_2, 4, qz_log_private_hexdump_msg a )
#define QZ_LOG_HEXDUMP_CRIT(    a ) QZ_LOG_PRIVATE_LINE( qz_log_private_2, 5, qz_log_private_hexdump_msg a )
#define QZ_LOG_HEXDUMP_ALERT(   a ) QZ_LOG_PRIVATE_LINE( qz_log_private_2, 6, qz_log_private_hexdump_msg a )
#define QZ_LOG_HEXDUMP_EMERG(   a ) QZ_LOG_PRIVATE_LINE( qz_log_private_2, 7, qz_log_private_hexdump_msg a )

/* QZ_LOG_STDOUT: the formatted text, bare, on descriptor 1 (no level, time,
   newline, filtering or suppression). */
#define QZ_LOG_STDOUT( a ) qz_log_private_fprintf_0( 1, "%s", qz_log_private_0 a )

/* QZ_TEST: ends the process with an ERR line "FAIL: <condition>" unless the
   condition holds.  QZ_TEST_CUSTOM does the same with the text err. */
#define QZ_TEST( c ) do {                                                      \
    if( QZ_UNLIKELY( !(c) ) ) QZ_LOG_ERR(( "FAIL: %s", #c ));                  \
  } while(0)

#define QZ_TEST_CUSTOM( c, err ) do {                                          \
    if( QZ_UNLIKELY( !(c) ) ) QZ_LOG_ERR(( "FAIL: %s", (err) ));               \
  } while(0)

/* Paranoid checks (QZ_PARANOID is 0): QZ_CRIT evaluates its condition and
   does nothing else, QZ_ALERT does nothing. */
#define QZ_CRIT( c, m )  do { (void)(c); } while(0)
#define QZ_ALERT( c, m ) do { } while(0)

/* Formats for 16 bytes ("xx xx ... xx  xx ... xx") and for 20 bytes (five
   groups of four). */
#define QZ_LOG_HEX16_FMT "%02x %02x %02x %02x %02x %02x %02x %02x  %02x %02x %02x %02x %02x %02x %02x %02x"
#define QZ_LOG_HEX16_FMT_ARGS( b )                                             \
  (uint)((uchar const *)(b))[ 0], (uint)((uchar const *)(b))[ 1],              \
  (uint)((uchar const *)(b))[ 2], (uint)((uchar const *)(b))[ 3],              \
  (uint)((uchar const *)(b))[ 4], (uint)((uchar const *)(b))[ 5],              \
  (uint)((uchar const *)(b))[ 6], (uint)((uchar const *)(b))[ 7],              \
  (uint)((uchar const *)(b))[ 8], (uint)((uchar const *)(b))[ 9],              \
  (uint)((uchar const *)(b))[10], (uint)((uchar const *)(b))[11],              \
  (uint)((uchar const *)(b))[12], (uint)((uchar const *)(b))[13],              \
  (uint)((uchar const *)(b))[14], (uint)((uchar const *)(b))[15]

#define QZ_LOG_HEX20_FMT "%02x%02x%02x%02x %02x%02x%02x%02x %02x%02x%02x%02x %02x%02x%02x%02x %02x%02x%02x%02x"
#define QZ_LOG_HEX20_FMT_ARGS( b )                                             \
  QZ_LOG_HEX16_FMT_ARGS( b ),                                                  \
  (uint)((uchar const *)(b))[16], (uint)((uchar const *)(b))[17],              \
  (uint)((uchar const *)(b))[18], (uint)((uchar const *)(b))[19]

QZ_PROTOTYPES_BEGIN

/* Exported data. */

/* The log path: "" (no log file, or a descriptor given to the custom boot),
   "-" (standard output) or the log file's name. */
extern char qz_log_private_path[ 1024 ];

/* A descriptor that the next fatal line that does not abort makes the
   logger's standard-error descriptor before it writes (once; -1: none).
   Initially 2.  A host may set it, for instance to a saved copy of the
   original standard error. */
extern int qz_log_private_restore_stderr;

/* Build information: three lines "# source   ...", "# machine  ...",
   "# extras   ...", NUL-terminated; qz_log_build_info_sz counts the NUL. */
extern char const  qz_log_build_info[] __attribute__((aligned(2)));
extern ulong const qz_log_build_info_sz;

/* Messages and the line writer. */

/* qz_log_private_0: formats the message into the calling thread's message
   buffer (cut to QZ_LOG_BUF_SZ-1 characters; a formatting error gives the
   empty text) and returns it.  The next message on the thread overwrites
   it. */
char const * qz_log_private_0( char const * fmt, ... ) __attribute__((format(printf,1,2)));

/* qz_log_private_hexdump_msg: the hexdump of the sz bytes at mem (at most
   QZ_LOG_HEXDUMP_MAX_INPUT_BLOB_SZ of them are shown) in the calling
   thread's message buffer, headed by descr (NULL allowed). */
char const * qz_log_private_hexdump_msg( char const * descr, void const * mem, ulong sz );

/* qz_log_private_1: writes one line at level (0 to 7, unchecked) stamped
   with now, or nothing, or a SNIP line, as the level gates and repeat
   suppression decide; returns. */
void qz_log_private_1( int level, long now, char const * file, int line, char const * func, char const * msg );

/* qz_log_private_2: writes the line as qz_log_private_1 does, then aborts
   (level at or above the core level) or exits with status 1. */
void qz_log_private_2( int level, long now, char const * file, int line, char const * func, char const * msg ) QZ_FN_NORETURN;

/* qz_log_private_raw_2: writes "file(line)[func]: msg\n" to the logger's
   standard-error descriptor and ends the process at once with status 1,
   bypassing the logger. */
void qz_log_private_raw_2( char const * file, int line, char const * func, char const * msg ) QZ_FN_NORETURN;

/* qz_log_private_fprintf_0: formats into a QZ_LOG_BUF_SZ-byte buffer on the
   caller's stack (cut as for messages) and writes it whole to fd; a failed
   write loses the text silently. */
void qz_log_private_fprintf_0( int fd, char const * fmt, ... ) __attribute__((format(printf,2,3)));

/* qz_log_enable_unclean_exit: from now on fatal exits end every thread at
   once (exit_group) without running at-exit handlers, and a later
   command-line boot registers no at-exit cleanup.  Cannot be undone. */
void qz_log_enable_unclean_exit( void );

/* qz_log_enable_signal_handler: a later boot (the custom boot included)
   installs the crash report for SIGABRT, SIGALRM, SIGFPE, SIGHUP, SIGILL,
   SIGQUIT, SIGPIPE, SIGSEGV, SIGUSR1, SIGUSR2, SIGBUS, SIGPOLL, SIGPROF,
   SIGSYS, SIGTRAP, SIGVTALRM, SIGXCPU and SIGXFSZ whatever its options say.
   The report is an ERR line "Received signal <name>-<description>" that
   does not end the process, then the stack's backtrace on descriptor 2
   (qz_backtrace_log).  Each report is one-shot: the signal's default action
   is back in force while it runs, so a fault recurs and ends the process,
   and a second signal sent from outside takes the default action.  Cannot
   be undone; nothing uninstalls the reports. */
void qz_log_enable_signal_handler( void );

/* qz_log_flush: synchronises the log file to storage if one is open. */
void qz_log_flush( void );

/* The log file's descriptor (1 for standard output), -1 when there is
   none. */
int qz_log_private_logfile_fd( void );

/* Process-wide settings, read on every line; the setters store without
   any check. */
int  qz_log_colorize( void );
int  qz_log_level_logfile( void );
int  qz_log_level_stderr( void );
int  qz_log_level_flush( void );
int  qz_log_level_core( void );
void qz_log_colorize_set( int mode );
void qz_log_level_logfile_set( int level );
void qz_log_level_stderr_set( int level );
void qz_log_level_flush_set( int level );
void qz_log_level_core_set( int level );

/* Identity.  Application, host, group and user are process-wide; thread,
   cpu and tid belong to the calling thread.  Names hold at most 39
   characters (longer ones are cut); setting a name from the pointer its
   getter returned changes nothing.  Values read before being set get
   their defaults on first read: a thread id from the thread-id counter,
   its decimal text as thread name, the CPU from the thread's affinity
   ("5" for one CPU, "f2" for several with 2 the lowest, "e-1" or "ec" when
   it cannot be told; cpu id ULONG_MAX then), the OS thread id, the real
   user id. */
void qz_log_private_app_id_set( ulong app_id );
void qz_log_private_app_set( char const * app );        /* NULL: "[app]"; "" stays empty */
void qz_log_private_host_id_set( ulong host_id );
void qz_log_private_host_set( char const * host );      /* NULL or "": "[host]" */
void qz_log_private_group_id_set( ulong group_id );
void qz_log_private_group_set( char const * group );    /* NULL or "": "[group]" */
void qz_log_private_user_id_set( ulong user_id );
void qz_log_private_user_set( char const * user );      /* NULL or "": "[user]" */
void qz_log_private_thread_id_set( ulong thread_id );
void qz_log_thread_set( char const * thread );          /* NULL or "": the thread id in decimal */
void qz_log_private_cpu_id_set( ulong cpu_id );
void qz_log_cpu_set( char const * cpu );                /* NULL or "": from the affinity set */
void qz_log_private_tid_set( ulong tid );

ulong        qz_log_app_id( void );
ulong        qz_log_host_id( void );
ulong        qz_log_group_id( void );
char const * qz_log_app( void );
char const * qz_log_host( void );
char const * qz_log_group( void );
char const * qz_log_user( void );
ulong        qz_log_thread_id( void );
ulong        qz_log_cpu_id( void );
ulong        qz_log_tid( void );
ulong        qz_log_user_id( void );
char const * qz_log_thread( void );
char const * qz_log_cpu( void );

/* Default cpu id (lowest CPU of the calling thread's affinity, ULONG_MAX
   when unknown) and default OS thread id (gettid, ULONG_MAX when not
   positive). */
ulong qz_log_private_cpu_id_default( void );
ulong qz_log_private_tid_default( void );

/* qz_log_group_id_query: whether process group_id is alive: LIVE (also for
   the own group id, without a system call), DEAD, INVAL (0 or above
   2147483647), PERM or FAIL. */
int qz_log_group_id_query( ulong group_id );

/* Wall clock.  The installed clock (initially qz_log_wallclock_host with a
   NULL argument) stamps every line; the logger takes its result for
   nanoseconds since the Unix epoch. */

/* The real-time clock in nanoseconds; the argument is ignored. */
long qz_log_wallclock_host( void const * _ );

/* The installed clock called with its installed argument. */
long qz_log_wallclock( void );

/* Installs clock and args, unchecked.  Not synchronised with threads that
   log meanwhile. */
void qz_log_wallclock_set( qz_clock_func_t clock, void const * args );

/* qz_log_wallclock_cstr: writes the 36-character local-time text of now,
   "YYYY-MM-DD hh:mm:ss.nnnnnnnnn GMT+hh", into buf (at least
   QZ_LOG_WALLCLOCK_CSTR_BUF_SZ bytes) and returns buf.  A thread on which
   local time cannot be had writes "<seconds>.<9 digits> s UNIX" instead,
   right-aligned in the same width. */
char * qz_log_wallclock_cstr( long now, char * buf );

/* qz_log_sleep: sleeps dt nanoseconds on the real-time clock (dt <= 0:
   yields once) and returns the part of dt that was not slept (a signal
   interrupts the sleep). */
long qz_log_sleep( long dt );

/* qz_log_wait_until: waits until the installed clock reads at least then
   (sleeping, then yielding, then spinning as the deadline nears) and
   returns that reading. */
long qz_log_wait_until( long then );

/* Surroundings. */

/* qz_log_should_colorize: 1 when level names on standard error should be
   coloured, else 0.  Reads only the environment: no colour when NO_COLOR is
   set to a non-empty text, when descriptor 2 is not a terminal, or when
   TERM is unset, "dumb" or holds a '/'.  Otherwise the first compiled
   terminfo entry for TERM found under $TERMINFO, $HOME/.terminfo,
   /usr/share/terminfo, /usr/lib/terminfo and /etc/terminfo (in that order,
   as <dir>/<first character>/<TERM> or <dir>/<hex code>/<TERM>) decides:
   colour when its maximum colour count is positive.  Reports nothing. */
int qz_log_should_colorize( void );

/* qz_log_private_main_stack_sz: the main thread's stack size in bytes, the
   soft stack limit; 0 with a WARNING when the limit cannot be read, is
   infinite or exceeds the hard limit. */
ulong qz_log_private_main_stack_sz( void );

/* qz_log_private_stack_discover: finds the region of the process's memory
   map that holds the calling thread's stack and stores its lowest address
   in *_stack0 and one past its highest in *_stack1 when its size is
   stack_sz.  On the main thread (the group id equals the caller's OS
   thread id, as after the log boot) a smaller region, not yet grown to its
   limit, gives the stack_sz bytes that end where it ends.  Otherwise, or
   when the map cannot be read, both are 0 with a WARNING; stack_sz 0 gives
   0 and 0 at once.  Both results are always written. */
void qz_log_private_stack_discover( ulong stack_sz, ulong * _stack0, ulong * _stack1 );

/* Boot and halt. */

/* qz_log_private_boot: boots the logger from the command line and the
   environment, and removes every logging option it reads from *pargc and
   *pargv (either may be NULL: the environment and the defaults then
   decide).  Each option is a key and a value argument; the key on the
   command line wins over the environment variable of the same name in
   upper case (--log-path: QZ_LOG_PATH), which wins over the default:

     --log-app-id         application id                     0
     --log-app            application name                   "[app]"
     --log-thread-id      this thread's log thread id; the   0
                          next thread to take one gets +1
     --log-thread         this thread's name                 its thread id
     --log-host-id        host id                            0
     --log-host           host name                          gethostname
     --log-cpu-id         ignored: lowest CPU of this thread's affinity
     --log-cpu            this thread's cpu name             from the affinity
     --log-group-id       ignored: the process id
     --log-group          group name                         the program's name
     --log-tid            ignored: this thread's OS thread id
     --log-user-id        ignored: the real user id
     --log-user           user name                          LOGNAME, getlogin
     --log-dedup          repeat suppression                 1
     --log-colorize       colour on standard error           qz_log_should_colorize
     --log-level-logfile  lowest level written anywhere      1 (INFO)
     --log-level-stderr   lowest level on standard error     2 (NOTICE)
     --log-level-flush    lowest level followed by a flush   3 (WARNING)
     --log-level-core     lowest fatal level that aborts     5 (CRIT)
     --log-backtrace      nonzero: install the signal        1
                          reports (see
                          qz_log_enable_signal_handler)
     --log-path           the log file; "-" standard output, a name made
                          "" none                            under /tmp

   Numbers read in base 0 ("0x10", "010" is 8).  Then opens the log (saying
   on standard error where it goes), registers an exit cleanup that syncs
   the log file and says again where the log went (not after
   qz_log_enable_unclean_exit), and logs the build information, the 20
   settings in effect and "qz_log: boot success" at INFO.  Ends the process
   with status 1 when the log file cannot be opened, its path is too long or
   the exit cleanup cannot be registered. */
void qz_log_private_boot( int * pargc, char *** pargv );

/* qz_log_private_boot_custom: boots the logger from explicit values: the
   identities (each id and name through its setter, the four ids that the
   command-line boot ignores used as passed), repeat suppression, colour and
   the four levels.  log_fd -1 opens log_path (NULL: a generated name under
   /tmp; "": no log file; "-": standard output); any other log_fd is used
   as the log descriptor directly.  Installs the signal reports only after
   qz_log_enable_signal_handler.  Registers no at-exit cleanup, and sets
   the calling thread's log thread id but not the thread-id counter.  Ends
   the process with status 1 when the log file cannot be opened or its path
   is too long. */
void
qz_log_private_boot_custom( ulong app_id, char const * app, ulong thread_id, char const * thread,
                            ulong host_id, char const * host, ulong cpu_id, char const * cpu,
                            ulong group_id, char const * group, ulong tid,
                            ulong user_id, char const * user,
                            int dedup, int colorize,
                            int level_logfile, int level_stderr, int level_flush, int level_core,
                            int log_fd, char const * log_path );

/* qz_log_private_halt: logs "qz_log: halting", runs the exit cleanup (sync
   the log file and say on standard error where the log went; once per
   process) and returns every setting and the process-wide and calling
   thread's identity to the values before boot.  The log file stays open. */
void qz_log_private_halt( void );

QZ_PROTOTYPES_END

#endif /* HEADER_qz_src_util_log_qz_log_h */
