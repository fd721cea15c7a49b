#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "qz_log_private.h"
#include "../bits/qz_bits.h"
#include "../cstr/qz_cstr.h"

#include <errno.h>
#include <limits.h>
#include <sched.h>
#include <time.h>

#define NS_PER_S   1000000000L
#define NS_PER_MIN 60000000000L

/* The installed clock: process-wide, unsynchronised. */
static qz_clock_func_t qz_log_private_clock_func = qz_log_wallclock_host;
static void const *    qz_log_private_clock_args = NULL;

/* Per-thread cache of the local-time minute last converted.  Every thread
   starts with 2010-01-01 00:00 at six hours west of UTC. */
struct qz_log_private_minute {
  long start;   /* ns since the epoch */
  uint year, month, day, hour, minute;
  int  offset;  /* hours east of UTC */
};
static QZ_TL qz_log_private_minute qz_log_private_minute_cache = {
  1262325600000000000L, 2010U, 1U, 1U, 0U, 0U, -6
};

/* Set for good once local time could not be had on this thread. */
static QZ_TL int qz_log_private_localtime_broken = 0;

extern "C" {

long
qz_log_wallclock_host( void const * _ ) {
  (void)_;
  struct timespec ts;
  clock_gettime( CLOCK_REALTIME, &ts );
  return (long)ts.tv_sec * NS_PER_S + (long)ts.tv_nsec;
}

long
qz_log_wallclock( void ) {
  return qz_log_private_clock_func( qz_log_private_clock_args );
}

void
qz_log_wallclock_set( qz_clock_func_t clock, void const * args ) {
  qz_log_private_clock_func = clock;
  qz_log_private_clock_args = args;
}

char *
qz_log_wallclock_cstr( long now, char * buf ) {
  qz_log_private_minute m = qz_log_private_minute_cache;
  long s;
  if( now >= m.start && (ulong)now - (ulong)m.start < (ulong)NS_PER_MIN ) {
    s = now - m.start;
  } else {
    long t = now / NS_PER_S;
    long n = now % NS_PER_S;
    if( n < 0L ) { n += NS_PER_S; t--; }

    struct tm tm;
    time_t    tt = (time_t)t;
    if( qz_log_private_localtime_broken || !localtime_r( &tt, &tm ) ) {
      qz_log_private_localtime_broken = 1;
      /* "<seconds>.<9 digits>" right-aligned in 29 columns, " s UNIX". */
      char * p = qz_cstr_init( buf );
      p = qz_cstr_append_fxp10_as_text( p, ' ', now < 0L ? '-' : 0, 9UL, qz_long_abs( now ), 29UL );
      p = qz_cstr_append_text( p, " s UNIX", 7UL );
      qz_cstr_fini( p );
      return buf;
    }

    s        = (long)tm.tm_sec * NS_PER_S + n;
    m.year   = (uint)( tm.tm_year + 1900 );
    m.month  = (uint)( tm.tm_mon + 1 );
    m.day    = (uint)tm.tm_mday;
    m.hour   = (uint)tm.tm_hour;
    m.minute = (uint)tm.tm_min;
    m.offset = (int)( -timezone / 3600L ) + ( tm.tm_isdst > 0 ? 1 : 0 );

    /* The earliest minute of the clock's range starts before the smallest
       long; its start cannot be stored, and a wrapped one would claim the
       last minute of the range.  That minute is written but not cached. */
    if( now >= LONG_MIN + s ) {
      m.start = now - s;
      qz_log_private_minute_cache = m;
    }
  }

  char * p = qz_cstr_init( buf );
  p = qz_cstr_append_uint_as_text( p, '0', 0, m.year,   4UL );
  p = qz_cstr_append_char( p, '-' );
  p = qz_cstr_append_uint_as_text( p, '0', 0, m.month,  2UL );
  p = qz_cstr_append_char( p, '-' );
  p = qz_cstr_append_uint_as_text( p, '0', 0, m.day,    2UL );
  p = qz_cstr_append_char( p, ' ' );
  p = qz_cstr_append_uint_as_text( p, '0', 0, m.hour,   2UL );
  p = qz_cstr_append_char( p, ':' );
  p = qz_cstr_append_uint_as_text( p, '0', 0, m.minute, 2UL );
  p = qz_cstr_append_char( p, ':' );
  p = qz_cstr_append_fxp10_as_text( p, '0', 0, 9UL, (ulong)s, 12UL );
  p = qz_cstr_append_text( p, " GMT", 4UL );
  p = qz_cstr_append_char( p, m.offset < 0 ? '-' : '+' );
  p = qz_cstr_append_uint_as_text( p, '0', 0, qz_int_abs( m.offset ), 2UL );
  qz_cstr_fini( p );
  return buf;
}

long
qz_log_sleep( long dt ) {
  if( dt <= 0L ) {
    sched_yield();
    return 0L;
  }
  long d = qz_long_min( dt, 2147483647999999999L );
  long r = dt - d;
  struct timespec req, rem;
  req.tv_sec  = (time_t)( d / NS_PER_S );
  req.tv_nsec = d % NS_PER_S;
  if( clock_nanosleep( CLOCK_REALTIME, 0, &req, &rem ) == EINTR )
    r += (long)rem.tv_sec * NS_PER_S + (long)rem.tv_nsec;
  return r;
}

long
qz_log_wait_until( long then ) {
  for(;;) {
    long now = qz_log_wallclock();
    /* Compared before subtracting: then - now does not fit a long when the
       two lie far apart, and a wrapped difference would turn a deadline
       long past into one far ahead (or the reverse). */
    if( now >= then ) return now;
    ulong rem = (ulong)then - (ulong)now;
    if(      rem > 1000000000UL ) qz_log_sleep( (long)qz_ulong_min( rem - 100000000UL, (ulong)LONG_MAX ) );
    else if( rem >  100000000UL ) qz_yield();
    else if( rem >       1000UL ) QZ_SPIN_PAUSE();
  }
}

}
