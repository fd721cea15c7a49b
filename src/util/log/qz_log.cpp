/*
 * Formats log messages, filters them and writes them out. A message is first built in the calling
 * thread's buffer, then handed with its level and time to the line writer, which applies the level
 * gates, then repeat suppression, then writes to the log file and standard error, and flushes
 * last. The fatal path runs the same writer before it ends the process. Levels and descriptors are
 * shared by the whole process without locking, while the message buffer and the suppression state
 * belong to each thread, so threads neither overwrite nor suppress each other's messages.
 */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "qz_log_private.h"
#include "../bits/qz_bits.h"
#include "../cstr/qz_cstr.h"
#include "../io/qz_io.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#define TEXT_NORMAL    "\033[0m"
#define TEXT_BOLD      "\033[1m"
#define TEXT_UNDERLINE "\033[4m"
#define TEXT_BLINK     "\033[5m"
#define TEXT_BLUE      "\033[34m"
#define TEXT_GREEN     "\033[32m"
#define TEXT_YELLOW    "\033[93m"
#define TEXT_RED       "\033[31m"

/* Level names, indexed by the level without a check. */
static char const * const qz_log_level_cstr[8] = {
  "DEBUG  ", "INFO   ", "NOTICE ", "WARNING", "ERR    ", "CRIT   ", "ALERT  ", "EMERG  "
};

// Indexed by level like the plain table. Each name keeps its 7 visible characters, so columns stay
// aligned, and the coloured ones end in a reset so the colour does not run into the rest of the
// line.
static char const * const qz_log_level_color_cstr[8] = {
  TEXT_NORMAL                                        "DEBUG  ",
  TEXT_BLUE                                          "INFO   " TEXT_NORMAL,
  TEXT_GREEN                                         "NOTICE " TEXT_NORMAL,
  TEXT_YELLOW                                        "WARNING" TEXT_NORMAL,
  TEXT_RED                                           "ERR    " TEXT_NORMAL,
  TEXT_RED TEXT_BOLD                                 "CRIT   " TEXT_NORMAL,
  TEXT_RED TEXT_BOLD TEXT_UNDERLINE                  "ALERT  " TEXT_NORMAL,
  TEXT_RED TEXT_BOLD TEXT_UNDERLINE TEXT_BLINK       "EMERG  " TEXT_NORMAL
};

/* Process-wide settings: plain ints read on every line.  Until a boot every
   level is 0 and there is no log file, so every line reaches standard
   error and every fatal line aborts. */
static int qz_log_private_level_logfile = 0;
static int qz_log_private_level_stderr  = 0;
static int qz_log_private_level_flush   = 0;
static int qz_log_private_level_core    = 0;
static int qz_log_private_colorize      = 0;
// Changes only on the fatal path, which may swap in the descriptor held for restoring.
static int qz_log_private_stderr_fileno = 2;

extern "C" {

int qz_log_private_dedup        = 0;
int qz_log_private_fileno       = -1;
int qz_log_private_unclean_exit = 0;

int qz_log_private_restore_stderr = 2;

}

/* The calling thread's message buffer: one message in flight per thread. */
static QZ_TL char qz_log_private_log_msg[ QZ_LOG_BUF_SZ ];

/* The calling thread's repeat-suppression state. */
static QZ_TL int   qz_log_private_dedup_init;
// Covers level, line number, file, function and message text, so the same text logged from two
// places is not a repeat.
static QZ_TL ulong qz_log_private_dedup_last_hash;
// Time of the latest line that reached the suppression check, whether written or suppressed.
static QZ_TL long  qz_log_private_dedup_then;
// Repeats since the first occurrence, which is not counted; reports therefore add 1.
static QZ_TL ulong qz_log_private_dedup_cnt;
static QZ_TL int   qz_log_private_dedup_in_dedup;
// Time of the last written line or "repeating" report; it paces those reports.
static QZ_TL long  qz_log_private_dedup_last;

/* Formats into the sz-byte buf; returns the length kept (the text is cut
   to sz-1 characters, a formatting error gives the empty text). */
static ulong
_log_vformat( char * buf, ulong sz, char const * fmt, va_list ap ) {
  int   ret = vsnprintf( buf, sz, fmt, ap );
  // vsnprintf returns the length the full text would have had, so it must be capped: 10 characters
  // into an 8-byte buffer give 7. sz must be at least 1, or sz - 1 wraps.
  ulong len = ret < 0 ? 0UL : qz_ulong_min( (ulong)ret, sz - 1UL );
  buf[ len ] = '\0';
  return len;
}

/* Signed difference a - b, wrapping instead of overflowing. */
static inline long
_log_time_diff( long a, long b ) {
  // Conversion to unsigned makes the wrap well defined; signed overflow would be undefined
  // behaviour.
  return (long)( (ulong)a - (ulong)b );
}

/* The short form's time: columns 5 to 25 of the wall-clock text (month to
   microsecond). */
static inline char *
_log_short_time( char const * now_cstr, char * buf ) {
  // "2024-03-05 12:34:56.123456789 GMT+00" becomes "03-05 12:34:56.123456". buf needs 22 bytes.
  qz_memcpy( buf, now_cstr + 5, 21UL );
  buf[ 21 ] = '\0';
  return buf;
}

/* Writes a SNIP line ("repeating" or "stopped repeating") stamped with t to
   the log file (when open) and to standard error (to_stderr). */
static void
_log_snip( int fd, int to_stderr, long t, char const * what, ulong cnt,
           char const * thread, char const * cpu, ulong tid ) {
  char t_cstr[ QZ_LOG_WALLCLOCK_CSTR_BUF_SZ ];
  qz_log_wallclock_cstr( t, t_cstr );
  if( fd != -1 )
    qz_log_private_fprintf_0( fd, "SNIP    %s %6lu:%-6lu %s:%s:%-4s %s:%s:%-4s %s (%lu identical messages)\n",
                              t_cstr, qz_log_group_id(), tid, qz_log_user(), qz_log_host(), cpu,
                              qz_log_app(), qz_log_group(), thread, what, cnt );
  if( to_stderr ) {
    char short_cstr[ 22 ];
    qz_log_private_fprintf_0( qz_log_private_stderr_fileno, "SNIP    %s %-6lu %-4s %-4s %s (%lu identical messages)\n",
                              _log_short_time( t_cstr, short_cstr ), tid, cpu, thread, what, cnt );
  }
}

extern "C" {

char const *
qz_log_private_0( char const * fmt, ... ) {
  va_list ap;
  va_start( ap, fmt );
  _log_vformat( qz_log_private_log_msg, QZ_LOG_BUF_SZ, fmt, ap );
  va_end( ap );
  return qz_log_private_log_msg;
}

void
qz_log_private_fprintf_0( int fd, char const * fmt, ... ) {
  // A separate buffer is needed because the msg argument usually points into the thread's message
  // buffer, and vsnprintf must not read from the buffer it is writing.
  char buf[ QZ_LOG_BUF_SZ ];
  va_list ap;
  va_start( ap, fmt );
  ulong len = _log_vformat( buf, QZ_LOG_BUF_SZ, fmt, ap );
  va_end( ap );
  ulong wsz;
  (void)qz_io_write( fd, buf, len, len, &wsz );
}

char const *
qz_log_private_hexdump_msg( char const * descr, void const * mem, ulong sz ) {
  char * buf = qz_log_private_log_msg;
  char * p   = buf;

  /* The whole dump is a few KiB at most (1664 bytes shown), far below the
     buffer's size, so the pieces are written without a bound. */
  if( !descr ) {
    p += sprintf( p, "HEXDUMP - (%lu bytes at 0x%lx)", sz, (ulong)mem );
  } else if( strlen( descr ) <= QZ_LOG_HEXDUMP_BLOB_DESCRIPTION_MAX_LEN ) {
    p += sprintf( p, "HEXDUMP \"%s\" (%lu bytes at 0x%lx)", descr, sz, (ulong)mem );
  } else {
    p += sprintf( p, "HEXDUMP \"%.*s\"... (%lu bytes at 0x%lx)",
                  (int)QZ_LOG_HEXDUMP_BLOB_DESCRIPTION_MAX_LEN, descr, sz, (ulong)mem );
  }
  // Tested before mem, so an empty dump is just its heading, even for a null pointer.
  if( !sz ) return buf;

  *p++ = '\n';
  if( !mem ) {
    p += sprintf( p, "\t... snip (unreadable memory) ..." );
    return buf;
  }

  uchar const * b = (uchar const *)mem;
  ulong         n = qz_ulong_min( sz, QZ_LOG_HEXDUMP_MAX_INPUT_BLOB_SZ );
  char          row[ QZ_LOG_HEXDUMP_BYTES_PER_LINE + 1 ];
  ulong         row_len = 0UL;
  // Each row's text column is held in row and printed when the next row starts; the last row is
  // completed after the loop.
  for( ulong i = 0UL; i < n; i++ ) {
    if( !( i % QZ_LOG_HEXDUMP_BYTES_PER_LINE ) ) {
      if( i ) {
        row[ row_len ] = '\0';
        p += sprintf( p, "  %s\n", row );
        row_len = 0UL;
      }
      p += sprintf( p, "\t%04lx: ", i );
    }
    int c = (int)b[i];
    p += sprintf( p, " %02x", (uint)c );
    row[ row_len++ ] = ( qz_isalnum( c ) || qz_ispunct( c ) || c == ' ' ) ? (char)c : '.';
  }
  // Pads a short last row by three spaces per missing byte so its text column lines up: 18 bytes
  // leave 2 in the second row, hence 42 spaces. A full row gets none.
  for( ulong i = row_len; i < QZ_LOG_HEXDUMP_BYTES_PER_LINE; i++ ) p += sprintf( p, "   " );
  row[ row_len ] = '\0';
  p += sprintf( p, "  %s", row );

  if( sz > QZ_LOG_HEXDUMP_MAX_INPUT_BLOB_SZ )
    p += sprintf( p, "\n\t... snip (printed %lu bytes, omitted %lu bytes) ...",
                  (ulong)QZ_LOG_HEXDUMP_MAX_INPUT_BLOB_SZ, sz - (ulong)QZ_LOG_HEXDUMP_MAX_INPUT_BLOB_SZ );
  return buf;
}

void
qz_log_private_1( int level, long now, char const * file, int line, char const * func, char const * msg ) {
  // This gate comes first and covers standard error too, so a level below it is written nowhere.
  if( level < qz_log_level_logfile() ) return;

  char const * thread = qz_log_thread();
  char const * cpu    = qz_log_cpu();
  ulong        tid    = qz_log_tid();

  int fd        = qz_log_private_fileno;
  int to_stderr = level >= qz_log_level_stderr();
  if( fd == -1 && !to_stderr ) return;

  // Lines dropped by the gates above never get here, so they neither count as repeats nor end a
  // run.
  if( qz_log_private_dedup ) {
    static long const dedup_interval = 20000000L;
    static ulong const dedup_thresh  = 3UL;
    static long const dedup_throttle = 1000000000L;

    ulong hash = qz_ulong_hash( (ulong)level + 8UL*(ulong)line );
    hash = qz_cstr_hash_append( hash, file );
    hash = qz_cstr_hash_append( hash, func );
    hash = qz_cstr_hash_append( hash, msg  );

    // The 20 ms window is measured from the previous occurrence, not the first, so messages 15 ms
    // apart keep a run going indefinitely.
    int is_repeat = qz_log_private_dedup_init && hash == qz_log_private_dedup_last_hash &&
                    _log_time_diff( now, qz_log_private_dedup_then ) < dedup_interval;
    qz_log_private_dedup_init = 1;

    if( is_repeat ) {
      qz_log_private_dedup_cnt++;
      // The first message and two repeats are written; the fourth in a row makes the count 3 and
      // is suppressed.
      if( qz_log_private_dedup_cnt >= dedup_thresh ) {
        // The wait counts from the last written line, so a run's first "repeating" report comes at
        // least 1 s after it, and later ones at least 1 s apart.
        if( _log_time_diff( now, qz_log_private_dedup_last ) >= dedup_throttle ) {
          _log_snip( fd, to_stderr, now, "repeating", qz_log_private_dedup_cnt + 1UL, thread, cpu, tid );
          qz_log_private_dedup_last = now;
        }
        qz_log_private_dedup_in_dedup  = 1;
        qz_log_private_dedup_last_hash = hash;
        qz_log_private_dedup_then      = now;
        return;
      }
    } else {
      if( qz_log_private_dedup_in_dedup ) {
        // Stamped with the time of the last repeat, not the current time. It is written only when
        // a different or late line arrives, so a thread that falls silent leaves its run
        // unreported until then.
        _log_snip( fd, to_stderr, qz_log_private_dedup_then, "stopped repeating",
                   qz_log_private_dedup_cnt + 1UL, thread, cpu, tid );
        qz_log_private_dedup_in_dedup = 0;
      }
      qz_log_private_dedup_cnt = 0UL;
    }
    qz_log_private_dedup_last      = now;
    qz_log_private_dedup_last_hash = hash;
    qz_log_private_dedup_then      = now;
  }

  char now_cstr[ QZ_LOG_WALLCLOCK_CSTR_BUF_SZ ];
  qz_log_wallclock_cstr( now, now_cstr );

  if( fd != -1 )
    qz_log_private_fprintf_0( fd, "%s %s %6lu:%-6lu %s:%s:%-4s %s:%s:%-4s %s(%i)[%s]: %s\n",
                              qz_log_level_cstr[ level ], now_cstr, qz_log_group_id(), tid,
                              qz_log_user(), qz_log_host(), cpu, qz_log_app(), qz_log_group(), thread,
                              file, line, func, msg );

  if( to_stderr ) {
    char short_cstr[ 22 ];
    char const * level_cstr = qz_log_private_colorize ? qz_log_level_color_cstr[ level ] : qz_log_level_cstr[ level ];
    qz_log_private_fprintf_0( qz_log_private_stderr_fileno, "%s %s %-6lu %-4s %-4s %s(%i): %s\n",
                              level_cstr, _log_short_time( now_cstr, short_cstr ), tid, cpu, thread,
                              file, line, msg );
  }

  if( level >= qz_log_level_flush() ) qz_log_flush();
}

void
qz_log_private_2( int level, long now, char const * file, int line, char const * func, char const * msg ) {
  // Must precede the write so that the final line reaches the restored descriptor. Setting the
  // source to -1 makes the swap happen once.
  if( level < qz_log_level_core() && qz_log_private_restore_stderr != -1 ) {
    qz_log_private_stderr_fileno  = qz_log_private_restore_stderr;
    qz_log_private_restore_stderr = -1;
  }

  qz_log_private_1( level, now, file, line, func, msg );

  if( level >= qz_log_level_core() ) abort();
  // The direct system call skips at-exit handlers, which exit() below would run.
  if( qz_log_private_unclean_exit ) syscall( SYS_exit_group, 1 );
  exit( 1 );
}

void
qz_log_private_raw_2( char const * file, int line, char const * func, char const * msg ) {
  qz_log_private_fprintf_0( qz_log_private_stderr_fileno, "%s(%i)[%s]: %s\n", file, line, func, msg );
  syscall( SYS_exit_group, 1 );
  // Not reached after exit_group; it keeps the no-return promise, since syscall() is declared as
  // returning.
  abort();
}

void
qz_log_enable_unclean_exit( void ) {
  qz_log_private_unclean_exit = 1;
}

void
qz_log_flush( void ) {
  int fd = qz_log_private_fileno;
  // The result is dropped, so descriptors that cannot be synchronised, such as a terminal, cause
  // no error.
  if( fd != -1 ) (void)fsync( fd );
}

int qz_log_private_logfile_fd( void ) { return qz_log_private_fileno; }

int qz_log_colorize     ( void ) { return qz_log_private_colorize;      }
int qz_log_level_logfile( void ) { return qz_log_private_level_logfile; }
int qz_log_level_stderr ( void ) { return qz_log_private_level_stderr;  }
int qz_log_level_flush  ( void ) { return qz_log_private_level_flush;   }
int qz_log_level_core   ( void ) { return qz_log_private_level_core;    }

void qz_log_colorize_set     ( int mode  ) { qz_log_private_colorize      = mode;  }
// Raising this also silences standard error: at 3, a NOTICE is lost even if the standard-error
// level is 2.
void qz_log_level_logfile_set( int level ) { qz_log_private_level_logfile = level; }
void qz_log_level_stderr_set ( int level ) { qz_log_private_level_stderr  = level; }
void qz_log_level_flush_set  ( int level ) { qz_log_private_level_flush   = level; }
// Fatal levels run from 4 to 7, so 4 or less makes every fatal line abort and 8 makes them all
// exit with status 1.
void qz_log_level_core_set   ( int level ) { qz_log_private_level_core    = level; }

}
