/*
 * Checks a set of C string helpers against tables of known answers: number conversions, a sequence
 * parser, bounded copy and formatting, an in-place tokenizer, an append cursor, a hash and
 * character classes. Buffers are filled with a marker byte or value before most writing calls, so
 * that both the text produced and the bytes that must stay untouched can be compared. The append
 * functions return the next write position, which is passed on to the following call. Narrow
 * integer results are derived from the 64-bit answers, and the system library serves as a second
 * reference where the behaviour is meant to agree.
 */
#include <gtest/gtest.h>

#include "util/cstr/qz_cstr.h"

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" char * qz_test_cstr_from_c( char * buf );

namespace {

/* Known answers of the integer conversions, 64-bit signed and unsigned; the
   narrower types must hold the low bits of these. */
struct IntCase { char const * text; long l; ulong ul; };
// Out-of-range input saturates, but a minus sign on an unsigned result negates modulo 2^64 as long
// as the magnitude fits. So -9223372036854775809 is LONG_MIN as signed and 2^64 - 2^63 - 1 =
// LONG_MAX as unsigned, while a negative magnitude that needs 65 bits gives ULONG_MAX.
const IntCase kInts[] = {
  { "010",          8L,  8UL  },   /* a leading 0 is octal */
  { "0x10",         16L, 16UL },
  { "0X1f",         31L, 31UL },
  { "0b101",        5L,  5UL  },
  { "0B11",         3L,  3UL  },
  { " \t\n0b1",     1L,  1UL  },
  { "-0b101",      -5L,  0UL-5UL },
  { "+0b110",       6L,  6UL  },
  { "0b12",         1L,  1UL  },   /* stops at the first non-binary digit */
  { "0b",           0L,  0UL  },   /* no binary digit: the 0 alone */
  { "0b2",          0L,  0UL  },
  { "0x",           0L,  0UL  },
  { "08",           0L,  0UL  },
  { " 42xyz",       42L, 42UL },
  { "12abc",        12L, 12UL },
  { "",             0L,  0UL  },
  { "xyz",          0L,  0UL  },
  { "+7",           7L,  7UL  },
  { "-1",          -1L,  ULONG_MAX },
  { "4294967297",   4294967297L, 4294967297UL },
  { "4294967296",   4294967296L, 4294967296UL },
  { "65537",        65537L, 65537UL },
  { "255",          255L, 255UL },
  { "128",          128L, 128UL },
  { "-129",        -129L, 0UL-129UL },
  { "9223372036854775807",   LONG_MAX, (ulong)LONG_MAX },
  { "9223372036854775808",   LONG_MAX, (ulong)LONG_MAX + 1UL },
  { "-9223372036854775808",  LONG_MIN, (ulong)LONG_MAX + 1UL },
  { "-9223372036854775809",  LONG_MIN, (ulong)LONG_MAX },
  { "18446744073709551615",  LONG_MAX, ULONG_MAX },
  { "18446744073709551616",  LONG_MAX, ULONG_MAX },
  { "0xffffffffffffffff",    LONG_MAX, ULONG_MAX },
  /* Binary at the 64-bit limits. */
  { "0b0111111111111111111111111111111111111111111111111111111111111111", LONG_MAX, (ulong)LONG_MAX },
  { "0b1000000000000000000000000000000000000000000000000000000000000000", LONG_MAX, (ulong)LONG_MAX + 1UL },
  { "-0b1000000000000000000000000000000000000000000000000000000000000000", LONG_MIN, (ulong)LONG_MAX + 1UL },
  { "-0b1000000000000000000000000000000000000000000000000000000000000001", LONG_MIN, (ulong)LONG_MAX },
  { "0b1111111111111111111111111111111111111111111111111111111111111111", LONG_MAX, ULONG_MAX },
  { "0b10000000000000000000000000000000000000000000000000000000000000000", LONG_MAX, ULONG_MAX },
  { "-0b10000000000000000000000000000000000000000000000000000000000000000", LONG_MIN, ULONG_MAX },
  { "0b00000000000000000000000000000000000000000000000000000000000000000001", 1L, 1UL },
};

TEST( Cstr, IntegerConversions ) {
  for( IntCase const & c : kInts ) {
    SCOPED_TRACE( c.text );
    EXPECT_EQ( qz_cstr_to_long  ( c.text ), c.l  );
    EXPECT_EQ( qz_cstr_to_ulong ( c.text ), c.ul );
    // Narrow types keep the low bits of the 64-bit result and do not clamp to their own range:
    // 65537 becomes 1 as a short and -129 becomes 127 as an schar. Input beyond 64 bits saturates
    // first, so 18446744073709551616 becomes LONG_MAX and then -1 as an int.
    EXPECT_EQ( qz_cstr_to_int   ( c.text ), (int)   c.l  );
    EXPECT_EQ( qz_cstr_to_short ( c.text ), (short) c.l  );
    EXPECT_EQ( qz_cstr_to_schar ( c.text ), (schar) c.l  );
    EXPECT_EQ( qz_cstr_to_uint  ( c.text ), (uint)  c.ul );
    EXPECT_EQ( qz_cstr_to_ushort( c.text ), (ushort)c.ul );
    EXPECT_EQ( qz_cstr_to_uchar ( c.text ), (uchar) c.ul );
    /* Without a binary prefix the result is the system library's. */
    if( !std::strchr( c.text, 'b' ) && !std::strchr( c.text, 'B' ) ) {
      // Whether strtol takes a 0b prefix in base 0 depends on the library, so it cannot serve as
      // reference there. The filter looks for the letter alone and also skips a text such as
      // 12abc.
      EXPECT_EQ( qz_cstr_to_long ( c.text ), std::strtol ( c.text, nullptr, 0 ) );
      EXPECT_EQ( qz_cstr_to_ulong( c.text ), std::strtoul( c.text, nullptr, 0 ) );
    }
  }
  /* The figures a caller meets. */
  EXPECT_EQ( qz_cstr_to_int ( "4294967297" ), 1 );
  EXPECT_EQ( qz_cstr_to_uint( "-1" ), 4294967295U );
  EXPECT_EQ( qz_cstr_to_uint( "4294967296" ), 0U );
  EXPECT_EQ( qz_cstr_to_schar( "255" ), -1 );
  EXPECT_EQ( qz_cstr_to_schar( "128" ), -128 );
}

TEST( Cstr, OtherConversions ) {
  char const * s = "text";
  // The very same pointer comes back, not a copy, and null passes through.
  EXPECT_EQ( qz_cstr_to_cstr( s ), s );
  EXPECT_EQ( qz_cstr_to_cstr( nullptr ), nullptr );
  EXPECT_EQ( qz_cstr_to_char( "" ), 0 );
  EXPECT_EQ( qz_cstr_to_char( "abc" ), 'a' );
  // The character conversion takes the first byte as it is, without skipping white space as the
  // number conversions do.
  EXPECT_EQ( qz_cstr_to_char( " 7" ), ' ' );

  // These values are exact in binary floating point, so plain equality is sound.
  EXPECT_EQ( qz_cstr_to_float ( "1.5" ), 1.5f );
  EXPECT_EQ( qz_cstr_to_float ( "" ), 0.0f );
  EXPECT_EQ( qz_cstr_to_double( " -2.25e3x" ), -2250.0 );
  EXPECT_EQ( qz_cstr_to_double( "0x1p-2" ), 0.25 );

  // Base 8 is fixed here, so no prefix is needed and 0x10 stops at the x with 0. In 018 the 8 ends
  // the number after 01, which gives 1.
  struct { char const * text; ulong v; } const octal[] = {
    { "17", 15UL }, { "017", 15UL }, { "018", 1UL }, { "8", 0UL },
    { " -1", ULONG_MAX }, { "0x10", 0UL }, { "", 0UL },
  };
  for( auto const & c : octal ) {
    SCOPED_TRACE( c.text );
    EXPECT_EQ( qz_cstr_to_ulong_octal( c.text ), c.v );
  }
}

/* The sequence parser: results, what is stored, and that nothing is stored
   past seq_max. */
struct SeqCase { char const * text; ulong seq_max; ulong ret; std::vector<ulong> stored; };
// The return value counts all values of the text, also those beyond the capacity; 3,0-9 with
// capacity 0 gives 1 + 10 = 11. A range counts (last - first) / step + 1 values, so 0-10/3 has 10
// / 3 + 1 = 4. Malformed text returns 0 just as empty text does, so the result alone does not tell
// them apart. An item is stored once it has parsed completely, which is why 1-3/1x leaves nothing
// behind.
const SeqCase kSeqs[] = {
  { "1, 3-5, 8-20/5",          16, 7,  { 1, 3, 4, 5, 8, 13, 18 } },
  { "5",                        16, 1,  { 5 } },
  { "0-9/3",                    16, 4,  { 0, 3, 6, 9 } },
  { "0-10/3",                   16, 4,  { 0, 3, 6, 9 } },
  { "8-20:5",                   16, 3,  { 8, 13, 18 } },
  { "4-4",                      16, 1,  { 4 } },
  { " 1 - 3 : 2 , 7 ",          16, 3,  { 1, 3, 7 } },
  { "\t2\n,\n3",                16, 2,  { 2, 3 } },
  { "0x10-0x12,0b11,010",       16, 5,  { 16, 17, 18, 3, 8 } },
  { "1,2,",                     16, 2,  { 1, 2 } },
  { "1,2 , ",                   16, 2,  { 1, 2 } },
  { "0-9",                      2,  10, { 0, 1 } },
  { "3,0-9",                    0,  11, {} },
  { "1,2,3",                    2,  3,  { 1, 2 } },
  /* Empty texts. */
  { "",                         16, 0,  {} },
  { "   ",                      16, 0,  {} },
  /* Malformed texts. */
  { "7-3",                      16, 0,  {} },
  { "0-4/0",                    16, 0,  {} },
  { "1 2",                      16, 0,  {} },
  { "1,,2",                     16, 0,  { 1 } },
  { ",1",                       16, 0,  {} },
  { "1-",                       16, 0,  {} },
  { "1-,2",                     16, 0,  {} },
  { "x",                        16, 0,  {} },
  { "1-5/",                     16, 0,  {} },
  { "5/2",                      16, 0,  {} },
  { "1-3x",                     16, 0,  {} },
  { "1-3/1x",                   16, 0,  {} },
  { "1,2,x",                    16, 0,  { 1, 2 } },   /* earlier items stay stored */
  { "0x",                       16, 0,  {} },
  /* Ranges at the top of the number line: no value wraps. */
  { "18446744073709551610-18446744073709551615/4", 16, 2,
    { 18446744073709551610UL, 18446744073709551614UL } },
  { "18446744073709551615",     16, 1,  { ULONG_MAX } },
  /* Wide ranges are counted, not walked. */
  { "0-1000000000000",          3,  1000000000001UL, { 0, 1, 2 } },
  { "0-18446744073709551615/2", 3,  1UL << 63,       { 0, 2, 4 } },
  /* 2^64 values do not fit the count: it saturates. */
  { "0-18446744073709551615",   2,  ULONG_MAX,       { 0, 1 } },
  { "1,0-18446744073709551615", 2,  ULONG_MAX,       { 1, 0 } },
};

TEST( Cstr, SequenceParser ) {
  ulong const sentinel = 0xDEADBEEFUL;
  for( SeqCase const & c : kSeqs ) {
    SCOPED_TRACE( c.text );
    // Twenty slots exceed the largest capacity in the table, 16, so a write past the limit shows
    // as a lost sentinel.
    std::vector<ulong> seq( 20, sentinel );
    EXPECT_EQ( qz_cstr_to_ulong_seq( c.text, seq.data(), c.seq_max ), c.ret );
    for( ulong i = 0; i < seq.size(); i++ ) {
      ulong want = i < c.stored.size() ? c.stored[i] : sentinel;
      EXPECT_EQ( seq[i], want ) << "at " << i;
    }
  }
  EXPECT_EQ( qz_cstr_to_ulong_seq( nullptr, nullptr, 0 ), 0UL );
  // With capacity 0 the output may be null, so a caller can count first and allocate afterwards.
  EXPECT_EQ( qz_cstr_to_ulong_seq( "1-3", nullptr, 0 ), 3UL );
}

TEST( Cstr, BoundedCopy ) {
  struct Case { char const * s; ulong m; char const * want; };   /* want: 8 bytes */
  // The result is cut to leave room for the terminator and the rest of the field is zeroed, so
  // "ab" in 4 bytes gives two zeros. Null counts as empty text, and size 0 writes nothing at all.
  // The comparison is over 8 raw bytes because a string comparison would stop at the first zero.
  static const Case cases[] = {
    { "abcdef", 4, "abc\0XXXX" },
    { "ab",     4, "ab\0\0XXXX" },
    { "abc",    4, "abc\0XXXX" },
    { "",       4, "\0\0\0\0XXXX" },
    { nullptr,  4, "\0\0\0\0XXXX" },
    { "abc",    1, "\0XXXXXXX" },
    { nullptr,  1, "\0XXXXXXX" },
    { "abc",    0, "XXXXXXXX" },
    { nullptr,  0, "XXXXXXXX" },
  };
  for( Case const & c : cases ) {
    SCOPED_TRACE( std::string( c.s ? c.s : "(null)" ) + " m=" + std::to_string( c.m ) );
    char d[8];
    std::memset( d, 'X', sizeof d );
    EXPECT_EQ( qz_cstr_ncpy( d, c.s, c.m ), d );
    EXPECT_EQ( std::memcmp( d, c.want, 8 ), 0 ) << std::string( d, 8 );
  }
}

TEST( Cstr, ClampedFormatting ) {
  struct Case { ulong sz; char const * arg; char const * kept; int fit; };
  // The size includes the terminator: four characters in four bytes lose the last one and do not
  // fit, while three do. The reported length is that of the kept text, not of the text wanted.
  static const Case cases[] = {
    { 4, "abcdef", "abc", 0 },
    { 4, "abcd",   "abc", 0 },
    { 4, "abc",    "abc", 1 },
    { 4, "ab",     "ab",  1 },
    { 4, "",       "",    1 },
    { 1, "a",      "",    0 },
    { 1, "",       "",    1 },
  };
  for( Case const & c : cases ) {
    SCOPED_TRACE( std::string( c.arg ) + " sz=" + std::to_string( c.sz ) );
    char buf[8];
    std::memset( buf, 'X', sizeof buf );
    // Starts at a value no case can produce, so a length that was not written is noticed.
    ulong len = 99;
    EXPECT_EQ( qz_cstr_printf( buf, c.sz, &len, "%s", c.arg ), buf );
    EXPECT_STREQ( buf, c.kept );
    EXPECT_EQ( len, std::strlen( c.kept ) );
    EXPECT_EQ( buf[ c.sz ], 'X' );   /* nothing past sz */

    std::memset( buf, 'X', sizeof buf );
    len = 99;
    EXPECT_EQ( qz_cstr_printf_check( buf, c.sz, &len, "%s", c.arg ), c.fit );
    EXPECT_STREQ( buf, c.kept );
    EXPECT_EQ( len, std::strlen( c.kept ) );
    EXPECT_EQ( qz_cstr_printf_check( buf, c.sz, nullptr, "%s", c.arg ), c.fit );
  }

  /* No buffer: nothing written, length 0. */
  char buf[4] = { 'X', 'X', 'X', 'X' };
  ulong len = 99;
  EXPECT_EQ( qz_cstr_printf( nullptr, 4, &len, "abc" ), nullptr );
  EXPECT_EQ( len, 0UL );
  len = 99;
  // Size 0 still returns the buffer it was given; only a null buffer gives null.
  EXPECT_EQ( qz_cstr_printf( buf, 0, &len, "abc" ), buf );
  EXPECT_EQ( len, 0UL );
  EXPECT_EQ( buf[0], 'X' );
  EXPECT_EQ( qz_cstr_printf_check( nullptr, 4, &len, "abc" ), 0 );
  EXPECT_EQ( qz_cstr_printf_check( buf, 0, nullptr, "abc" ), 0 );

  /* A formatting error (a wide character the C locale cannot encode)
     leaves the empty text. */
  std::setlocale( LC_ALL, "C" );
  char big[16];
  std::memset( big, 'X', sizeof big );
  len = 99;
  // The buffer has room to spare, so a 0 from the checking form can only come from the error. The
  // letters ab before the bad character must be dropped too.
  wchar_t const bad[] = { (wchar_t)0x20AC, 0 };
  qz_cstr_printf( big, sizeof big, &len, "ab%ls", bad );
  EXPECT_STREQ( big, "" );
  EXPECT_EQ( len, 0UL );
  EXPECT_EQ( qz_cstr_printf_check( big, sizeof big, &len, "ab%ls", bad ), 0 );
}

TEST( Cstr, AppendPrintf ) {
  EXPECT_EQ( qz_cstr_append_printf( nullptr, "x" ), nullptr );
  char buf[32];
  // The cursor returned points at the terminator, so the next append overwrites it: x=42 ends at
  // offset 4, and the three characters of ,yz bring it to 7.
  char * p = qz_cstr_append_printf( buf, "x=%d", 42 );
  EXPECT_EQ( p, buf + 4 );
  p = qz_cstr_append_printf( p, ",%s", "yz" );
  EXPECT_EQ( p, buf + 7 );
  EXPECT_STREQ( buf, "x=42,yz" );
  EXPECT_EQ( qz_cstr_append_printf( p, "%s", "" ), p );
}

/* Tokenizer: tokens, count, and the text as left behind (every delimiter
   overwritten, stored or not). */
struct TokCase {
  char const * text; char delim; ulong tok_max;
  ulong ret; std::vector<std::string> toks; std::string after;
};
// White space before a token is skipped, but white space after it stays, hence "a " in the first
// row. A delimiter at the end adds no empty token, so ",," gives two and not three. With a space
// as delimiter the skipping also swallows repeated delimiters: in the row with a, b and c only the
// one space right after each token becomes zero. The expected text is built with an explicit
// length because a plain literal would end at its first zero.
const TokCase kToks[] = {
  { " a , b,,c,",  ',', 8, 4, { "a ", "b", "", "c" }, std::string( " a \0 b\0\0c\0", 10 ) },
  { " a , b,,c,",  ',', 1, 4, { "a " },               std::string( " a \0 b\0\0c\0", 10 ) },
  { " a , b,,c,",  ',', 0, 4, {},                     std::string( " a \0 b\0\0c\0", 10 ) },
  { "x",           ',', 8, 1, { "x" },                "x" },
  { "x y",         ',', 8, 1, { "x y" },              "x y" },
  { ",",           ',', 8, 1, { "" },                 std::string( "\0", 1 ) },
  { ",,",          ',', 8, 2, { "", "" },             std::string( "\0\0", 2 ) },
  { "a, ",         ',', 8, 1, { "a" },                std::string( "a\0 ", 3 ) },
  { "",            ',', 8, 0, {},                     "" },
  { "  \t ",       ',', 8, 0, {},                     "  \t " },
  { "a  b   c ",   ' ', 8, 3, { "a", "b", "c" },      std::string( "a\0 b\0  c\0", 9 ) },
  { "k=v;w",       ';', 8, 2, { "k=v", "w" },         std::string( "k=v\0w", 5 ) },
};

TEST( Cstr, Tokenizer ) {
  for( TokCase const & c : kToks ) {
    SCOPED_TRACE( std::string( c.text ) + " tok_max=" + std::to_string( c.tok_max ) );
    std::string text( c.text );
    // The tokenizer writes into the text, so it gets a modifiable copy with its own terminator.
    std::vector<char> buf( text.begin(), text.end() );
    buf.push_back( '\0' );
    // Starts as null pointers, so slots beyond the stored tokens must still be null afterwards.
    char * tok[8] = {};
    EXPECT_EQ( qz_cstr_tokenize( tok, c.tok_max, buf.data(), c.delim ), c.ret );
    for( ulong i = 0; i < 8; i++ ) {
      if( i < c.toks.size() ) {
        ASSERT_NE( tok[i], nullptr );
        EXPECT_EQ( std::string( tok[i] ), c.toks[i] ) << "token " << i;
      } else {
        EXPECT_EQ( tok[i], nullptr ) << "token " << i;
      }
    }
    EXPECT_EQ( std::string( buf.data(), text.size() ), c.after );
  }
  EXPECT_EQ( qz_cstr_tokenize( nullptr, 0, nullptr, ',' ), 0UL );
}

TEST( Cstr, AppendCursor ) {
  struct Field { uint x; char ws; char pm; ulong n; char const * want; };
  // The field has an exact width with the number at its right end, and a sign stands directly
  // before the digits, after the padding: " -5" is one pad, the sign and one digit.
  static const Field uints[] = {
    { 7,          '0', 0,   2,  "07" },
    { 0,          '0', 0,   2,  "00" },
    { 0,          ' ', 0,   1,  "0" },
    { 2024,       '0', 0,   4,  "2024" },
    { 5,          ' ', 0,   3,  "  5" },
    { 4294967295, '0', 0,   10, "4294967295" },
    { 4294967295, '0', 0,   12, "004294967295" },
    { 5,          ' ', '-', 3,  " -5" },
    { 12,         '0', '+', 3,  "+12" },
  };
  for( Field const & c : uints ) {
    SCOPED_TRACE( c.want );
    char buf[16];
    std::memset( buf, '#', sizeof buf );
    EXPECT_EQ( qz_cstr_append_uint_as_text( buf, c.ws, c.pm, c.x, c.n ), buf + c.n );
    EXPECT_EQ( std::string( buf, c.n ), c.want );
    // The marker right behind the field also shows that these functions add no terminator;
    // finishing the text is left to qz_cstr_fini.
    EXPECT_EQ( buf[ c.n ], '#' );
  }

  struct Fxp { ulong x; char ws; char pm; ulong f; ulong n; char const * want; };
  // The value is an integer scaled by a power of ten: 1234 with two decimals is 12.34, and one pad
  // fills the width of 6. The fraction keeps its leading zeros and at least one digit stands
  // before the point, so 0 with nine decimals takes 11 characters.
  static const Fxp fxps[] = {
    { 5000000123UL,          '0', 0,   9, 12, "05.000000123" },
    { 1UL,                   '0', 0,   9, 12, "00.000000001" },
    { 59999999999UL,         '0', 0,   9, 12, "59.999999999" },
    { 0UL,                   ' ', 0,   9, 11, "0.000000000" },
    { 1700000000000000005UL, ' ', '-', 9, 29, "        -1700000000.000000005" },
    { 1700000000000000005UL, ' ', 0,   9, 29, "         1700000000.000000005" },
    { ULONG_MAX,             ' ', 0,   9, 21, "18446744073.709551615" },
    { 1234UL,                '_', 0,   2, 6,  "_12.34" },
  };
  for( Fxp const & c : fxps ) {
    SCOPED_TRACE( c.want );
    char buf[40];
    std::memset( buf, '#', sizeof buf );
    EXPECT_EQ( qz_cstr_append_fxp10_as_text( buf, c.ws, c.pm, c.f, c.x, c.n ), buf + c.n );
    EXPECT_EQ( std::string( buf, c.n ), c.want );
    EXPECT_EQ( buf[ c.n ], '#' );
  }

  char buf[32];
  std::memset( buf, '#', sizeof buf );
  char * p = qz_cstr_init( buf );
  EXPECT_EQ( p, buf );
  p = qz_cstr_append_char( p, '[' );
  // Copies five raw bytes including the embedded zero, so the cursor moves from 1 to 6. The
  // bounded form then takes three letters of hello to reach 9 and both of hi to reach 11; null, or
  // a limit of 0, adds nothing.
  p = qz_cstr_append_text( p, "abc\0def", 5 );
  EXPECT_EQ( p, buf + 6 );
  p = qz_cstr_append_cstr_safe( p, "hello", 3 );
  EXPECT_EQ( p, buf + 9 );
  p = qz_cstr_append_cstr_safe( p, "hi", 10 );
  EXPECT_EQ( p, buf + 11 );
  p = qz_cstr_append_cstr_safe( p, nullptr, 10 );
  EXPECT_EQ( p, buf + 11 );
  p = qz_cstr_append_cstr_safe( p, "xyz", 0 );
  EXPECT_EQ( p, buf + 11 );
  qz_cstr_fini( p );
  EXPECT_EQ( std::string( buf, 12 ), std::string( "[abc\0dhelhi\0", 12 ) );
  EXPECT_EQ( buf[12], '#' );

  // The pieces built from C are T, 07, -c- and a field of 13, where 1500000000 becomes 1.500000000
  // with a minus and one leading space. That is 19 characters and a terminator in a buffer of 32.
  EXPECT_STREQ( qz_test_cstr_from_c( buf ), "T07-c- -1.500000000" );
}

TEST( Cstr, HashAppend ) {
  EXPECT_EQ( qz_cstr_hash_append( 5381UL, "" ), 5381UL );
  EXPECT_EQ( qz_cstr_hash_append( 5381UL, nullptr ), 5381UL );
  EXPECT_EQ( qz_cstr_hash_append( 0UL, "a" ), 0x61UL );
  // Each byte multiplies the hash by 33 and is then folded in with exclusive or. Multiplication
  // binds tighter than ^, so the last step needs no further brackets.
  EXPECT_EQ( qz_cstr_hash_append( 5381UL, "ab" ), ( ( 5381UL * 33UL ) ^ 0x61UL ) * 33UL ^ 0x62UL );
  /* Bytes are read unsigned. */
  EXPECT_EQ( qz_cstr_hash_append( 1UL, "\xff" ), 33UL ^ 0xffUL );
  /* Folding in pieces equals folding the whole. */
  EXPECT_EQ( qz_cstr_hash_append( qz_cstr_hash_append( 7UL, "file.c" ), "main" ),
             qz_cstr_hash_append( 7UL, "file.cmain" ) );
  /* Wraps modulo 2^64. */
  ulong h = ULONG_MAX;
  EXPECT_EQ( qz_cstr_hash_append( h, "z" ), ( h * 33UL ) ^ 0x7aUL );
}

TEST( Cstr, CompareLengthClasses ) {
  EXPECT_EQ( qz_cstr_casecmp( "Huge", "hUGE" ), 0 );
  // Only the sign of a comparison is promised, so no particular nonzero value is expected.
  EXPECT_LT( qz_cstr_casecmp( "abc", "ABD" ), 0 );
  EXPECT_GT( qz_cstr_casecmp( "b", "A" ), 0 );
  EXPECT_EQ( qz_cstr_nlen( "abcdef", 4 ), 4UL );
  EXPECT_EQ( qz_cstr_nlen( "ab", 4 ), 2UL );
  EXPECT_EQ( qz_cstr_nlen( "ab", 0 ), 0UL );
  char unterminated[3] = { 'x', 'y', 'z' };
  // There is no terminator to find, so the count must stop at the limit without reading a fourth
  // byte.
  EXPECT_EQ( qz_cstr_nlen( unterminated, 3 ), 3UL );

  /* Every class answers 0 or 1, matching the system library's. */
  for( int c = -1; c < 256; c++ ) {
    // The range is EOF and the unsigned char values, for which the library's class functions are
    // defined. They may return any nonzero value for yes, so !! reduces their answer to 0 or 1
    // before the comparison.
    SCOPED_TRACE( c );
    EXPECT_EQ( qz_isalnum ( c ), !!isalnum ( c ) );
    EXPECT_EQ( qz_isalpha ( c ), !!isalpha ( c ) );
    EXPECT_EQ( qz_iscntrl ( c ), !!iscntrl ( c ) );
    EXPECT_EQ( qz_isdigit ( c ), !!isdigit ( c ) );
    EXPECT_EQ( qz_isgraph ( c ), !!isgraph ( c ) );
    EXPECT_EQ( qz_islower ( c ), !!islower ( c ) );
    EXPECT_EQ( qz_isprint ( c ), !!isprint ( c ) );
    EXPECT_EQ( qz_ispunct ( c ), !!ispunct ( c ) );
    EXPECT_EQ( qz_isspace ( c ), !!isspace ( c ) );
    EXPECT_EQ( qz_isupper ( c ), !!isupper ( c ) );
    EXPECT_EQ( qz_isxdigit( c ), !!isxdigit( c ) );
    EXPECT_EQ( qz_isascii ( c ), !!isascii ( c ) );
    EXPECT_EQ( qz_isblank ( c ), !!isblank ( c ) );
  }
  EXPECT_EQ( qz_isupper( 'A' ), 1 );
  EXPECT_EQ( qz_isspace( '\v' ), 1 );
}

}
