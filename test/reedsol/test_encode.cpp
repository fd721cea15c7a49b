/* The parity encoders, called directly: every data count of each member
   with every parity count against the reference codeword, the column
   clamp over shred sizes, known answers, and what they leave alone. */

#include "rs_shreds.h"

namespace {

using namespace rs_test;

typedef void ( *encode_fn )( ulong, uchar const * const *, ulong, uchar * const *, ulong );

struct Member {
  char const * name;
  encode_fn    fn;
  ulong        d_lo, d_hi;
};

Member const kMembers[] = {
  { "encode_16",  qz_reedsol_private_encode_16,   1, 16 },
  { "encode_32",  qz_reedsol_private_encode_32,  17, 32 },
  { "encode_64",  qz_reedsol_private_encode_64,  33, 64 },
  { "encode_128", qz_reedsol_private_encode_128, 65, 67 },
};

ulong const kParityMax = QZ_REEDSOL_PARITY_SHREDS_MAX;

/* The member that the codec object hands d data shreds to. */
Member const &
member_of( ulong d ) {
  for( Member const & m : kMembers ) if( d <= m.d_hi ) return m;
  return kMembers[ 3 ];
}

/* Shreds 0 .. d-1 hold data, d .. d+p-1 receive parity; the pointer lists
   of the encoders. */
struct Stripe {
  Shreds                      s;
  ulong                       d;
  std::vector<uchar const *>  data;
  std::vector<uchar *>        parity;

  Stripe( ulong d_, ulong p, ulong sz ) : s( d_ + p, sz ), d( d_ ), data( d_ ), parity( p ) {
    for( ulong i = 0; i < d; i++ ) data[i] = s.ptr[i];
    for( ulong j = 0; j < p; j++ ) parity[j] = s.ptr[ d + j ];
  }

  /* Data from the codeword, parity stale; then one encode of the first p
     parity shreds. */
  void encode( Member const & m, std::vector<std::vector<uchar>> const & cw, ulong p ) {
    for( ulong i = 0; i < s.cnt(); i++ ) {
      if( i < d ) std::memcpy( s.ptr[i], cw[i].data(), s.sz );
      else        std::memset( s.ptr[i], kStaleVal, s.sz );
    }
    m.fn( s.sz, data.data(), d, parity.data(), p );
  }

  /* Data unchanged, the first p parity shreds the codeword's, the rest
     still stale, and no byte outside a shred written. */
  testing::AssertionResult holds( std::vector<std::vector<uchar>> const & cw, ulong p ) {
    std::vector<uchar> stale( s.sz, kStaleVal );
    for( ulong i = 0; i < s.cnt(); i++ ) {
      auto r = s.range_is( i, i < d + p ? cw[i].data() : stale.data(), 0, s.sz );
      if( !r ) return r;
    }
    return s.guards_intact();
  }
};

/* Every member with every data count of its range and every parity count:
   the shreds are 100 bytes, so the last column overlaps the one before. */
TEST( ReedsolEncoders, EveryCountAgainstTheCodeword ) {
  ulong const sz = 100;
  qz_test::rng rng( 23 );
  for( Member const & m : kMembers ) {
    for( ulong d = m.d_lo; d <= m.d_hi; d++ ) {
      auto   cw = codeword( rng, d, kParityMax, sz );
      Stripe st( d, kParityMax, sz );
      for( ulong p = 0; p <= kParityMax; p++ ) {
        SCOPED_TRACE( testing::Message() << m.name << " d " << d << " p " << p );
        st.encode( m, cw, p );
        ASSERT_TRUE( st.holds( cw, p ) );
      }
    }
  }
}

/* The columns: 32 bytes apart, the last one moved back to end at the shred
   size, whatever the blocks that a count reaches. */
TEST( ReedsolEncoders, ShredSizes ) {
  struct Case { ulong d, p; };
  Case const counts[] = {
    { 1, 67 }, { 10, 6 }, { 16, 67 }, { 17, 15 }, { 32, 67 }, { 33, 67 }, { 64, 67 }, { 65, 64 }, { 67, 67 },
  };
  ulong const sizes[] = { 32, 33, 63, 64, 65, 100, 1024 + 17 };
  qz_test::rng rng( 29 );
  for( Case const & c : counts ) {
    for( ulong sz : sizes ) {
      SCOPED_TRACE( testing::Message() << "d " << c.d << " p " << c.p << " shred_sz " << sz );
      auto   cw = codeword( rng, c.d, c.p, sz );
      Stripe st( c.d, c.p, sz );
      st.encode( member_of( c.d ), cw, c.p );
      ASSERT_TRUE( st.holds( cw, c.p ) );
    }
  }
}

/* Known codewords, independent of the reference: data shred i filled with
   data[i] (zero past the list) gives parity shred j filled with want[j]. */
TEST( ReedsolEncoders, KnownAnswers ) {
  struct Case { ulong d; std::vector<uchar> data, want; };
  Case const cases[] = {
    {  3, { 1, 2, 4 }, { 7, 7, 4, 2, 1 } },
    { 16, { 1 },       { 33, 181, 246, 133 } },
    { 17, { 1 },       { 148, 215, 164, 254 } },
    { 32, { 1 },       { 196, 5, 127, 21 } },
  };
  for( Case const & c : cases ) {
    SCOPED_TRACE( testing::Message() << "d " << c.d );
    ulong  p = c.want.size();
    Stripe st( c.d, p, 40 );
    for( ulong i = 0; i < c.d; i++ ) std::memset( st.s.ptr[i], i < c.data.size() ? c.data[i] : 0, 40 );
    member_of( c.d ).fn( 40, st.data.data(), c.d, st.parity.data(), p );
    for( ulong j = 0; j < p; j++ ) {
      std::vector<uchar> want( 40, c.want[j] );
      EXPECT_TRUE( st.s.range_is( c.d + j, want.data(), 0, 40 ) );
    }
  }
}

/* Two polynomials whose values are known at every point: a constant v
   (every parity shred v) and, from two data shreds on, the identity (data
   shred i filled with i gives parity shred j filled with d + j). */
TEST( ReedsolEncoders, ConstantAndIdentity ) {
  ulong const sz = 64;
  for( ulong d = 1; d <= QZ_REEDSOL_DATA_SHREDS_MAX; d++ ) {
    SCOPED_TRACE( testing::Message() << "d " << d );
    Stripe st( d, kParityMax, sz );
    for( int identity = 0; identity < 2; identity++ ) {
      if( identity && d < 2 ) continue;
      for( ulong i = 0; i < d; i++ ) std::memset( st.s.ptr[i], identity ? (int)i : 0xA7, sz );
      member_of( d ).fn( sz, st.data.data(), d, st.parity.data(), kParityMax );
      for( ulong j = 0; j < kParityMax; j++ ) {
        std::vector<uchar> want( sz, identity ? (uchar)( d + j ) : (uchar)0xA7 );
        ASSERT_TRUE( st.s.range_is( d + j, want.data(), 0, sz ) ) << ( identity ? "identity" : "constant" );
      }
    }
  }
}

/* A shred size of 0 reads nothing, not even the pointer lists. */
TEST( ReedsolEncoders, NothingForEmptyShreds ) {
  for( Member const & m : kMembers ) {
    SCOPED_TRACE( m.name );
    m.fn( 0, nullptr, m.d_hi, nullptr, kParityMax );
  }
}

/* With no data shreds there is no code: the encode operation writes
   nothing and ends with both counts 0. */
TEST( ReedsolEncoders, NoDataShredsWriteNothing ) {
  Stripe st( 0, kParityMax, 64 );
  for( ulong j = 0; j < kParityMax; j++ ) std::memset( st.s.ptr[j], kStaleVal, 64 );
  qz_reedsol_t rs;
  qz_reedsol_encode_init( &rs, 64 );
  for( ulong j = 0; j < kParityMax; j++ ) qz_reedsol_encode_add_parity_shred( &rs, st.s.ptr[j] );
  qz_reedsol_encode_fini( &rs );
  EXPECT_EQ( rs.data_shred_cnt + rs.parity_shred_cnt, 0UL );
  std::vector<uchar> stale( 64, kStaleVal );
  for( ulong j = 0; j < kParityMax; j++ ) ASSERT_TRUE( st.s.range_is( j, stale.data(), 0, 64 ) );
  EXPECT_TRUE( st.s.guards_intact() );
}

} // namespace
