/*
 * Checks the repair plan of an erasure code: which chunks help rebuild a target, how many bytes
 * each of them sends and which layers of the chunk those bytes come from. Expected answers come
 * from helper functions that recompute the choice from the code's parameters, and from literal
 * figures for a few codes. A plan is first built in memory the caller supplies; the accessors and
 * the payload copy then read that plan. Too few helpers gives a silent null, a bad target or mask
 * gives null with a message on standard error, and broken preconditions end the process.
 */
#include <gtest/gtest.h>

#include "clay/clay_pmap.h"
#include "clay_test_util.h"
#include "qz_test_gf.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using clay_test::literal;
using clay_test::mask_of;

// Sets bits 0 to n-1, then clears the target's bit: n = 4 and target 2 give 0b1011. The 64-bit
// constants matter at n = 32, where shifting a 32-bit value by 32 would be undefined.
ulong
all_but( clay_params_t const & p, uint target ) {
  return ( ( 1UL << p.n ) - 1UL ) & ~( 1UL << target );
}

/* The helper rule stated another way: all group mates, then the k
   available chunks of other groups that come first by (position, group). */
ulong
expected_helpers( clay_params_t const & p, uint target, ulong avail ) {
  // Chunks are numbered group by group, so index / q is the group and index % q the position in
  // it. With q = 4, target 5 sits at position 1 of group 1, chunks 4 to 7.
  uint g = target / p.q;
  ulong m = 0;
  for( uint j = g * p.q; j < g * p.q + p.q; j++ ) {
    if( j == target ) continue;
    if( !( avail >> j & 1UL ) ) return 0;
    m |= 1UL << j;
  }
  std::vector<uint> others;
  for( uint j = 0; j < p.n; j++ ) {
    if( j / p.q != g && ( avail >> j & 1UL ) ) others.push_back( j );
  }
  std::sort( others.begin(), others.end(), [&]( uint a, uint b ) {
    // Position is compared before group, so the choice goes across the groups. For target 5 of
    // (16,10,13) the order starts 0, 8, 12, 1, 9, 13, 2, 10, 14, 3; those ten are taken, and 11
    // and 15 stay out.
    return a % p.q != b % p.q ? a % p.q < b % p.q : a / p.q < b / p.q;
  } );
  // The q - 1 group mates count towards the d helpers, so other groups supply the rest: 13 - 3 =
  // 10 for (16,10,13). The subtraction is unsigned and needs d to be at least q - 1.
  if( others.size() < p.d - ( p.q - 1 ) ) return 0;
  for( uint i = 0; i < p.d - ( p.q - 1 ); i++ ) m |= 1UL << others[i];
  return m;
}

/* Layers in which the target is red: its group's digit equals its position. */
std::vector<uint>
repair_layers( clay_params_t const & p, uint target ) {
  uint x = target % p.q, y = target / p.q;
  uint coef = 1;
  // A layer number is read as t digits in base q, group 0 owning the most significant, so group y
  // has weight q^(t-1-y). For target 5 of (16,10,13) the weight is 4^2 = 16 and the digit must be
  // 1, which selects layers 16-31, 80-95, 144-159 and 208-223. For the last group the loop does
  // not run and the weight stays 1.
  for( uint i = 0; i < p.t - 1 - y; i++ ) coef *= p.q;
  std::vector<uint> zs;
  for( uint z = 0; z < p.alpha; z++ ) {
    if( z / coef % p.q == x ) zs.push_back( z );
  }
  return zs;
}

// Keeps a plan together with the memory it lives in; the pointer is null when init made no plan. A
// temporary Plan is usable until the end of the full expression it appears in. Do not copy one,
// since the copy's pointer would still refer to the first object's memory.
struct Plan {
  alignas( 32 ) uchar mem[ 128 ];
  clay_plan_t * plan = nullptr;
  Plan( clay_params_t const & p, ulong target, ulong avail ) {
    // Init is not told the size of the buffer, so the fixed 128 bytes have to match the footprint.
    EXPECT_EQ( clay_plan_footprint(), sizeof(mem) );
    plan = clay_plan_init( mem, &p, target, avail );
  }
};

/* Runs f, returning what it wrote to standard error. */
template <typename F>
std::string
stderr_of( F f ) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

/* Every target of a code with all other chunks available: the helpers, the
   payload sizes and layouts, and the cells a payload holds. */
void
check_every_target( clay_params_t const & p ) {
  SCOPED_TRACE( testing::Message() << "code " << p.n << "," << p.k << "," << p.d );
  qz_test::rng rng( p.n );
  std::vector<uchar> chunk( p.chunk_size_bytes );
  rng.fill( chunk.data(), chunk.size() );
  // Used here as the size of one layer in bytes: 4096 bytes in 4 layers give 1024 for the first
  // (4,2,3) code.
  ulong sub = p.n_cubes_per_chunk;
  std::vector<uchar> payload( p.chunk_size_bytes / p.q + 64 );

  for( uint target = 0; target < p.n; target++ ) {
    SCOPED_TRACE( testing::Message() << "target " << target );
    Plan pl( p, target, all_but( p, target ) );
    ASSERT_NE( pl.plan, nullptr );
    ulong helpers = clay_plan_available_chunks_mask( pl.plan );
    EXPECT_EQ( helpers, expected_helpers( p, target, all_but( p, target ) ) );
    EXPECT_EQ( (uint)__builtin_popcountl( helpers ), p.d );
    EXPECT_EQ( clay_plan_target_chunk( pl.plan ), (ulong)target );
    EXPECT_EQ( pl.plan->num_included_z, p.alpha / p.q );
    clay_params_t const * pp = clay_plan_params( pl.plan );
    // The plan must hold its own copy of the parameters, so it does not lean on the caller's
    // struct. The byte comparison that follows covers padding too.
    EXPECT_EQ( (void const *)pp, (void const *)&pl.plan->params );
    EXPECT_EQ( 0, std::memcmp( pp, &p, sizeof(p) ) );

    std::vector<uint> zs = repair_layers( p, target );
    ASSERT_EQ( zs.size(), (size_t)( p.alpha / p.q ) );
    std::vector<uchar> included( p.alpha, 0 );
    for( uint z : zs ) included[z] = 1;

    /* A helper's cells are included exactly in the repair layers (every
       layer checked for the lowest helper, two for the others); no other
       chunk's cells are. */
    uint lo = (uint)__builtin_ctzl( helpers ), hi = 63U - (uint)__builtin_clzl( helpers );
    // Takes one layer inside the repair set and the first one outside it, 0 and 64 for target 0 of
    // (16,10,13).
    uint z_in = zs[0], z_out = (uint)( std::find( included.begin(), included.end(), 0 ) - included.begin() );
    for( uint c = 0; c < p.n; c++ ) {
      int helper = (int)( helpers >> c & 1UL );
      EXPECT_EQ( clay_plan_chunk_amount( pl.plan, c ), helper ? p.chunk_size_bytes / p.q : 0UL ) << "chunk " << c;
      EXPECT_EQ( clay_plan_cell_included( pl.plan, c % p.q, c / p.q, z_in ), helper ) << "chunk " << c;
      EXPECT_EQ( clay_plan_cell_included( pl.plan, c % p.q, c / p.q, z_out ), 0 ) << "chunk " << c;
    }
    for( uint z = 0; z < p.alpha; z++ ) {
      ASSERT_EQ( clay_plan_cell_included( pl.plan, lo % p.q, lo / p.q, z ), included[z] ) << "z " << z;
    }

    /* Payloads of the lowest and the highest helper, and of the target
       (empty: the buffer stays untouched). */
    for( uint c : { lo, hi, target } ) {
      std::fill( payload.begin(), payload.end(), (uchar)0xA5 );
      clay_plan_chunk_prepare( pl.plan, c, chunk.data(), payload.data() );
      ulong amount = clay_plan_chunk_amount( pl.plan, c );
      std::vector<uchar> want;
      if( amount ) {
        for( uint z : zs ) want.insert( want.end(), chunk.begin() + z * sub, chunk.begin() + ( z + 1 ) * sub );
      }
      // The size is asserted first because std::equal walks the payload for as many bytes as want
      // holds. For the target both sizes are 0, and the last check then requires the whole buffer
      // to keep its fill.
      ASSERT_EQ( want.size(), amount );
      EXPECT_TRUE( std::equal( want.begin(), want.end(), payload.begin() ) ) << "chunk " << c;
      EXPECT_TRUE( std::all_of( payload.begin() + amount, payload.end(), []( uchar b ) { return b == 0xA5; } ) );
    }
  }
}

TEST( ClayPlan, EveryTarget ) {
  check_every_target( clay_params_init( 4, 2, 3, 4096, SHA_256 ) );
  check_every_target( clay_params_init( 4, 2, 3, 1UL << 20, SHA_256 ) );
  check_every_target( clay_params_init( 16, 10, 13, 1UL << 18, SHA_256 ) );
  check_every_target( clay_params_init( 8, 4, 7, 1UL << 14, SHA_256 ) );
  /* n = 32: masks reach bit 31, and the full set is 2^32 - 1. */
  check_every_target( clay_params_init( 32, 20, 27, 1UL << 22, SHA_256 ) );
}

TEST( ClayPlan, Examples423 ) {
  clay_params_t p = clay_params_init( 4, 2, 3, 1UL << 20, SHA_256 );
  EXPECT_EQ( clay_plan_chunk_amount( Plan( p, 0, mask_of( { 1, 2, 3 } ) ).plan, 1 ), 512UL * 1024 );
  // With q = 2 and t = 2, target 0 needs the digit of weight 2 to be 0, hence layers 0 and 1.
  // Target 2 looks at the digit of weight 1, hence layers 0 and 2.
  EXPECT_EQ( repair_layers( p, 0 ), ( std::vector<uint>{ 0, 1 } ) );
  EXPECT_EQ( repair_layers( p, 2 ), ( std::vector<uint>{ 0, 2 } ) );

  Plan t2( p, 2, mask_of( { 0, 1, 3 } ) );
  ASSERT_NE( t2.plan, nullptr );
  EXPECT_EQ( clay_plan_available_chunks_mask( t2.plan ), mask_of( { 0, 1, 3 } ) );
  /* The payload is bytes [0, 256 KiB) then [512 KiB, 768 KiB) of the chunk. */
  std::vector<uchar> chunk( p.chunk_size_bytes ), payload( p.chunk_size_bytes / 2 );
  qz_test::rng( 7 ).fill( chunk.data(), chunk.size() );
  clay_plan_chunk_prepare( t2.plan, 3, chunk.data(), payload.data() );
  EXPECT_TRUE( std::equal( chunk.begin(), chunk.begin() + 262144, payload.begin() ) );
  EXPECT_TRUE( std::equal( chunk.begin() + 524288, chunk.begin() + 786432, payload.begin() + 262144 ) );

  /* Silent refusals: a group mate missing, two helpers instead of three. */
  for( ulong avail : { mask_of( { 2, 3 } ), mask_of( { 1, 2 } ), 0UL } ) {
    std::string err = stderr_of( [&] { EXPECT_EQ( Plan( p, 0, avail ).plan, nullptr ); } );
    EXPECT_EQ( err, "" ) << "avail " << avail;
  }
}

TEST( ClayPlan, Examples161013 ) {
  clay_params_t p = clay_params_init( 16, 10, 13, 1UL << 20, SHA_256 );

  Plan t5( p, 5, all_but( p, 5 ) );
  ASSERT_NE( t5.plan, nullptr );
  EXPECT_EQ( clay_plan_available_chunks_mask( t5.plan ), mask_of( { 0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 12, 13, 14 } ) );
  EXPECT_EQ( clay_plan_chunk_amount( t5.plan, 11 ), 0UL );
  EXPECT_EQ( clay_plan_chunk_amount( t5.plan, 15 ), 0UL );
  EXPECT_EQ( clay_plan_chunk_amount( t5.plan, 0 ), 256UL * 1024 );
  std::vector<uint> want;
  for( uint base : { 16U, 80U, 144U, 208U } ) {
    for( uint z = base; z < base + 16; z++ ) want.push_back( z );
  }
  EXPECT_EQ( repair_layers( p, 5 ), want );
  for( uint z = 0; z < 256; z++ ) {
    EXPECT_EQ( clay_plan_cell_included( t5.plan, 0, 0, z ), (int)std::count( want.begin(), want.end(), z ) );
  }

  // Without 0 and 9 exactly ten chunks remain in the other groups, the number needed, so 11 and 15
  // are now drawn in.
  Plan no09( p, 5, all_but( p, 5 ) & ~mask_of( { 0, 9 } ) );
  ASSERT_NE( no09.plan, nullptr );
  EXPECT_EQ( clay_plan_available_chunks_mask( no09.plan ),
             mask_of( { 1, 2, 3, 4, 6, 7, 8, 10, 11, 12, 13, 14, 15 } ) );

  /* Group mate 6 missing, or only 12 other chunks: no plan, no message. */
  std::string err = stderr_of( [&] {
    // Dropping 6 leaves twelve chunks in other groups, more than enough, yet the missing mate
    // decides. The second mask has all three mates but nine others where ten are needed.
    EXPECT_EQ( Plan( p, 5, all_but( p, 5 ) & ~mask_of( { 6 } ) ).plan, nullptr );
    EXPECT_EQ( Plan( p, 5, mask_of( { 0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 12, 13 } ) ).plan, nullptr );
  } );
  EXPECT_EQ( err, "" );

  /* Target 0: the first quarter of every helper; target 15: every 4th layer from 3. */
  std::vector<uint> first, every4;
  for( uint z = 0; z < 64; z++ ) { first.push_back( z ); every4.push_back( 3 + 4 * z ); }
  EXPECT_EQ( repair_layers( p, 0 ), first );
  EXPECT_EQ( repair_layers( p, 15 ), every4 );
  Plan t15( p, 15, all_but( p, 15 ) );
  for( uint z = 0; z < 256; z++ ) {
    EXPECT_EQ( clay_plan_cell_included( t15.plan, 1, 0, z ), (int)( z % 4 == 3 ) );
  }
}

/* Random availability against the rule, NULL included. */
TEST( ClayPlan, RandomAvailability ) {
  // The (8,4,7) code needs all seven other chunks, so a single dropped one already means null;
  // about (7/8)^7, or 39 percent, of its rounds should give a plan.
  clay_params_t const codes[] = {
    clay_params_init( 16, 10, 13, 1UL << 18, SHA_256 ),
    clay_params_init( 32, 20, 27, 1UL << 22, SHA_256 ),
    clay_params_init( 8, 4, 7, 1UL << 14, NONE ),
  };
  qz_test::rng rng( 42 );
  for( clay_params_t const & p : codes ) {
    for( int i = 0; i < 2000; i++ ) {
      uint target = (uint)rng.below( p.n );
      /* Drop each chunk with probability 1/8 so that plans succeed often. */
      ulong avail = all_but( p, target );
      for( uint j = 0; j < p.n; j++ ) if( rng.below( 8 ) == 0 ) avail &= ~( 1UL << j );
      Plan pl( p, target, avail );
      ulong want = expected_helpers( p, target, avail );
      if( !want ) {
        EXPECT_EQ( pl.plan, nullptr ) << "target " << target << " avail " << avail;
        continue;
      }
      ASSERT_NE( pl.plan, nullptr ) << "target " << target << " avail " << avail;
      EXPECT_EQ( clay_plan_available_chunks_mask( pl.plan ), want );
      EXPECT_EQ( clay_plan_available_chunks_mask( pl.plan ) & ~avail, 0UL );
    }
  }
}

TEST( ClayPlan, EqualInputsGiveEqualPlans ) {
  clay_params_t p = clay_params_init( 16, 10, 13, 1UL << 20, SHA_256 );
  alignas( 8 ) uchar a[128], b[128];
  std::memset( a, 0x00, sizeof(a) );
  // The buffers start with opposite bits, so a byte of the plan that init left unwritten, padding
  // included, would make the comparison fail.
  std::memset( b, 0xFF, sizeof(b) );
  ulong avail = all_but( p, 9 ) & ~mask_of( { 2 } );
  ASSERT_NE( clay_plan_init( a, &p, 9, avail ), nullptr );
  ASSERT_NE( clay_plan_init( b, &p, 9, avail ), nullptr );
  EXPECT_EQ( 0, std::memcmp( a, b, sizeof(clay_plan_t) ) );
}

/* A node that repairs one target after another plans each in the same
   memory, from the parameters the previous plan there holds. */
TEST( ClayPlan, ReplanInPlaceFromOwnParams ) {
  clay_params_t p = clay_params_init( 16, 10, 13, 1UL << 20, SHA_256 );
  alignas( 8 ) uchar mem[128], fresh[128];
  clay_plan_t * plan = clay_plan_init( mem, &p, 5, all_but( p, 5 ) );
  ASSERT_NE( plan, nullptr );
  for( uint target : { 6U, 15U, 0U } ) {
    SCOPED_TRACE( target );
    // The parameters passed in lie inside the memory being rewritten, so init has to read them
    // before it overwrites that memory. The result must equal a plan built elsewhere from the
    // original parameters.
    plan = clay_plan_init( mem, clay_plan_params( plan ), target, all_but( p, target ) );
    ASSERT_NE( plan, nullptr );
    ASSERT_NE( clay_plan_init( fresh, &p, target, all_but( p, target ) ), nullptr );
    EXPECT_EQ( 0, std::memcmp( mem, fresh, sizeof(clay_plan_t) ) );
  }
}

TEST( ClayPlan, EdgeCodes ) {
  /* d = n-1: every other chunk helps. */
  clay_params_t full = clay_params_init( 8, 4, 7, 1UL << 14, SHA_256 );
  for( uint target = 0; target < 8; target++ ) {
    EXPECT_EQ( clay_plan_available_chunks_mask( Plan( full, target, all_but( full, target ) ).plan ),
               all_but( full, target ) );
  }
  /* d > n-1 and t = 1 (k >= 1): never enough helpers. */
  for( clay_params_t p : { clay_params_init( 4, 3, 4, 4096, SHA_256 ), clay_params_init( 4, 4, 5, 4096, SHA_256 ),
                           clay_params_init( 4, 2, 5, 1UL << 20, SHA_256 ) } ) {
    // Even with all other chunks present the count falls short: (4,3,4) needs 3 from other groups
    // and (4,4,5) needs 4 where 2 exist, and in (4,2,5) one group fills the whole code, so there
    // are none.
    for( uint target = 0; target < 4; target++ ) EXPECT_EQ( Plan( p, target, all_but( p, target ) ).plan, nullptr );
  }
  /* k = 0: the group mates alone are the helpers. */
  clay_params_t k0 = clay_params_init( 4, 0, 1, 4096, SHA_256 );
  EXPECT_EQ( clay_plan_available_chunks_mask( Plan( k0, 2, all_but( k0, 2 ) ).plan ), mask_of( { 3 } ) );
}

TEST( ClayPlan, Warnings ) {
  clay_params_t p = clay_params_init( 16, 10, 13, 1UL << 20, SHA_256 );
  clay_params_t p32 = clay_params_init( 32, 20, 27, 1UL << 22, SHA_256 );
  // The checks run in order: target range, mask bits at or above n, then the target's own bit. The
  // third and fourth masks leave bit 5 clear and set bit 16 or 32, the first invalid one, so that
  // they break the mask rule alone.
  struct { clay_params_t const * p; ulong target, avail; char const * msg; } const cases[] = {
    { &p,   16, 0x7FFEUL,       "clay_plan_init: target_chunk 16 >= n=16" },
    { &p,   16, 0x10000UL,      "clay_plan_init: target_chunk 16 >= n=16" }, /* only the first test reports */
    { &p,    5, 0x1FFDFUL,      "clay_plan_init: available_chunks_mask 0x1ffdf has invalid bits for n=16" },
    { &p32,  5, 0x1FFFFFFDFUL,  "clay_plan_init: available_chunks_mask 0x1ffffffdf has invalid bits for n=32" },
    { &p,    5, 0xFFFFUL,       "clay_plan_init: target_chunk 5 is in available_chunks_mask" },
  };
  for( auto const & c : cases ) {
    std::string err = stderr_of( [&] { EXPECT_EQ( Plan( *c.p, c.target, c.avail ).plan, nullptr ); } );
    EXPECT_NE( err.find( c.msg ), std::string::npos ) << err;
    EXPECT_EQ( err.find( "available_chunks_mask 0x10000" ), std::string::npos ) << err;
  }
}

TEST( ClayPlanDeathTest, BrokenPreconditions ) {
  clay_params_t p = clay_params_init( 16, 10, 13, 1UL << 20, SHA_256 );
  // EXPECT_DEATH runs its statement in a child process, so this plan stays intact for the later
  // calls.
  Plan pl( p, 5, all_but( p, 5 ) );
  // Far smaller than a real chunk or payload, which is enough because each call must stop before
  // it touches them.
  uchar chunk[16], out[16];
  EXPECT_DEATH( clay_plan_init( nullptr, &p, 5, 0 ), literal( "shmem required" ) );
  EXPECT_DEATH( clay_plan_init( pl.mem, nullptr, 5, 0 ), literal( "params required" ) );
  EXPECT_DEATH( clay_plan_chunk_amount( nullptr, 0 ), literal( "plan required" ) );
  EXPECT_DEATH( clay_plan_chunk_amount( pl.plan, 16 ), literal( "invalid chunk_idx 16, must be < n=16" ) );
  EXPECT_DEATH( clay_plan_chunk_prepare( nullptr, 0, chunk, out ), literal( "plan required" ) );
  EXPECT_DEATH( clay_plan_chunk_prepare( pl.plan, 0, nullptr, out ), literal( "chunk_data required" ) );
  EXPECT_DEATH( clay_plan_chunk_prepare( pl.plan, 0, chunk, nullptr ), literal( "out_prepared_chunk required" ) );
  EXPECT_DEATH( clay_plan_chunk_prepare( pl.plan, 17, chunk, out ), literal( "invalid chunk_idx 17, must be < n=16" ) );
  /* k = 0 with t = 1: the group mates suffice, then counting the layers meets t = 1. */
  clay_params_t t1 = clay_params_init( 4, 0, 3, 4096, SHA_256 );
  EXPECT_DEATH( clay_plan_init( pl.mem, &t1, 0, all_but( t1, 0 ) ), literal( "invalid t=1, impossible" ) );
}

} // namespace
