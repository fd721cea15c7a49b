/* The hash calls of the Merkle roots, one by one.  This program defines
   qz_sha256_hash itself: the library's calls resolve to this definition,
   which records each call and hands it on to the library's own. */

#include <gtest/gtest.h>

#include "merkle_oracle.h"

#include <dlfcn.h>

#include <vector>

namespace {

struct call_t {
  uchar const * data;
  ulong         sz;
  uchar *       out;
  bool operator==( call_t const & o ) const { return data == o.data && sz == o.sz && out == o.out; }
};

std::vector<call_t> calls;

} // namespace

extern "C" void *
qz_sha256_hash( void const * _data, ulong sz, void * _hash ) {
  using hash_fn_t = void * (*)( void const *, ulong, void * );
  static hash_fn_t library_hash = (hash_fn_t)dlsym( RTLD_NEXT, "qz_sha256_hash" );
  calls.push_back( { (uchar const *)_data, sz, (uchar *)_hash } );
  return library_hash( _data, sz, _hash );
}

namespace {

using namespace merkle_test;
using clay_test::block;

std::ostream &
operator<<( std::ostream & os, call_t const & c ) {
  return os << "{" << (void const *)c.data << ", " << c.sz << ", " << (void *)c.out << "}";
}

class MerkleCalls : public testing::Test {
protected:
  void SetUp() override { calls.clear(); }
};

/* (4, 2, 3) with 4096-byte chunks: per chunk 4 leaves into slots 0-3, then
   slots 0|1 into 0 and 2|3 into 1, then 0|1 into 0; then the same three
   nodes over the chunk roots inside the caller's buffer.  31 calls. */
TEST_F( MerkleCalls, WorkedExample ) {
  clay_params_t p = clay_params_init( 4, 2, 3, 4096, SHA_256 );
  chunks_t chunks = random_chunks( p, 11 );
  block b( clay_decoder_footprint( &p ) );
  clay_decoder_t * dec = decoder_with_all( b, p, chunks );
  uchar * h = dec->hashes;
  uchar roots[4 * 32], root[32];

  std::vector<call_t> want;
  for( int i = 0; i < 4; i++ ) {
    for( int s = 0; s < 4; s++ ) want.push_back( { dec->coupled_data + 4096 * i + 1024 * s, 1024, h + 32 * s } );
    want.push_back( { h, 64, h } );
    want.push_back( { h + 64, 64, h + 32 } );
    want.push_back( { h, 64, h } );
  }
  std::vector<call_t> want_no_root = want;
  want.push_back( { roots, 64, roots } );
  want.push_back( { roots + 64, 64, roots + 32 } );
  want.push_back( { roots, 64, roots } );

  calls.clear();
  clay_decoder_get_merkle_root( dec, root, roots );
  ASSERT_FALSE( calls.empty() ) << "the library's hash calls did not reach this program's qz_sha256_hash";
  EXPECT_EQ( calls.size(), 31U );
  EXPECT_EQ( std::count_if( calls.begin(), calls.end(), []( call_t const & c ) { return c.sz == 1024; } ), 16 );
  EXPECT_EQ( std::count_if( calls.begin(), calls.end(), []( call_t const & c ) { return c.sz == 64; } ), 15 );
  EXPECT_EQ( calls, want );

  /* The hashes handed on are the right ones. */
  auto lv = tree( chunks );
  for( int i = 0; i < 4; i++ ) EXPECT_EQ( slot( roots, i ), lv[2][i] );
  EXPECT_EQ( slot( root, 0 ), lv[4][0] );

  calls.clear();
  clay_decoder_get_merkle_root( dec, nullptr, roots );
  EXPECT_EQ( calls, want_no_root );
}

TEST_F( MerkleCalls, InPlaceReduction ) {
  clay_params_t p = clay_params_init( 4, 2, 3, 4096, SHA_256 );
  block b( clay_decoder_footprint( &p ) );
  clay_decoder_t * dec = clay_decoder_init_mds( b.p, 0UL, &p );
  uchar hashes[2 * 32], root[32];
  qz_test::rng( 12 ).fill( hashes, sizeof(hashes) );

  clay_decoder_generate_merkle_root_in_place( dec, hashes, 2, root );
  EXPECT_EQ( calls, ( std::vector<call_t>{ { hashes, 64, hashes } } ) );
  for( ulong cnt : { 1UL, 0UL } ) {
    calls.clear();
    clay_decoder_generate_merkle_root_in_place( dec, hashes, cnt, root );
    EXPECT_TRUE( calls.empty() ) << cnt;
  }
}

/* Without a hasher nothing reaches SHA-256. */
TEST_F( MerkleCalls, NoHasher ) {
  clay_params_t p = clay_params_init( 4, 2, 3, 4096, NONE );
  chunks_t chunks = random_chunks( p, 13 );
  block b( clay_decoder_footprint( &p ) );
  clay_decoder_t * dec = decoder_with_all( b, p, chunks );
  uchar roots[4 * 32], root[32];
  clay_decoder_get_merkle_root( dec, root, roots );
  uchar hashes[4 * 32];
  clay_decoder_generate_merkle_root_in_place( dec, hashes, 4, root );
  EXPECT_TRUE( calls.empty() );
}

} // namespace
