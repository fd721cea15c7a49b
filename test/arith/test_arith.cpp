/*
 * Checks the 32-lane GF(2^8) vector arithmetic against the scalar qz_test::gf_mul. For products,
 * iota loads 32 consecutive bytes, a multiply macro applies one factor, and expect_products
 * compares the result lane by lane; both multiply macros go through all 65,536 byte pairs this
 * way. The other tests cover the bitwise operations, the unaligned load and store, and the lookup
 * tables entry by entry.
 */
#include <gtest/gtest.h>

// Has to stand before the include, because a header sees only the macros defined ahead of it.
#define QZ_REEDSOL_ARITH_IMPL 1
#include "vellum/reedsol/qz_reedsol_arith_avx2.h"

#include "qz_test_gf.h"

#include <cstring>

namespace {

using qz_test::gf_mul;

// The sum wraps at 256; the product sweeps use bases in steps of 32 up to 224, so their last lane
// is exactly 255.
gf_t
iota( uchar base ) {
  uchar b[32];
  for( int i = 0; i < 32; i++ ) b[i] = (uchar)( base + i );
  return gf_ldu( b );
}

void
expect_products( gf_t got, uchar base, uchar c ) {
  uchar out[32];
  gf_stu( out, got );
  for( int i = 0; i < 32; i++ ) {
    ASSERT_EQ( out[i], gf_mul( (uchar)( base + i ), c ) ) << "a=" << ( base + i ) << " c=" << (int)c;
  }
}

TEST( ReedsolArith, CheckProducts ) {
  // Products are reduced by 0x11D: 0x80 * 2 is 0x100, and 0x100 ^ 0x11D is 0x1D; 2 * 142 is 0x11C,
  // which reduces to 1.
  struct { uchar a, b, p; } const cases[] = {
    { 0x80, 2, 0x1D }, { 16, 16, 0x1D }, { 0x53, 0xCA, 0x8F },
    { 2, 142, 1 }, { 16, 216, 1 }, { 0xFF, 0xFF, 226 },
  };
  for( auto const & c : cases ) {
    EXPECT_EQ( gf_mul( c.a, c.b ), c.p );
    uchar out[32];
    gf_stu( out, GF_MUL_VAR( wb_bcast( c.a ), c.b ) );
    // Lanes 0 and 31 lie in different 128-bit halves, so a result that is right in one half only
    // is noticed.
    EXPECT_EQ( out[0], c.p );
    EXPECT_EQ( out[31], c.p );
  }
  uchar out[32];
  gf_stu( out, GF_MUL( wb_bcast( 0x80 ), 2 ) );
  for( int i = 0; i < 32; i++ ) EXPECT_EQ( out[i], 0x1D );
}

TEST( ReedsolArith, EveryProductThroughMulVar ) {
  /* All 65,536 pairs: 8 vectors of 32 consecutive a for each c. */
  for( unsigned c = 0; c < 256; c++ ) {
    for( unsigned base = 0; base < 256; base += 32 ) {
      expect_products( GF_MUL_VAR( iota( (uchar)base ), c ), (uchar)base, (uchar)c );
    }
  }
}

/* GF_MUL needs a constant: expand it for every c with a template. */
template <unsigned C>
void
check_const_mul() {
  for( unsigned base = 0; base < 256; base += 32 ) {
    expect_products( GF_MUL( iota( (uchar)base ), C ), (uchar)base, (uchar)C );
  }
  // The constexpr form ends the recursion at C = 255; a plain if would still instantiate the next
  // template, and so on without end.
  if constexpr( C + 1 < 256 ) check_const_mul<C + 1>();
}

TEST( ReedsolArith, EveryProductThroughConstantMul ) {
  check_const_mul<0>();
}

TEST( ReedsolArith, ZeroAndOneAndAny ) {
  gf_t a = iota( 200 );
  uchar want[32], out[32];
  gf_stu( want, a );
  gf_stu( out, GF_MUL( a, 1 ) );
  EXPECT_EQ( 0, std::memcmp( out, want, 32 ) );
  gf_stu( out, GF_MUL_VAR( a, 1 ) );
  EXPECT_EQ( 0, std::memcmp( out, want, 32 ) );
  EXPECT_EQ( GF_ANY( GF_MUL( a, 0 ) ), 0 );
  EXPECT_EQ( GF_ANY( GF_MUL_VAR( a, 0 ) ), 0 );

  EXPECT_EQ( GF_ANY( gf_zero() ), 0 );
  uchar b[32] = { 0 };
  b[31] = 0x80;
  EXPECT_EQ( GF_ANY( gf_ldu( b ) ), 1 );
  b[31] = 0;
  b[7] = 0x01;
  EXPECT_EQ( GF_ANY( gf_ldu( b ) ), 1 );

  gf_t x = iota( 1 ), y = iota( 77 );
  gf_stu( out, GF_ADD( x, y ) );
  for( int i = 0; i < 32; i++ ) EXPECT_EQ( out[i], (uchar)( ( 1 + i ) ^ ( 77 + i ) ) );
  gf_stu( out, GF_OR( x, y ) );
  for( int i = 0; i < 32; i++ ) EXPECT_EQ( out[i], (uchar)( ( 1 + i ) | ( 77 + i ) ) );
}

TEST( ReedsolArith, UnalignedLoadStoreTouchExactly32Bytes ) {
  uchar buf[80];
  for( int i = 0; i < 80; i++ ) buf[i] = (uchar)i;
  gf_t v = gf_ldu( buf + 3 );
  uchar dst[80];
  std::memset( dst, 0xEE, sizeof dst );
  gf_stu( dst + 7, v );
  // v holds 3 to 34 and lands in dst[7] to dst[38]; the 0xEE bytes on both sides show a store that
  // is too wide or misplaced.
  for( int i = 0; i < 80; i++ ) {
    if( i >= 7 && i < 39 ) EXPECT_EQ( dst[i], i - 7 + 3 );
    else                   EXPECT_EQ( dst[i], 0xEE );
  }
}

TEST( ReedsolArith, TableMatchesTheBuildingRule ) {
  ASSERT_EQ( qz_reedsol_arith_consts_avx_mul_sz, 16384UL );
  EXPECT_EQ( (ulong)qz_reedsol_arith_consts_avx_mul % 128, 0UL );
  EXPECT_EQ( (ulong)&qz_reedsol_arith_consts_avx_mul_sz % 8, 0UL );
  uchar const * t = qz_reedsol_arith_consts_avx_mul;
  for( unsigned r = 0; r < 512; r++ ) {
    // Rows 0 to 255 hold c times a low nibble, rows 256 to 511 c times a high nibble, each 16-byte
    // run stored twice. A full product is the XOR of two entries: 2 * 0x91 is t[row 2][1] ^ t[row
    // 258][9] = 2 ^ 61 = 63.
    unsigned c = r & 255;
    for( unsigned x = 0; x < 16; x++ ) {
      uchar v = gf_mul( (uchar)c, (uchar)( r < 256 ? x : 16 * x ) );
      ASSERT_EQ( t[32 * r + x], v ) << r;
      ASSERT_EQ( t[32 * r + 16 + x], v ) << r;
    }
  }
  /* The rows the documentation lists. */
  uchar const row258[16] = { 0, 32, 64, 96, 128, 160, 192, 224, 29, 61, 93, 125, 157, 189, 221, 253 };
  for( int h = 0; h < 2; h++ ) {
    for( unsigned x = 0; x < 16; x++ ) {
      EXPECT_EQ( t[32 * 0 + 16 * h + x], 0 );
      EXPECT_EQ( t[32 * 1 + 16 * h + x], x );
      EXPECT_EQ( t[32 * 2 + 16 * h + x], 2 * x );
      EXPECT_EQ( t[32 * 16 + 16 * h + x], 16 * x );
      EXPECT_EQ( t[32 * 258 + 16 * h + x], row258[x] );
      EXPECT_EQ( t[32 * 32 + 16 * h + x], row258[x] );
    }
  }
}

TEST( ReedsolArith, Scale4Table ) {
  uchar const want16_31[16] = { 29, 13, 61, 45, 93, 77, 125, 109, 157, 141, 189, 173, 221, 205, 253, 237 };
  // Below 16 the product with 16 still fits a byte; from 16 on it is reduced, as in 17 * 16 =
  // 0x110, and 0x110 ^ 0x11D = 13.
  for( unsigned c = 0; c < 16; c++ ) EXPECT_EQ( qz_reedsol_arith_scale4[c], 16 * c );
  for( unsigned c = 0; c < 16; c++ ) EXPECT_EQ( qz_reedsol_arith_scale4[16 + c], want16_31[c] );
  for( unsigned c = 0; c < 256; c++ ) {
    EXPECT_EQ( qz_reedsol_arith_scale4[c], gf_mul( (uchar)c, 16 ) );
    EXPECT_EQ( QZ_GF_SCALE4_CONST( c ), gf_mul( (uchar)c, 16 ) );
  }
  EXPECT_EQ( qz_reedsol_arith_scale4[16], 0x1D );
  /* 216 reads rows 216 and 1; 16 reads rows 16 and 29. */
  EXPECT_EQ( qz_reedsol_arith_scale4[216], 1 );
  EXPECT_EQ( qz_reedsol_arith_scale4[16], 29 );
}

} // namespace
