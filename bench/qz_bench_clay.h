#ifndef HEADER_qz_bench_qz_bench_clay_h
#define HEADER_qz_bench_qz_bench_clay_h

/* What the Clay benchmark programs share: aligned buffers, seeded data, one
   code's chunks encoded once, and the code named by a benchmark's first
   four arguments (n, k, d, chunk size). */

#include <benchmark/benchmark.h>

#include "clay/clay.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qz_bench {

struct aligned_buf {
  uchar * p;
  explicit aligned_buf( ulong sz ) {
    p = static_cast<uchar *>( std::aligned_alloc( 64, ( sz + 63UL ) & ~63UL ) );
    std::memset( p, 0, sz );
  }
  ~aligned_buf() { std::free( p ); }
  aligned_buf( aligned_buf const & ) = delete;
  aligned_buf & operator=( aligned_buf const & ) = delete;
};

inline void
fill( uchar * p, ulong sz, ulong seed ) {
  ulong s = seed * 0x9E3779B97F4A7C15UL + 1UL;
  for( ulong i = 0; i < sz; i += 8 ) {
    s ^= s << 13; s ^= s >> 7; s ^= s << 17;
    ulong w = s;
    std::memcpy( p + i, &w, std::min( 8UL, sz - i ) );
  }
}

/* One code's chunks, encoded once. */
struct chunk_set {
  clay_params_t params;
  std::vector<aligned_buf *> chunk;

  chunk_set( uint n, uint k, uint d, ulong chunk_sz ) {
    params = clay_params_init( n, k, d, chunk_sz, SHA_256 );
    for( uint i = 0; i < n; i++ ) chunk.push_back( new aligned_buf( chunk_sz ) );
    for( uint i = 0; i < k; i++ ) fill( chunk[i]->p, chunk_sz, i + 1UL );
    aligned_buf mem( clay_encoder_footprint( &params ) );
    clay_encoder_t * enc = clay_encoder_init( mem.p, &params );
    for( uint i = 0; i < k; i++ ) clay_encoder_set_data_chunk( enc, i, chunk[i]->p );
    clay_encoder_run( enc );
    for( uint i = k; i < n; i++ ) clay_encoder_get_chunk( enc, i, chunk[i]->p );
  }
  ~chunk_set() { for( auto * c : chunk ) delete c; }
};

inline clay_params_t
params_of( benchmark::State const & st ) {
  return clay_params_init( (uint)st.range( 0 ), (uint)st.range( 1 ), (uint)st.range( 2 ),
                           (ulong)st.range( 3 ), SHA_256 );
}

} // namespace qz_bench

#endif /* HEADER_qz_bench_qz_bench_clay_h */
