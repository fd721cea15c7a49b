/* Colour detection against terminfo trees made in a temporary directory,
   with standard error on a pseudo-terminal. */

#include "log_test.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace qz_log_test;

namespace {

namespace fs = std::filesystem;

/* A terminal name that no system tree holds. */
char const * const kTerm = "qzterm-test";

/* A compiled entry: the header, names_sz bytes of names, bool_cnt booleans,
   the numbers (2 or 4 bytes each by the magic) on an even offset, and
   nothing after them. */
std::string
entry( unsigned magic, unsigned names_sz, unsigned bool_cnt, std::vector<long> const & nums ) {
  std::string f;
  auto le = [&]( long v, unsigned width ) { for( unsigned i = 0; i < width; i++ ) f += (char)( ( (ulong)v >> ( 8*i ) ) & 0xff ); };
  for( long w : { (long)magic, (long)names_sz, (long)bool_cnt, (long)nums.size(), 0L, 0L } ) le( w, 2 );
  f += std::string( names_sz, 'n' );
  f += std::string( bool_cnt, '\1' );
  if( ( names_sz + bool_cnt ) % 2 ) f += '\0';
  for( long v : nums ) le( v, magic == 0x21E ? 4 : 2 );
  return f;
}

/* Fourteen numbers, the colour count (number 13) last. */
std::string
entry16( long colors ) {
  std::vector<long> nums( 13, 80 );
  nums.push_back( colors );
  return entry( 0x11A, 12, 3, nums );
}

class ColorTest : public ::testing::Test {
protected:
  EnvGuard guard{ { "NO_COLOR", "TERM", "TERMINFO", "HOME" } };
  fs::path dir;
  int      tty = -1;

  void SetUp() override {
    char tmpl[] = "/tmp/qz_log_color_XXXXXX";
    ASSERT_NE( mkdtemp( tmpl ), nullptr );
    dir = tmpl;

    tty = open_tty();
    if( tty == -1 ) GTEST_SKIP() << "no pseudo-terminal";
  }

  void TearDown() override {
    fs::remove_all( dir );
    if( tty != -1 ) close( tty );
  }

  /* Writes bytes to dir/rel, making the directories on the way. */
  void put( std::string const & rel, std::string const & bytes ) {
    fs::path p = dir / rel;
    fs::create_directories( p.parent_path() );
    std::ofstream( p, std::ios::binary ) << bytes;
  }

  /* The decision with standard error on the terminal (or on /dev/null). */
  int probe( bool on_tty = true ) {
    int saved_err = dup( 2 );
    int target    = on_tty ? tty : open( "/dev/null", O_WRONLY | O_CLOEXEC );
    dup2( target, 2 );
    int r = qz_log_should_colorize();
    dup2( saved_err, 2 );
    close( saved_err );
    if( !on_tty ) close( target );
    return r;
  }

  void env( char const * name, std::string const & value ) { setenv( name, value.c_str(), 1 ); }
};

TEST_F( ColorTest, EntryContents ) {
  /* Names 41 and 38 booleans put number 13 at byte 12 + 80 + 26 = 118. */
  std::string known( 120, '\0' );
  for( auto [ off, v ] : std::vector<std::pair<int,int>>{ { 0, 0x11A }, { 2, 41 }, { 4, 38 }, { 6, 14 } } ) {
    known[ off ] = (char)( v & 0xff );
    known[ off + 1 ] = (char)( v >> 8 );
  }
  std::string known_256 = known, known_none = known;
  known_256[ 118 ] = 0x00; known_256[ 119 ] = 0x01;
  known_none[ 118 ] = (char)0xff; known_none[ 119 ] = (char)0xff;

  std::vector<long> thirteen( 13, 80 );
  std::vector<long> fourteen_32( 13, 0 );
  fourteen_32.push_back( 65536 );          /* a 16-bit read would see 0 */
  std::vector<long> minus_one_32( 13, 0 );
  minus_one_32.push_back( -1 );

  struct Case { char const * what; std::string bytes; int want; };
  std::vector<Case> const cases = {
    { "count 256 at byte 118",           known_256,                                       1 },
    { "count -1 at byte 118",            known_none,                                      0 },
    { "count 8",                         entry16( 8 ),                                    1 },
    { "count 0",                         entry16( 0 ),                                    0 },
    { "count cancelled (-2)",            entry16( -2 ),                                   0 },
    { "count 0x8000 is negative",        entry16( 0x8000 ),                               0 },
    { "odd names and booleans",          entry( 0x11A, 3, 2, { 0,0,0,0,0,0,0,0,0,0,0,0,0, 256 } ), 1 },
    { "only 13 numbers",                 entry( 0x11A, 12, 3, thirteen ) + std::string( "\x00\x01", 2 ),    0 },
    { "32-bit count 65536",              entry( 0x21E, 41, 38, fourteen_32 ),             1 },
    { "32-bit count -1",                 entry( 0x21E, 41, 38, minus_one_32 ),            0 },
    { "unknown magic",                   "\x1b\x01" + entry16( 8 ).substr( 2 ),           0 },
    { "header cut short",                entry16( 8 ).substr( 0, 10 ),                    0 },
    { "file ends before the count",      entry16( 8 ).substr( 0, entry16( 8 ).size() - 1 ), 0 },
    { "empty file",                      "",                                              0 },
  };
  env( "TERM", kTerm );
  env( "TERMINFO", dir.string() );
  for( Case const & c : cases ) {
    SCOPED_TRACE( c.what );
    put( std::string( "q/" ) + kTerm, c.bytes );
    EXPECT_EQ( probe(), c.want );
  }
}

TEST_F( ColorTest, SearchOrder ) {
  env( "TERM", kTerm );

  /* No tree holds the name. */
  env( "TERMINFO", ( dir / "ti" ).string() );
  env( "HOME", ( dir / "home" ).string() );
  EXPECT_EQ( probe(), 0 );

  /* Under HOME, by the hexadecimal code of 'q'. */
  put( std::string( "home/.terminfo/71/" ) + kTerm, entry16( 8 ) );
  EXPECT_EQ( probe(), 1 );

  /* TERMINFO comes first and decides even with an empty entry. */
  put( std::string( "ti/q/" ) + kTerm, "" );
  EXPECT_EQ( probe(), 0 );
  unsetenv( "TERMINFO" );
  EXPECT_EQ( probe(), 1 );

  /* In one tree the letter directory comes before the hexadecimal one, and
     the first file found is the only one read. */
  put( std::string( "home/.terminfo/q/" ) + kTerm, entry16( -1 ) );
  EXPECT_EQ( probe(), 0 );
}

TEST_F( ColorTest, EnvironmentAndTerminal ) {
  env( "TERMINFO", dir.string() );
  put( std::string( "q/" ) + kTerm, entry16( 256 ) );
  put( "d/dumb", entry16( 256 ) );
  env( "TERM", kTerm );
  ASSERT_EQ( probe(), 1 );

  EXPECT_EQ( probe( false ), 0 );        /* standard error is no terminal */

  env( "NO_COLOR", "" );                  /* set but empty: does not count */
  EXPECT_EQ( probe(), 1 );
  env( "NO_COLOR", "1" );
  EXPECT_EQ( probe(), 0 );
  unsetenv( "NO_COLOR" );

  env( "TERM", "dumb" );
  EXPECT_EQ( probe(), 0 );
  env( "TERM", "" );
  EXPECT_EQ( probe(), 0 );
  unsetenv( "TERM" );
  EXPECT_EQ( probe(), 0 );
}

TEST_F( ColorTest, TermWithSlashNamesNoFile ) {
  /* "q/e" would lead to <dir>/q/q/e; "./x" to <dir>/./x, outside any letter
     directory.  Neither is read. */
  env( "TERMINFO", dir.string() );
  put( "q/q/e", entry16( 256 ) );
  put( "x", entry16( 256 ) );
  env( "TERM", "q/e" );
  EXPECT_EQ( probe(), 0 );
  env( "TERM", "./x" );
  EXPECT_EQ( probe(), 0 );
}

} // namespace
