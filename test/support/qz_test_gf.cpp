/*
 * Does field arithmetic on single bytes without tables: gf_mul is the base, and powers, inverses
 * and quotients follow from it in turn. The interpolation and the codeword are built on these,
 * with XOR serving as both addition and subtraction, and no state is kept between calls.
 */
#include "qz_test_gf.h"

namespace qz_test {

uint8_t
gf_mul( uint8_t a, uint8_t b ) {
  unsigned x = a, p = 0;
  for( unsigned y = b; y; y >>= 1 ) {
    if( y & 1 ) p ^= x;
    x <<= 1;
    // Bit 8 stands for x^8 and is reduced at once, so that x stays a byte: 0x80 doubles to 0x100
    // and becomes 0x1D.
    if( x & 0x100 ) x ^= 0x11D;
  }
  return (uint8_t)p;
}

uint8_t
gf_pow( uint8_t a, unsigned e ) {
  uint8_t r = 1;
  while( e-- ) r = gf_mul( r, a );
  return r;
}

uint8_t
gf_inv( uint8_t a ) {
  /* a^254 = a^-1 in a group of order 255. */
  return gf_pow( a, 254 );
}

uint8_t
gf_div( uint8_t a, uint8_t b ) {
  return gf_mul( a, gf_inv( b ) );
}

uint8_t
lagrange_eval( uint8_t const * xs, uint8_t const * ys, size_t cnt, uint8_t x ) {
  uint8_t acc = 0;
  for( size_t i = 0; i < cnt; i++ ) {
    uint8_t num = 1, den = 1;
    for( size_t j = 0; j < cnt; j++ ) {
      // Its own point would put a factor of 0 in den.
      if( j == i ) continue;
      num = gf_mul( num, (uint8_t)( x ^ xs[j] ) );
      den = gf_mul( den, (uint8_t)( xs[i] ^ xs[j] ) );
    }
    acc ^= gf_mul( ys[i], gf_div( num, den ) );
  }
  return acc;
}

std::vector<std::vector<uint8_t>>
rs_codeword( std::vector<std::vector<uint8_t>> const & data, size_t p ) {
  size_t d  = data.size();
  size_t sz = d ? data[0].size() : 0;
  std::vector<std::vector<uint8_t>> out( data );
  out.resize( d + p, std::vector<uint8_t>( sz ) );
  std::vector<uint8_t> xs( d ), ys( d );
  for( size_t i = 0; i < d; i++ ) xs[i] = (uint8_t)i;
  /* Lagrange basis weights depend only on the index, not the offset. */
  for( size_t j = 0; j < p; j++ ) {
    // The points are bytes, so d + p may be at most 256 for them to stay distinct.
    uint8_t x = (uint8_t)( d + j );
    std::vector<uint8_t> w( d );
    for( size_t i = 0; i < d; i++ ) {
      uint8_t num = 1, den = 1;
      for( size_t m = 0; m < d; m++ ) {
        if( m == i ) continue;
        num = gf_mul( num, (uint8_t)( x ^ m ) );
        den = gf_mul( den, (uint8_t)( i ^ m ) );
      }
      w[i] = gf_div( num, den );
    }
    for( size_t b = 0; b < sz; b++ ) {
      uint8_t acc = 0;
      for( size_t i = 0; i < d; i++ ) acc ^= gf_mul( w[i], data[i][b] );
      out[d + j][b] = acc;
    }
  }
  return out;
}

} // namespace qz_test
