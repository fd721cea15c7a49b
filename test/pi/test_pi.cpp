#include <gtest/gtest.h>

#include "vellum/reedsol/qz_reedsol_private.h"
#include "vellum/reedsol/qz_reedsol_pi_consts.h"

#include "qz_test_gf.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using qz_test::gf_mul;

typedef void ( *gen_pi_fn )( uchar const *, uchar * );

struct Member {
  ulong     n;
  gen_pi_fn fn;
};

Member const kMembers[] = {
  {  16, qz_reedsol_private_gen_pi_16  },
  {  32, qz_reedsol_private_gen_pi_32  },
  {  64, qz_reedsol_private_gen_pi_64  },
  { 128, qz_reedsol_private_gen_pi_128 },
  { 256, qz_reedsol_private_gen_pi_256 },
};

/* A buffer of exactly n bytes (so the sanitizer sees any access past it),
   aligned to the member's demand, plus an offset for unaligned inputs. */
struct Buf {
  uchar * base;
  uchar * p;
  Buf( ulong n, ulong align, ulong off = 0 ) {
    base = (uchar *)std::aligned_alloc( align, qz_ulong_align_up( n + off, align ) );
    p    = base + off;
  }
  ~Buf() { std::free( base ); }
  Buf( Buf const & ) = delete;
  Buf & operator=( Buf const & ) = delete;
};

/* Runs a member on mask (n bytes of 0 and 1) through exact-size buffers,
   checks that the mask is left as it was, and returns the weights. */
std::vector<uchar>
weights( Member const & m, std::vector<uchar> const & mask, ulong in_off = 0 ) {
  ulong align = m.n == 16 ? 16 : 32;
  Buf in( m.n, align, in_off ), out( m.n, align );
  std::memcpy( in.p, mask.data(), m.n );
  m.fn( in.p, out.p );
  EXPECT_EQ( 0, std::memcmp( in.p, mask.data(), m.n ) ) << "the mask was written";
  return std::vector<uchar>( out.p, out.p + m.n );
}

/* The definition, checked with direct products and no inverse: a kept
   point's weight is the product over the erased j of (i + j); an erased
   point's weight times the product over the other erased j is 1. */
testing::AssertionResult
matches_products( std::vector<uchar> const & mask, std::vector<uchar> const & w ) {
  for( ulong i = 0; i < mask.size(); i++ ) {
    uchar prod = 1;
    for( ulong j = 0; j < mask.size(); j++ ) {
      if( mask[j] && j != i ) prod = gf_mul( prod, (uchar)( i ^ j ) );
    }
    bool ok = mask[i] ? gf_mul( w[i], prod ) == 1 : w[i] == prod;
    if( !ok ) {
      return testing::AssertionFailure() << "point " << i << ( mask[i] ? " (erased)" : " (kept)" )
                                         << ": weight " << (int)w[i] << ", product " << (int)prod;
    }
  }
  return testing::AssertionSuccess();
}

std::vector<uchar>
mask_of( ulong n, std::initializer_list<ulong> erased ) {
  std::vector<uchar> mask( n, 0 );
  for( ulong e : erased ) mask[e] = 1;
  return mask;
}

/* The constants the source computes, against the values worked out by hand. */
template <ulong N>
std::vector<short>
twiddle() {
  constexpr auto t = qz_reedsol_pi_twiddle_rule<N>();
  static_assert( alignof( decltype( t ) ) == 32 );
  return std::vector<short>( t.v, t.v + N );
}

TEST( ReedsolPi, ConstantsFollowTheirRules ) {
  struct Case {
    ulong              n;
    std::vector<short> twiddle;
    std::vector<short> twiddle_head;
    uchar              base;
    uchar              bit_mul[4];  /* exponent bits 4, 5, 6, 7 */
    uchar              pow[16];
  };
  Case const cases[] = {
    {  16, twiddle<16>(),  { 202, 161, 106, 169, 115, 252, 226, 68, 147, 116, 8, 127, 150, 140, 66, 242 },
       76, { 2, 4, 16, 29 },
       { 1, 76, 157, 70, 95, 253, 217, 129, 133, 168, 230, 227, 130, 81, 18, 44 } },
    {  32, twiddle<32>(),  { 36, 143, 194, 126 },
       29, { 133, 2, 4, 16 },
       { 1, 29, 76, 143, 157, 106, 70, 93, 95, 101, 253, 254, 217, 13, 129, 59 } },
    {  64, twiddle<64>(),  { 5, 129, 154, 130 },
       16, { 95, 133, 2, 4 },
       { 1, 16, 29, 205, 76, 180, 143, 24, 157, 37, 106, 238, 70, 20, 93, 185 } },
    { 128, twiddle<128>(), { 254, 137, 21, 235 },
        4, { 157, 95, 133, 2 },
       { 1, 4, 16, 64, 29, 116, 205, 19, 76, 45, 180, 234, 143, 6, 24, 96 } },
    { 256, twiddle<256>(), { 0, 252, 251, 21 },
        2, { 76, 157, 95, 133 },
       { 1, 2, 4, 8, 16, 32, 64, 128, 29, 58, 116, 232, 205, 135, 19, 38 } },
  };
  for( Case const & c : cases ) {
    SCOPED_TRACE( c.n );
    ASSERT_EQ( c.twiddle.size(), c.n );
    for( ulong i = 0; i < c.twiddle_head.size(); i++ ) EXPECT_EQ( c.twiddle[i], c.twiddle_head[i] ) << i;
    for( short t : c.twiddle ) EXPECT_TRUE( t >= 0 && t <= 254 ) << t;
    EXPECT_EQ( qz_reedsol_pi_base( c.n ), c.base );
    for( uint b = 4; b < 8; b++ ) EXPECT_EQ( qz_reedsol_pi_bit_mul( c.base, b ), c.bit_mul[b - 4] ) << b;
    qz_reedsol_pi_pow_t pow = qz_reedsol_pi_pow_rule( c.base );
    for( ulong i = 0; i < 32; i++ ) EXPECT_EQ( pow.v[i], c.pow[i & 15] ) << i;
    /* g^N = 2: the base is the N-th root of the field's generator. */
    EXPECT_EQ( qz_test::gf_pow( c.base, (uint)c.n ), 2 );
  }
}

TEST( ReedsolPi, MasksWithKnownWeights ) {
  struct Case {
    ulong n;
    uchar all_erased;     /* 1 / (1 * 2 * ... * (N-1)) */
    uchar all_but_one;    /* 1 * 2 * ... * (N-1) */
  };
  Case const cases[] = { { 16, 40, 112 }, { 32, 86, 37 }, { 64, 108, 32 }, { 128, 2, 142 }, { 256, 1, 1 } };
  for( ulong m = 0; m < sizeof cases / sizeof cases[0]; m++ ) {
    Case const & c = cases[m];
    Member const & mem = kMembers[m];
    ASSERT_EQ( mem.n, c.n );
    SCOPED_TRACE( c.n );

    std::vector<uchar> none( c.n, 0 );
    EXPECT_EQ( weights( mem, none ), std::vector<uchar>( c.n, 1 ) );

    std::vector<uchar> all( c.n, 1 );
    EXPECT_EQ( weights( mem, all ), std::vector<uchar>( c.n, c.all_erased ) );

    for( ulong i : { 0UL, 1UL, c.n / 2 + 3, c.n - 1 } ) {
      std::vector<uchar> but_i( c.n, 1 );
      but_i[i] = 0;
      EXPECT_EQ( weights( mem, but_i )[i], c.all_but_one ) << "kept " << i;
    }

    /* One erasure e: weight 1 at e, i + e elsewhere. */
    for( ulong e : { 0UL, 1UL, 5UL, c.n - 1 } ) {
      std::vector<uchar> w = weights( mem, mask_of( c.n, { e } ) );
      for( ulong i = 0; i < c.n; i++ ) ASSERT_EQ( w[i], i == e ? 1 : ( i ^ e ) ) << "erased " << e << " point " << i;
    }
  }

  /* Points 0 and 1 erased in 16: weight i * (i + 1) from point 2 on. */
  std::vector<uchar> w = weights( kMembers[0], mask_of( 16, { 0, 1 } ) );
  uchar const head[] = { 1, 1, 6, 6, 20, 20, 18, 18 };
  for( ulong i = 0; i < 8; i++ ) EXPECT_EQ( w[i], head[i] ) << i;
  EXPECT_TRUE( matches_products( mask_of( 16, { 0, 1 } ), w ) );
}

TEST( ReedsolPi, EverySixteenPointMask ) {
  for( uint bits = 0; bits < ( 1U << 16 ); bits++ ) {
    std::vector<uchar> mask( 16 );
    for( ulong i = 0; i < 16; i++ ) mask[i] = (uchar)( ( bits >> i ) & 1 );
    ASSERT_TRUE( matches_products( mask, weights( kMembers[0], mask ) ) ) << "mask " << bits;
  }
}

TEST( ReedsolPi, RandomMasksMatchDirectProducts ) {
  qz_test::rng r( 105 );
  for( Member const & m : kMembers ) {
    SCOPED_TRACE( m.n );
    /* Sparse, even and dense masks: in 256ths, the chance that a point is erased. */
    for( uint density : { 3U, 40U, 128U, 216U, 253U } ) {
      for( int trial = 0; trial < 40; trial++ ) {
        std::vector<uchar> mask( m.n );
        for( uchar & b : mask ) b = r.byte() < density;
        ASSERT_TRUE( matches_products( mask, weights( m, mask ) ) ) << "density " << density;
      }
    }
    /* Runs of erasures, as a codeword that lost its parity or its first shreds. */
    for( ulong lo : { 0UL, 1UL, m.n / 4, m.n / 2 } ) {
      for( ulong hi : { m.n / 2 + 1, m.n - 1, m.n } ) {
        std::vector<uchar> mask( m.n, 0 );
        for( ulong i = lo; i < hi; i++ ) mask[i] = 1;
        ASSERT_TRUE( matches_products( mask, weights( m, mask ) ) ) << lo << ".." << hi;
      }
    }
  }
}

TEST( ReedsolPi, SixteenPointMaskAtAnyAddress ) {
  qz_test::rng r( 16 );
  std::vector<uchar> mask( 16 );
  for( uchar & b : mask ) b = r.byte() & 1;
  std::vector<uchar> want = weights( kMembers[0], mask );
  for( ulong off = 1; off < 32; off++ ) EXPECT_EQ( weights( kMembers[0], mask, off ), want ) << off;
}

TEST( ReedsolPi, WritesExactlyTheWeights ) {
  qz_test::rng r( 7 );
  for( Member const & m : kMembers ) {
    SCOPED_TRACE( m.n );
    std::vector<uchar> mask( m.n );
    for( uchar & b : mask ) b = r.byte() & 1;
    uchar in[ 256 ] W_ATTR;
    uchar out[ 256 + 64 ] W_ATTR;
    std::memcpy( in, mask.data(), m.n );
    std::memset( out, 0xA5, sizeof out );
    m.fn( in, out + 32 );
    for( ulong i = 0; i < 32; i++ ) EXPECT_EQ( out[i], 0xA5 ) << "before, byte " << i;
    for( ulong i = 32 + m.n; i < sizeof out; i++ ) EXPECT_EQ( out[i], 0xA5 ) << "after, byte " << i;
    EXPECT_TRUE( matches_products( mask, std::vector<uchar>( out + 32, out + 32 + m.n ) ) );
  }
}

} // namespace
