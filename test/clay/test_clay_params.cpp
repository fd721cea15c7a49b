/*
 * Checks how Clay code parameters are derived and refused, and the cell geometry built on them.
 * From n, k, d and the chunk size, clay_params_init works out q, t, alpha and the bytes per layer,
 * or ends the process with a message for the first rule broken. The geometry tests then take those
 * parameters and compare companion cells, byte offsets and layer scores with small tables and with
 * base-q digit arithmetic written out here. A cell is a node x + q*y in a layer z, and it is red
 * when digit y of z equals x.
 */
#include <gtest/gtest.h>

#include "clay/clay_private.h"
#include "clay_test_util.h"

#include <vector>

namespace {

using clay_test::literal;

// The inputs, then the values expected from them: q = d-k+1, t = n/q, alpha = q^t and n_cubes =
// cs/alpha. For (16, 10, 13) with 1 MiB that is 4, 4, 256 and 4096.
struct Valid {
  uint n, k, d;
  ulong cs;
  merkle_tree_hash_fn_t h;
  uint q, t, alpha, n_cubes;
};

TEST( ClayParams, ValidSets ) {
  Valid const cases[] = {
    {  4,  2,  3, 1UL << 20, SHA_256, 2, 2,    4, 262144 },
    { 16, 10, 13, 1UL << 20, SHA_256, 4, 4,  256,   4096 },
    { 16, 10, 13, 1UL << 27, SHA_256, 4, 4,  256, 524288 },  /* the largest chunk */
    { 30, 20, 25, 7776UL * 1024UL, NONE, 6, 5, 7776, 1024 }, /* q = 6, alpha not a power of two */
    { 32, 20, 27, 1UL << 22, SHA_256, 8, 4, 4096,   1024 },  /* n = 32 */
    {  4,  2,  5, 1UL << 20, SHA_256, 4, 1,    4, 262144 },  /* t = 1 passes */
    {  4,  3,  4, 1UL << 20, SHA_256, 2, 2,    4, 262144 },  /* d > n-1 passes */
    {  4,  4,  5, 4096,      NONE,    2, 2,    4,   1024 },  /* k = n */
    {  4,  0,  1, 4096,      SHA_256, 2, 2,    4,   1024 },  /* k = 0 */
    {  8,  4,  7, 1UL << 16, NONE,    4, 2,   16,   4096 },
  };
  for( Valid const & c : cases ) {
    SCOPED_TRACE( testing::Message() << c.n << "," << c.k << "," << c.d << " cs=" << c.cs );
    clay_params_t p = clay_params_init( c.n, c.k, c.d, c.cs, c.h );
    EXPECT_EQ( p.n, c.n );
    EXPECT_EQ( p.k, c.k );
    EXPECT_EQ( p.d, c.d );
    EXPECT_EQ( p.q, c.q );
    EXPECT_EQ( p.t, c.t );
    EXPECT_EQ( p.alpha, c.alpha );
    EXPECT_EQ( p.chunk_size_bytes, c.cs );
    EXPECT_EQ( p.chunkset_size_bytes, (ulong)c.n * c.cs );
    EXPECT_EQ( p.n_cubes_per_chunk, c.n_cubes );
    EXPECT_EQ( p.hasher, c.h );
  }
}

struct Invalid {
  uint n, k, d;
  ulong cs;
  uint h; /* as the caller passes it, possibly out of range */
  char const * msg;
};

/* In the order the rules are tested; each set breaks the rule it names
   and passes every earlier one. */
Invalid const kInvalid[] = {
  {  4,  5,  6, 1UL << 20, SHA_256, "Invalid parameters: k=5 must be <= n=4" },
  {  4,  2,  2, 1UL << 20, SHA_256, "Invalid parameters: d=2 must be > k=2" },
  { 64, 10, 13, 1UL << 20, SHA_256, "Invalid parameters: n=64 must be <= 32" },
  { 16, 10, 13, 0,         SHA_256, "chunk_size_bytes must be > 0" },
  { 16, 10, 13, ( 1UL << 27 ) + 1UL, NONE, "chunk_size_bytes=134217729 exceeds maximum 134217728" },
  { 16, 10, 13, 1UL << 20, 2, "hasher must be 0 or 1 for no merkle tree formation, SHA-256, respectively." },
  { 16, 10, 13, 1UL << 20, 0xFFFFFFFFU,
    "hasher must be 0 or 1 for no merkle tree formation, SHA-256, respectively." },
  { 16, 10, 13, 1000,      SHA_256, "chunk_size_bytes 1000 not evenly divisible by 1024" },
  { 16, 10, 13, 3072,      SHA_256, "chunk_size_bytes / SAMPLE_SIZE = 3 is not a power of two" },
  { 12,  8, 10, 1UL << 20, SHA_256, "n = 12 is not a power of two" },
  /* k = 0 with d = 2^32-1 wraps q to 0: refused before anything divides by it. */
  {  4,  0, 4294967295U, 1UL << 20, SHA_256, "Merkle proof derivation requires q >= 2 and even, got q=0" },
  {  4,  0, 4294967295U, 1UL << 20, NONE,    "Merkle proof derivation requires q >= 2 and even, got q=0" },
  { 16, 10, 12, 1UL << 20, SHA_256, "Cannot construct clay code with n=16, k=10, d=12" },
  {  4,  2, 10, 1UL << 20, NONE,    "Cannot construct clay code with n=4, k=2, d=10" }, /* q > n, t = 0 */
  { 12,  8, 10, 1UL << 20, NONE,    "Merkle proof derivation requires q >= 2 and even, got q=3" },
  { 20, 10, 19, 1UL << 20, NONE,    "Invalid (computed) parameters: q=10 must be <= 8" },
  { 18, 10, 11, 1UL << 20, NONE,    "Invalid (computed) parameters: t=9 must be <= 8" },
  { 32, 20, 23, 1UL << 20, SHA_256, "Invalid (computed) parameters: alpha=65536 must be <= 8192" },
  { 30, 20, 25, 1UL << 20, NONE,    "chunk_size_bytes is not evenly divisible by alpha=7776" },
  { 16, 10, 13, 131072,    SHA_256,
    "Sub-chunk size 512 is not a multiple of SAMPLE_SIZE 1024. alpha=256, chunk_size=131072" },
  { 16, 10, 13, 131072,    NONE,
    "Sub-chunk size 512 is not a multiple of SAMPLE_SIZE 1024. alpha=256, chunk_size=131072" },
  {  0,  0,  1, 1024,      SHA_256, "Chunks not large enough for reed solmon encoder" },
  {  0,  0,  1, 1024,      NONE,    "Chunks not large enough for reed solmon encoder" },
};

// Matching the exact message pins the order of the rules as well as their presence. (12, 8, 10)
// with SHA_256 stops at the power-of-two rule for n; with NONE that rule does not apply, and the
// same numbers go on to fail on q = 3.
TEST( ClayParamsDeathTest, InvalidSets ) {
  for( Invalid const & c : kInvalid ) {
    SCOPED_TRACE( c.msg );
    EXPECT_DEATH( clay_params_init( c.n, c.k, c.d, c.cs, (merkle_tree_hash_fn_t)c.h ), literal( c.msg ) );
  }
}

/* Digits of z in base q, group 0 first: the definition, written out. */
std::vector<uint>
digits( clay_params_t const & p, uint z ) {
  std::vector<uint> dg( p.t );
  // The last group is the lowest digit, so filling starts at t-1. In base 4, 27 becomes 0, 1, 2,
  // 3.
  for( uint y = p.t; y-- > 0; ) { dg[y] = z % p.q; z /= p.q; }
  return dg;
}

// The inverse of digits: each step shifts by q and adds the next digit, so 0, 1, 1, 3 in base 4
// runs 0, 1, 5, 23.
uint
undigits( clay_params_t const & p, std::vector<uint> const & dg ) {
  uint z = 0;
  for( uint y = 0; y < p.t; y++ ) z = z * p.q + dg[y];
  return z;
}

TEST( ClayGeometry, PairingTable423 ) {
  clay_params_t p = clay_params_init( 4, 2, 3, 1UL << 20, SHA_256 );
  /* (node, layer) of every cell's companion, nodes 0..3 per layer. */
  struct { uint node, layer; } const pair[4][4] = {
    { { 0, 0 }, { 0, 2 }, { 2, 0 }, { 2, 1 } },
    { { 0, 1 }, { 0, 3 }, { 3, 0 }, { 3, 1 } },
    { { 1, 0 }, { 1, 2 }, { 2, 2 }, { 2, 3 } },
    { { 1, 1 }, { 1, 3 }, { 3, 2 }, { 3, 3 } },
  };
  /* The table above: layer 0 pairs (1,0)-(0,2) and (3,0)-(2,1); red cells
     are their own companion. */
  for( uint z = 0; z < 4; z++ ) {
    for( uint node = 0; node < 4; node++ ) {
      uint px, py, pz;
      // Node 1 in layer 0 is x = 1, y = 0. Digit 0 of the layer is 0, so the companion has x = 0,
      // and putting 1 in that digit gives layer 2: the table's { 0, 2 }.
      _clay_coord_pair( &p, node % 2, node / 2, z, &px, &py, &pz );
      EXPECT_EQ( px + 2 * py, pair[z][node].node ) << "layer " << z << " node " << node;
      EXPECT_EQ( pz, pair[z][node].layer ) << "layer " << z << " node " << node;
    }
  }
}

TEST( ClayGeometry, Offsets ) {
  clay_params_t p = clay_params_init( 4, 2, 3, 1UL << 20, SHA_256 );
  /* Byte 5 of cell (1, 1, 2): node 3, layer 2. */
  EXPECT_EQ( _clay_interleave( &p, 5, 1, 1, 2 ), ( 3UL * 4 + 2 ) * 262144 + 5 );
  EXPECT_EQ( _clay_interleave( &p, 5, 1, 1, 2 ), 3670016UL + 5 );
  EXPECT_EQ( _clay_interleave( &p, 5, 1, 1, 2 ) - 3 * p.chunk_size_bytes, 524288UL + 5 );
  EXPECT_EQ( _clay_interleave( &p, 0, 0, 0, 0 ), 0UL );

  /* The last byte of the largest region lies at 2^32 - 1: exact in 32 bits. */
  clay_params_t big = clay_params_init( 32, 20, 27, 1UL << 27, SHA_256 );
  // Here n_cubes is 2^27 / 4096 = 32768, and the cell is node 31, layer 4095: (31 * 4096 + 4095) *
  // 32768 + 32767 = 2^32 - 1. Raising n or the chunk size limit would overflow a 32-bit offset.
  EXPECT_EQ( _clay_interleave( &big, big.n_cubes_per_chunk - 1, 7, 3, big.alpha - 1 ), 0xFFFFFFFFUL );
}

TEST( ClayGeometry, IntersectionScores423 ) {
  clay_params_t p = clay_params_init( 4, 2, 3, 1UL << 20, SHA_256 );
  // For the mask {1, 2}, layer 2 has red nodes 1 and 2 and scores 2, while layer 1 has red nodes 0
  // and 3 and scores 0. The full mask scores t in every layer.
  struct { ulong mask; uint score[4]; } const cases[] = {
    { CLAY_MASK_SET( 2 ) | CLAY_MASK_SET( 3 ), { 1, 1, 1, 1 } },
    { CLAY_MASK_SET( 0 ),                      { 1, 1, 0, 0 } },
    { CLAY_MASK_SET( 1 ) | CLAY_MASK_SET( 2 ), { 1, 0, 2, 1 } },
    { 0UL,                                     { 0, 0, 0, 0 } },
    { 0xFUL,                                   { 2, 2, 2, 2 } },
  };
  for( auto const & c : cases ) {
    for( uint z = 0; z < 4; z++ ) {
      EXPECT_EQ( _calculate_intersection_score( &p, z, c.mask ), c.score[z] ) << "mask " << c.mask << " z " << z;
    }
  }
}

TEST( ClayGeometry, Examples161013 ) {
  clay_params_t p = clay_params_init( 16, 10, 13, 1UL << 20, SHA_256 );
  EXPECT_EQ( p.chunkset_size_bytes, 16UL << 20 );

  /* Layer 27 = digits 0, 1, 2, 3: red nodes 0, 5, 10, 15. */
  std::vector<uint> red;
  for( uint node = 0; node < 16; node++ ) {
    uint px, py, pz;
    _clay_coord_pair( &p, node % 4, node / 4, 27, &px, &py, &pz );
    // A red cell is found by its being its own companion, with the same x and the same layer.
    if( px == node % 4 && pz == 27 ) red.push_back( node );
  }
  EXPECT_EQ( red, ( std::vector<uint>{ 0, 5, 10, 15 } ) );

  /* Cell (1, 2, 27), node 9, pairs with (2, 2, 23), node 10 in layer 23. */
  uint px, py, pz;
  // Digit 2 of layer 27 is 2, which becomes the companion's x. Replacing that digit with 1 lowers
  // the layer by one step of 4, from 27 to 23.
  _clay_coord_pair( &p, 1, 2, 27, &px, &py, &pz );
  EXPECT_EQ( px, 2U );
  EXPECT_EQ( py, 2U );
  EXPECT_EQ( pz, 23U );
  EXPECT_EQ( digits( p, 23 ), ( std::vector<uint>{ 0, 1, 1, 3 } ) );

  /* {10..15} scores 1 exactly where the digit of group 2 is 0 or 1. */
  ulong parity = 0xFC00UL;
  // Nodes 12-15 cover group 3 entirely, which gives every layer at least 1. Group 2 has only nodes
  // 10 and 11 in the mask, so digits 2 and 3 add the second point, in half of the 256 layers.
  uint ones = 0, twos = 0;
  for( uint z = 0; z < 256; z++ ) {
    uint s = _calculate_intersection_score( &p, z, parity );
    uint want = ( ( z / 4 ) % 4 < 2 ) ? 1U : 2U;
    EXPECT_EQ( s, want ) << "z " << z;
    ones += s == 1;
    twos += s == 2;
  }
  EXPECT_EQ( ones, 128U );
  EXPECT_EQ( twos, 128U );
}

/* Every cell of a few codes against the definition: the companion is the
   cell of the digit's node in the layer with that digit replaced, the
   pairing is an involution, each layer has t red cells and each node is
   red in alpha/q layers. */
TEST( ClayGeometry, PairingMatchesDefinition ) {
  clay_params_t const codes[] = {
    clay_params_init( 4, 2, 3, 4096, SHA_256 ),
    clay_params_init( 16, 10, 13, 1UL << 20, SHA_256 ),
    clay_params_init( 30, 20, 25, 7776UL * 1024UL, NONE ),
    clay_params_init( 32, 20, 27, 1UL << 22, SHA_256 ),
  };
  for( clay_params_t const & p : codes ) {
    SCOPED_TRACE( testing::Message() << "n=" << p.n << " q=" << p.q );
    // Counts, for each node, the layers in which it is red; filled across the whole layer loop and
    // checked after it.
    std::vector<uint> red_layers( p.n, 0 );
    for( uint z = 0; z < p.alpha; z++ ) {
      std::vector<uint> dg = digits( p, z );
      uint red = 0;
      for( uint y = 0; y < p.t; y++ ) {
        for( uint x = 0; x < p.q; x++ ) {
          uint px, py, pz;
          _clay_coord_pair( &p, x, y, z, &px, &py, &pz );
          ASSERT_EQ( py, y );
          ASSERT_EQ( px, dg[y] );
          std::vector<uint> pd = dg;
          // The companion's layer differs from z in digit y alone. When x already equals that
          // digit nothing changes, and the cell pairs with itself.
          pd[y] = x;
          ASSERT_EQ( pz, undigits( p, pd ) );
          uint qx, qy, qz;
          // Pairing the companion again must lead back to the starting cell, since two cells are
          // coupled only if each names the other.
          _clay_coord_pair( &p, px, py, pz, &qx, &qy, &qz );
          ASSERT_EQ( qx, x );
          ASSERT_EQ( qz, z );
          if( x == dg[y] ) { red++; red_layers[ x + p.q * y ]++; }
        }
      }
      ASSERT_EQ( red, p.t );
      // Bit n less one sets bits 0 to n-1, so every node is in the set and all t red nodes count.
      // With n = 32 this needs a 64-bit mask.
      ASSERT_EQ( _calculate_intersection_score( &p, z, CLAY_MASK_SET( p.n ) - 1UL ), p.t );
    }
    // Being red fixes one digit of the layer and leaves the others free, hence alpha/q: 7776 / 6 =
    // 1296 for the q = 6 code.
    for( uint node = 0; node < p.n; node++ ) EXPECT_EQ( red_layers[node], p.alpha / p.q );
  }
}

TEST( ClayGeometryDeathTest, ImpossibleCells ) {
  clay_params_t p = clay_params_init( 4, 2, 3, 4096, SHA_256 );
  uint px, py, pz;
  EXPECT_DEATH( _clay_coord_pair( &p, 2, 0, 0, &px, &py, &pz ), literal( "invalid x=2, must be < q=2" ) );
  EXPECT_DEATH( _clay_coord_pair( &p, 0, 2, 0, &px, &py, &pz ), literal( "invalid y=2, must be < t=2" ) );
  clay_params_t t1 = clay_params_init( 4, 2, 5, 1UL << 20, SHA_256 );
  // Unlike q = 0, t = 1 passes clay_params_init, so the geometry functions have to refuse it
  // themselves.
  EXPECT_DEATH( _clay_coord_pair( &t1, 0, 0, 0, &px, &py, &pz ), literal( "invalid t=1, impossible" ) );
  EXPECT_DEATH( _calculate_intersection_score( &t1, 0, 1UL ), literal( "invalid t=1, impossible" ) );
  // clay_params_init never returns q = 0, so the field is overwritten in a copy.
  clay_params_t q0 = p;
  q0.q = 0;
  // With q = 0 even x = 0 breaks x < q, so getting this message shows that q is tested before x.
  EXPECT_DEATH( _clay_coord_pair( &q0, 0, 0, 0, &px, &py, &pz ), literal( "invalid q=0, impossible" ) );
}

} // namespace
