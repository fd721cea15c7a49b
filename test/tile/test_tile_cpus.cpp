/* The tile CPU list parser, and the hyperthread sibling lookup on this
   machine's own topology.  The sibling pairs, their malformed files and the
   h item over known pairs are tested on a made-up topology in
   test_tile_sysfs. */

#include "tile_test.h"

#include "util/log/qz_log.h"
#include "util/tile/qz_tile_private.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

using namespace qz_tile_test;

extern "C" int qz_test_tile_from_c( void );

namespace {

constexpr ushort F = QZ_TILE_PRIVATE_CPU_FLOAT;

std::vector<ushort>
parse( char const * cstr ) {
  std::vector<ushort> table( QZ_TILE_MAX, 0xdead );
  ulong cnt = qz_tile_private_cpus_parse( cstr, table.data() );
  EXPECT_LE( cnt, QZ_TILE_MAX );
  /* Nothing is written past the tiles counted. */
  for( ulong i = cnt; i < QZ_TILE_MAX; i++ ) EXPECT_EQ( table[i], 0xdead ) << i;
  table.resize( cnt );
  return table;
}

std::vector<ushort>
seq( ulong lo, ulong hi, ulong stride = 1 ) {
  std::vector<ushort> v;
  for( ulong c = lo; c <= hi; c += stride ) v.push_back( (ushort)c );
  return v;
}

TEST( TileCpus, ParsesLists ) {
  struct Case { char const * list; std::vector<ushort> want; };
  std::vector<Case> const cases = {
    { "",                   {} },
    { " \t\n ",             {} },
    { "5",                  { 5 } },
    { "1,3,5",              { 1, 3, 5 } },
    { "5,3,1",              { 5, 3, 1 } },
    { " 1 - 3 , 7 ",        { 1, 2, 3, 7 } },
    { "0-10/3",             { 0, 3, 6, 9 } },
    { "0-10:3",             { 0, 3, 6, 9 } },
    { "0 - 9 / 9",          { 0, 9 } },
    { "0-10: 3,11",         { 0, 3, 6, 9, 11 } },
    { "2-2",                { 2 } },
    { "0,",                 { 0 } },
    { "0 , ",               { 0 } },
    { "f",                  { F } },
    { "f,",                 { F } },
    { "f4",                 { F, F, F, F } },
    { "f 4",                { F, F, F, F } },
    { "f,2",                { F, 2 } },
    { "f,f",                { F, F } },
    { "f2 , 7, f",          { F, F, 7, F } },
    { "3,f1,4",             { 3, F, 4 } },
    /* Numbers read in base 0, and the parser steps over decimal digits
       only: 010 is 8, 08 and 09 are 0. */
    { "010",                { 8 } },
    { "08",                 { 0 } },
    { "09,1",               { 0, 1 } },
    { "0-012/04",           { 0, 4, 8 } },
    /* The last CPU of the sets, and strides that step past every CPU:
       they end the range, also one that does not fit 64 bits. */
    { "1023",               { 1023 } },
    { "5-1023/1018",        { 5, 1023 } },
    { "0-1023/18446744073709551615",  { 0 } },
    { "1000-1023/99999999999999999999999", { 1000 } },
    { "1020-1023/5000", { 1020 } },
  };
  for( Case const & c : cases ) {
    SCOPED_TRACE( c.list );
    EXPECT_EQ( parse( c.list ), c.want );
  }
  EXPECT_EQ( qz_tile_private_cpus_parse( NULL, NULL ), 0UL );
  EXPECT_EQ( qz_test_tile_from_c(), 1 );
}

TEST( TileCpus, FillsAllTiles ) {
  EXPECT_EQ( parse( "f1024" ), std::vector<ushort>( 1024, F ) );
  EXPECT_EQ( parse( "0-1023" ), seq( 0, 1023 ) );
  EXPECT_EQ( parse( "f512,0-1023/2" ), [] { auto v = std::vector<ushort>( 512, F ); auto s = seq( 0, 1022, 2 ); v.insert( v.end(), s.begin(), s.end() ); return v; }() );
  /* Floating tiles may repeat; 1024 single items are fine too. */
  std::string ones;
  for( int i = 0; i < 1024; i++ ) ones += "f,";
  EXPECT_EQ( parse( ones.c_str() ), std::vector<ushort>( 1024, F ) );
}

TEST( TileCpusDeathTest, RefusesMalformedLists ) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  quiet_deaths();
  struct Case { char const * list; char const * why; };
  static Case const kCases[] = {
    { "fx",          "(malformed count)" },
    { "f-1",         "(malformed count)" },
    { "f0",          "(bad count)" },
    { "f00",         "(bad count)" },
    { "f4x",         "(bad count delimiter)" },
    { "f4 4",        "(bad count delimiter)" },
    { "x",           "(range lo not a cpu)" },
    { "h",           "(range lo not a cpu)" },
    { ",1",          "(range lo not a cpu)" },
    { "1,,2",        "(range lo not a cpu)" },
    { "0,,",         "(range lo not a cpu)" },
    { "-1",          "(range lo not a cpu)" },
    { "1-",          "(range hi not a cpu)" },
    { "1-x",         "(range hi not a cpu)" },
    { "1-3/",        "(stride not an int)" },
    { "1-3:-1",      "(stride not an int)" },
    { "1 2",         "(bad range delimiter)" },
    { "0x10",        "(bad range delimiter)" },
    { "1-3/2x",      "(bad range delimiter)" },
    { "3-1",         "(invalid range)" },
    { "1-3/0",       "(invalid stride)" },
    { "0,0",         "(repeated cpu)" },
    { "0-3,2",       "(repeated cpu)" },
    { "0-6/3,4-6",   "(repeated cpu)" },
    /* The checks of one item run in order: delimiter, range, stride. */
    { "3-1/0x",      "(bad range delimiter)" },
    { "3-1/0",       "(invalid range)" },
    /* A pinned CPU must fit the 1024-CPU sets; 65535 would read as a
       floating tile, and a number too big for 64 bits is refused too. */
    { "1024",        "(cpu out of range)" },
    { "0-1024",      "(cpu out of range)" },
    { "65535",       "(cpu out of range)" },
    { "99999999999999999999999", "(cpu out of range)" },
    { "5-99999999999999999999999", "(cpu out of range)" },
    { "2000h",       "(cpu out of range)" },
    /* ... of a well-formed item, after the checks of its form: a CPU out
       of range at each place a number is read, followed by what the item
       may not hold next. */
    { "2000",        "(cpu out of range)" },            /* single CPU */
    { "2000x",       "(bad range delimiter)" },
    { "2000 2",      "(bad range delimiter)" },
    { "0x400",       "(bad range delimiter)" },         /* 1024, read up to the x */
    { "0x400h",      "(bad range delimiter)" },
    { "99999999999999999999999x", "(bad range delimiter)" },
    { "2000,x",      "(cpu out of range)" },            /* an item ends at its comma */
    { "2000-3000",   "(cpu out of range)" },            /* range lo */
    { "4444-",       "(range hi not a cpu)" },
    { "4444-x",      "(range hi not a cpu)" },
    { "4444-5",      "(invalid range)" },
    { "2000-3000x",  "(bad range delimiter)" },
    { "2000-3000/",  "(stride not an int)" },
    { "0-2000",      "(cpu out of range)" },            /* range hi */
    { "0-2000x",     "(bad range delimiter)" },
    { "0-2000 5",    "(bad range delimiter)" },
    { "0-2000/",     "(stride not an int)" },
    { "0-2000:x",    "(stride not an int)" },
    { "0-2000/0",    "(invalid stride)" },
    { "5-99999999999999999999999/0", "(invalid stride)" },
    { "0-5000/6000", "(cpu out of range)" },            /* though no step reaches it */
    { "0-10/5000x",  "(bad range delimiter)" },         /* stride */
    { "0-10/99999999999999999999999x", "(bad range delimiter)" },
    { "2000-3000/0", "(invalid stride)" },
    { "3000-2000/0", "(invalid range)" },
    /* The sibling lookup takes CPUs of the sets only, so the lower CPU of
       a pair is tested before it, whatever follows; the sibling itself is
       tested with the item (test_tile_sysfs). */
    { "2000hx",      "(cpu out of range)" },
    { "2000h,",      "(cpu out of range)" },
    /* The range test runs before the count limit and the repeat test. */
    { "0-1023,2000", "(cpu out of range)" },
    { "0,2000-2000", "(cpu out of range)" },
    /* A floating count has no CPU range: over-range counts meet the count
       limit (RefusesTooManyTiles), and a count's delimiter is tested. */
    { "f2000x",      "(bad count delimiter)" },
    { "f99999999999999999999999x", "(bad count delimiter)" },
    { "f2000 1",     "(bad count delimiter)" },
  };
  for( Case const & c : kCases ) {
    SCOPED_TRACE( c.list );
    std::string msg = std::string( "qz_tile: malformed --tile-cpus " ) + c.why;
    EXPECT_EXIT( parse( c.list ), ::testing::ExitedWithCode( 1 ), re( msg ) );
  }
}

TEST( TileCpusDeathTest, RefusesTooManyTiles ) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  quiet_deaths();
  /* The count limit comes before the repeat test. */
  for( char const * list : { "f1025", "f,f1024", "0-1023,f", "0-1023,5", "f1024,1", "f99999999999999999999999",
                             "f2000", "f2000,1" } ) {
    SCOPED_TRACE( list );
    EXPECT_EXIT( parse( list ), ::testing::ExitedWithCode( 1 ), re( "qz_tile: too many --tile-cpus" ) );
  }
}

/* The sibling file of a CPU of this machine, read here independently. */
std::string
sibling_text( ulong cpu ) {
  std::ifstream f( "/sys/devices/system/cpu/cpu" + std::to_string( cpu ) + "/topology/thread_siblings_list" );
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

TEST( TileSibling, MatchesThisMachine ) {
  std::vector<ulong> cpus = allowed_cpus();
  ASSERT_FALSE( cpus.empty() );
  for( ulong cpu : cpus ) {
    std::string text = sibling_text( cpu );
    if( text.empty() ) continue;   /* no topology for this CPU */
    SCOPED_TRACE( cpu );
    SCOPED_TRACE( text );
    ulong want = ULONG_MAX;
    size_t comma = text.find( ',' );
    if( comma != std::string::npos ) {
      ulong lo = std::stoul( text.substr( 0, comma ) ), hi = std::stoul( text.substr( comma + 1 ) );
      want = cpu == lo ? hi : lo;
    }
    ulong got = qz_tile_private_sibling_idx( cpu );
    EXPECT_EQ( got, want );

    /* The h item: the CPU with its sibling when it is the lower of the
       pair, the CPU alone when it has none. */
    if( want == ULONG_MAX ) {
      EXPECT_EQ( parse( ( std::to_string( cpu ) + "h" ).c_str() ), std::vector<ushort>{ (ushort)cpu } );
    } else if( want > cpu ) {
      EXPECT_EQ( parse( ( std::to_string( cpu ) + "h" ).c_str() ), ( std::vector<ushort>{ (ushort)cpu, (ushort)want } ) );
    }
  }
}

TEST( TileSiblingDeathTest, CpuWithoutTopology ) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  quiet_deaths();
  /* The highest index without a CPU directory. */
  ulong cpu = 1023;
  while( cpu && access( ( "/sys/devices/system/cpu/cpu" + std::to_string( cpu ) ).c_str(), F_OK ) == 0 ) cpu--;
  std::string path = "/sys/devices/system/cpu/cpu" + std::to_string( cpu ) + "/topology/thread_siblings_list";
  EXPECT_EXIT( qz_tile_private_sibling_idx( cpu ), ::testing::ExitedWithCode( 1 ),
               re( "open( \"" + path + "\" ) failed (2-ENOENT-no such file or directory)" ) );
  EXPECT_EXIT( parse( ( std::to_string( cpu ) + "h" ).c_str() ), ::testing::ExitedWithCode( 1 ),
               re( "open( \"" + path + "\" ) failed (2-ENOENT" ) );
}

}
