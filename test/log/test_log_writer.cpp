/* Levels, line formats, level gates, colour, repeat suppression, message
   cutting and hexdumps. */

#include "log_test.h"

#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

using namespace qz_log_test;

extern "C" {
// C linkage lets these names match definitions compiled as C. The file name and line are what
// MacrosFromC passes to short_line, since the statement it checks sits on the C side.
extern char const * const qz_test_log_c_file;
extern int                qz_test_log_c_line;
void qz_test_log_from_c( void const * mem, ulong sz );
}

namespace {

// Indexed by level number. The names are padded to seven characters so that the columns after them
// line up, and the expected lines depend on that padding.
char const * const kLevel[8] = { "DEBUG  ", "INFO   ", "NOTICE ", "WARNING", "ERR    ", "CRIT   ", "ALERT  ", "EMERG  " };

/* One log statement per level, each on a line of its own. */
int const kLevelLine0 = __LINE__ + 4;
void
log_level( int level, char const * msg ) {
  switch( level ) {
  case 0: QZ_LOG_DEBUG((   "%s", msg )); break;
  case 1: QZ_LOG_INFO((    "%s", msg )); break;
  case 2: QZ_LOG_NOTICE((  "%s", msg )); break;
  case 3: QZ_LOG_WARNING(( "%s", msg )); break;
  }
}

// Callers pass kLevelLine0 + level for statements made through log_level, so its cases must stay
// on successive lines in level order, with case 0 four lines below the constant. A line inserted
// in between shifts the expected numbers.
std::string
expected_short( int level, int line, char const * msg, long t = kT0 ) {
  return short_line( kLevel[ level ], time_short( t ).c_str(), 77UL, "c3", "main", __FILE__, line, msg );
}

// The log-file form adds what the short form leaves out: 4242, user, host, app, group and the
// function name. Pass as func the function that holds the statement, not the test that calls it.
std::string
expected_long( int level, int line, char const * func, char const * msg, long t = kT0 ) {
  return long_line( kLevel[ level ], time_long( t ).c_str(), 4242UL, 77UL, "user", "host", "c3", "app",
                    "group", "main", __FILE__, line, func, msg );
}

using WriterTest = LogTest;

// No boot() is made in this test, yet DEBUG must come through as well as WARNING.
TEST_F( WriterTest, BeforeBootEveryLevelReachesStderrInShortForm ) {
  for( int level = 0; level < 4; level++ ) log_level( level, "hello" );
  std::string want;
  for( int level = 0; level < 4; level++ ) want += expected_short( level, kLevelLine0 + level, "hello" );
  EXPECT_EQ( err->take(), want );

  /* The short form spelled out once. */
  int line = __LINE__; QZ_LOG_WARNING(( "x=%d", 5 ));
  // Written as a literal rather than through short_line, so an error in that helper cannot hide
  // here. The earlier take() emptied the capture, so the four hello lines are not part of this
  // result.
  EXPECT_EQ( err->take(), "WARNING 11-14 22:13:20.123456 77     c3   main " __FILE__ "(" + std::to_string( line ) + "): x=5\n" );
}

TEST_F( WriterTest, LogFileLineFormat ) {
  int fd = mem_file();
  // Level 0 as the first argument lets DEBUG and up into the file; 7 as the second keeps the four
  // levels used here off standard error.
  boot( 0, 7, 7, 7, fd );
  // Drops whatever booting may have put into the file, so the comparison sees the one statement
  // below.
  clear( fd );
  int line = __LINE__; QZ_LOG_NOTICE(( "value %s", "ok" ));
  // The file carries the year, nanoseconds and the GMT offset, where the short form stops at
  // microseconds and has neither year nor offset.
  EXPECT_EQ( read_fd( fd ), "NOTICE  2023-11-14 22:13:20.123456789 GMT+00   4242:77     user:host:c3   app:group:main "
                            __FILE__ "(" + std::to_string( line ) + ")[" + __func__ + "]: value ok\n" );
  close( fd );
}

TEST_F( WriterTest, LevelGates ) {
  // logfile and stderr_level become the first two arguments of boot(). The arrays are indexed by
  // level and hold true where a line is expected. In the row { 3, 1 }, for example, NOTICE is 2:
  // it passes the standard-error level 1 but is below the file level 3, so both outputs stay
  // empty.
  struct Case { int logfile, stderr_level; bool in_file[4], in_stderr[4]; };
  static Case const kCases[] = {
    /* the boot's defaults: INFO and up to the file, NOTICE and up to stderr */
    { 1, 2, { false, true,  true,  true  }, { false, false, true,  true  } },
    /* below the log-file level a line goes nowhere, stderr included */
    { 3, 1, { false, false, false, true  }, { false, false, false, true  } },
    { 0, 0, { true,  true,  true,  true  }, { true,  true,  true,  true  } },
    { 0, 7, { true,  true,  true,  true  }, { false, false, false, false } },
  };
  for( Case const & c : kCases ) {
    SCOPED_TRACE( "logfile " + std::to_string( c.logfile ) + " stderr " + std::to_string( c.stderr_level ) );
    int fd = mem_file();
    boot( c.logfile, c.stderr_level, 7, 7, fd );
    clear( fd );
    err->take();
    for( int level = 0; level < 4; level++ ) {
      SCOPED_TRACE( level );
      log_level( level, "gate" );
      // The function shown is log_level, because the macro picks up the place where the statement
      // is written.
      EXPECT_EQ( read_fd( fd ), c.in_file[ level ] ? expected_long( level, kLevelLine0 + level, "log_level", "gate" ) : "" );
      EXPECT_EQ( err->take(), c.in_stderr[ level ] ? expected_short( level, kLevelLine0 + level, "gate" ) : "" );
      clear( fd );
    }
    // The next row needs a boot with levels of its own, so the logger is reset. The thread
    // identity is set again afterwards because the expected lines contain it.
    reset();
    close( fd );
    set_thread_identity();
  }
}

TEST_F( WriterTest, ColourMarksOnlyTheLevelNameOnStderr ) {
  // INFO, NOTICE and WARNING are wrapped in a colour (blue, green, bright yellow) and a trailing
  // reset. DEBUG has a reset in front and nothing behind, as it is printed in the default colour.
  static char const * const kColoured[4] = {
    "\033[0mDEBUG  ", "\033[34mINFO   \033[0m", "\033[32mNOTICE \033[0m", "\033[93mWARNING\033[0m"
  };
  int fd = mem_file();
  boot( 0, 0, 7, 7, fd, "", 0, 1 );
  clear( fd );
  err->take();
  for( int level = 0; level < 4; level++ ) {
    log_level( level, "hue" );
    // The file must receive the plain level name even with colour on, so the expected line has no
    // escape sequences.
    EXPECT_EQ( read_fd( fd ), expected_long( level, kLevelLine0 + level, "log_level", "hue" ) );
    EXPECT_EQ( err->take(), short_line( kColoured[ level ], time_short( kT0 ).c_str(), 77UL, "c3", "main",
                                        __FILE__, kLevelLine0 + level, "hue" ) );
    clear( fd );
  }
  close( fd );
}

TEST_F( WriterTest, StdoutMacroWritesTheBareText ) {
  // Captures descriptor 1, standard output, separately from the standard-error capture held by the
  // fixture.
  FdCapture out( 1 );
  QZ_LOG_STDOUT(( "bare %d", 42 ));
  QZ_LOG_STDOUT(( "%s", "" ));
  // No prefix and no newline is added, so the empty second message leaves no trace at all.
  EXPECT_EQ( out.take(), "bare 42" );
  EXPECT_EQ( err->take(), "" );
}

TEST_F( WriterTest, LongMessagesAreCut ) {
  std::string big( 200000, 'a' );
  char const * msg = qz_log_private_0( "%s", big.c_str() );
  // The buffer size counts the terminating NUL, hence one character less of text.
  EXPECT_EQ( std::strlen( msg ), QZ_LOG_BUF_SZ - 1UL );

  /* The line built from it is cut to the same length and loses its end,
     newline included. */
  int fd = mem_file();
  boot( 0, 7, 7, 7, fd );
  clear( fd );
  QZ_LOG_WARNING(( "%s", big.c_str() ));
  std::string line = read_fd( fd );
  EXPECT_EQ( line.size(), QZ_LOG_BUF_SZ - 1UL );
  // The prefix takes up part of the same limit, so fewer letters survive than in the bare message.
  // A last character of 'a' shows that the newline was cut off too.
  EXPECT_EQ( line.back(), 'a' );
  close( fd );
}

TEST_F( WriterTest, HexFormats ) {
  uchar b[20];
  // The bytes run from a0 to b3 and are all different, so a swapped or skipped argument in either
  // format would show.
  for( int i = 0; i < 20; i++ ) b[i] = (uchar)( 0xA0 + i );
  EXPECT_STREQ( qz_log_private_0( QZ_LOG_HEX16_FMT, QZ_LOG_HEX16_FMT_ARGS( b ) ),
                "a0 a1 a2 a3 a4 a5 a6 a7  a8 a9 aa ab ac ad ae af" );
  EXPECT_STREQ( qz_log_private_0( QZ_LOG_HEX20_FMT, QZ_LOG_HEX20_FMT_ARGS( b ) ),
                "a0a1a2a3 a4a5a6a7 a8a9aaab acadaeaf b0b1b2b3" );
}

TEST_F( WriterTest, Hexdump ) {
  uchar mem[2000];
  // The values wrap at 256, so a row's content follows from its offset: row 0x0670 starts at byte
  // 1648, and 1648 - 6*256 = 112 = 0x70, the letter p.
  for( int i = 0; i < 2000; i++ ) mem[i] = (uchar)i;
  // The string ends with 0x7f, the first value after the last printable one, '~'. The length 5
  // passed below leaves out the terminating NUL.
  char const text[] = " az~\x7f";
  char mem_at[32], text_at[32];
  // The header prints the address of the dumped memory, which differs from run to run, so the
  // expected text is put together here.
  snprintf( mem_at,  sizeof( mem_at ),  "0x%lx", (ulong)mem  );
  snprintf( text_at, sizeof( text_at ), "0x%lx", (ulong)text );

  /* 17 bytes: a full row and a row of one byte padded with 15 three-blank
     groups.  Bytes 0 to 16 are control characters, shown as '.'. */
  EXPECT_EQ( std::string( qz_log_private_hexdump_msg( "blob", mem, 17 ) ),
             std::string( "HEXDUMP \"blob\" (17 bytes at " ) + mem_at + ")\n"
             "\t0000:  00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f  ................\n"
             "\t0010:  10" + std::string( 45, ' ' ) + "  ." );

  /* Printable bytes stand for themselves, the blank included. */
  EXPECT_EQ( std::string( qz_log_private_hexdump_msg( NULL, text, 5 ) ),
             std::string( "HEXDUMP - (5 bytes at " ) + text_at + ")\n"
             "\t0000:  20 61 7a 7e 7f" + std::string( 33, ' ' ) + "   az~." );

  /* No bytes: the header alone; NULL memory: the note. */
  EXPECT_EQ( std::string( qz_log_private_hexdump_msg( "none", mem, 0 ) ),
             std::string( "HEXDUMP \"none\" (0 bytes at " ) + mem_at + ")" );
  // With NULL memory and a non-zero size the note takes the place of the rows. With size 0, as in
  // the two description checks below, the header stands alone even for NULL.
  EXPECT_STREQ( qz_log_private_hexdump_msg( "gone", NULL, 8 ),
                "HEXDUMP \"gone\" (8 bytes at 0x0)\n\t... snip (unreadable memory) ..." );

  /* A 40-character description is cut to 32 and followed by "...". */
  std::string descr( 40, 'd' );
  std::string head = qz_log_private_hexdump_msg( descr.c_str(), NULL, 0 );
  EXPECT_EQ( head, "HEXDUMP \"" + std::string( 32, 'd' ) + "\"... (0 bytes at 0x0)" );
  // Exactly 32 characters still fit, so the closing quote follows without dots.
  EXPECT_EQ( std::string( qz_log_private_hexdump_msg( std::string( 32, 'e' ).c_str(), NULL, 0 ) ),
             "HEXDUMP \"" + std::string( 32, 'e' ) + "\" (0 bytes at 0x0)" );

  /* 2000 bytes: 104 rows (1664 bytes), then the snip note. */
  std::string dump = qz_log_private_hexdump_msg( "big", mem, 2000 );
  size_t rows = 0;
  // A newline and a tab come before each row and also before the snip note, so the count is 104 +
  // 1 = 105.
  for( size_t at = dump.find( "\n\t" ); at != std::string::npos; at = dump.find( "\n\t", at + 1 ) ) rows++;
  EXPECT_EQ( rows, 105UL );
  EXPECT_NE( dump.find( "\t0670:  70 71 72 73 74 75 76 77 78 79 7a 7b 7c 7d 7e 7f  pqrstuvwxyz{|}~." ), std::string::npos );
  // 0x0680 is 1664, the offset of the first byte left out.
  EXPECT_EQ( dump.find( "\t0680:" ), std::string::npos );
  std::string tail = "\n\t... snip (printed 1664 bytes, omitted 336 bytes) ...";
  // Stops the test if the dump is shorter than the tail; otherwise the unsigned subtraction below
  // would wrap and substr would throw.
  ASSERT_GE( dump.size(), tail.size() );
  EXPECT_EQ( dump.substr( dump.size() - tail.size() ), tail );
}

TEST_F( WriterTest, MacrosFromC ) {
  // The zero in the middle shows that the dump goes by the given size and does not stop at a NUL.
  uchar const mem[3] = { 'a', 0, 'z' };
  qz_test_log_from_c( mem, 3 );
  // The expected message comes from the hexdump function itself, called on the same memory so that
  // the address agrees. This checks the macro and its prefix; the row layout is covered by the
  // Hexdump test.
  EXPECT_EQ( err->take(), short_line( "WARNING", time_short( kT0 ).c_str(), 77UL, "c3", "main", qz_test_log_c_file,
                                      qz_test_log_c_line, qz_log_private_hexdump_msg( "from c", mem, 3 ) ) );
}

/* Repeat suppression, driven by the test clock. */

class DedupTest : public LogTest {
protected:
  int fd = -1;
  // Boots with INFO and up to the file, NOTICE and up to standard error, and repeat suppression on
  // (the 1 at the end). Both outputs are emptied last, so the tests can compare them whole.
  void SetUp() override {
    LogTest::SetUp();
    fd = mem_file();
    boot( 1, 2, 7, 7, fd, "", 1 );
    clear( fd );
    err->take();
  }
  void TearDown() override {
    close( fd );
    LogTest::TearDown();
  }
  // A SNIP line has no file, line or function. The count covers the whole run, including the
  // copies written in full, and t is the time of the copy it reports on.
  std::string snip_long( char const * what, ulong cnt, long t ) {
    char buf[256];
    snprintf( buf, sizeof( buf ), "SNIP    %s   4242:77     user:host:c3   app:group:main %s (%lu identical messages)\n",
              time_long( t ).c_str(), what, cnt );
    return buf;
  }
  std::string snip_short( char const * what, ulong cnt, long t ) {
    char buf[256];
    snprintf( buf, sizeof( buf ), "SNIP    %s 77     c3   main %s (%lu identical messages)\n",
              time_short( t ).c_str(), what, cnt );
    return buf;
  }
};

// The test clock counts nanoseconds, so this is one millisecond.
long const kMs = 1000000L;

// The constant and the statement must share one source line, or the expected line number is wrong.
int const kSameLine = __LINE__; void same() { QZ_LOG_WARNING(( "same" )); }
// Points at the if branch two lines down; the else branch is one further. Nothing may be inserted
// between here and the statements.
int const kTwoLinesLine = __LINE__ + 2;
void two_lines( int a ) {
  if( a ) QZ_LOG_WARNING(( "same" ));
  else    QZ_LOG_WARNING(( "same" ));
}
// Both statements stand on one source line on purpose, so that the level is the only thing telling
// them apart.
int const kTwoLevelsLine = __LINE__; void two_levels( int w ) { if( w ) QZ_LOG_WARNING(( "same" )); else QZ_LOG_NOTICE(( "same" )); }

std::string same_long( long t )  { return expected_long( 3, kSameLine, "same", "same", t ); }
std::string same_short( long t ) { return expected_short( 3, kSameLine, "same", t ); }

TEST_F( DedupTest, FiveCopiesThenADifferentLine ) {
  long t = kT0;
  // Copies fall at 0 to 4 ms. The first three are written, the fourth and fifth are held back.
  for( int i = 0; i < 5; i++ ) { now = t + i*kMs; same(); }
  now = t + 5*kMs;
  int line = __LINE__; QZ_LOG_WARNING(( "different" ));

  std::string want_file, want_err;
  for( int i = 0; i < 3; i++ ) { want_file += same_long( t + i*kMs ); want_err += same_short( t + i*kMs ); }
  // The different line ends the run and brings out the summary first. It counts 5 copies, not the
  // 2 dropped, and bears the time of the last copy, 4 ms, rather than 5 ms.
  want_file += snip_long ( "stopped repeating", 5, t + 4*kMs );
  want_err  += snip_short( "stopped repeating", 5, t + 4*kMs );
  want_file += expected_long( 3, line, __func__, "different", t + 5*kMs );
  want_err  += expected_short( 3, line, "different", t + 5*kMs );
  EXPECT_EQ( read_fd( fd ), want_file );
  EXPECT_EQ( err->take(), want_err );
}

TEST_F( DedupTest, EveryMillisecondForTwoAndAHalfSeconds ) {
  long t = kT0;
  // Copy n falls at n - 1 ms, so copy 1003 is at 1002 ms, 1000 ms after copy 3. Another
  // "repeating" line would be due at 3002 ms, after the run has ended.
  for( int i = 0; i < 2501; i++ ) { now = t + i*kMs; same(); }
  now = t + 2501*kMs;
  int line = __LINE__; QZ_LOG_WARNING(( "different" ));

  /* Copies 1 to 3 in full; "repeating" with copy 1003, the first at least
     1 s after copy 3, and with copy 2003, 1 s after that; "stopped" with
     the last copy. */
  std::string want;
  for( int i = 0; i < 3; i++ ) want += same_long( t + i*kMs );
  want += snip_long( "repeating", 1003, t + 1002*kMs );
  want += snip_long( "repeating", 2003, t + 2002*kMs );
  want += snip_long( "stopped repeating", 2501, t + 2500*kMs );
  want += expected_long( 3, line, __func__, "different", t + 2501*kMs );
  EXPECT_EQ( read_fd( fd ), want );

  std::string want_err;
  for( int i = 0; i < 3; i++ ) want_err += same_short( t + i*kMs );
  want_err += snip_short( "repeating", 1003, t + 1002*kMs );
  want_err += snip_short( "repeating", 2003, t + 2002*kMs );
  want_err += snip_short( "stopped repeating", 2501, t + 2500*kMs );
  want_err += expected_short( 3, line, "different", t + 2501*kMs );
  EXPECT_EQ( err->take(), want_err );
}

TEST_F( DedupTest, CopiesMoreThan20MsApartAreAllWritten ) {
  std::string want;
  // Six copies are more than the three a run writes in full, so any that were wrongly joined into
  // one run would be missing here.
  for( int i = 0; i < 6; i++ ) { now = kT0 + i*25*kMs; same(); want += same_long( now ); }
  /* The window is judged between consecutive copies: exactly 20 ms is a gap. */
  for( int i = 0; i < 6; i++ ) { now += 20*kMs; same(); want += same_long( now ); }
  EXPECT_EQ( read_fd( fd ), want );
}

TEST_F( DedupTest, SourceLineAndLevelTellLinesApart ) {
  /* After three copies a fourth would be dropped; one from another source
     line, or at another level on the same line, is not a copy. */
  for( int i = 0; i < 3; i++ ) { now = kT0 + i*kMs; two_lines( 1 ); }
  // This falls at 3 ms, well inside the window, so the source line alone must make it a new line.
  // The same holds below for the NOTICE at 7 ms.
  now += kMs; two_lines( 0 );
  for( int i = 0; i < 3; i++ ) { now += kMs; two_levels( 1 ); }
  now += kMs; two_levels( 0 );

  std::string file = read_fd( fd );
  // No SNIP line is expected: the runs end after three copies or fewer, so there is nothing
  // dropped to report.
  std::string want;
  for( int i = 0; i < 3; i++ ) want += expected_long( 3, kTwoLinesLine, "two_lines", "same", kT0 + i*kMs );
  want += expected_long( 3, kTwoLinesLine + 1, "two_lines", "same", kT0 + 3*kMs );
  for( int i = 0; i < 3; i++ ) want += expected_long( 3, kTwoLevelsLine, "two_levels", "same", kT0 + ( 4 + i )*kMs );
  want += expected_long( 2, kTwoLevelsLine, "two_levels", "same", kT0 + 7*kMs );
  EXPECT_EQ( file, want );
}

TEST_F( DedupTest, ClockGoingBackwardsStaysInTheRun ) {
  // The gap between copies is -1 ms. It must count as inside the window, so the fourth copy is
  // dropped instead of starting a new run.
  for( int i = 0; i < 4; i++ ) { now = kT0 - i*kMs; same(); }
  std::string want;
  for( int i = 0; i < 3; i++ ) want += same_long( kT0 - i*kMs );
  EXPECT_EQ( read_fd( fd ), want );
}

TEST_F( DedupTest, StateIsPerThread ) {
  for( int i = 0; i < 3; i++ ) { now = kT0 + i*kMs; same(); }
  /* Another thread's identical lines start a run of their own. */
  std::thread( [] { for( int i = 0; i < 3; i++ ) same(); } ).join();
  now += kMs; same();   /* the fourth copy of this thread's run: dropped */

  std::string file = read_fd( fd );
  size_t cnt = 0;
  // Counts by the end of the line, so the result does not depend on the identity in the other
  // thread's prefix. With shared state only 3 lines would be found instead of 3 + 3.
  for( size_t at = file.find( "]: same\n" ); at != std::string::npos; at = file.find( "]: same\n", at + 1 ) ) cnt++;
  EXPECT_EQ( cnt, 6UL );
  // This thread's run has dropped a copy but is still open, so no summary is due yet.
  EXPECT_EQ( file.find( "SNIP" ), std::string::npos );
}

TEST_F( DedupTest, FilteredLinesLeaveTheStateAlone ) {
  /* No log file; the standard-error level lets WARNING through only. */
  reset();
  set_thread_identity();
  // Descriptor -1 stands for no log file; the fixture's own fd stays open until TearDown closes
  // it.
  boot( 0, 3, 7, 7, -1, "", 1 );
  err->take();
  // Copies at 0, 2 and 3 ms are written. Had the INFO line broken the run, the copy at 4 ms would
  // be the third of a new one and would be written as well.
  now = kT0;            same();
  now = kT0 + 1*kMs;    QZ_LOG_INFO(( "filtered" ));
  now = kT0 + 2*kMs;    same();
  now = kT0 + 3*kMs;    same();
  now = kT0 + 4*kMs;    same();   /* fourth copy: dropped, so the INFO line broke no run */
  EXPECT_EQ( err->take(), same_short( kT0 ) + same_short( kT0 + 2*kMs ) + same_short( kT0 + 3*kMs ) );
}

TEST_F( DedupTest, OffWritesEveryCopy ) {
  reset();
  set_thread_identity();
  // The same file is used again, now with suppression switched off by the final 0.
  boot( 1, 2, 7, 7, fd, "", 0 );
  clear( fd );
  std::string want;
  for( int i = 0; i < 8; i++ ) { now = kT0 + i*kMs; same(); want += same_long( now ); }
  EXPECT_EQ( read_fd( fd ), want );
}

} // namespace
