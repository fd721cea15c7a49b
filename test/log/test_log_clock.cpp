/* Wall clock: the text form and its per-thread minute cache, the installed
   clock, sleeping and waiting. */

#include "log_test.h"
#include "util/qz_util.h"

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/time.h>
#include <time.h>

#include <string>
#include <thread>

using namespace qz_log_test;

namespace {

using ClockTest = LogTest;

std::string
text( long t ) {
  char buf[ QZ_LOG_WALLCLOCK_CSTR_BUF_SZ ];
  memset( buf, 'x', sizeof( buf ) );
  EXPECT_EQ( qz_log_wallclock_cstr( t, buf ), buf );
  EXPECT_EQ( strlen( buf ), 36UL );
  return buf;
}

void
set_zone( char const * tz ) {
  setenv( "TZ", tz, 1 );
  tzset();
}

TEST_F( ClockTest, TextMatchesTheSystemLibrary ) {
  long const kTimes[] = {
    kT0, 0L, 1L, 999999999L, 1000000000L, 59999999999L, 60000000000L,
    -1L, -1000000000L, -1000000001L,                    /* floor division before 1970 */
    951782400000000000L,                                 /* 2000-02-29 */
    LONG_MAX, LONG_MIN,
  };
  for( long t : kTimes ) {
    SCOPED_TRACE( t );
    EXPECT_EQ( text( t ), time_long( t ) );
  }
  EXPECT_EQ( text( -1L ), "1969-12-31 23:59:59.999999999 GMT+00" );
  EXPECT_EQ( text( kT0 ), "2023-11-14 22:13:20.123456789 GMT+00" );

  /* The first minute of the range starts before the smallest long: after
     a time in it, a time of the last minute is not read from the cache. */
  for( long t : { LONG_MIN, LONG_MAX, LONG_MIN + 1L, LONG_MAX - 1L } ) {
    SCOPED_TRACE( t );
    EXPECT_EQ( text( t ), time_long( t ) );
  }
}

TEST_F( ClockTest, OffsetsEastAndWest ) {
  /* A zone without daylight-saving time one hour east, one with it (and in
     effect in July) five hours west, and half an hour east truncated. */
  struct Case { char const * tz; long t; char const * want; };
  static Case const kCases[] = {
    { "<+01>-1",          1709647629123456789L, "2024-03-05 15:07:09.123456789 GMT+01" },
    { "EST5EDT,M3.2.0,M11.1.0", 1720000000000000000L, "2024-07-03 05:46:40.000000000 GMT-04" },
    { "EST5EDT,M3.2.0,M11.1.0", 1700000000000000000L, "2023-11-14 17:13:20.000000000 GMT-05" },
    { "<+0530>-5:30",     kT0,                  "2023-11-15 03:43:20.123456789 GMT+05" },
  };
  for( Case const & c : kCases ) {
    SCOPED_TRACE( c.tz );
    set_zone( c.tz );
    /* Leave the cached minute first so that the zone is read afresh. */
    text( c.t + 3600000000000L );
    EXPECT_EQ( text( c.t ), c.want );
  }
}

TEST_F( ClockTest, MinuteCache ) {
  /* 22:13:00 UTC is a minute start. */
  long start = 1699999980000000000L;
  text( start - 3600000000000L );
  EXPECT_EQ( text( start ), "2023-11-14 22:13:00.000000000 GMT+00" );

  /* Within the minute the cached fields are used: a zone change does not
     show, and only the seconds columns 17 to 28 differ. */
  set_zone( "<+05>-5" );
  std::string late = text( start + 59900000000L );
  EXPECT_EQ( late, "2023-11-14 22:13:59.900000000 GMT+00" );

  /* 60 s after the minute start and before it, the time is converted
     afresh. */
  EXPECT_EQ( text( start + 60000000000L ), "2023-11-15 03:14:00.000000000 GMT+05" );
  EXPECT_EQ( text( start + 60000000000L - 1L ), "2023-11-15 03:13:59.999999999 GMT+05" );
}

TEST_F( ClockTest, FreshThreadStartsWithTheFixedMinute ) {
  /* 2010-01-01 00:00 at GMT-06, whatever the zone. */
  std::string in, out;
  std::thread( [&] {
    in  = text( 1262325600000000000L + 5500000000L );
    out = text( 1262325600000000000L - 1L );
  } ).join();
  EXPECT_EQ( in, "2010-01-01 00:00:05.500000000 GMT-06" );
  EXPECT_EQ( out, "2010-01-01 05:59:59.999999999 GMT+00" );
}

long
counting_clock( void const * args ) {
  long * n = (long *)const_cast<void *>( args );
  return 10L * ( *n )++;
}

TEST_F( ClockTest, InstalledClock ) {
  long n = 5;
  qz_log_wallclock_set( counting_clock, &n );
  EXPECT_EQ( qz_log_wallclock(), 50L );
  EXPECT_EQ( qz_log_wallclock(), 60L );

  /* Waiting returns the first reading at or after the deadline. */
  EXPECT_EQ( qz_log_wait_until( 95L ), 100L );
  EXPECT_EQ( n, 11L );
  /* A deadline in the past returns the current reading at once, however
     far back it lies. */
  EXPECT_EQ( qz_log_wait_until( 0L ), 110L );
  EXPECT_EQ( qz_log_wait_until( LONG_MIN ), 120L );
  n = 400000000000000000L;
  EXPECT_EQ( qz_log_wait_until( LONG_MIN ), 4000000000000000000L );
  EXPECT_EQ( qz_log_wait_until( -9000000000000000000L ), 4000000000000000010L );

  qz_log_wallclock_set( qz_log_wallclock_host, NULL );
  struct timespec ts;
  clock_gettime( CLOCK_REALTIME, &ts );
  long before = ts.tv_sec * 1000000000L + ts.tv_nsec;
  long host   = qz_log_wallclock();
  EXPECT_GE( host, before );
  EXPECT_LT( host - before, 60000000000L );
}

TEST_F( ClockTest, TickCounterCanBeTheClock ) {
  qz_log_wallclock_set( _qz_tickcount, NULL );
  long a = qz_log_wallclock();
  long b = qz_log_wallclock();
  EXPECT_GE( b, a );
}

void on_alarm( int ) {}

TEST_F( ClockTest, Sleep ) {
  EXPECT_EQ( qz_log_sleep( 0L ), 0L );
  EXPECT_EQ( qz_log_sleep( -5L ), 0L );
  EXPECT_EQ( qz_log_sleep( 1000000L ), 0L );

  /* An interrupted sleep returns the part not slept; beyond 2^31 s the
     excess is returned on top. */
  struct sigaction sa = {};
  sa.sa_handler = on_alarm;
  sigemptyset( &sa.sa_mask );
  struct sigaction old;
  ASSERT_EQ( sigaction( SIGALRM, &sa, &old ), 0 );
  struct itimerval it = {};
  it.it_value.tv_usec = 20000;
  ASSERT_EQ( setitimer( ITIMER_REAL, &it, NULL ), 0 );
  long const kMax = 2147483647999999999L;
  long left = qz_log_sleep( LONG_MAX );
  sigaction( SIGALRM, &old, NULL );
  EXPECT_GT( left, LONG_MAX - kMax + kMax / 2 );
  EXPECT_LE( left, LONG_MAX );
}

} // namespace
