#include <gtest/gtest.h>

#include "ppt_check.h"

#include "qz_test_fft.h"
#include "qz_test_gf.h"

#include <initializer_list>

extern "C" int qz_test_ppt_from_c( void );

namespace {

using namespace ppt_test;
using bytes = std::vector<uint8_t>;

std::vector<pivot>
all_pivots() {
  std::vector<pivot> v = kForms;
  v.insert( v.end(), kKernels.begin(), kKernels.end() );
  return v;
}

testing::Message
name( pivot const & pv ) {
  return testing::Message() << ( pv.form ? "form " : "kernel " ) << pv.n << "_" << pv.k;
}

/* The first pivot of (n, k), form or kernel, for the worked values. */
pivot const *
any_of( unsigned n, unsigned k ) {
  for( pivot const & pv : kForms ) if( pv.n == n && pv.k == k ) return &pv;
  return find_pivot( kKernels, n, k );
}

/* The slots with byte v[i] in slot i, zero up to n. */
slots
padded( bytes v, unsigned n ) {
  v.resize( n );
  return broadcast( v );
}

/* The forward transform of size n at shift n (the next block of points). */
void
fft_next_block( unsigned n, gf_t * v ) {
  switch( n ) {
    case 16:  QZ_REEDSOL_GENERATE_FFT( 16, 16, QZ_TEST_LANES_16( v, 0 ) ); break;
    case 32:  QZ_REEDSOL_GENERATE_FFT( 32, 32, QZ_TEST_LANES_32( v, 0 ) ); break;
    case 64:  QZ_REEDSOL_GENERATE_FFT( 64, 64, QZ_TEST_LANES_64( v, 0 ) ); break;
    case 128: QZ_REEDSOL_GENERATE_FFT( 128, 128, QZ_TEST_LANES_128( v, 0 ) ); break;
    default:  FAIL() << "no transform of size " << n;
  }
}

/* Any input: the output is the one the definition fixes. */
TEST( Ppt, EveryPivotMeetsItsDefinition ) {
  qz_test::rng r( 1 );
  for( pivot const & pv : all_pivots() ) {
    SCOPED_TRACE( name( pv ) );
    for( int trial = 0; trial < 3; trial++ ) {
      slots in = random_slots( r, pv.n );
      slots out = run_pivot( pv, in );
      ASSERT_EQ( definition_error( pv.k, in, out ), "" );
    }
  }
}

/* The encoders' use: data below k, zero coefficients above.  The returned
   values are the Reed-Solomon parity that Lagrange interpolation gives,
   and the returned coefficients, padded with zeros, give the next block of
   parity through the forward transform at shift n. */
TEST( Ppt, ZeroCoefficientsGiveTheParity ) {
  qz_test::rng r( 2 );
  for( pivot const & pv : all_pivots() ) {
    SCOPED_TRACE( name( pv ) );
    slots in = random_slots( r, pv.n );
    for( unsigned i = pv.k; i < pv.n; i++ ) in[i].fill( 0 );
    std::vector<bytes> data( pv.k );
    for( unsigned i = 0; i < pv.k; i++ ) data[i].assign( in[i].begin(), in[i].end() );
    std::vector<bytes> code = qz_test::rs_codeword( data, 2 * pv.n - pv.k );

    slots out = run_pivot( pv, in );
    for( unsigned i = pv.k; i < pv.n; i++ ) {
      ASSERT_EQ( bytes( out[i].begin(), out[i].end() ), code[i] ) << "point " << i;
    }

    gf_t v[ 128 ];
    for( unsigned i = 0; i < pv.n; i++ ) v[i] = i < pv.k ? gf_ldu( out[i].data() ) : gf_zero();
    fft_next_block( pv.n, v );
    for( unsigned i = 0; i < pv.n; i++ ) {
      bytes got( 32 );
      gf_stu( got.data(), v[i] );
      ASSERT_EQ( got, code[pv.n + i] ) << "point " << pv.n + i;
    }
  }
}

/* Polynomials with plain answers, zero coefficients above k: a constant v
   (coefficient 0 is v, every value v), x (coefficient 1 is 1, the value at
   j is j; for k = 1, with value v at 0 and coefficient t of X_1, the value
   at j is v + t j) and basis elements X_j (coefficient j is 1, the values
   those of X_j). */
TEST( Ppt, PolynomialsWithKnownCoefficients ) {
  qz_test::rng r( 3 );
  for( pivot const & pv : all_pivots() ) {
    SCOPED_TRACE( name( pv ) );
    unsigned n = pv.n, k = pv.k;

    uint8_t v = (uint8_t)( r.byte() | 1 );
    bytes in( n ), want( n );
    for( unsigned i = 0; i < n; i++ ) { in[i] = i < k ? v : 0; want[i] = i == 0 || i >= k ? v : 0; }
    EXPECT_EQ( difference( run_pivot( pv, broadcast( in ) ), broadcast( want ) ), "" ) << "constant " << (int)v;

    if( k >= 2 ) {
      for( unsigned i = 0; i < n; i++ ) { in[i] = i < k ? (uint8_t)i : 0; want[i] = i == 1 || i >= k ? (uint8_t)i : 0; }
    } else {
      uint8_t t = r.byte();
      for( unsigned i = 0; i < n; i++ ) { in[i] = i == 0 ? v : i == 1 ? t : 0; want[i] = i == 0 ? v : (uint8_t)( v ^ qz_test::gf_mul( t, (uint8_t)i ) ); }
    }
    EXPECT_EQ( difference( run_pivot( pv, broadcast( in ) ), broadcast( want ) ), "" ) << "x";

    for( unsigned j : { 1U, k / 2, n / 2, k - 1 } ) {
      if( j == 0 || j >= k ) continue;
      for( unsigned i = 0; i < n; i++ ) {
        uint8_t x = qz_test::novel_basis( j, (uint8_t)i );
        in[i] = i < k ? x : 0;
        want[i] = i >= k ? x : i == j ? 1 : 0;
      }
      EXPECT_EQ( difference( run_pivot( pv, broadcast( in ) ), broadcast( want ) ), "" ) << "X_" << j;
    }
  }
}

TEST( Ppt, WorkedExamples ) {
  struct { unsigned n, k; bytes in, want; } const rows[] = {
    { 16, 5, { 1, 2, 3, 4, 5 },
      { 1, 3, 12, 4, 64, 30, 39, 56, 199, 180, 5, 114, 222, 181, 60, 83 } },
    { 32, 17, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17 },
      { 1, 3, 12, 4, 224, 40, 32, 8, 34, 80, 239, 205, 129, 93, 160, 16, 216,
        147, 210, 63, 100, 106, 79, 150, 166, 122, 219, 126, 70, 109, 137, 115 } },
  };
  for( auto const & row : rows ) {
    SCOPED_TRACE( testing::Message() << row.n << "_" << row.k );
    pivot const * pv = any_of( row.n, row.k );
    ASSERT_NE( pv, nullptr );
    EXPECT_EQ( difference( run_pivot( *pv, padded( row.in, row.n ) ), broadcast( row.want ) ), "" );
  }
}

TEST( Ppt, HeaderIsValidC ) {
  EXPECT_EQ( qz_test_ppt_from_c(), 0 );
}

uint8_t
first( std::initializer_list<int> list ) { return (uint8_t)*list.begin(); }

/* The constant c of every split the forms make, the first of its block's
   forward constants, is Wh_t(b) with 2^t half the block. */
TEST( Ppt, SplitConstants ) {
#define SPLIT( m, b, c ) { m, b, c, first( { QZ_REEDSOL_FFT_CONSTANTS_##m##_##b } ) }
  struct { unsigned m, b; uint8_t c, list; } const rows[] = {
    SPLIT( 4, 0, 0 ),    SPLIT( 4, 4, 6 ),     SPLIT( 4, 8, 28 ),    SPLIT( 4, 12, 26 ),   SPLIT( 4, 16, 120 ),
    SPLIT( 4, 20, 126 ), SPLIT( 4, 24, 100 ),  SPLIT( 4, 28, 98 ),   SPLIT( 4, 32, 237 ),  SPLIT( 4, 36, 235 ),
    SPLIT( 4, 40, 241 ), SPLIT( 4, 44, 247 ),  SPLIT( 4, 48, 149 ),  SPLIT( 4, 52, 147 ),  SPLIT( 4, 56, 137 ),
    SPLIT( 4, 60, 143 ), SPLIT( 4, 64, 179 ),
    SPLIT( 8, 0, 0 ),    SPLIT( 8, 8, 22 ),    SPLIT( 8, 16, 97 ),   SPLIT( 8, 24, 119 ),  SPLIT( 8, 32, 38 ),
    SPLIT( 8, 40, 48 ),  SPLIT( 8, 48, 71 ),   SPLIT( 8, 56, 81 ),   SPLIT( 8, 64, 183 ),
    SPLIT( 16, 0, 0 ),   SPLIT( 16, 16, 11 ),  SPLIT( 16, 32, 174 ), SPLIT( 16, 48, 165 ), SPLIT( 16, 64, 33 ),
    SPLIT( 32, 0, 0 ),   SPLIT( 32, 32, 71 ),  SPLIT( 32, 64, 189 ),
    SPLIT( 64, 0, 0 ),   SPLIT( 64, 64, 218 ),
    SPLIT( 128, 0, 0 ),
  };
#undef SPLIT
  for( auto const & row : rows ) {
    SCOPED_TRACE( testing::Message() << "m=" << row.m << " b=" << row.b );
    EXPECT_EQ( row.list, row.c );
    EXPECT_EQ( qz_test::subspace_hat( (unsigned)__builtin_ctz( row.m / 2 ), (uint8_t)row.b ), row.c );
  }
}

} // namespace
