#ifndef HEADER_qz_test_support_qz_test_gf_h
#define HEADER_qz_test_support_qz_test_gf_h

/* Test support: a slow scalar GF(2^8) reference (polynomial 0x11D) built by
   shift-and-add, independent of the library's tables, and a Lagrange
   interpolation oracle over it. */

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qz_test {

/* Product by shift-and-add with reduction by 0x11D. */
uint8_t gf_mul( uint8_t a, uint8_t b );
/* a^e (0^0 = 1). */
uint8_t gf_pow( uint8_t a, unsigned e );
/* Multiplicative inverse; a must not be 0. */
uint8_t gf_inv( uint8_t a );
/* a / b; b must not be 0. */
uint8_t gf_div( uint8_t a, uint8_t b );

/* Value at x of the unique polynomial of degree below cnt through the points
   (xs[i], ys[i]), i < cnt; the xs must be distinct. */
uint8_t lagrange_eval( uint8_t const * xs, uint8_t const * ys, size_t cnt, uint8_t x );

/* Reference Reed-Solomon codeword: shred i (0 .. d+p-1) holds, at every byte
   offset, the value at i of the polynomial of degree below d through the d
   data bytes at 0..d-1.  data has d shreds of sz bytes; returns d+p shreds. */
std::vector<std::vector<uint8_t>> rs_codeword( std::vector<std::vector<uint8_t>> const & data,
                                               size_t p );

/* Deterministic byte generator for tests. */
struct rng {
  uint64_t s;
  explicit rng( uint64_t seed ) : s( seed * 0x9E3779B97F4A7C15ULL + 1 ) {}
  uint64_t next() {
    s ^= s << 13; s ^= s >> 7; s ^= s << 17;
    return s;
  }
  uint8_t byte() { return (uint8_t)( next() >> 24 ); }
  uint64_t below( uint64_t n ) { return next() % n; }
  void fill( void * p, size_t sz ) {
    uint8_t * b = (uint8_t *)p;
    for( size_t i = 0; i < sz; i++ ) b[i] = byte();
  }
};

} // namespace qz_test

#endif
