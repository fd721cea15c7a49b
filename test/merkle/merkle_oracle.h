#ifndef HEADER_qz_test_merkle_merkle_oracle_h
#define HEADER_qz_test_merkle_merkle_oracle_h

/* Merkle trees built directly over chunk bytes with OpenSSL's SHA-256, an
   implementation independent of the library's, for the Merkle root tests. */

#include "clay/clay_pmap.h"
#include "../clay/clay_test_util.h"
#include "qz_test_gf.h"

#include <openssl/sha.h>

#include <array>
#include <cstring>
#include <vector>

namespace merkle_test {

using hash_t   = std::array<uchar, 32>;
using chunks_t = std::vector<std::vector<uchar>>;

inline hash_t
sha( void const * data, size_t sz ) {
  hash_t h;
  SHA256( (unsigned char const *)data, sz, h.data() );
  return h;
}

/* A node: the hash of the left child's 32 bytes, then the right child's. */
inline hash_t
node( hash_t const & l, hash_t const & r ) {
  uchar b[64];
  std::memcpy( b, l.data(), 32 );
  std::memcpy( b + 32, r.data(), 32 );
  return sha( b, 64 );
}

/* Every level of the balanced tree over the 1024-byte samples of the chunks
   in chunk order: level 0 the leaves, the last level the root alone. */
inline std::vector<std::vector<hash_t>>
tree( chunks_t const & chunks ) {
  std::vector<std::vector<hash_t>> lv( 1 );
  for( auto const & c : chunks ) {
    for( size_t off = 0; off < c.size(); off += SAMPLE_SIZE ) lv[0].push_back( sha( c.data() + off, SAMPLE_SIZE ) );
  }
  while( lv.back().size() > 1 ) {
    std::vector<hash_t> const & below = lv.back();
    std::vector<hash_t> up;
    for( size_t i = 0; i < below.size(); i += 2 ) up.push_back( node( below[i], below[i + 1] ) );
    lv.push_back( up );
  }
  return lv;
}

/* Hash i of a buffer of 32-byte hashes. */
inline hash_t
slot( uchar const * buf, size_t i ) {
  hash_t h;
  std::memcpy( h.data(), buf + 32 * i, 32 );
  return h;
}

inline chunks_t
random_chunks( clay_params_t const & p, ulong seed ) {
  qz_test::rng rng( seed );
  chunks_t c( p.n, std::vector<uchar>( p.chunk_size_bytes ) );
  for( auto & v : c ) rng.fill( v.data(), v.size() );
  return c;
}

/* An erasure decoder erasing nothing, handed every chunk and not run, in a
   block first filled with `fill` bytes. */
inline clay_decoder_t *
decoder_with_all( clay_test::block & b, clay_params_t const & p, chunks_t const & chunks, uchar fill = 0xA5 ) {
  std::memset( b.p, fill, clay_decoder_footprint( &p ) );
  clay_decoder_t * dec = clay_decoder_init_mds( b.p, 0UL, &p );
  for( uint i = 0; i < p.n; i++ ) clay_decoder_set_slice( dec, i, chunks[i].data(), p.chunk_size_bytes );
  return dec;
}

/* An encoder of random data chunks, run, with all n chunks read back from
   it into `chunks`. */
inline clay_encoder_t *
encoder_run( clay_test::block & b, clay_params_t const & p, ulong seed, chunks_t & chunks ) {
  chunks = random_chunks( p, seed );
  clay_encoder_t * enc = clay_encoder_init( b.p, &p );
  for( uint i = 0; i < p.k; i++ ) clay_encoder_set_data_chunk( enc, i, chunks[i].data() );
  clay_encoder_run( enc );
  for( uint i = 0; i < p.n; i++ ) clay_encoder_get_chunk( enc, i, chunks[i].data() );
  return enc;
}

} // namespace merkle_test

#endif
