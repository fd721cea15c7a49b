/*
 * Checks the derivative expansions for sizes 16 to 256, and their scale tables, against a scalar
 * model and known values. Coefficient j of a polynomial sits in vector j, and each of the 32 byte
 * lanes carries a polynomial of its own. run() loads the vectors, applies one expansion in place
 * and stores the result for comparison lane by lane.
 */
#include <gtest/gtest.h>

#include "vellum/reedsol/qz_reedsol_fderiv.h"

#include "qz_test_fft.h"
#include "qz_test_gf.h"

#include <array>
#include <map>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;
using lanes = std::vector<std::array<uint8_t, 32>>;

struct fderiv_case {
  unsigned n;
  void (*fderiv)( gf_t * v );
};

// n is pasted into a macro name, so it must be a literal number. The lambda captures nothing and
// so converts to a plain function pointer.
#define FDERIV_CASE( n ) { n, []( gf_t * v ) { QZ_REEDSOL_GENERATE_FDERIV( n, QZ_TEST_LANES_##n( v, 0 ) ); } }

fderiv_case const kCases[] = {
  FDERIV_CASE( 16 ), FDERIV_CASE( 32 ), FDERIV_CASE( 64 ), FDERIV_CASE( 128 ), FDERIV_CASE( 256 ),
};

// in must hold exactly c.n vectors, at most 256: the expansion works on the first n entries of v,
// and only in.size() of them are loaded.
lanes
run( fderiv_case const & c, lanes const & in ) {
  gf_t v[ 256 ];
  for( size_t i = 0; i < in.size(); i++ ) v[i] = gf_ldu( in[i].data() );
  c.fderiv( v );
  lanes out( in.size() );
  for( size_t i = 0; i < in.size(); i++ ) gf_stu( out[i].data(), v[i] );
  return out;
}

/* The body's scale factors: B_j is the product of the derivatives D_t of
   Wh_t over the set bits t >= 1 of j, C_j its inverse. */
TEST( ReedsolFderivConstants, ScaleFactors ) {
  bytes const B{ QZ_REEDSOL_PRIVATE_FDERIV_SCALE };
  bytes const C{ QZ_REEDSOL_PRIVATE_FDERIV_UNSCALE };
  ASSERT_EQ( B.size(), 256U );
  ASSERT_EQ( C.size(), 256U );
  // Bit 0 of j adds no factor, so 2i and 2i+1 share an entry and j / 2 indexes the list.
  uint8_t const b_even[ 16 ] = { 1, 122, 32, 251, 41, 118, 73, 102, 31, 127, 199, 91, 32, 251, 116, 22 };
  uint8_t const c_even[ 16 ] = { 1, 6, 108, 117, 208, 218, 136, 23, 42, 252, 158, 99, 108, 117, 233, 76 };
  for( unsigned j = 0; j < 32; j++ ) {
    EXPECT_EQ( B[j], b_even[ j / 2 ] ) << "j=" << j;
    EXPECT_EQ( C[j], c_even[ j / 2 ] ) << "j=" << j;
  }
  // 96 has bits 5 and 6 set, so its B is the field product of the entries for 32 and 64: 194 * 232
  // = 120.
  struct { unsigned j; uint8_t b, c; } const more[] = {
    { 32, 194, 165 }, { 64, 232, 250 }, { 96, 120, 219 }, { 128, 71, 4 },
    { 192, 58, 207 }, { 254, 185, 100 }, { 255, 185, 100 },
  };
  for( auto const & m : more ) {
    EXPECT_EQ( B[m.j], m.b ) << "j=" << m.j;
    EXPECT_EQ( C[m.j], m.c ) << "j=" << m.j;
  }
  for( unsigned j = 0; j < 256; j++ ) EXPECT_EQ( qz_test::gf_mul( B[j], C[j] ), 1 ) << "j=" << j;
}

/* Random coefficients, one polynomial per byte lane, against the scalar
   derivative taken in ordinary powers. */
TEST( ReedsolFderiv, MatchesTheScalarDerivative ) {
  qz_test::rng r( 2104 );
  for( fderiv_case const & c : kCases ) {
    SCOPED_TRACE( testing::Message() << "n=" << c.n );
    for( int rep = 0; rep < 2; rep++ ) {
      lanes in( c.n );
      for( auto & x : in ) r.fill( x.data(), 32 );
      lanes out = run( c, in );
      bytes d( c.n );
      for( unsigned l = 0; l < 32; l++ ) {
        // Gathers one lane across all vectors, which gives the coefficients of a single
        // polynomial.
        for( unsigned j = 0; j < c.n; j++ ) d[j] = in[j][l];
        bytes want = qz_test::novel_derivative( d.data(), c.n );
        for( unsigned j = 0; j < c.n; j++ ) ASSERT_EQ( out[j][l], want[j] ) << "lane " << l << " coefficient " << j;
      }
    }
  }
}

/* Single basis polynomials with known derivatives, in byte lane 5 only:
   X_(2^t)' = D_t, X_3' = 122 X_1 + X_2, X_15' = X_14 + 122 X_13 + 32 X_11 +
   41 X_7; a constant's derivative is 0. */
TEST( ReedsolFderiv, KnownDerivatives ) {
  uint8_t const D[ 8 ] = { 1, 122, 32, 41, 31, 194, 232, 71 };
  struct row { unsigned n, j; std::map<unsigned, uint8_t> want; };
  std::vector<row> rows = {
    { 16, 0, {} },
    { 16, 3, { { 1, 122 }, { 2, 1 } } },
    { 16, 15, { { 14, 1 }, { 13, 122 }, { 11, 32 }, { 7, 41 } } },
  };
  for( unsigned t = 0; t < 8; t++ ) rows.push_back( { 256, 1U << t, { { 0, D[t] } } } );
  rows.push_back( { 256, 255, {} } );
  // All eight bits of 255 are set, so each t adds one term at 255 - 2^t; t = 3 gives 41 at 247.
  for( unsigned t = 0; t < 8; t++ ) rows.back().want[ 255 - ( 1U << t ) ] = D[t];
  for( row const & w : rows ) {
    SCOPED_TRACE( testing::Message() << "n=" << w.n << " X_" << w.j );
    fderiv_case const * c = nullptr;
    for( fderiv_case const & k : kCases ) if( k.n == w.n ) c = &k;
    ASSERT_NE( c, nullptr );
    lanes in( w.n );
    for( auto & x : in ) x.fill( 0 );
    in[ w.j ][5] = 1;
    lanes out = run( *c, in );
    for( unsigned m = 0; m < w.n; m++ ) {
      auto it = w.want.find( m );
      for( unsigned l = 0; l < 32; l++ ) {
        // Coefficients missing from want must be 0, and so must every lane but 5, which shows that
        // lanes do not mix.
        ASSERT_EQ( out[m][l], l == 5 && it != w.want.end() ? it->second : 0 ) << "coefficient " << m << " lane " << l;
      }
    }
  }
}

} // namespace
