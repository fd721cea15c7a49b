/*
 * Tests the Clay codec from the pairwise transforms up to whole encodes, erasure decodes and
 * single-chunk repairs. Most tests make random data, run it through encode, then pass the chunks
 * to decode or repair and compare with the encoded originals; the encoder itself is judged by
 * clay_ref and by linearity. Codec blocks are filled with junk beforehand, so a result that
 * depends on stale memory shows up as a mismatch. Calls follow one order: init, set the chunks or
 * slices, run, get. The death tests check the message printed when that order or another
 * precondition is broken.
 */
#include <gtest/gtest.h>

#include "clay/clay_pmap.h"
#include "clay/zel_gf.h"
#include "clay_ref.h"
#include "clay_test_util.h"
#include "qz_test_gf.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

/* The sanitizer build runs fewer random cases and smaller chunks. */
#ifdef QZ_CLAY_TEST_SANITIZED
#define QZ_CLAY_TEST_SCALE 5
#else
// Divides the numbers of random rounds: 300 becomes 60 and 40 becomes 8 when the value is 5.
#define QZ_CLAY_TEST_SCALE 1
#endif

namespace {

using clay_ref::chunks_t;
using clay_test::block;
using clay_test::literal;

/* Random bytes, a word at a time: previous contents for decoder blocks. */
void
scribble( uchar * p, ulong sz, ulong seed ) {
  qz_test::rng rng( seed );
  ulong i = 0;
  for( ; i + 8 <= sz; i += 8 ) {
    ulong w = rng.next();
    std::memcpy( p + i, &w, 8 );
  }
  // Fills the up to seven bytes left when sz is not a multiple of 8.
  for( ; i < sz; i++ ) p[i] = rng.byte();
}

/* Random data chunks 0..k-1, the parity left empty. */
chunks_t
random_data( clay_params_t const & p, ulong seed ) {
  // The same seed gives the same data, so tests can repeat an encode; chunks from k on keep the
  // zeros of their vectors.
  qz_test::rng rng( seed );
  chunks_t c( p.n, std::vector<uchar>( p.chunk_size_bytes ) );
  for( uint i = 0; i < p.k; i++ ) rng.fill( c[i].data(), c[i].size() );
  return c;
}

/* Encodes data chunks 0..k-1 in a block first filled with `fill` bytes
   (random when fill < 0) and returns all n chunks. */
chunks_t
encode( clay_params_t const & p, chunks_t const & data, int fill = 0x5A ) {
  ulong fp = clay_encoder_footprint( &p );
  block b( fp );
  if( fill < 0 ) scribble( b.p, fp, 99 );
  else std::memset( b.p, fill, fp );
  clay_encoder_t * enc = clay_encoder_init( b.p, &p );
  for( uint i = 0; i < p.k; i++ ) clay_encoder_set_data_chunk( enc, i, data[i].data() );
  clay_encoder_run( enc );
  // All n chunks are read back, so callers can check that the data chunks came through unchanged
  // as well as the parity.
  chunks_t out( p.n, std::vector<uchar>( p.chunk_size_bytes ) );
  for( uint i = 0; i < p.n; i++ ) clay_encoder_get_chunk( enc, i, out[i].data() );
  return out;
}

/* Erasure-decodes with the chunks of `erased` declared erased and those of
   `supplied` handed over, in a block of random previous contents. */
chunks_t
decode( clay_params_t const & p, chunks_t const & chunks, ulong erased, ulong supplied, ulong seed = 1 ) {
  // The two masks do separate jobs: erased is declared at init, while supplied decides which
  // chunks are handed over. They may overlap, and neither is checked here.
  ulong fp = clay_decoder_footprint( &p );
  block b( fp );
  scribble( b.p, fp, seed );
  clay_decoder_t * dec = clay_decoder_init_mds( b.p, erased, &p );
  for( uint i = 0; i < p.n; i++ ) {
    if( supplied >> i & 1UL ) clay_decoder_set_slice( dec, i, chunks[i].data(), p.chunk_size_bytes );
  }
  clay_decoder_run( dec );
  chunks_t out( p.n, std::vector<uchar>( p.chunk_size_bytes ) );
  // Erased chunks are read as well, so the run must have made each of them readable.
  for( uint i = 0; i < p.n; i++ ) clay_decoder_get_chunk( dec, i, out[i].data() );
  return out;
}

/* Repairs `target` from the payloads of a plan over `avail`, in a decoder
   that sees nothing but those payloads. */
std::vector<uchar>
repair( clay_params_t const & p, chunks_t const & chunks, uint target, ulong avail, ulong seed = 2 ) {
  alignas( 8 ) uchar pmem[128];
  clay_plan_t * plan = clay_plan_init( pmem, &p, target, avail );
  EXPECT_NE( plan, nullptr );
  // EXPECT_NE does not leave the function, so a missing plan needs its own exit; the empty vector
  // then fails the caller's comparison too.
  if( !plan ) return {};
  ulong fp = clay_decoder_footprint( clay_plan_params( plan ) );
  block b( fp );
  scribble( b.p, fp, seed );
  clay_decoder_t * dec = clay_decoder_init_with_plan( b.p, plan );
  for( uint h = 0; h < p.n; h++ ) {
    ulong amount = clay_plan_chunk_amount( plan, h );
    // A zero amount means that chunk sends nothing under this plan, as is the case for the target.
    if( !amount ) continue;
    /* What the helper sends, in a buffer of exactly that size. */
    std::vector<uchar> payload( amount );
    clay_plan_chunk_prepare( plan, h, chunks[h].data(), payload.data() );
    // The payload vector dies at the end of this iteration, long before the run, so the test
    // relies on the decoder not reading from the pointer later.
    clay_decoder_set_slice( dec, h, payload.data(), amount );
  }
  clay_decoder_run( dec );
  std::vector<uchar> out( p.chunk_size_bytes );
  clay_decoder_get_chunk( dec, target, out.data() );
  return out;
}

// Sets bits 0 to n-1, so n = 4 gives 0xF. The 64-bit constant matters for n = 32, where an int
// shift would overflow.
ulong
all_chunks( clay_params_t const & p ) {
  return ( 1UL << p.n ) - 1UL;
}

/* Transforms *************************************************************/

gf_t
bcast( uchar v ) {
  return wb_bcast( v );
}

// One lane is enough for the worked example, whose operands have the same byte in all lanes.
uchar
lane0( gf_t v ) {
  uchar b[32];
  gf_stu( b, v );
  return b[0];
}

// Follows one pair by hand. 2 * 0xCA is 0x194, reduced to 0x89, so u0 = 0x53 ^ 0x89 = 0xDA; 2 *
// 0x53 is 0xA6, so u1 = 0xCA ^ 0xA6 = 0x6C. The other three transforms each start from two of
// these four values and must return the remaining two.
TEST( ClayCoupling, WorkedBytePair ) {
  gf_t u0, u1, c0, c1;
  _bkwd( bcast( 0x53 ), bcast( 0xCA ), &u0, &u1 );
  EXPECT_EQ( lane0( u0 ), 0xDA );
  EXPECT_EQ( lane0( u1 ), 0x6C );
  _fwd( bcast( 0xDA ), bcast( 0x6C ), &c0, &c1 );
  EXPECT_EQ( lane0( c0 ), 0x53 );
  EXPECT_EQ( lane0( c1 ), 0xCA );
  _mixed_u0_c1( bcast( 0xDA ), &u1, &c0, bcast( 0xCA ) );
  EXPECT_EQ( lane0( c0 ), 0x53 );
  EXPECT_EQ( lane0( u1 ), 0x6C );
  // Here c1 comes from a division: 0xDA ^ 0x53 = 0x89, and 0x89 is 2 * 0xCA.
  _mixed_u0_c0( bcast( 0xDA ), &u1, bcast( 0x53 ), &c1 );
  EXPECT_EQ( lane0( u1 ), 0x6C );
  EXPECT_EQ( lane0( c1 ), 0xCA );
}

/* Every pair of stored bytes, through each transform and the scalar rule. */
TEST( ClayCoupling, EveryPair ) {
  using qz_test::gf_mul;
  for( unsigned a = 0; a < 256; a++ ) {
    for( unsigned base = 0; base < 256; base += 32 ) {
      uchar c0b[32], c1b[32];
      // c0 is constant across the lanes and c1 takes 32 consecutive values, so eight vectors cover
      // all partners of one a.
      for( int l = 0; l < 32; l++ ) { c0b[l] = (uchar)a; c1b[l] = (uchar)( base + l ); }
      gf_t u0, u1, c0, c1, x, w;
      _bkwd( gf_ldu( c0b ), gf_ldu( c1b ), &u0, &u1 );
      uchar u0b[32], u1b[32];
      gf_stu( u0b, u0 );
      gf_stu( u1b, u1 );
      for( int l = 0; l < 32; l++ ) {
        ASSERT_EQ( u0b[l], (uchar)( c0b[l] ^ gf_mul( 2, c1b[l] ) ) );
        ASSERT_EQ( u1b[l], (uchar)( c1b[l] ^ gf_mul( 2, c0b[l] ) ) );
      }
      // Fed with the uncoupled pair just verified, the forward transform has to give back the
      // stored bytes.
      _fwd( u0, u1, &c0, &c1 );
      ASSERT_EQ( 0, memcmp( &c0, c0b, 32 ) );
      ASSERT_EQ( 0, memcmp( &c1, c1b, 32 ) );
      // w receives u1, and x the stored byte that was not passed in: c0 here, c1 in the call after
      // the next two checks.
      _mixed_u0_c1( u0, &w, &x, gf_ldu( c1b ) );
      ASSERT_EQ( 0, memcmp( &x, c0b, 32 ) );
      ASSERT_EQ( 0, memcmp( &w, u1b, 32 ) );
      _mixed_u0_c0( u0, &w, gf_ldu( c0b ), &x );
      ASSERT_EQ( 0, memcmp( &w, u1b, 32 ) );
      ASSERT_EQ( 0, memcmp( &x, c1b, 32 ) );
    }
  }
}

/* Encoding ***************************************************************/

TEST( ClayEncoder, LayersAreCodewords ) {
  // The shapes follow q = d - k + 1 and t = n / q, with q^t layers per chunk: (4, 2, 3) has 4
  // layers and (16, 10, 13) has 256. The list varies q, t and chunk size and includes a code
  // without parity.
  clay_params_t const codes[] = {
    clay_params_init( 4, 2, 3, 4096, SHA_256 ),
    clay_params_init( 4, 2, 3, 1UL << 20, SHA_256 ),
    clay_params_init( 8, 4, 7, 1UL << 14, SHA_256 ),
    clay_params_init( 8, 6, 7, 1UL << 14, SHA_256 ),   /* q = 2, t = 4 */
    clay_params_init( 12, 6, 9, 1UL << 16, NONE ),      /* q = 4, t = 3 */
    clay_params_init( 16, 10, 13, 1UL << 18, SHA_256 ),
#ifndef QZ_CLAY_TEST_SANITIZED
    clay_params_init( 16, 10, 13, 1UL << 20, SHA_256 ), /* the host's full size */
#endif
    clay_params_init( 4, 4, 5, 4096, NONE ),            /* k = n: nothing to compute */
  };
  for( clay_params_t const & p : codes ) {
    SCOPED_TRACE( testing::Message() << p.n << "," << p.k << "," << p.d << " cs=" << p.chunk_size_bytes );
    chunks_t data = random_data( p, p.n * 1000 + p.k );
    chunks_t enc = encode( p, data );
    // The code is systematic, so data chunks must leave the encoder as they went in.
    for( uint i = 0; i < p.k; i++ ) EXPECT_EQ( enc[i], data[i] ) << "data chunk " << i;
    EXPECT_EQ( clay_ref::check_codeword( p, enc ), "" );
  }
}

TEST( ClayEncoder, ZeroDataCodes ) {
  /* k = 0: every chunk is parity and comes out zero. */
  clay_params_t p = clay_params_init( 4, 0, 1, 4096, SHA_256 );
  // With k = 0 random_data fills nothing and the encoder gets no chunk; the 0xEE fill makes any
  // byte left unwritten visible.
  chunks_t enc = encode( p, random_data( p, 1 ), 0xEE );
  for( auto const & c : enc ) EXPECT_EQ( c, std::vector<uchar>( 4096, 0 ) );
}

// Encoding is linear over XOR: the parity of a ^ b must be the XOR of the two parities. This needs
// no reference code, so it checks the encoder independently of clay_ref.
TEST( ClayEncoder, IsLinear ) {
  clay_params_t p = clay_params_init( 16, 10, 13, 1UL << 18, SHA_256 );
  chunks_t a = random_data( p, 1 ), b = random_data( p, 2 ), x = a;
  for( uint i = 0; i < p.k; i++ ) {
    for( size_t j = 0; j < x[i].size(); j++ ) x[i][j] ^= b[i][j];
  }
  chunks_t ea = encode( p, a ), eb = encode( p, b ), ex = encode( p, x );
  // Starts at k because the data chunks satisfy the relation by construction.
  for( uint i = p.k; i < p.n; i++ ) {
    for( size_t j = 0; j < ex[i].size(); j++ ) ASSERT_EQ( ex[i][j], ea[i][j] ^ eb[i][j] ) << "chunk " << i;
  }
  chunks_t zero( p.n, std::vector<uchar>( p.chunk_size_bytes, 0 ) );
  // Zero data must give zero parity, even in a block that held 0xFF throughout.
  EXPECT_EQ( encode( p, zero, 0xFF ), zero );
}

TEST( ClayEncoder, IndependentOfPreviousMemory ) {
  clay_params_t p = clay_params_init( 16, 10, 13, 1UL << 18, SHA_256 );
  chunks_t data = random_data( p, 5 );
  chunks_t first = encode( p, data, 0x00 );
  EXPECT_EQ( encode( p, data, 0xFF ), first );
  // A negative fill selects random contents, so a dependence that happens to cancel for uniform
  // bytes is found too.
  EXPECT_EQ( encode( p, data, -1 ), first );
}

TEST( ClayEncoder, Lifecycle ) {
  clay_params_t p = clay_params_init( 4, 2, 3, 4096, SHA_256 );
  EXPECT_EQ( clay_encoder_footprint( &p ), clay_decoder_footprint( &p ) );
  block b( clay_encoder_footprint( &p ) );
  clay_encoder_t * enc = clay_encoder_init( b.p, &p );
  ASSERT_EQ( (void *)enc, (void *)b.p );
  // The test reads the encoder block through the decoder type to see the layer order chosen at
  // init; it therefore ties the encoder to the decoder's memory layout.
  clay_decoder_t const * dec = (clay_decoder_t const *)enc;
  EXPECT_EQ( std::vector<uint>( dec->z_order, dec->z_order + 4 ), ( std::vector<uint>{ 0, 1, 2, 3 } ) );

  chunks_t data = random_data( p, 8 );
  std::vector<uchar> out( 4096 );
  clay_encoder_set_data_chunk( enc, 1, data[1].data() );
  // A data chunk can be read back as soon as it is set, before the run and while chunk 0 is still
  // absent.
  clay_encoder_get_chunk( enc, 1, out.data() );
  EXPECT_EQ( out, data[1] );
  clay_encoder_set_data_chunk( enc, 0, data[0].data() );
  clay_encoder_run( enc );
  chunks_t first( 4, std::vector<uchar>( 4096 ) );
  for( uint i = 0; i < 4; i++ ) clay_encoder_get_chunk( enc, i, first[i].data() );

  /* A second run with nothing changed keeps every chunk. */
  clay_encoder_run( enc );
  for( uint i = 0; i < 4; i++ ) {
    clay_encoder_get_chunk( enc, i, out.data() );
    EXPECT_EQ( out, first[i] );
  }

  /* Initialising again starts afresh. */
  enc = clay_encoder_init( b.p, &p );
  // After the new init the earlier chunks count as absent, although the same memory held them a
  // moment ago.
  EXPECT_DEATH( clay_encoder_get_chunk( enc, 0, out.data() ), literal( "chunk 0 is not popualted in the decoder" ) );

  /* The encoder's order for (16, 10, 13): the 128 layers of score 1 first. */
  clay_params_t p16 = clay_params_init( 16, 10, 13, 1UL << 18, SHA_256 );
  block b16( clay_encoder_footprint( &p16 ) );
  clay_decoder_t const * d16 = (clay_decoder_t const *)clay_encoder_init( b16.p, &p16 );
  // The score counts the parity nodes, 10 to 15, whose x equals the digit of their group. Group 3
  // is all parity and adds one in each layer; in group 2 only x = 2 and 3 are parity. So the score
  // is 1 when digit 2, which is ( z / 4 ) % 4, is below 2: half of the 256 layers.
  for( uint i = 0; i < 256; i++ ) {
    uint z = d16->z_order[i];
    EXPECT_EQ( i < 128, ( z / 4 ) % 4 < 2 ) << "position " << i << " layer " << z;
  }
}

// Each EXPECT_DEATH statement runs in a child process, so the parent's encoder keeps its state and
// can be used again in the checks that follow.
TEST( ClayEncoderDeathTest, BrokenPreconditions ) {
  clay_params_t p = clay_params_init( 16, 10, 13, 1UL << 18, SHA_256 );
  // The extra 32 bytes leave room behind the deliberately misaligned start b.p + 8.
  block b( clay_encoder_footprint( &p ) + 32 );
  chunks_t data = random_data( p, 3 );
  std::vector<uchar> out( p.chunk_size_bytes );

  EXPECT_DEATH( clay_encoder_footprint( nullptr ), literal( "invalid, params required" ) );
  EXPECT_DEATH( clay_encoder_init( nullptr, &p ), literal( "mem required" ) );
  EXPECT_DEATH( clay_encoder_init( b.p, nullptr ), literal( "params required" ) );
  EXPECT_DEATH( clay_encoder_init( b.p + 8, &p ), literal( "misaligned mem for constructing clay decoder" ) );
  // Here q = 5 - 2 + 1 = 4, which leaves t = 4 / 4 = 1, a single group.
  clay_params_t t1 = clay_params_init( 4, 2, 5, 1UL << 20, SHA_256 );
  EXPECT_DEATH( clay_encoder_init( b.p, &t1 ), literal( "invalid t=1, impossible" ) );

  clay_encoder_t * enc = clay_encoder_init( b.p, &p );
  EXPECT_DEATH( clay_encoder_set_data_chunk( nullptr, 0, data[0].data() ), literal( "invalid encoder" ) );
  EXPECT_DEATH( clay_encoder_set_data_chunk( enc, 0, nullptr ), literal( "invalid buffer" ) );
  // 10 is k, the first parity index, so this is the smallest index that must be refused.
  EXPECT_DEATH( clay_encoder_set_data_chunk( enc, 10, data[0].data() ), literal( "chunk_idx 10 is not a data chunk" ) );
  EXPECT_DEATH( clay_encoder_run( nullptr ), literal( "invalid" ) );
  EXPECT_DEATH( clay_encoder_get_chunk( nullptr, 0, out.data() ), literal( "invalid decoder" ) );
  EXPECT_DEATH( clay_encoder_get_chunk( enc, 0, nullptr ), literal( "invalid buffer" ) );
  EXPECT_DEATH( clay_encoder_get_chunk( enc, 16, out.data() ), literal( "invalid chunk_idx 16, must be < n=16" ) );

  /* Nine distinct data chunks, one of them twice: not enough. */
  for( uint i = 0; i < 9; i++ ) clay_encoder_set_data_chunk( enc, i, data[i].data() );
  // Ten calls but nine different chunks: a mere count of calls would wrongly reach k.
  clay_encoder_set_data_chunk( enc, 3, data[3].data() );
  EXPECT_DEATH( clay_encoder_get_chunk( enc, 10, out.data() ), literal( "chunk 10 is not popualted in the decoder" ) );
  EXPECT_DEATH( clay_encoder_run( enc ),
                literal( "Not enough data provided to perform a decode. Provided 9 chunks, need at least k=10" ) );

  /* Changing a data chunk after the run breaks the codeword of a rerun. */
  clay_encoder_set_data_chunk( enc, 9, data[9].data() );
  clay_encoder_run( enc );
  // After the run all 16 chunks count as present. Chunk 4 now contradicts the parity computed from
  // its old contents, and the rerun detects that instead of computing new parity.
  clay_encoder_set_data_chunk( enc, 4, data[5].data() );
  EXPECT_DEATH( clay_encoder_run( enc ), literal( "reedsol failed err=-1" ) );
}

/* Erasure decoding *******************************************************/

void
check_every_pattern( clay_params_t const & p ) {
  SCOPED_TRACE( testing::Message() << "code " << p.n << "," << p.k << "," << p.d );
  chunks_t enc = encode( p, random_data( p, p.n ) );
  // Goes through all masks, including no erasure at all.
  for( ulong erased = 0; erased <= all_chunks( p ); erased++ ) {
    // More than n - k erasures would leave fewer than k chunks, which cannot be decoded. That
    // leaves 1 + 4 + 6 = 11 patterns for (4, 2, 3) and 163 for (8, 4, 7).
    if( (uint)__builtin_popcountl( erased ) > p.n - p.k ) continue;
    EXPECT_EQ( decode( p, enc, erased, all_chunks( p ) & ~erased, erased ), enc ) << "erased " << erased;
  }
}

TEST( ClayDecoder, EveryErasurePattern ) {
  check_every_pattern( clay_params_init( 4, 2, 3, 4096, SHA_256 ) );
  check_every_pattern( clay_params_init( 8, 4, 7, 1UL << 14, SHA_256 ) );
}

TEST( ClayDecoder, RandomErasurePatterns161013 ) {
  clay_params_t p = clay_params_init( 16, 10, 13, 1UL << 18, SHA_256 );
  chunks_t enc = encode( p, random_data( p, 77 ) );
  qz_test::rng rng( 11 );
  for( int i = 0; i < 300 / QZ_CLAY_TEST_SCALE; i++ ) {
    // Draws 0 to 6 erasures, 6 being n - k; the loop that follows counts set bits because a
    // repeated draw adds none.
    uint cnt = (uint)rng.below( 7 );
    ulong erased = 0;
    while( (uint)__builtin_popcountl( erased ) < cnt ) erased |= 1UL << rng.below( 16 );
    /* Now and then the caller also hands over some erased chunks. */
    ulong extra = rng.below( 4 ) ? 0UL : erased & rng.next();
    // The extra chunks are genuine, so they agree with the rest and the result must not change.
    EXPECT_EQ( decode( p, enc, erased, ( all_chunks( p ) & ~erased ) | extra, i ), enc )
      << "erased " << erased << " extra " << extra;
  }
}

TEST( ClayDecoder, ResetAndRerun ) {
  clay_params_t p = clay_params_init( 8, 4, 7, 1UL << 14, SHA_256 );
  chunks_t enc = encode( p, random_data( p, 4 ) );
  block b( clay_decoder_footprint( &p ) );
  // Four erasures are the full n - k of this code, so there is no surplus chunk to lean on.
  ulong erased = 0x96UL; /* chunks 1, 2, 4, 7 */
  clay_decoder_t * dec = clay_decoder_init_mds( b.p, erased, &p );
  std::vector<uchar> out( p.chunk_size_bytes );
  for( int round = 0; round < 2; round++ ) {
    for( uint i = 0; i < p.n; i++ ) {
      if( !( erased >> i & 1UL ) ) clay_decoder_set_slice( dec, i, enc[i].data(), p.chunk_size_bytes );
    }
    clay_decoder_run( dec );
    /* A second run treats every chunk as supplied and keeps them. */
    clay_decoder_run( dec );
    for( uint i = 0; i < p.n; i++ ) {
      clay_decoder_get_chunk( dec, i, out.data() );
      EXPECT_EQ( out, enc[i] ) << "round " << round << " chunk " << i;
    }
    // The reset forgets the chunks but keeps the erasure pattern: the second round supplies the
    // same chunks again without a new init.
    clay_decoder_reset( dec );
    EXPECT_DEATH( clay_decoder_get_chunk( dec, 0, out.data() ), literal( "chunk 0 is not popualted in the decoder" ) );
  }
}

TEST( ClayDecoderDeathTest, Run ) {
  clay_params_t p = clay_params_init( 4, 2, 3, 4096, SHA_256 );
  chunks_t enc = encode( p, random_data( p, 6 ) );
  block b( clay_decoder_footprint( &p ) );

  EXPECT_DEATH( clay_decoder_run( nullptr ), literal( "invalid" ) );

  // The mask 0x6 declares chunks 1 and 2 erased, so chunks 0 and 3 are expected; one of them alone
  // is below k = 2.
  clay_decoder_t * dec = clay_decoder_init_mds( b.p, 0x6UL, &p );
  clay_decoder_set_slice( dec, 0, enc[0].data(), 4096 );
  EXPECT_DEATH( clay_decoder_run( dec ),
                literal( "Not enough data provided to perform a decode. Provided 1 chunks, need at least k=2" ) );

  /* Surplus chunks are compared: one damaged byte is caught. */
  dec = clay_decoder_init_mds( b.p, 0UL, &p );
  std::vector<uchar> bad = enc[3];
  // Flips a single bit. Two chunks determine the codeword, so the other two are redundant and the
  // contradiction can be seen.
  bad[1000] ^= 0x40;
  for( uint i = 0; i < 3; i++ ) clay_decoder_set_slice( dec, i, enc[i].data(), 4096 );
  clay_decoder_set_slice( dec, 3, bad.data(), 4096 );
  EXPECT_DEATH( clay_decoder_run( dec ), literal( "reedsol failed err=-1" ) );

  /* Plan mode, target 0: helper 3's payload missing. */
  alignas( 8 ) uchar pmem[128];
  clay_plan_t * plan = clay_plan_init( pmem, &p, 0, 0xEUL );
  dec = clay_decoder_init_with_plan( b.p, plan );
  // Half a chunk: with q = 2 a helper sends half of its layers, 4096 / 2 bytes. The buffer is
  // reused for each helper, so a slice must not depend on it after the call.
  std::vector<uchar> payload( 2048 );
  for( uint h : { 1U, 2U } ) {
    clay_plan_chunk_prepare( plan, h, enc[h].data(), payload.data() );
    clay_decoder_set_slice( dec, h, payload.data(), 2048 );
  }
  // Helpers 1 and 2 form the mask 0x6; of the required 0xE that leaves 0x8, which is chunk 3.
  EXPECT_DEATH( clay_decoder_run( dec ),
                literal( "Not enough helper data provided to perform decode. Provided 2 of 3 required helpers. "
                         "Missing helpers mask: 0x8, have mask: 0x6, required mask: 0xe" ) );

  /* With it, only the target becomes readable. */
  clay_plan_chunk_prepare( plan, 3, enc[3].data(), payload.data() );
  // The failed run took place in the child process, so the two earlier payloads still count and
  // one more completes the set.
  clay_decoder_set_slice( dec, 3, payload.data(), 2048 );
  clay_decoder_run( dec );
  std::vector<uchar> out( 4096 );
  clay_decoder_get_chunk( dec, 0, out.data() );
  EXPECT_EQ( out, enc[0] );
  // Helper 1 delivered only half of its layers, so its chunk must stay unreadable after the run.
  EXPECT_DEATH( clay_decoder_get_chunk( dec, 1, out.data() ), literal( "chunk 1 is not popualted in the decoder" ) );
}

/* An erasure decode whose supplied chunks leave a layer undetermined ends
   the process instead of handing out stale bytes. */
TEST( ClayDecoderDeathTest, UndecodedLayer ) {
  /* A code without data chunks that receives chunk 0: no layer decodes. */
  clay_params_t p0 = clay_params_init( 4, 0, 1, 4096, SHA_256 );
  block b0( clay_decoder_footprint( &p0 ) );
  clay_decoder_t * dec = clay_decoder_init_mds( b0.p, 0xEUL, &p0 );
  std::vector<uchar> zero( 4096, 0 );
  clay_decoder_set_slice( dec, 0, zero.data(), 4096 );
  EXPECT_DEATH( clay_decoder_run( dec ), literal( "layer 0 left undecoded: the supplied chunks do not determine it" ) );

  /* (16, 10, 13) ordered for the parity erased, with chunk 0 withheld as
     well and parity chunk 10 supplied instead. */
  clay_params_t p = clay_params_init( 16, 10, 13, 1UL << 18, SHA_256 );
  chunks_t enc = encode( p, random_data( p, 12 ) );
  block b( clay_decoder_footprint( &p ) );
  dec = clay_decoder_init_mds( b.p, 0xFC00UL, &p );
  // Chunks 1 to 10 make exactly k = 10, so the count check passes and the run gets as far as the
  // layers.
  for( uint i = 1; i <= 10; i++ ) clay_decoder_set_slice( dec, i, enc[i].data(), p.chunk_size_bytes );
  // Not wrapped in literal, because the pattern has to accept any layer number.
  EXPECT_DEATH( clay_decoder_run( dec ), "layer [0-9]+ left undecoded: the supplied chunks do not determine it" );
}

/* Repair *****************************************************************/

void
check_every_repair( clay_params_t const & p ) {
  SCOPED_TRACE( testing::Message() << "code " << p.n << "," << p.k << "," << p.d );
  chunks_t enc = encode( p, random_data( p, p.n + 100 ) );
  // The target's own bit is cleared, leaving n - 1 chunks on offer. Where d is smaller, as in (12,
  // 6, 9), the plan has more chunks available than the 9 helpers it needs.
  for( uint target = 0; target < p.n; target++ ) {
    EXPECT_EQ( repair( p, enc, target, all_chunks( p ) & ~( 1UL << target ), target ), enc[target] )
      << "target " << target;
  }
}

TEST( ClayRepair, EveryTarget ) {
  // This small code runs with two chunk sizes, so its few layers are tried both short and long.
  check_every_repair( clay_params_init( 4, 2, 3, 4096, SHA_256 ) );
  check_every_repair( clay_params_init( 4, 2, 3, 1UL << 20, SHA_256 ) );
  check_every_repair( clay_params_init( 8, 4, 7, 1UL << 14, SHA_256 ) );
  check_every_repair( clay_params_init( 12, 6, 9, 1UL << 16, NONE ) );
  check_every_repair( clay_params_init( 16, 10, 13, 1UL << 18, SHA_256 ) );
}

/* A second repair run without reset counts the rebuilt target as supplied
   besides the payloads (the one case where a cell is supplied but stands in
   no payload); the target must come out unchanged, and again after a reset
   and fresh payloads. */
TEST( ClayRepair, RerunKeepsTheTarget ) {
  for( clay_params_t p : { clay_params_init( 4, 2, 3, 4096, SHA_256 ), clay_params_init( 16, 10, 13, 1UL << 18, SHA_256 ) } ) {
    chunks_t enc = encode( p, random_data( p, 5 ) );
    // A step of q + 1 moves to the next group and the next x at once: for (16, 10, 13) the targets
    // 0, 5, 10, 15 cover each group and each position once.
    for( uint target = 0; target < p.n; target += p.q + 1U ) {
      alignas( 8 ) uchar pmem[128];
      clay_plan_t * plan = clay_plan_init( pmem, &p, target, all_chunks( p ) & ~( 1UL << target ) );
      ASSERT_NE( plan, nullptr );
      block b( clay_decoder_footprint( &p ) );
      scribble( b.p, clay_decoder_footprint( &p ), target );
      clay_decoder_t * dec = clay_decoder_init_with_plan( b.p, plan );
      std::vector<uchar> out( p.chunk_size_bytes );
      for( int round = 0; round < 2; round++ ) {
        for( uint h = 0; h < p.n; h++ ) {
          ulong amount = clay_plan_chunk_amount( plan, h );
          if( !amount ) continue;
          std::vector<uchar> payload( amount );
          // Prepared anew in each round, because the reset at the end of a round discards what was
          // set.
          clay_plan_chunk_prepare( plan, h, enc[h].data(), payload.data() );
          clay_decoder_set_slice( dec, h, payload.data(), amount );
        }
        clay_decoder_run( dec );
        clay_decoder_run( dec );
        clay_decoder_get_chunk( dec, target, out.data() );
        EXPECT_EQ( out, enc[target] ) << "n " << p.n << " target " << target << " round " << round;
        // The plan stays in force across the reset, so the second round needs payloads but no new
        // init.
        clay_decoder_reset( dec );
      }
    }
  }
}

#ifndef QZ_CLAY_TEST_SANITIZED
/* The widest code: 32 chunks, masks up to bit 31, 4096 layers of 32 shreds. */
TEST( ClayCodec, ThirtyTwoChunks ) {
  clay_params_t p = clay_params_init( 32, 20, 27, 1UL << 22, SHA_256 );
  chunks_t enc = encode( p, random_data( p, 32 ) );
  EXPECT_EQ( clay_ref::check_codeword( p, enc ), "" );
  // The first data chunk, the last data chunk and the last parity chunk; 31 also tests the highest
  // mask bit.
  for( uint target : { 0U, 19U, 31U } ) {
    EXPECT_EQ( repair( p, enc, target, all_chunks( p ) & ~( 1UL << target ), target ), enc[target] ) << "target " << target;
  }
  // Eleven of the twelve erasures this code tolerates, so 21 chunks are supplied and one of them
  // is surplus. The 1UL keeps the shift by 31 out of the sign bit of an int.
  ulong erased = ( 1UL << 31 ) | ( 1UL << 30 ) | ( 1UL << 24 ) | ( 1UL << 17 ) | ( 1UL << 8 ) | 0xF0UL | 0x3UL;
  ASSERT_EQ( __builtin_popcountl( erased ), 11 );
  EXPECT_EQ( decode( p, enc, erased, all_chunks( p ) & ~erased ), enc );
}
#endif

TEST( ClayRepair, RandomAvailability161013 ) {
  clay_params_t p = clay_params_init( 16, 10, 13, 1UL << 18, SHA_256 );
  chunks_t enc = encode( p, random_data( p, 21 ) );
  qz_test::rng rng( 8 );
  int done = 0;
  // Counts finished repairs, not attempts, so the amount of work does not depend on how many draws
  // yield no plan.
  while( done < 40 / QZ_CLAY_TEST_SCALE ) {
    uint target = (uint)rng.below( 16 );
    ulong avail = all_chunks( p ) & ~( 1UL << target );
    // Each chunk is dropped with a chance of one in six; dropping the target again has no effect.
    for( uint j = 0; j < 16; j++ ) if( rng.below( 6 ) == 0 ) avail &= ~( 1UL << j );
    alignas( 8 ) uchar pmem[128];
    // No plan exists for some sets of available chunks; those are drawn again. repair builds its
    // own plan from the same arguments.
    if( !clay_plan_init( pmem, &p, target, avail ) ) continue;
    EXPECT_EQ( repair( p, enc, target, avail, done ), enc[target] ) << "target " << target << " avail " << avail;
    done++;
  }
}

/* Codes without data chunks hold only zero chunks.  Repairing a target of
   group 0 other than chunk 0 leaves every repair layer undetermined (the
   mate chunk 0 counts as received there), so the run must end the process
   naming the first one; every other repair must hand back zeros, not the
   bytes the block held. */
TEST( ClayRepairDeathTest, ZeroDataCodes ) {
  // The layer numbers come from the digits: repair layers are those whose digit for the target's
  // group equals the target's x. For (8, 0, 3), q = 4 and t = 2, so group 0 has weight 4 and
  // targets 1, 2, 3 start at layers 4, 8, 12.
  struct { uint n, d; ulong chunk_sz; std::vector<std::pair<uint, uint>> undecoded; /* target, first repair layer */ } const cases[] = {
    {  4, 1,  4096, { { 1, 2 } } },
    {  6, 1,  8192, { { 1, 4 } } },
    {  8, 1, 16384, { { 1, 8 } } },
    {  8, 3, 16384, { { 1, 4 }, { 2, 8 }, { 3, 12 } } },
    { 12, 5, 36864, { { 1, 6 }, { 2, 12 }, { 3, 18 }, { 4, 24 }, { 5, 30 } } },
  };
  for( auto const & c : cases ) {
    clay_params_t p = clay_params_init( c.n, 0, c.d, c.chunk_sz, NONE );
    std::vector<uchar> zero( p.chunk_size_bytes, 0 );
    for( uint target = 0; target < p.n; target++ ) {
      SCOPED_TRACE( testing::Message() << "code " << p.n << ",0," << p.d << " target " << target );
      alignas( 8 ) uchar pmem[128];
      clay_plan_t * plan = clay_plan_init( pmem, &p, target, all_chunks( p ) & ~( 1UL << target ) );
      ASSERT_NE( plan, nullptr );
      ulong fp = clay_decoder_footprint( &p );
      block b( fp );
      // A known nonzero filling: bytes left over from the block would differ from the zeros
      // expected below.
      std::memset( b.p, 0xAB, fp );
      clay_decoder_t * dec = clay_decoder_init_with_plan( b.p, plan );
      for( uint h = 0; h < p.n; h++ ) {
        ulong amount = clay_plan_chunk_amount( plan, h );
        if( !amount ) continue;
        std::vector<uchar> payload( amount );
        // One zero vector can stand for each helper, since all chunks of such a code are zero.
        clay_plan_chunk_prepare( plan, h, zero.data(), payload.data() );
        clay_decoder_set_slice( dec, h, payload.data(), amount );
      }
      auto fires = std::find_if( c.undecoded.begin(), c.undecoded.end(), [&]( auto const & u ) { return u.first == target; } );
      if( fires != c.undecoded.end() ) {
        EXPECT_DEATH( clay_decoder_run( dec ),
                      literal( "repair layer " + std::to_string( fires->second ) +
                               " left undecoded: the helper payloads do not determine it" ) );
        // The run took place only in the child process, so here the target was not rebuilt and
        // there is nothing to read.
        continue;
      }
      clay_decoder_run( dec );
      // Prefilled with a nonzero value, so a get that wrote nothing would not pass as zeros.
      std::vector<uchar> out( p.chunk_size_bytes, 0x5A );
      clay_decoder_get_chunk( dec, target, out.data() );
      EXPECT_EQ( out, zero );
    }
  }
}

} // namespace
