/*
 * Models the basis by brute force over GF(2^8). The first call that needs them builds tables with
 * the value of each basis polynomial at each point and its coefficients in ordinary powers;
 * evaluation then reads the values, while the conversions and the derivative read the
 * coefficients. subspace() works straight from the product and must stay independent of the
 * tables, because their constructor calls it.
 */
#include "qz_test_fft.h"
#include "qz_test_gf.h"

namespace qz_test {

namespace {

/* Wh_t(x) and X_j(x) for every t, j and x, and every X_j in ordinary
   powers, built once. */
struct novel_tables {
  uint8_t hat[ 8 ][ 256 ];
  uint8_t basis[ 256 ][ 256 ];            /* X_j(x) */
  std::vector<uint8_t> basis_poly[ 256 ]; /* X_j: j+1 coefficients */

  novel_tables() {
    for( unsigned t = 0; t < 8; t++ ) {
      // 2^t is not among the roots 0 .. 2^t-1, so the value inverted is not 0; scaling by the
      // inverse makes hat[t][2^t] = 1.
      uint8_t norm_inv = gf_inv( subspace( t, (uint8_t)( 1U << t ) ) );
      for( unsigned x = 0; x < 256; x++ ) hat[t][x] = gf_mul( subspace( t, (uint8_t)x ), norm_inv );
    }
    for( unsigned j = 0; j < 256; j++ ) {
      for( unsigned x = 0; x < 256; x++ ) {
        uint8_t r = 1;
        for( unsigned t = 0; t < 8; t++ ) if( j & ( 1U << t ) ) r = gf_mul( r, hat[t][x] );
        basis[j][x] = r;
      }
    }
    /* Wh_t in ordinary powers: the product of (x + u), scaled. */
    std::vector<uint8_t> hat_poly[ 8 ];
    for( unsigned t = 0; t < 8; t++ ) {
      std::vector<uint8_t> p{ 1 };
      // For t = 1: x (x + 1) = x^2 + x, held as { 0, 1, 1 }, lowest power first.
      for( unsigned u = 0; u < ( 1U << t ); u++ ) p = poly_mul( p, { (uint8_t)u, 1 } );
      uint8_t norm_inv = gf_inv( subspace( t, (uint8_t)( 1U << t ) ) );
      for( uint8_t & c : p ) c = gf_mul( c, norm_inv );
      hat_poly[t] = p;
    }
    basis_poly[0] = { 1 };
    for( unsigned j = 1; j < 256; j++ ) {
      unsigned top = 7;
      while( !( j & ( 1U << top ) ) ) top--;
      // j without its top bit is below j, so that entry is ready: X_6 is X_2 times Wh_2, of degree
      // 2 + 4.
      basis_poly[j] = poly_mul( basis_poly[ j - ( 1U << top ) ], hat_poly[top] );
    }
  }

  static std::vector<uint8_t>
  poly_mul( std::vector<uint8_t> const & a, std::vector<uint8_t> const & b ) {
    // Both factors need at least one coefficient, or the size would wrap.
    std::vector<uint8_t> r( a.size() + b.size() - 1 );
    for( size_t i = 0; i < a.size(); i++ )
      for( size_t j = 0; j < b.size(); j++ ) r[i + j] ^= gf_mul( a[i], b[j] );
    return r;
  }
};

novel_tables const &
tables() {
  static novel_tables const t;
  return t;
}

} // namespace

uint8_t
subspace( unsigned t, uint8_t x ) {
  uint8_t r = 1;
  for( unsigned u = 0; u < ( 1U << t ); u++ ) r = gf_mul( r, (uint8_t)( x ^ u ) );
  return r;
}

uint8_t
subspace_hat( unsigned t, uint8_t x ) {
  return tables().hat[t][x];
}

uint8_t
novel_basis( unsigned j, uint8_t x ) {
  return tables().basis[j][x];
}

uint8_t
novel_eval( uint8_t const * d, size_t n, uint8_t x ) {
  novel_tables const & tb = tables();
  uint8_t acc = 0;
  for( size_t j = 0; j < n; j++ ) acc ^= gf_mul( d[j], tb.basis[j][x] );
  return acc;
}

std::vector<uint8_t>
novel_to_monomial( uint8_t const * d, size_t n ) {
  std::vector<uint8_t> m( n );
  for( size_t j = 0; j < n; j++ ) {
    std::vector<uint8_t> const & p = tables().basis_poly[j];
    for( size_t i = 0; i < p.size(); i++ ) m[i] ^= gf_mul( d[j], p[i] );
  }
  return m;
}

std::vector<uint8_t>
monomial_to_novel( uint8_t const * m, size_t n ) {
  /* X_j has degree j: peel off the top power, highest first. */
  std::vector<uint8_t> rest( m, m + n ), d( n );
  for( size_t j = n; j-- > 0; ) {
    std::vector<uint8_t> const & p = tables().basis_poly[j];
    // The leading coefficient p[j] is not 0, and the loop below clears rest[j].
    d[j] = gf_div( rest[j], p[j] );
    for( size_t i = 0; i <= j; i++ ) rest[i] ^= gf_mul( d[j], p[i] );
  }
  return d;
}

std::vector<uint8_t>
novel_derivative( uint8_t const * d, size_t n ) {
  // With n = 4, m = { a, b, c, d } gives dm = { b, 0, d, 0 }.
  std::vector<uint8_t> m = novel_to_monomial( d, n ), dm( n );
  /* (x^i)' = i x^(i-1), and i is 0 or 1 in characteristic 2. */
  for( size_t i = 1; i < n; i += 2 ) dm[i - 1] = m[i];
  return monomial_to_novel( dm.data(), n );
}

} // namespace qz_test
