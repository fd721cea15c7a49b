/* The codec object: start and add operations, result texts, the small
   worked code, and encoding against the reference codeword. */

#include "rs_shreds.h"

extern "C" int qz_test_reedsol_from_c( void );

namespace {

using namespace rs_test;

TEST( ReedsolObject, RecoverInitRefusesShortShreds ) {
  qz_reedsol_t rs;
  std::memset( &rs, 0x5A, sizeof rs );
  EXPECT_EQ( qz_reedsol_recover_init( &rs, 31 ), nullptr );
  EXPECT_EQ( qz_reedsol_encode_init( &rs, 0 ), nullptr );
  qz_reedsol_t same;
  std::memset( &same, 0x5A, sizeof same );
  EXPECT_EQ( 0, std::memcmp( &rs, &same, sizeof rs ) ) << "a refused start writes nothing";

  /* Only the size and the counts are set; the memory need not be cleared. */
  EXPECT_EQ( qz_reedsol_recover_init( &rs, 32 ), &rs );
  EXPECT_EQ( rs.shred_sz, 32UL );
  EXPECT_EQ( rs.data_shred_cnt, 0UL );
  EXPECT_EQ( rs.parity_shred_cnt, 0UL );
  EXPECT_EQ( rs.scratch[0], 0x5A );
  EXPECT_EQ( rs.recover.erased[0], 0x5A );
}

TEST( ReedsolObject, AddsLandInIndexOrderWhateverTheirKind ) {
  qz_reedsol_t rs;
  uchar a[32], b[32], c[32];
  qz_reedsol_recover_init( &rs, 32 );
  EXPECT_EQ( qz_reedsol_recover_add_rcvd_shred( &rs, 1, a ), &rs );
  EXPECT_EQ( qz_reedsol_recover_add_erased_shred( &rs, 0, b ), &rs );
  EXPECT_EQ( qz_reedsol_recover_add_rcvd_shred( &rs, 7, c ), &rs );
  EXPECT_EQ( rs.recover.shred[0], a );
  EXPECT_EQ( rs.recover.shred[1], b );
  EXPECT_EQ( rs.recover.shred[2], c );
  EXPECT_EQ( rs.recover.erased[0], 0 );
  EXPECT_EQ( rs.recover.erased[1], 1 );
  EXPECT_EQ( rs.recover.erased[2], 0 );
  EXPECT_EQ( rs.data_shred_cnt, 2UL );
  EXPECT_EQ( rs.parity_shred_cnt, 1UL );

  qz_reedsol_encode_init( &rs, 64 );
  qz_reedsol_encode_add_data_shred( &rs, a );
  qz_reedsol_encode_add_parity_shred( &rs, b );
  qz_reedsol_encode_add_data_shred( &rs, c );
  EXPECT_EQ( rs.encode.data_shred[0], a );
  EXPECT_EQ( rs.encode.data_shred[1], c );
  EXPECT_EQ( rs.encode.parity_shred[0], b );
  EXPECT_EQ( (void *)&rs.encode.parity_shred[0], (void *)&rs.recover.shred[ QZ_REEDSOL_DATA_SHREDS_MAX ] );
}

TEST( ReedsolObject, RecoverWithNoShreds ) {
  qz_reedsol_t rs;
  qz_reedsol_recover_init( &rs, 4096 );
  EXPECT_EQ( qz_reedsol_recover_fini( &rs ), QZ_REEDSOL_SUCCESS );
  EXPECT_EQ( rs.shred_sz, 4096UL );
}

TEST( ReedsolObject, Strerror ) {
  struct Case { int err; char const * text; };
  Case const cases[] = {
    { QZ_REEDSOL_SUCCESS, "success" }, { QZ_REEDSOL_ERR_CORRUPT, "corrupt" },
    { QZ_REEDSOL_ERR_PARTIAL, "partial" }, { 1, "unknown" }, { -3, "unknown" },
  };
  for( Case const & c : cases ) EXPECT_STREQ( qz_reedsol_strerror( c.err ), c.text ) << c.err;
}

/* Data bytes 1 and 2 lie on 1 + 3x: the parity at points 2 to 7 is 7, 4,
   13, 14, 11, 8.  Encoding gives it, and recovery from the parity alone
   gives the data back. */
TEST( ReedsolObject, SmallWorkedCode ) {
  uchar const want[8] = { 1, 2, 7, 4, 13, 14, 11, 8 };
  Shreds s( 8, 40 );
  for( ulong i = 0; i < 8; i++ ) std::memset( s.ptr[i], i < 2 ? want[i] : kStaleVal, 40 );

  qz_reedsol_t rs;
  qz_reedsol_encode_init( &rs, 40 );
  for( ulong i = 0; i < 2; i++ ) qz_reedsol_encode_add_data_shred( &rs, s.ptr[i] );
  for( ulong i = 2; i < 8; i++ ) qz_reedsol_encode_add_parity_shred( &rs, s.ptr[i] );
  qz_reedsol_encode_fini( &rs );
  EXPECT_EQ( rs.data_shred_cnt, 0UL );
  EXPECT_EQ( rs.parity_shred_cnt, 0UL );
  for( ulong i = 0; i < 8; i++ ) {
    for( ulong t = 0; t < 40; t++ ) ASSERT_EQ( s.ptr[i][t], want[i] ) << "shred " << i << " byte " << t;
  }

  std::memset( s.ptr[0], kStaleVal, 40 );
  std::memset( s.ptr[1], kStaleVal, 40 );
  std::vector<uchar> e = { 1, 1, 0, 0, 0, 0, 0, 0 };
  EXPECT_EQ( recover_with_object( s, 2, e ), QZ_REEDSOL_SUCCESS );
  for( ulong i = 0; i < 2; i++ ) {
    for( ulong t = 0; t < 40; t++ ) ASSERT_EQ( s.ptr[i][t], want[i] ) << "shred " << i << " byte " << t;
  }
  EXPECT_TRUE( s.guards_intact() );
}

/* Every data count 1 to 67 with every parity count 0 to 67: the parity
   equals the reference codeword and nothing else is written. */
TEST( ReedsolEncode, EveryCountAgainstTheCodeword ) {
  ulong const sz = 33; /* two overlapping blocks */
  ulong const pmax = QZ_REEDSOL_PARITY_SHREDS_MAX;
  qz_test::rng rng( 11 );
  for( ulong d = 1; d <= QZ_REEDSOL_DATA_SHREDS_MAX; d++ ) {
    auto   cw = codeword( rng, d, pmax, sz );
    Shreds s( d + pmax, sz ); /* the first d + p take part */
    for( ulong p = 0; p <= pmax; p++ ) {
      SCOPED_TRACE( testing::Message() << "d " << d << " p " << p );
      std::vector<uchar> e( d + pmax, 0 );
      for( ulong j = 0; j < p; j++ ) e[ d + j ] = 1;
      s.load( cw, e );
      qz_reedsol_t rs;
      qz_reedsol_encode_init( &rs, sz );
      for( ulong i = 0; i < d; i++ ) qz_reedsol_encode_add_data_shred( &rs, s.ptr[i] );
      for( ulong j = 0; j < p; j++ ) qz_reedsol_encode_add_parity_shred( &rs, s.ptr[ d + j ] );
      qz_reedsol_encode_fini( &rs );
      ASSERT_EQ( rs.data_shred_cnt + rs.parity_shred_cnt, 0UL );
      for( ulong i = 0; i < d + pmax; i++ ) ASSERT_TRUE( s.range_is( i, cw[i].data(), 0, sz ) );
      ASSERT_TRUE( s.guards_intact() );
    }
  }
}

/* The public header used from C. */
TEST( ReedsolObject, UsableFromC ) {
  EXPECT_EQ( qz_test_reedsol_from_c(), 0 );
}

} // namespace
