/* The fatal path: ERR before and after boot, CRIT to EMERG, unclean exit,
   the standard-error restore, QZ_TEST and the raw variant.  Every case runs
   in a forked child with core dumps off (the fixture sets the limit). */

#include "log_test.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

using namespace qz_log_test;

namespace {

using FatalTest = LogTest;

// The constant and the function share one line so that __LINE__ is the very line number the log
// call reports. Split them and every expectation built on kErrLine is off by the lines between.
int const kErrLine = __LINE__; void log_err() { QZ_LOG_ERR(( "boom %d", 7 )); }

// Counts four lines down to the case for level 4. Level L then logs from line kFatalLine0 + L - 4,
// so ALERT (6) is two lines below ERR. A line added in between, or cases put in another order,
// breaks the expected numbers.
int const kFatalLine0 = __LINE__ + 4;
void
log_fatal( int level ) {
  // The cases have no break because each macro is expected to end the process. Were one to return,
  // the next level's line would follow it and spoil an exact match.
  switch( level ) {
  case 4: QZ_LOG_ERR((   "fatal" ));
  case 5: QZ_LOG_CRIT((  "fatal" ));
  case 6: QZ_LOG_ALERT(( "fatal" ));
  case 7: QZ_LOG_EMERG(( "fatal" ));
  }
}

void
say_atexit() {
  // Writes straight to descriptor 2, so the presence or absence of this text shows whether exit
  // handlers ran.
  qz_log_private_fprintf_0( 2, "atexit ran\n" );
}

std::string
err_short( char const * level, int line, char const * msg ) {
  return short_line( level, time_short( kT0 ).c_str(), 77UL, "c3", "main", __FILE__, line, msg );
}

std::string
log_path( char const * name ) {
  return std::string( "/tmp/qz_log_test_fatal_" ) + name + "_" + std::to_string( getpid() );
}

TEST_F( FatalTest, ErrBeforeBootAborts ) {
  // Nothing has booted the logger here, and in that state an ERR aborts instead of exiting with 1.
  EXPECT_EXIT( log_err(), ::testing::KilledBySignal( SIGABRT ), exactly( err_short( "ERR    ", kErrLine, "boom 7" ) ) );
}

TEST_F( FatalTest, ErrAfterBootExitsWithStatus1 ) {
  std::string path = log_path( "err" );
  unlink( path.c_str() );
  // The core level is 5, one above ERR (4), so the ERR below ends in exit( 1 ) and not in an
  // abort.
  boot( 1, 2, 3, 5, -1, path.c_str() );
  EXPECT_EXIT( { atexit( say_atexit ); log_err(); }, ::testing::ExitedWithCode( 1 ),
               exactly( err_short( "ERR    ", kErrLine, "boom 7" ) + "atexit ran\n" ) );

  /* The child's line reached the log file too, after the boot's lines. */
  std::string file = read_file( path );
  std::string want = long_line( "ERR    ", time_long( kT0 ).c_str(), 4242UL, 77UL, "user", "host", "c3", "app", "group",
                                "main", __FILE__, kErrLine, "log_err", "boom 7" );
  // Guards the unsigned subtraction below: with a file shorter than the wanted line it would wrap,
  // and substr would throw.
  ASSERT_GE( file.size(), want.size() );
  // Comparing the tail also proves that nothing was written to the file after the fatal line.
  EXPECT_EQ( file.substr( file.size() - want.size() ), want );
  EXPECT_NE( file.find( "qz_log: boot success" ), std::string::npos );
  unlink( path.c_str() );
}

TEST_F( FatalTest, FatalLevelsAgainstTheCoreLevel ) {
  /* With colour on, the fatal level names carry their escape sequences. */
  struct Case { int level; char const * coloured; bool aborts; };
  static Case const kCases[] = {
    { 4, "\033[31mERR    \033[0m",                         false },
    { 5, "\033[31m\033[1mCRIT   \033[0m",                  true  },
    { 6, "\033[31m\033[1m\033[4mALERT  \033[0m",           true  },
    { 7, "\033[31m\033[1m\033[4m\033[5mEMERG  \033[0m",    true  },
  };
  // Booted once in the parent; each forked child starts from this state, and its end leaves the
  // parent's logger as it was.
  boot( 1, 2, 3, 5, -1, "", 0, 1 );
  for( Case const & c : kCases ) {
    SCOPED_TRACE( c.level );
    std::string want = exactly( err_short( c.coloured, kFatalLine0 + c.level - 4, "fatal" ) );
    if( c.aborts ) EXPECT_EXIT( log_fatal( c.level ), ::testing::KilledBySignal( SIGABRT ), want );
    else           EXPECT_EXIT( log_fatal( c.level ), ::testing::ExitedWithCode( 1 ),       want );
  }
}

TEST_F( FatalTest, CoreLevelDecides ) {
  /* With the core level at ERR an ERR aborts; above EMERG even EMERG exits. */
  boot( 1, 2, 3, 4, -1, "" );
  EXPECT_EXIT( log_fatal( 4 ), ::testing::KilledBySignal( SIGABRT ), "fatal" );
  // 8 lies above EMERG (7), the highest level logged here, so no line reaches the core level.
  qz_log_level_core_set( 8 );
  EXPECT_EXIT( log_fatal( 7 ), ::testing::ExitedWithCode( 1 ), "fatal" );
}

TEST_F( FatalTest, UncleanExitSkipsAtExitHandlers ) {
  boot( 1, 2, 3, 5, -1, "" );
  // The switch is thrown inside the child, so it cannot carry over into later tests. The handler
  // is registered as well, and the exact match fails if its text appears.
  EXPECT_EXIT( { qz_log_enable_unclean_exit(); atexit( say_atexit ); log_err(); }, ::testing::ExitedWithCode( 1 ),
               exactly( err_short( "ERR    ", kErrLine, "boom 7" ) ) );
}

TEST_F( FatalTest, RestoreStderrRedirectsANonAbortingLineOnce ) {
  std::string path = log_path( "restore" );
  boot( 1, 2, 3, 5, -1, "" );
  // The ERR line must land in the file and only the handler's line on standard error. The handler
  // prints -1, so the variable has already been cleared when exit handlers run.
  EXPECT_EXIT( {
      int d = open( path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600 );
      qz_log_private_restore_stderr = d;
      atexit( [] { qz_log_private_fprintf_0( 2, "restore %d\n", qz_log_private_restore_stderr ); } );
      log_err();
    }, ::testing::ExitedWithCode( 1 ), exactly( "restore -1\n" ) );
  EXPECT_EQ( read_file( path ), err_short( "ERR    ", kErrLine, "boom 7" ) );

  /* An aborting line leaves both descriptors alone. */
  EXPECT_EXIT( {
      int d = open( path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600 );
      qz_log_private_restore_stderr = d;
      log_fatal( 5 );
    }, ::testing::KilledBySignal( SIGABRT ), exactly( err_short( "CRIT   ", kFatalLine0 + 1, "fatal" ) ) );
  // O_TRUNC emptied the file the first child had filled, so an empty file means the CRIT line did
  // not go there.
  EXPECT_EQ( read_file( path ), "" );
  unlink( path.c_str() );
}

int const kTestLine = __LINE__; void test_fails() { QZ_TEST( 1 + 1 == 3 ); }
int const kTestCustomLine = __LINE__; void test_custom_fails() { QZ_TEST_CUSTOM( 0, "custom text" ); }

TEST_F( FatalTest, QzTestReportsTheCondition ) {
  // Passing checks run in the test process itself: they must print nothing and must return.
  QZ_TEST( 1 + 1 == 2 );
  QZ_TEST_CUSTOM( 1, "never" );
  EXPECT_EQ( err->take(), "" );
  // The message quotes the condition as it is spelled in the source, so changing its spacing in
  // test_fails changes the expected text.
  EXPECT_EXIT( test_fails(), ::testing::KilledBySignal( SIGABRT ),
               exactly( err_short( "ERR    ", kTestLine, "FAIL: 1 + 1 == 3" ) ) );
  EXPECT_EXIT( test_custom_fails(), ::testing::KilledBySignal( SIGABRT ),
               exactly( err_short( "ERR    ", kTestCustomLine, "FAIL: custom text" ) ) );
}

TEST_F( FatalTest, RawVariantBypassesTheLogger ) {
  // Status 1, although an ERR through the unbooted logger would abort, and no "atexit ran"
  // although the handler is registered.
  EXPECT_EXIT( { atexit( say_atexit ); qz_log_private_raw_2( "f.c", 12, "fn", "raw text" ); },
               ::testing::ExitedWithCode( 1 ), exactly( "f.c(12)[fn]: raw text\n" ) );
}

TEST_F( FatalTest, HaltReturnsToAbortingErr ) {
  boot( 1, 2, 3, 5, -1, "" );
  qz_log_private_halt();
  // The halt wiped the names and ids, so identity and clock are set again; without them the line
  // would not match err_short.
  set_thread_identity();
  qz_log_wallclock_set( clock, &now );
  EXPECT_EXIT( log_err(), ::testing::KilledBySignal( SIGABRT ), exactly( err_short( "ERR    ", kErrLine, "boom 7" ) ) );
}

} // namespace
