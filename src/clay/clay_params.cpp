#include "clay_private.h"

extern "C" {

clay_params_t
clay_params_init( uint n, uint k, uint d, ulong chunk_size_bytes, merkle_tree_hash_fn_t hasher ) {
  if( k > n ) QZ_LOG_ERR(( "Invalid parameters: k=%u must be <= n=%u", k, n ));
  if( d <= k ) QZ_LOG_ERR(( "Invalid parameters: d=%u must be > k=%u", d, k ));
  if( n > CLAY_MAX_N ) QZ_LOG_ERR(( "Invalid parameters: n=%u must be <= %u", n, CLAY_MAX_N ));
  if( !chunk_size_bytes ) QZ_LOG_ERR(( "chunk_size_bytes must be > 0" ));
  if( chunk_size_bytes > CLAY_MAX_CHUNK_SIZE )
    QZ_LOG_ERR(( "chunk_size_bytes=%lu exceeds maximum %lu", chunk_size_bytes, CLAY_MAX_CHUNK_SIZE ));
  if( (uint)hasher > 1U )
    QZ_LOG_ERR(( "hasher must be 0 or 1 for no merkle tree formation, SHA-256, respectively." ));

  if( hasher == SHA_256 ) {
    /* Merkle trees need whole samples, a power-of-two number of them per
       chunk and a power-of-two number of chunks. */
    if( chunk_size_bytes % SAMPLE_SIZE )
      QZ_LOG_ERR(( "chunk_size_bytes %lu not evenly divisible by %d", chunk_size_bytes, SAMPLE_SIZE ));
    ulong v = chunk_size_bytes / SAMPLE_SIZE;
    if( v & ( v - 1UL ) ) QZ_LOG_ERR(( "chunk_size_bytes / SAMPLE_SIZE = %lu is not a power of two", v ));
    if( n & ( n - 1U ) ) QZ_LOG_ERR(( "n = %u is not a power of two", n ));
  }

  /* d > k makes q >= 2 unless d - k + 1 wraps (k = 0, d = 2^32 - 1): refuse
     such a q before dividing by it. */
  uint q = d - k + 1U;
  if( q < 2U ) QZ_LOG_ERR(( "Merkle proof derivation requires q >= 2 and even, got q=%u", q ));

  uint t = n / q;
  uint alpha = 1U;
  for( uint i = 0U; i < t; i++ ) alpha *= q; /* q*t <= n <= 32 keeps this within 2^16 */

  if( n % q ) QZ_LOG_ERR(( "Cannot construct clay code with n=%u, k=%u, d=%u", n, k, d ));
  if( q & 1U ) QZ_LOG_ERR(( "Merkle proof derivation requires q >= 2 and even, got q=%u", q ));
  if( q > CLAY_MAX_Q ) QZ_LOG_ERR(( "Invalid (computed) parameters: q=%u must be <= %u", q, CLAY_MAX_Q ));
  if( t > CLAY_MAX_T ) QZ_LOG_ERR(( "Invalid (computed) parameters: t=%u must be <= %u", t, CLAY_MAX_T ));
  if( alpha > CLAY_MAX_ALPHA )
    QZ_LOG_ERR(( "Invalid (computed) parameters: alpha=%u must be <= %u", alpha, CLAY_MAX_ALPHA ));
  if( chunk_size_bytes % alpha ) QZ_LOG_ERR(( "chunk_size_bytes is not evenly divisible by alpha=%u", alpha ));

  ulong n_cubes = chunk_size_bytes / alpha;
  if( n_cubes % SAMPLE_SIZE )
    QZ_LOG_ERR(( "Sub-chunk size %lu is not a multiple of SAMPLE_SIZE %d. alpha=%u, chunk_size=%lu",
                 n_cubes, SAMPLE_SIZE, alpha, chunk_size_bytes ));

  /* Every layer is one Reed-Solomon operation over shreds of n_cubes bytes;
     after the tests above this fails exactly for n = 0. */
  uint rs_buffer_size = t * q * (uint)n_cubes;
  if( rs_buffer_size < 32U ) QZ_LOG_ERR(( "Chunks not large enough for reed solmon encoder" ));

  clay_params_t p;
  p.n                   = n;
  p.k                   = k;
  p.d                   = d;
  p.q                   = q;
  p.t                   = t;
  p.alpha               = alpha;
  p.chunk_size_bytes    = chunk_size_bytes;
  p.chunkset_size_bytes = (ulong)n * chunk_size_bytes;
  p.n_cubes_per_chunk   = (uint)n_cubes;
  p.hasher              = hasher;
  return p;
}

}
