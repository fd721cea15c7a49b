/*
 * Tests the integer helpers for alignment, selection, bit counting, byte order, rotation, absolute
 * value and hashing. EdgeCases gathers each result with its expected value in one table and
 * compares them in a single loop, so a new case needs just a new row. The hash is also checked for
 * collisions on a sample of inputs.
 */
#include <gtest/gtest.h>

#include "util/bits/qz_bits.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// Results of all widths are widened to ulong to share one table. A negative result is
// sign-extended on the way, so its expected value needs the same conversion, as in (ulong)-3L.
struct UlongCase {
  char const * what;
  ulong got;
  ulong want;
};

TEST( Bits, EdgeCases ) {
  // Holds each hex digit once, which gives 32 set bits, and eight different bytes, so a byte swap
  // that misplaces one of them shows.
  ulong const x = 0x0123456789abcdefUL;
  // Rows worth knowing: rounding 2^64-7 up to a multiple of 8 reaches 2^64 and wraps to 0.
  // Rotation counts act modulo 32, so -1 is a left rotation by 31 and turns 0x80000001 into
  // 0xC0000000. The absolute value of INT_MIN is 2^31, which no int can hold, hence the unsigned
  // result.
  UlongCase const cases[] = {
    { "align_up(0,8)",          qz_ulong_align_up( 0, 8 ),                 0 },
    { "align_up(9,8)",          qz_ulong_align_up( 9, 8 ),                 16 },
    { "align_up(16,8)",         qz_ulong_align_up( 16, 8 ),                16 },
    { "align_up(2^64-7,8)",     qz_ulong_align_up( ~0UL - 6, 8 ),          0 },
    { "align_up(2^64-1,4096)",  qz_ulong_align_up( ~0UL, 4096 ),           0 },
    { "is_aligned(x,1)",        (ulong)qz_ulong_is_aligned( x, 1 ),        1 },
    { "is_aligned(~0,1)",       (ulong)qz_ulong_is_aligned( ~0UL, 1 ),     1 },
    { "is_aligned(64,32)",      (ulong)qz_ulong_is_aligned( 64, 32 ),      1 },
    { "is_aligned(65,32)",      (ulong)qz_ulong_is_aligned( 65, 32 ),      0 },
    { "uint_is_aligned(48,16)", (ulong)qz_uint_is_aligned( 48, 16 ),       1 },
    { "uint_is_aligned(40,16)", (ulong)qz_uint_is_aligned( 40, 16 ),       0 },
    { "min",                    qz_ulong_min( 3, 7 ),                      3 },
    { "long_min",               (ulong)qz_long_min( -3, 7 ),               (ulong)-3L },
    { "int_max",                (ulong)qz_int_max( -3, 7 ),                7 },
    { "if true",                qz_ulong_if( 5, 10, 20 ),                  10 },
    { "if false",               qz_ulong_if( 0, 10, 20 ),                  20 },
    { "char_if",                (ulong)qz_char_if( 0, 'a', 'b' ),          'b' },
    { "popcnt(0)",              (ulong)qz_ulong_popcnt( 0 ),               0 },
    { "popcnt(~0)",             (ulong)qz_ulong_popcnt( ~0UL ),            64 },
    { "popcnt(x)",              (ulong)qz_ulong_popcnt( x ),               32 },
    { "popcnt(1<<63)",          (ulong)qz_ulong_popcnt( 1UL << 63 ),       1 },
    { "find_lsb(1)",            (ulong)qz_ulong_find_lsb( 1 ),             0 },
    { "find_lsb(1<<63)",        (ulong)qz_ulong_find_lsb( 1UL << 63 ),     63 },
    { "find_lsb(0x50)",         (ulong)qz_ulong_find_lsb( 0x50 ),          4 },
    { "uint_bswap",             qz_uint_bswap( 0x01020304U ),              0x04030201U },
    { "ulong_bswap",            qz_ulong_bswap( x ),                       0xefcdab8967452301UL },
    { "rotl(x,0)",              qz_uint_rotate_left( 0x80000001U, 0 ),     0x80000001U },
    { "rotl(x,32)",             qz_uint_rotate_left( 0x80000001U, 32 ),    0x80000001U },
    { "rotl(x,-32)",            qz_uint_rotate_left( 0x80000001U, -32 ),   0x80000001U },
    { "rotl(x,-1)",             qz_uint_rotate_left( 0x80000001U, -1 ),    0xC0000000U },
    { "rotl(x,1)",              qz_uint_rotate_left( 0x80000001U, 1 ),     0x00000003U },
    { "rotl(x,33)",             qz_uint_rotate_left( 0x80000001U, 33 ),    0x00000003U },
    { "int_abs(min)",           qz_int_abs( INT_MIN ),                     1UL << 31 },
    { "int_abs(-5)",            qz_int_abs( -5 ),                          5 },
    { "int_abs(5)",             qz_int_abs( 5 ),                           5 },
    { "long_abs(min)",          qz_long_abs( LONG_MIN ),                   1UL << 63 },
    { "long_abs(-1)",           qz_long_abs( -1L ),                        1 },
    { "hash(0)",                qz_ulong_hash( 0 ),                        0 },
    /* The finaliser step by step for x = 1. */
    { "hash(1)",                qz_ulong_hash( 1 ),                        0xb456bcfc34c2cb2cUL },
  };
  for( UlongCase const & c : cases ) {
    // Names the failing row, since the check below has the same source line for all of them.
    SCOPED_TRACE( c.what );
    EXPECT_EQ( c.got, c.want );
  }
}

TEST( Bits, HashIsBijectiveOnASample ) {
  /* Distinct inputs give distinct outputs; the finaliser is invertible. */
  std::vector<ulong> out;
  // The largest input is 4095 * 0x10001, far below 2^64, so the inputs themselves cannot collide.
  for( ulong i = 0; i < 4096; i++ ) out.push_back( qz_ulong_hash( i * 0x10001UL ) );
  // Sorting puts equal outputs side by side, where adjacent_find sees them; it returns end() when
  // there are none.
  std::sort( out.begin(), out.end() );
  EXPECT_EQ( std::adjacent_find( out.begin(), out.end() ), out.end() );
}

} // namespace
