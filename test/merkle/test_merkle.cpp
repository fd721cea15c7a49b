/*
 * Checks the Merkle roots reported by the erasure decoder and the encoder against trees computed
 * separately by the helpers in merkle_oracle.h. A typical test fills a decoder with random chunks
 * or runs an encoder, asks for the chunk roots and the overall root, and compares them with node()
 * or tree(). The in-place reduction and parameters without a hasher get tests of their own.
 * Buffers are filled with a pattern byte beforehand so that stray writes show up. Roots can be
 * asked for only while all n chunks are held; the death tests at the end check the abort and its
 * message when they are not.
 */
#include <gtest/gtest.h>

#include "merkle_oracle.h"

#include <algorithm>
#include <functional>
#include <string>

namespace {

using namespace merkle_test;
using clay_test::block;
using clay_test::literal;

/* The worked example: (4, 2, 3) with 4096-byte chunks, four 1024-byte
   samples per chunk, each sample one layer. */
TEST( MerkleRoots, WorkedExample ) {
  clay_params_t p = clay_params_init( 4, 2, 3, 4096, SHA_256 );
  // The example relies on this: 4096 bytes over 4 layers gives 1024 bytes a layer, exactly one
  // sample.
  ASSERT_EQ( p.alpha, 4U );
  ASSERT_EQ( p.n_cubes_per_chunk, 1024U );
  chunks_t chunks = random_chunks( p, 1 );
  // Kept because b.p + fp marks the end of the hash region checked further down.
  ulong fp = clay_decoder_footprint( &p );
  block b( fp );
  clay_decoder_t * dec = decoder_with_all( b, p, chunks );

  /* r_i = H( H( H(S0) | H(S1) ) | H( H(S2) | H(S3) ) ), root over r_0..r_3 alike. */
  hash_t r[4];
  for( int i = 0; i < 4; i++ ) {
    uchar const * s = chunks[i].data();
    // Two node() levels over four samples give the chunk's root; no chunk index goes into the
    // hash.
    r[i] = node( node( sha( s, 1024 ), sha( s + 1024, 1024 ) ), node( sha( s + 2048, 1024 ), sha( s + 3072, 1024 ) ) );
  }
  hash_t want_root = node( node( r[0], r[1] ), node( r[2], r[3] ) );

  /* Outputs between guard bytes that must stay as they are. */
  std::vector<uchar> roots_buf( 64 + 4 * 32 + 64, 0xEE ), root_buf( 64 + 32 + 64, 0xEE );
  // The outputs start 64 bytes in, which leaves 64 guard bytes on either side: 64 + 128 + 64 for
  // the four chunk roots and 64 + 32 + 64 for the root.
  uchar * chunk_roots = roots_buf.data() + 64;
  uchar * root        = root_buf.data() + 64;
  // A copy of the record, compared byte by byte after the calls to show that asking for roots
  // changes no field.
  clay_decoder_t const saved = *dec;

  // The second round must give the same roots, so the first may not use up or spoil anything the
  // decoder holds.
  for( int call = 0; call < 2; call++ ) {
    SCOPED_TRACE( call );
    clay_decoder_get_merkle_root( dec, root, chunk_roots );
    for( int i = 0; i < 4; i++ ) EXPECT_EQ( slot( chunk_roots, i ), r[i] ) << "chunk " << i;
    EXPECT_EQ( slot( root, 0 ), want_root );
    EXPECT_TRUE( std::all_of( roots_buf.begin(), roots_buf.begin() + 64, []( uchar v ) { return v == 0xEE; } ) );
    EXPECT_TRUE( std::all_of( roots_buf.end() - 64, roots_buf.end(), []( uchar v ) { return v == 0xEE; } ) );
    EXPECT_TRUE( std::all_of( root_buf.begin(), root_buf.begin() + 64, []( uchar v ) { return v == 0xEE; } ) );
    EXPECT_TRUE( std::all_of( root_buf.end() - 64, root_buf.end(), []( uchar v ) { return v == 0xEE; } ) );
  }

  /* The record, the chunks and the hash region past the first L*32 bytes
     are untouched. */
  EXPECT_EQ( 0, std::memcmp( &saved, dec, sizeof(saved) ) );
  for( int i = 0; i < 4; i++ ) {
    // Chunks lie one after another in index order, 4096 bytes apart.
    EXPECT_EQ( 0, std::memcmp( dec->coupled_data + 4096 * i, chunks[i].data(), 4096 ) ) << "chunk " << i;
  }
  // Hashing may use the first 4 * 32 = 128 bytes of the region, one hash per sample of a chunk.
  // The rest must still hold 0xA5, the default fill of decoder_with_all.
  EXPECT_TRUE( std::all_of( dec->hashes + 4 * 32, b.p + fp, []( uchar v ) { return v == 0xA5; } ) );

  /* Without a root: the chunk roots and nothing else. */
  std::fill( roots_buf.begin(), roots_buf.end(), 0xEE );
  // A null root is allowed. The buffer was refilled just before, so matching roots must come from
  // this call.
  clay_decoder_get_merkle_root( dec, nullptr, chunk_roots );
  for( int i = 0; i < 4; i++ ) EXPECT_EQ( slot( chunk_roots, i ), r[i] ) << "chunk " << i;
  EXPECT_TRUE( std::all_of( roots_buf.begin(), roots_buf.begin() + 64, []( uchar v ) { return v == 0xEE; } ) );
  EXPECT_TRUE( std::all_of( roots_buf.end() - 64, roots_buf.end(), []( uchar v ) { return v == 0xEE; } ) );
}

/* The host's code (16, 10, 13) with 1 MiB chunks: the encoder's roots are
   the nodes of one balanced tree over all 16384 samples of its output. */
TEST( MerkleRoots, BalancedTreeOverEncodedChunkSet ) {
  // A chunk has 2^20 / 1024 = 1024 samples, so 16 chunks give 16384 = 2^14 leaves.
  clay_params_t p = clay_params_init( 16, 10, 13, 1UL << 20, SHA_256 );
  block b( clay_encoder_footprint( &p ) );
  chunks_t chunks;
  // encoder_run reads the n chunks back into `chunks`, so the tree below also covers the parity
  // the encoder produced.
  clay_encoder_t * enc = encoder_run( b, p, 2, chunks );

  uchar chunk_roots[16 * 32], root[32];
  clay_encoder_get_merkle_root( enc, root, chunk_roots );

  auto lv = tree( chunks );
  // An assertion rather than an expectation, because levels 10 and 14 are indexed afterwards.
  ASSERT_EQ( lv.size(), 15U ); /* 10 levels per chunk, 4 over the chunk roots */
  // After 10 halvings 16384 leaves become 16 nodes, one per chunk, which are the chunk roots.
  ASSERT_EQ( lv[10].size(), 16U );
  for( uint i = 0; i < 16; i++ ) EXPECT_EQ( slot( chunk_roots, i ), lv[10][i] ) << "chunk " << i;
  EXPECT_EQ( slot( root, 0 ), lv[14][0] );
}

/* An erasure decoder gives the encoder's roots after rebuilding from k
   chunks, and before any run once it holds all n. */
TEST( MerkleRoots, DecoderAgreesWithEncoder ) {
  // Eight samples per chunk, so 32 leaves in total: chunk roots are at level 3 (8 = 2^3) and the
  // root at level 5 (32 = 2^5).
  clay_params_t p = clay_params_init( 4, 2, 3, 8192, SHA_256 );
  block be( clay_encoder_footprint( &p ) );
  chunks_t chunks;
  clay_encoder_t * enc = encoder_run( be, p, 3, chunks );
  uchar enc_roots[4 * 32], enc_root[32];
  clay_encoder_get_merkle_root( enc, enc_root, enc_roots );

  auto lv = tree( chunks );
  for( uint i = 0; i < 4; i++ ) EXPECT_EQ( slot( enc_roots, i ), lv[3][i] ) << "chunk " << i;
  EXPECT_EQ( slot( enc_root, 0 ), lv[5][0] );

  // Bit i stands for chunk i, and each mask erases two chunks, as many as n - k allows. 0x3 takes
  // both data chunks, 0xC both parity chunks, 0x6 and 0x9 one of each.
  for( ulong erased : { 0x3UL, 0x6UL, 0xCUL, 0x9UL } ) {
    SCOPED_TRACE( erased );
    block bd( clay_decoder_footprint( &p ) );
    clay_decoder_t * dec = clay_decoder_init_mds( bd.p, erased, &p );
    for( uint i = 0; i < p.n; i++ ) {
      // The decoder gets the surviving chunks alone, so correct roots for the erased ones depend
      // on the rebuild.
      if( !( erased >> i & 1UL ) ) clay_decoder_set_slice( dec, i, chunks[i].data(), p.chunk_size_bytes );
    }
    clay_decoder_run( dec );
    uchar roots[4 * 32], root[32];
    clay_decoder_get_merkle_root( dec, root, roots );
    EXPECT_EQ( 0, std::memcmp( roots, enc_roots, sizeof(roots) ) );
    EXPECT_EQ( 0, std::memcmp( root, enc_root, 32 ) );
  }

  block bd( clay_decoder_footprint( &p ) );
  uchar roots[4 * 32], root[32];
  // There is no clay_decoder_run here: nothing is erased and the n chunks are already in place.
  clay_decoder_get_merkle_root( decoder_with_all( bd, p, chunks ), root, roots );
  EXPECT_EQ( 0, std::memcmp( roots, enc_roots, sizeof(roots) ) );
  EXPECT_EQ( 0, std::memcmp( root, enc_root, 32 ) );
}

/* The reduction on its own, for 0, 1, 2 and 8 hashes. */
TEST( MerkleRoots, InPlaceReduction ) {
  clay_params_t p = clay_params_init( 4, 2, 3, 4096, SHA_256 );
  block b( clay_decoder_footprint( &p ) );
  // No chunk is ever handed to this decoder. The reduction works on the buffer passed in and does
  // not need the decoder to be populated.
  clay_decoder_t * dec = clay_decoder_init_mds( b.p, 0UL, &p );
  uchar hashes[8 * 32], root[32];
  qz_test::rng rng( 4 );
  rng.fill( hashes, sizeof(hashes) );
  std::vector<hash_t> lv( 8 );
  // The inputs are saved first because the reduction overwrites the buffer.
  for( int i = 0; i < 8; i++ ) lv[i] = slot( hashes, i );

  clay_decoder_generate_merkle_root_in_place( dec, hashes, 8, root );
  EXPECT_EQ( slot( root, 0 ),
             node( node( node( lv[0], lv[1] ), node( lv[2], lv[3] ) ), node( node( lv[4], lv[5] ), node( lv[6], lv[7] ) ) ) );
  // The result is also left in the buffer's first slot.
  EXPECT_EQ( slot( hashes, 0 ), slot( root, 0 ) );

  // Puts back the two hashes used next, since slot 0 now holds the previous root.
  for( int i = 0; i < 2; i++ ) std::memcpy( hashes + 32 * i, lv[i].data(), 32 );
  clay_decoder_generate_merkle_root_in_place( dec, hashes, 2, root );
  EXPECT_EQ( slot( root, 0 ), node( lv[0], lv[1] ) );

  /* One hash, or none, is copied as it stands. */
  for( ulong cnt : { 1UL, 0UL } ) {
    // With a count of 0 the first slot is still copied to the root, so the buffer must hold 32
    // readable bytes even then. Clearing the root beforehand proves the copy was made.
    std::memcpy( hashes, lv[5].data(), 32 );
    std::memset( root, 0, 32 );
    clay_decoder_generate_merkle_root_in_place( dec, hashes, cnt, root );
    EXPECT_EQ( slot( root, 0 ), lv[5] ) << cnt;
    EXPECT_EQ( slot( hashes, 0 ), lv[5] ) << cnt;
  }
}

/* Without a hasher: nothing is hashed, whatever n and the sample count. */
TEST( MerkleRoots, NoHasher ) {
  uchar buf[64];
  std::memset( buf, 0x3C, sizeof(buf) );
  EXPECT_EQ( clay_decoder_noop_hash( buf, 32, buf + 32 ), nullptr );
  EXPECT_EQ( clay_decoder_noop_hash( nullptr, 0, nullptr ), nullptr );
  EXPECT_TRUE( std::all_of( buf, buf + 64, []( uchar v ) { return v == 0x3C; } ) );

  /* n = 6 and 24 samples per chunk: neither a power of two. */
  clay_params_t p = clay_params_init( 6, 2, 3, 24576, NONE );
  chunks_t chunks = random_chunks( p, 5 );
  ulong fp = clay_decoder_footprint( &p );
  block b( fp );
  // Filled with 0x77 instead of the default, the value looked for in the hash region below.
  clay_decoder_t * dec = decoder_with_all( b, p, chunks, 0x77 );
  // The contents of these outputs are not checked; what counts is that both calls return and leave
  // the hash region alone.
  uchar roots[6 * 32], root[32];
  clay_decoder_get_merkle_root( dec, root, roots );
  clay_decoder_get_merkle_root( dec, nullptr, roots );
  /* The hash region is never written. */
  EXPECT_TRUE( std::all_of( dec->hashes, b.p + fp, []( uchar v ) { return v == 0x77; } ) );

  /* The reduction hashes nothing: the buffer stays and its first hash is the result. */
  uchar hashes[4 * 32];
  qz_test::rng( 6 ).fill( hashes, sizeof(hashes) );
  std::vector<uchar> before( hashes, hashes + sizeof(hashes) );
  clay_decoder_generate_merkle_root_in_place( dec, hashes, 4, root );
  // Unlike the reduction with SHA-256, nothing in the buffer may change here, not even the first
  // slot.
  EXPECT_EQ( 0, std::memcmp( hashes, before.data(), sizeof(hashes) ) );
  EXPECT_EQ( 0, std::memcmp( root, hashes, 32 ) );
}

/* Fatal cases *************************************************************/

/* The whole line's tail: the decoder module as the reporter, then the
   message exactly. */
std::string
fatal( std::string const & msg ) {
  // literal() goes round the fixed parts because they contain parentheses, which a regular
  // expression would take as grouping. The line number is matched loosely so that edits to the
  // module do not break the tests, and the closing $ allows nothing after the message.
  return literal( "clay_decoder.cpp(" ) + "[0-9]+" + literal( "): " + msg ) + "\n$";
}

TEST( MerkleRootsDeathTest, NullArguments ) {
  clay_params_t p = clay_params_init( 4, 2, 3, 4096, SHA_256 );
  chunks_t chunks = random_chunks( p, 7 );
  block b( clay_decoder_footprint( &p ) );
  clay_decoder_t * dec = decoder_with_all( b, p, chunks );
  uchar roots[4 * 32], root[32];
  // EXPECT_EXIT runs the statement in a child process, so the abort leaves this process and `dec`
  // usable for the next check.
  EXPECT_EXIT( clay_decoder_get_merkle_root( nullptr, root, roots ), testing::KilledBySignal( SIGABRT ),
               fatal( "invalid decoder" ) );
  EXPECT_EXIT( clay_decoder_get_merkle_root( dec, root, nullptr ), testing::KilledBySignal( SIGABRT ),
               fatal( "invalid buffer" ) );
  // The encoder call is expected to report in the decoder's words and from the decoder's module.
  EXPECT_EXIT( clay_encoder_get_merkle_root( nullptr, root, roots ), testing::KilledBySignal( SIGABRT ),
               fatal( "invalid decoder" ) );
  // Both outputs are null here, but a null root is permitted, so the message is about the chunk
  // roots buffer.
  EXPECT_EXIT( clay_encoder_get_merkle_root( (clay_encoder_t *)dec, nullptr, nullptr ),
               testing::KilledBySignal( SIGABRT ), fatal( "invalid buffer" ) );
}

/* Decoders and encoders that do not hold every chunk. */
TEST( MerkleRootsDeathTest, ChunkNotPopulated ) {
  clay_params_t p = clay_params_init( 4, 2, 3, 4096, SHA_256 );
  block be( clay_encoder_footprint( &p ) );
  chunks_t chunks;
  // Only the chunks are wanted; the returned encoder is not used.
  encoder_run( be, p, 8, chunks );

  /* A repair decoder of `target` holding every helper payload, run or not. */
  alignas( 8 ) uchar pmem[4][128];
  auto repairer = [&]( block & b, uint target, bool run ) {
    // The helper mask is every chunk but the target: for target 3, 0xF & ~0x8 = 0x7. The plan sits
    // in pmem, outside the lambda, so it is still there after the decoder built from it has been
    // returned.
    clay_plan_t * plan = clay_plan_init( pmem[target], &p, target, 0xFUL & ~( 1UL << target ) );
    clay_decoder_t * dec = clay_decoder_init_with_plan( b.p, plan );
    for( uint h = 0; h < p.n; h++ ) {
      // One byte extra keeps the vector from being empty, and so data() from being null, where the
      // amount is 0. size() - 1 below gives back the real amount.
      std::vector<uchar> payload( clay_plan_chunk_amount( plan, h ) + 1 );
      clay_plan_chunk_prepare( plan, h, chunks[h].data(), payload.data() );
      clay_decoder_set_slice( dec, h, payload.data(), payload.size() - 1 );
    }
    if( run ) clay_decoder_run( dec );
    return dec;
  };

  // make builds a decoder in the given block and brings it to the state under test; msg names the
  // lowest-numbered chunk it does not hold.
  struct Case {
    char const * what;
    std::function<clay_decoder_t *( block & )> make;
    char const * msg;
  };
  Case const cases[] = {
    { "erasure decoder missing chunk 2",
      [&]( block & b ) {
        // Mask 0x4 erases chunk 2, and the other three are set but never run, so 2 stays missing.
        clay_decoder_t * dec = clay_decoder_init_mds( b.p, 0x4UL, &p );
        for( uint i : { 0U, 1U, 3U } ) clay_decoder_set_slice( dec, i, chunks[i].data(), 4096 );
        return dec;
      },
      "chunk 2 is not populated in the decoder" },
    { "erasure decoder after reset",
      [&]( block & b ) {
        clay_decoder_t * dec = decoder_with_all( b, p, chunks );
        // Chunk 0 was held before the reset, so the message shows that reset forgets the chunks.
        clay_decoder_reset( dec );
        return dec;
      },
      "chunk 0 is not populated in the decoder" },
    { "encoder before its run",
      [&]( block & b ) {
        clay_encoder_t * e = clay_encoder_init( b.p, &p );
        // Only data chunks 0 and 1 are set, so the first parity chunk, 2, is the one reported.
        for( uint i = 0; i < p.k; i++ ) clay_encoder_set_data_chunk( e, i, chunks[i].data() );
        // The cast lets the encoder share the table with the decoders.
        return (clay_decoder_t *)e;
      },
      "chunk 2 is not populated in the decoder" },
    { "repair decoder of chunk 0 before its run", [&]( block & b ) { return repairer( b, 0, false ); },
      "chunk 0 is not populated in the decoder" },
    { "repair decoder of chunk 0 after its run", [&]( block & b ) { return repairer( b, 0, true ); },
      "chunk 1 is not populated in the decoder" },
    { "repair decoder of chunk 3 after its run", [&]( block & b ) { return repairer( b, 3, true ); },
      "chunk 0 is not populated in the decoder" },
    { "repair decoder after reset",
      [&]( block & b ) {
        // The run rebuilds chunk 0, while helpers supply just their payloads and never count as
        // populated. That is why chunk 1 is reported before the reset and chunk 0 after it.
        clay_decoder_t * dec = repairer( b, 0, true );
        clay_decoder_reset( dec );
        return dec;
      },
      "chunk 0 is not populated in the decoder" },
  };
  for( Case const & c : cases ) {
    SCOPED_TRACE( c.what );
    block b( clay_decoder_footprint( &p ) );
    clay_decoder_t * dec = c.make( b );
    uchar roots[4 * 32], root[32];
    // The same refusal is expected three ways: with a root, without one, and through the encoder's
    // entry point.
    EXPECT_EXIT( clay_decoder_get_merkle_root( dec, root, roots ), testing::KilledBySignal( SIGABRT ), fatal( c.msg ) );
    EXPECT_EXIT( clay_decoder_get_merkle_root( dec, nullptr, roots ), testing::KilledBySignal( SIGABRT ),
                 fatal( c.msg ) );
    EXPECT_EXIT( clay_encoder_get_merkle_root( (clay_encoder_t *)dec, root, roots ),
                 testing::KilledBySignal( SIGABRT ), fatal( c.msg ) );
  }
}

} // namespace
