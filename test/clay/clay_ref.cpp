/*
 * Recomputes the Clay code from its definition to judge the library's output. check_codeword first
 * has uncouple undo the pairing of cells across layers, then predicts each node from k up out of
 * nodes 0 to k-1 and compares byte by byte. The products come from one shared table served by
 * mul_row.
 */
#include "clay_ref.h"

#include "qz_test_gf.h"

#include <sstream>

namespace clay_ref {

// The table is built on the first call and lives until the program ends, so returned pointers stay
// valid.
uint8_t const *
mul_row( uint8_t c ) {
  static std::vector<uint8_t> const table = [] {
    std::vector<uint8_t> t( 65536 );
    for( unsigned a = 0; a < 256; a++ ) {
      for( unsigned b = 0; b < 256; b++ ) t[ a * 256 + b ] = qz_test::gf_mul( (uint8_t)a, (uint8_t)b );
    }
    return t;
  }();
  return table.data() + 256 * c;
}

chunks_t
uncouple( clay_params_t const & p, chunks_t const & coupled ) {
  size_t sub = p.n_cubes_per_chunk;
  uint8_t const * two = mul_row( 2 );
  chunks_t u( p.n, std::vector<uint8_t>( p.chunk_size_bytes ) );
  for( unsigned z = 0; z < p.alpha; z++ ) {
    /* Digits of z, group 0 the most significant, and their weights. */
    std::vector<unsigned> digit( p.t ), weight( p.t );
    unsigned rest = z, w = 1;
    // Peels digits from the last group up: with q = 2, t = 2, z = 2 the digits are 1, 0 and the
    // weights 2, 1.
    for( unsigned y = p.t; y-- > 0; ) { digit[y] = rest % p.q; rest /= p.q; weight[y] = w; w *= p.q; }
    for( unsigned y = 0; y < p.t; y++ ) {
      for( unsigned x = 0; x < p.q; x++ ) {
        unsigned i = x + p.q * y;
        uint8_t const * c0 = coupled[i].data() + z * sub;
        uint8_t * u0 = u[i].data() + z * sub;
        if( x == digit[y] ) {
          for( size_t b = 0; b < sub; b++ ) u0[b] = c0[b];
          continue;
        }
        /* Companion: node (digit y, y) in z with digit y set to x. */
        unsigned j = digit[y] + p.q * y;
        // Swaps one digit of z. With the digits above, node 0 has x = 0 against digit 1, so its
        // companion is node 1 in layer 2 - 2 + 0 = 0.
        unsigned pz = z - digit[y] * weight[y] + x * weight[y];
        uint8_t const * c1 = coupled[j].data() + pz * sub;
        for( size_t b = 0; b < sub; b++ ) u0[b] = (uint8_t)( c0[b] ^ two[ c1[b] ] );
      }
    }
  }
  return u;
}

std::string
check_codeword( clay_params_t const & p, chunks_t const & coupled ) {
  chunks_t u = uncouple( p, coupled );
  /* coef[i][j]: products by the weight of data node j in the value at
     node i, the weight from the Lagrange oracle on unit vectors. */
  std::vector<uint8_t> xs( p.k );
  for( unsigned j = 0; j < p.k; j++ ) xs[j] = (uint8_t)j;
  std::vector<std::vector<uint8_t const *>> coef( p.n, std::vector<uint8_t const *>( p.k ) );
  for( unsigned i = p.k; i < p.n; i++ ) {
    for( unsigned j = 0; j < p.k; j++ ) {
      std::vector<uint8_t> e( p.k, 0 );
      e[j] = 1;
      coef[i][j] = mul_row( qz_test::lagrange_eval( xs.data(), e.data(), p.k, (uint8_t)i ) );
    }
  }
  for( unsigned i = p.k; i < p.n; i++ ) {
    for( size_t b = 0; b < p.chunk_size_bytes; b++ ) {
      // With k = 0 this stays 0, so such a code accepts only zero chunks.
      uint8_t v = 0;
      for( unsigned j = 0; j < p.k; j++ ) v ^= coef[i][j][ u[j][b] ];
      if( v != u[i][b] ) {
        std::ostringstream os;
        os << "node " << i << " layer " << b / p.n_cubes_per_chunk << " byte " << b % p.n_cubes_per_chunk
           << ": uncoupled " << (int)u[i][b] << ", codeword " << (int)v;
        return os.str();
      }
    }
  }
  return "";
}

} // namespace clay_ref
