/*
 * Checks how a Clay decoder is sized, laid out and built in caller-supplied memory, and how it
 * takes in chunk data. One block holds a fixed record, then the coupled data, the uncoupled data
 * and the hashes. The decoder is built either from a mask of erased chunks, where a slice is a
 * whole chunk, or from a repair plan, where a helper's slice carries only the layers the plan
 * includes. Building also sorts the layers by how many red nodes are missing, which score and
 * expected_order recompute independently. Reset drops the slices but keeps that order.
 */
#include <gtest/gtest.h>

#include "clay/clay_pmap.h"
#include "clay_test_util.h"
#include "qz_test_gf.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using clay_test::block;
using clay_test::literal;
using clay_test::mask_of;

/* The score by its definition: groups whose red node (digit y, y) of z is
   in the set. */
uint
score( clay_params_t const & p, uint z, ulong set ) {
  // Group 0 is the most significant digit, so digits are peeled off from y = t-1 down. With q = 2,
  // t = 2, layer 2 has digits 1, 0 and red nodes 1 and 0 + 2*1 = 2; against the set {0, 2} it
  // scores 1.
  uint s = 0, zz = z;
  for( uint y = p.t; y-- > 0; ) {
    uint digit = zz % p.q;
    zz /= p.q;
    s += (uint)( set >> ( digit + p.q * y ) & 1UL );
  }
  return s;
}

/* Layers by ascending score with set, ties by ascending index. */
std::vector<uint>
expected_order( clay_params_t const & p, ulong set ) {
  std::vector<uint> zs( p.alpha );
  for( uint z = 0; z < p.alpha; z++ ) zs[z] = z;
  // The sort must be stable: zs starts in index order, and that is what breaks ties by ascending
  // index.
  std::stable_sort( zs.begin(), zs.end(), [&]( uint a, uint b ) { return score( p, a, set ) < score( p, b, set ); } );
  return zs;
}

std::vector<uint>
order_of( clay_decoder_t const * dec ) {
  // Only the first alpha entries of z_order are a layer order; the array is sized for
  // CLAY_MAX_ALPHA.
  return std::vector<uint>( dec->z_order, dec->z_order + dec->params.alpha );
}

TEST( ClayDecoder, Footprints ) {
  ulong const R = 41184;
  EXPECT_EQ( sizeof(clay_decoder_t), R );
  clay_params_t a = clay_params_init( 16, 10, 13, 1UL << 20, SHA_256 );
  clay_params_t b = clay_params_init( 4, 2, 3, 1UL << 20, SHA_256 );
  clay_params_t c = clay_params_init( 4, 2, 3, 4096, SHA_256 );
  // Two regions of n chunks plus 32 hash bytes for each 1024-byte sample: 2 * 16 MiB, then 16 *
  // 1024 * 32 = 512 KiB. In the smallest case below, 2 * 4 * 4096 = 32 KiB and 4 * 4 * 32 = 512
  // bytes.
  EXPECT_EQ( clay_decoder_footprint( &a ), R + ( 32UL << 20 ) + ( 512UL << 10 ) );
  EXPECT_EQ( clay_decoder_footprint( &b ), R + ( 8UL << 20 ) + ( 128UL << 10 ) );
  EXPECT_EQ( clay_decoder_footprint( &c ), R + ( 32UL << 10 ) + 512UL );
}

TEST( ClayDecoder, LayoutAndClearing ) {
  clay_params_t p = clay_params_init( 4, 2, 3, 4096, SHA_256 );
  ulong fp = clay_decoder_footprint( &p );
  block b( fp );
  // Filling with a nonzero pattern first means a field that reads zero afterwards was cleared by
  // the init call, and shows whether the regions were touched.
  std::memset( b.p, 0xAB, fp );
  clay_decoder_t * dec = clay_decoder_init_mds( b.p, mask_of( { 2, 3 } ), &p );
  ASSERT_EQ( (void *)dec, (void *)b.p );
  EXPECT_EQ( dec->coupled_data, b.p + 41184 );
  // Each data region is n * chunk size = 4 * 4096 = 16384 bytes.
  EXPECT_EQ( dec->uncoupled_data, b.p + 41184 + 16384 );
  EXPECT_EQ( dec->hashes, b.p + 41184 + 2 * 16384 );
  EXPECT_EQ( dec->plan, nullptr );
  EXPECT_EQ( dec->have_helper_mask, 0UL );
  EXPECT_EQ( clay_decoder_params( dec ), &dec->params );
  EXPECT_EQ( 0, std::memcmp( clay_decoder_params( dec ), &p, sizeof(p) ) );
  for( uint i = 0; i < CLAY_MAX_N; i++ ) EXPECT_EQ( dec->have_chunk[i], 0 );
  /* The record is cleared past alpha; the regions are left as they were. */
  EXPECT_TRUE( std::all_of( dec->z_order + 4, dec->z_order + CLAY_MAX_ALPHA, []( uint z ) { return z == 0; } ) );
  EXPECT_TRUE( std::all_of( dec->plan_z_included, dec->plan_z_included + CLAY_MAX_ALPHA, []( uchar v ) { return v == 0; } ) );
  EXPECT_TRUE( std::all_of( b.p + 41184, b.p + fp, []( uchar v ) { return v == 0xAB; } ) );
}

TEST( ClayDecoder, LayerOrders ) {
  clay_params_t p = clay_params_init( 4, 2, 3, 4096, SHA_256 );
  block b( clay_decoder_footprint( &p ) );
  // Trace for {0, 2}: layers 0 to 3 have red nodes {0, 2}, {0, 3}, {1, 2} and {1, 3}, so they
  // score 2, 1, 1, 0 and the order is 3, 1, 2, 0. An empty mask, like {2, 3}, gives equal scores,
  // so index order remains.
  struct { std::vector<uint> erased, order; } const cases[] = {
    { { 2, 3 }, { 0, 1, 2, 3 } },
    { { 0, 2 }, { 3, 1, 2, 0 } },
    { { 0 },    { 2, 3, 0, 1 } },
    { {},       { 0, 1, 2, 3 } },
  };
  for( auto const & c : cases ) {
    EXPECT_EQ( order_of( clay_decoder_init_mds( b.p, mask_of( c.erased ), &p ) ), c.order );
  }

  /* The encoder's mask of (16, 10, 13): 0-7, 16-23, ..., 240-247, then 8-15, ..., 248-255. */
  clay_params_t p16 = clay_params_init( 16, 10, 13, 1UL << 18, SHA_256 );
  block b16( clay_decoder_footprint( &p16 ) );
  std::vector<uint> want;
  // Nodes 12-15 are all in the mask, so group 3 adds 1 to every layer. Group 2 adds another only
  // when its digit selects node 10 or 11, that is when z % 16 >= 8; those layers come second.
  for( uint half : { 0U, 8U } ) {
    for( uint base = 0; base < 256; base += 16 ) {
      for( uint z = base + half; z < base + half + 8; z++ ) want.push_back( z );
    }
  }
  EXPECT_EQ( order_of( clay_decoder_init_mds( b16.p, 0xFC00UL, &p16 ) ), want );

  /* Random erasure masks against the definition. */
  qz_test::rng rng( 3 );
  // The limit is drawn again on each pass, and a bit is added only while the count is below it.
  // With draws under 7 a mask has at most 6 = n-k bits, the most an erasure decoder accepts.
  for( int i = 0; i < 50; i++ ) {
    ulong m = 0;
    while( __builtin_popcountl( m ) < (int)rng.below( 7 ) ) m |= 1UL << rng.below( 16 );
    EXPECT_EQ( order_of( clay_decoder_init_mds( b16.p, m, &p16 ) ), expected_order( p16, m ) ) << "mask " << m;
  }
}

TEST( ClayDecoder, PlanMode ) {
  clay_params_t p = clay_params_init( 4, 2, 3, 4096, SHA_256 );
  alignas( 8 ) uchar pmem[128];
  // The plan is built in pmem and the decoder keeps a pointer to it, so pmem has to outlive the
  // decoder.
  clay_plan_t * plan = clay_plan_init( pmem, &p, 0, mask_of( { 1, 2, 3 } ) );
  ASSERT_NE( plan, nullptr );
  block b( clay_decoder_footprint( clay_plan_params( plan ) ) );
  std::memset( b.p, 0x11, clay_decoder_footprint( &p ) );
  clay_decoder_t * dec = clay_decoder_init_with_plan( b.p, plan );
  EXPECT_EQ( dec->plan, plan );
  EXPECT_EQ( order_of( dec ), ( std::vector<uint>{ 2, 3, 0, 1 } ) );
  // The included layers are those where target 0 is red: group 0 digit 0, hence layers 0 and 1.
  // They are also the ones that score 1, so they come last in the order.
  EXPECT_EQ( std::vector<uchar>( dec->plan_z_included, dec->plan_z_included + 4 ), ( std::vector<uchar>{ 1, 1, 0, 0 } ) );

  /* Helper 1's payload: 1024 bytes to layer 0, the next 1024 to layer 1. */
  std::vector<uchar> payload( 2048 );
  qz_test::rng( 5 ).fill( payload.data(), payload.size() );
  // 2048 bytes is 2 included layers of 4096 / 4 = 1024 bytes. Layers 0 and 1 are adjacent in the
  // chunk, so here the payload lands as one run and the rest keeps the 0x11 fill.
  clay_decoder_set_slice( dec, 1, payload.data(), 2048 );
  uchar const * chunk1 = dec->coupled_data + 4096;
  EXPECT_EQ( 0, std::memcmp( chunk1, payload.data(), 2048 ) );
  EXPECT_TRUE( std::all_of( chunk1 + 2048, chunk1 + 4096, []( uchar v ) { return v == 0x11; } ) );
  EXPECT_EQ( dec->have_helper_mask, mask_of( { 1 } ) );

  /* The target's slice is empty: accepted, copies nothing, populates nothing. */
  uchar dummy = 0;
  // A real pointer is needed even for zero bytes, as a null buffer is refused whatever the length.
  clay_decoder_set_slice( dec, 0, &dummy, 0 );
  EXPECT_EQ( dec->have_helper_mask, mask_of( { 0, 1 } ) );
  EXPECT_TRUE( std::all_of( dec->coupled_data, dec->coupled_data + 4096, []( uchar v ) { return v == 0x11; } ) );
  // Plan slices are recorded in have_helper_mask alone; have_chunk stays zero because a helper
  // supplies only part of its chunk.
  for( uint i = 0; i < 4; i++ ) EXPECT_EQ( dec->have_chunk[i], 0 );

  /* Reset forgets the slices and keeps the configuration. */
  std::vector<uint> order = order_of( dec );
  clay_decoder_reset( dec );
  EXPECT_EQ( dec->have_helper_mask, 0UL );
  EXPECT_EQ( order_of( dec ), order );
  EXPECT_EQ( dec->plan_z_included[0], 1 );
  EXPECT_EQ( dec->plan, plan );
}

/* A plan of a 32-chunk code: the full chunk set is 2^32-1 and the helper
   masks reach bit 31. */
TEST( ClayDecoder, PlanModeWith32Chunks ) {
  clay_params_t p = clay_params_init( 32, 20, 27, 1UL << 22, SHA_256 );
  block b( clay_decoder_footprint( &p ) );
  alignas( 8 ) uchar pmem[128];
  for( uint target : { 0U, 13U, 31U } ) {
    clay_plan_t * plan = clay_plan_init( pmem, &p, target, 0xFFFFFFFFUL & ~( 1UL << target ) );
    ASSERT_NE( plan, nullptr );
    clay_decoder_t * dec = clay_decoder_init_with_plan( b.p, plan );
    // The five missing chunks are the target and the n-1-d = 4 chunks not chosen as helpers. All
    // five count in the layer scores.
    ulong missing = 0xFFFFFFFFUL ^ clay_plan_available_chunks_mask( plan );
    EXPECT_EQ( __builtin_popcountl( missing ), 5 );
    EXPECT_EQ( order_of( dec ), expected_order( p, missing ) ) << "target " << target;
    uint included = 0;
    for( uint z = 0; z < p.alpha; z++ ) {
      // Scored against the target alone, a layer gives 1 if the target is red there and 0 if not,
      // which is the included flag itself. One digit is fixed, so 4096 / 8 = 512 layers qualify.
      EXPECT_EQ( dec->plan_z_included[z], (uchar)score( p, z, 1UL << target ) );
      included += dec->plan_z_included[z];
    }
    EXPECT_EQ( included, p.alpha / p.q );
  }
}

TEST( ClayDecoder, MdsSlices ) {
  clay_params_t p = clay_params_init( 4, 2, 3, 4096, SHA_256 );
  block b( clay_decoder_footprint( &p ) );
  /* n-k erasures are accepted, as is an erased chunk being supplied. */
  clay_decoder_t * dec = clay_decoder_init_mds( b.p, mask_of( { 1, 3 } ), &p );
  std::vector<uchar> chunk( 4096 ), out( 4096 );
  qz_test::rng( 9 ).fill( chunk.data(), chunk.size() );
  clay_decoder_set_slice( dec, 0, chunk.data(), 4096 );
  clay_decoder_get_chunk( dec, 0, out.data() );
  EXPECT_EQ( out, chunk );
  std::vector<uchar> other( 4096 );
  qz_test::rng( 10 ).fill( other.data(), other.size() );
  // Chunk 3 is in the erased mask, yet its data is stored and marked present, while chunk 1 stays
  // absent.
  clay_decoder_set_slice( dec, 3, other.data(), 4096 );
  EXPECT_EQ( dec->have_chunk[3], 1 );
  EXPECT_EQ( dec->have_chunk[1], 0 );
  EXPECT_EQ( 0, std::memcmp( dec->coupled_data + 3 * 4096, other.data(), 4096 ) );

  /* A repeated chunk overwrites. */
  std::reverse( chunk.begin(), chunk.end() );
  // The reversed bytes differ from the first copy, so a second call that was ignored would show up
  // here.
  clay_decoder_set_slice( dec, 0, chunk.data(), 4096 );
  clay_decoder_get_chunk( dec, 0, out.data() );
  EXPECT_EQ( out, chunk );

  clay_decoder_reset( dec );
  for( uint i = 0; i < 4; i++ ) EXPECT_EQ( dec->have_chunk[i], 0 );
  // The mask {1, 3} scores the layers 0, 1, 1, 2, so index order is the right answer here, both
  // before and after the reset.
  EXPECT_EQ( order_of( dec ), ( std::vector<uint>{ 0, 1, 2, 3 } ) );
}

/* Building a decoder or an encoder again in its own block, from the
   parameters the old one holds there, gives the record a fresh block gets. */
TEST( ClayDecoder, RebuildInPlaceFromOwnParams ) {
  clay_params_t p = clay_params_init( 16, 10, 13, 1UL << 18, SHA_256 );
  block b( clay_decoder_footprint( &p ) ), fresh( clay_decoder_footprint( &p ) );
  clay_decoder_t * dec = clay_decoder_init_mds( b.p, 0xFC00UL, &p );
  struct { char const * what; std::function<clay_decoder_t *( void *, clay_params_t const * )> init; } const cases[] = {
    { "erasure decoder", []( void * m, clay_params_t const * pp ) { return clay_decoder_init_mds( m, 0x3UL, pp ); } },
    { "encoder", []( void * m, clay_params_t const * pp ) { return (clay_decoder_t *)clay_encoder_init( m, pp ); } },
  };
  for( auto const & c : cases ) {
    SCOPED_TRACE( c.what );
    // The params pointer lies inside the block being rebuilt, so init has to take its copy before
    // it clears the record. The second case reads the parameters that the first rebuild left
    // behind.
    dec = c.init( b.p, clay_decoder_params( dec ) );
    clay_decoder_t const * want = c.init( fresh.p, &p );
    EXPECT_EQ( 0, std::memcmp( &dec->params, &p, sizeof(p) ) );
    EXPECT_EQ( order_of( dec ), order_of( want ) );
  }
}

TEST( ClayDecoderDeathTest, Construction ) {
  clay_params_t p = clay_params_init( 4, 2, 3, 4096, SHA_256 );
  // The 32 spare bytes leave room for a full footprint at b.p + 16, so that address is wrong only
  // in its alignment.
  block b( clay_decoder_footprint( &p ) + 32 );
  alignas( 8 ) uchar pmem[128];
  EXPECT_DEATH( clay_decoder_footprint( nullptr ), literal( "invalid, params required" ) );
  EXPECT_DEATH( clay_decoder_init_mds( b.p, 0, nullptr ), literal( "params required" ) );
  EXPECT_DEATH( clay_decoder_init_mds( b.p, mask_of( { 4 } ), &p ),
                literal( "erased_chunks_mask contains invalid chunk indices beyond n=4" ) );
  // The top bit shows that the range test covers the whole 64-bit mask, not just the low 32 bits.
  EXPECT_DEATH( clay_decoder_init_mds( b.p, 1UL << 63, &p ),
                literal( "erased_chunks_mask contains invalid chunk indices beyond n=4" ) );
  EXPECT_DEATH( clay_decoder_init_mds( b.p, mask_of( { 0, 1, 3 } ), &p ),
                literal( "Too many erasures: 3 erased chunks exceeds maximum recoverable (n-k)=2" ) );
  /* The mask is tested before the memory. */
  EXPECT_DEATH( clay_decoder_init_mds( nullptr, mask_of( { 5 } ), &p ),
                literal( "erased_chunks_mask contains invalid chunk indices beyond n=4" ) );
  EXPECT_DEATH( clay_decoder_init_mds( nullptr, 0, &p ), literal( "mem is required" ) );
  EXPECT_DEATH( clay_decoder_init_mds( b.p + 16, 0, &p ), literal( "misaligned mem for constructing clay decoder" ) );
  EXPECT_DEATH( clay_decoder_init_with_plan( b.p, nullptr ), literal( "plan is required" ) );
  clay_plan_t * plan = clay_plan_init( pmem, &p, 0, mask_of( { 1, 2, 3 } ) );
  EXPECT_DEATH( clay_decoder_init_with_plan( nullptr, plan ), literal( "mem is required" ) );
  EXPECT_DEATH( clay_decoder_init_with_plan( b.p + 16, plan ), literal( "misaligned mem for constructing clay decoder" ) );
  /* t = 1: ordering the layers meets the impossible pairing. */
  clay_params_t t1 = clay_params_init( 4, 2, 5, 1UL << 20, SHA_256 );
  // The block is sized for p and is smaller than t1 would need, but the layer order lives in the
  // fixed record, and the call dies while computing it.
  EXPECT_DEATH( clay_decoder_init_mds( b.p, 0, &t1 ), literal( "invalid t=1, impossible" ) );
}

TEST( ClayDecoderDeathTest, Slices ) {
  clay_params_t p = clay_params_init( 16, 10, 13, 1UL << 18, SHA_256 );
  block b( clay_decoder_footprint( &p ) );
  alignas( 8 ) uchar pmem[128];
  std::vector<uchar> buf( p.chunk_size_bytes );

  clay_decoder_t * mds = clay_decoder_init_mds( b.p, 0xFC00UL, &p );
  EXPECT_DEATH( clay_decoder_set_slice( nullptr, 0, buf.data(), buf.size() ), literal( "invalid decoder" ) );
  EXPECT_DEATH( clay_decoder_set_slice( mds, 0, nullptr, buf.size() ), literal( "invalid buffer" ) );
  EXPECT_DEATH( clay_decoder_set_slice( mds, 0, nullptr, 0 ), literal( "invalid buffer" ) );
  EXPECT_DEATH( clay_decoder_set_slice( mds, 16, buf.data(), buf.size() ), literal( "invalid chunk_idx 16, must be < n=16" ) );
  EXPECT_DEATH( clay_decoder_set_slice( mds, 0, buf.data(), buf.size() - 1 ), literal( "invalid, should have provided a full chunk" ) );
  EXPECT_DEATH( clay_decoder_get_chunk( nullptr, 0, buf.data() ), literal( "invalid decoder" ) );
  EXPECT_DEATH( clay_decoder_get_chunk( mds, 0, nullptr ), literal( "invalid buffer" ) );
  EXPECT_DEATH( clay_decoder_get_chunk( mds, 16, buf.data() ), literal( "invalid chunk_idx 16, must be < n=16" ) );
  // Chunk 10 is in the erased mask and no slice has been set, so there is nothing to hand back.
  EXPECT_DEATH( clay_decoder_get_chunk( mds, 10, buf.data() ), literal( "chunk 10 is not popualted in the decoder" ) );
  EXPECT_DEATH( clay_decoder_reset( nullptr ), literal( "invalid decoder" ) );
  EXPECT_DEATH( clay_decoder_params( nullptr ), literal( "invalid decoder" ) );

  /* Plan mode: only the chunk amount is accepted; 0 for the target and the
     unselected chunks 11 and 15. */
  clay_plan_t * plan = clay_plan_init( pmem, &p, 5, 0xFFFFUL & ~( 1UL << 5 ) );
  // This builds over the erasure decoder in the same block, so mds must not be used from here on.
  clay_decoder_t * dec = clay_decoder_init_with_plan( b.p, plan );
  // A helper sends alpha/q = 64 of the 256 layers, 1024 bytes each: 65536 bytes, which is chunk
  // size / q.
  ulong amount = p.chunk_size_bytes / 4;
  clay_decoder_set_slice( dec, 11, buf.data(), 0 );
  clay_decoder_set_slice( dec, 5, buf.data(), 0 );
  clay_decoder_set_slice( dec, 0, buf.data(), amount );
  // The zero-length calls set their bits too, so the mask records which chunks were handed in, not
  // which ones brought data.
  EXPECT_EQ( dec->have_helper_mask, mask_of( { 0, 5, 11 } ) );
  char const * prepared = "invalid, should have provided a prepared buffer";
  EXPECT_DEATH( clay_decoder_set_slice( dec, 11, buf.data(), amount ), literal( prepared ) );
  EXPECT_DEATH( clay_decoder_set_slice( dec, 5, buf.data(), 1 ), literal( prepared ) );
  EXPECT_DEATH( clay_decoder_set_slice( dec, 0, buf.data(), p.chunk_size_bytes ), literal( prepared ) );
  EXPECT_DEATH( clay_decoder_set_slice( dec, 0, buf.data(), 0 ), literal( prepared ) );
  EXPECT_DEATH( clay_decoder_set_slice( dec, 16, buf.data(), 0 ), literal( "invalid chunk_idx 16, must be < n=16" ) );
  // Helper 0's slice was accepted above, but it never marks the chunk as populated, so reading it
  // back still fails.
  EXPECT_DEATH( clay_decoder_get_chunk( dec, 0, buf.data() ), literal( "chunk 0 is not popualted in the decoder" ) );
}

} // namespace
