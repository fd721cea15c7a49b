/* Which member the codec object's fini operations hand each call to, and
   with what.  This program defines the windowed recovery workers and the
   four encoders itself: the library's calls resolve to these definitions,
   which record each call and hand it on to the library's own member, so
   results stay checkable against the reference codeword. */

#include "rs_shreds.h"

#include <dlfcn.h>

namespace {

using namespace rs_test;

struct call_t {
  ulong        n;        /* the member's transform size */
  ulong        shred_sz;
  void const * shred;    /* recovery: the shred list; encoding: the data list */
  void const * erased;   /* recovery: the erased bytes; encoding: the parity list */
  ulong        d, p;
};

std::vector<call_t> calls;

template <typename Fn>
Fn
library_member( char const * name ) {
  void * f = dlsym( RTLD_NEXT, name );
  if( !f ) ADD_FAILURE() << name << " not found in the library";
  return (Fn)f;
}

typedef int  ( *recover_fn )( ulong, uchar * const *, ulong, ulong, uchar const * );
typedef void ( *encode_fn  )( ulong, uchar const * const *, ulong, uchar * const *, ulong );

} // namespace

#define RECOVER_MEMBER( n )                                                                              \
  extern "C" int qz_reedsol_private_recover_var_##n( ulong shred_sz, uchar * const * shred, ulong d,     \
                                                     ulong p, uchar const * erased ) {                   \
    static recover_fn const lib = library_member<recover_fn>( "qz_reedsol_private_recover_var_" #n );   \
    calls.push_back( { n, shred_sz, shred, erased, d, p } );                                             \
    return lib( shred_sz, shred, d, p, erased );                                                         \
  }
RECOVER_MEMBER( 16 )
RECOVER_MEMBER( 32 )
RECOVER_MEMBER( 64 )
RECOVER_MEMBER( 128 )
RECOVER_MEMBER( 256 )

#define ENCODE_MEMBER( n )                                                                               \
  extern "C" void qz_reedsol_private_encode_##n( ulong shred_sz, uchar const * const * data, ulong d,   \
                                                 uchar * const * parity, ulong p ) {                     \
    static encode_fn const lib = library_member<encode_fn>( "qz_reedsol_private_encode_" #n );          \
    calls.push_back( { n, shred_sz, data, parity, d, p } );                                              \
    lib( shred_sz, data, d, parity, p );                                                                 \
  }
ENCODE_MEMBER( 16 )
ENCODE_MEMBER( 32 )
ENCODE_MEMBER( 64 )
ENCODE_MEMBER( 128 )

namespace {

/* d data and p parity shreds in which the d-th received shred is at index
   r: shreds 0 .. d-2 received, then erased (with the nonzero byte `mark`)
   up to r, and every shred after r received, to be compared. */
std::vector<uchar>
completing_at( ulong d, ulong p, ulong r, uchar mark = 1 ) {
  std::vector<uchar> e( d + p, 0 );
  for( ulong i = d ? d - 1 : 0; i < r; i++ ) e[i] = mark;
  return e;
}

class ReedsolDispatch : public testing::Test {
protected:
  void SetUp() override { calls.clear(); }
};

/* The recover fini picks the smallest window holding the received shred
   that completes the data count, passes the object's fields unchanged and
   returns the worker's result; with too few received shreds it calls no
   worker. */
TEST_F( ReedsolDispatch, RecoverByCompletingIndex ) {
  struct Case {
    char const *       what;
    ulong              d, p;
    std::vector<uchar> e;
    ulong              window;
    int                result;
  };
  std::vector<Case> const cases = {
    { "r = 15", 8, 60, completing_at( 8, 60, 15 ), 16, QZ_REEDSOL_SUCCESS },
    { "r = 16", 8, 60, completing_at( 8, 60, 16 ), 32, QZ_REEDSOL_SUCCESS },
    { "r = 31", 8, 60, completing_at( 8, 60, 31 ), 32, QZ_REEDSOL_SUCCESS },
    { "r = 32", 8, 60, completing_at( 8, 60, 32 ), 64, QZ_REEDSOL_SUCCESS },
    { "r = 63", 8, 60, completing_at( 8, 60, 63 ), 64, QZ_REEDSOL_SUCCESS },
    { "r = 64", 8, 60, completing_at( 8, 60, 64 ), 128, QZ_REEDSOL_SUCCESS },
    { "r = 127", 67, 67, completing_at( 67, 67, 127 ), 128, QZ_REEDSOL_SUCCESS },
    { "r = 128", 67, 67, completing_at( 67, 67, 128 ), 256, QZ_REEDSOL_SUCCESS },
    { "r = 133", 67, 67, completing_at( 67, 67, 133 ), 256, QZ_REEDSOL_SUCCESS },
    { "d = 3, p = 3, shreds 0 and 1 erased: r = 4", 3, 3, { 1, 1, 0, 0, 0, 0 }, 16, QZ_REEDSOL_SUCCESS },
    { "erased bytes other than 1 count in the scan", 2, 30, completing_at( 2, 30, 16, 0x80 ), 32, QZ_REEDSOL_SUCCESS },
    { "every shred received: r = d - 1", 67, 67, std::vector<uchar>( 134, 0 ), 128, QZ_REEDSOL_SUCCESS },
    { "one received shred short", 8, 8, completing_at( 8, 8, 16 ), 16, QZ_REEDSOL_ERR_PARTIAL },
  };
  qz_test::rng rng( 9 );
  for( Case const & c : cases ) {
    SCOPED_TRACE( c.what );
    calls.clear();
    ulong const sz = 40;
    auto   cw = codeword( rng, c.d, c.p, sz );
    Shreds s( c.d + c.p, sz );
    s.load( cw, c.e );
    qz_reedsol_t   mem;
    qz_reedsol_t * rs = qz_reedsol_recover_init( &mem, sz );
    for( ulong i = 0; i < s.cnt(); i++ ) {
      if( c.e[i] ) qz_reedsol_recover_add_erased_shred( rs, i < c.d, s.ptr[i] );
      else         qz_reedsol_recover_add_rcvd_shred  ( rs, i < c.d, s.ptr[i] );
      rs->recover.erased[i] = c.e[i];
    }
    EXPECT_EQ( qz_reedsol_recover_fini( rs ), c.result );
    if( c.result == QZ_REEDSOL_ERR_PARTIAL ) {
      EXPECT_TRUE( calls.empty() ) << "a worker was called";
      continue;
    }
    ASSERT_EQ( calls.size(), 1UL );
    EXPECT_EQ( calls[0].n, c.window );
    EXPECT_EQ( calls[0].shred_sz, sz );
    EXPECT_EQ( calls[0].shred, (void const *)rs->recover.shred );
    EXPECT_EQ( calls[0].erased, (void const *)rs->recover.erased );
    EXPECT_EQ( calls[0].d, c.d );
    EXPECT_EQ( calls[0].p, c.p );
    for( ulong i = 0; i < s.cnt(); i++ ) EXPECT_TRUE( s.range_is( i, cw[i].data(), 0, sz ) );
  }
}

/* With no data shreds: no shreds at all, or shred 0 erased, reach the
   16-point worker (r = 0); shred 0 received never lets the count reach 0
   again, so no worker runs. */
TEST_F( ReedsolDispatch, RecoverWithoutDataShreds ) {
  uchar buf[ 3 ][ 32 ] = {};
  qz_reedsol_t   mem;
  qz_reedsol_t * rs = qz_reedsol_recover_init( &mem, 32 );
  EXPECT_EQ( qz_reedsol_recover_fini( rs ), QZ_REEDSOL_SUCCESS );
  ASSERT_EQ( calls.size(), 1UL );
  EXPECT_EQ( calls[0].n, 16UL );
  EXPECT_EQ( calls[0].d + calls[0].p, 0UL );

  calls.clear();
  qz_reedsol_recover_init( &mem, 32 );
  qz_reedsol_recover_add_erased_shred( rs, 0, buf[0] );
  qz_reedsol_recover_add_rcvd_shred  ( rs, 0, buf[1] );
  qz_reedsol_recover_add_erased_shred( rs, 0, buf[2] );
  EXPECT_EQ( qz_reedsol_recover_fini( rs ), QZ_REEDSOL_SUCCESS );
  ASSERT_EQ( calls.size(), 1UL );
  EXPECT_EQ( calls[0].n, 16UL );
  EXPECT_EQ( calls[0].p, 3UL );

  calls.clear();
  qz_reedsol_recover_init( &mem, 32 );
  qz_reedsol_recover_add_rcvd_shred  ( rs, 0, buf[0] );
  qz_reedsol_recover_add_erased_shred( rs, 0, buf[1] );
  EXPECT_EQ( qz_reedsol_recover_fini( rs ), QZ_REEDSOL_ERR_PARTIAL );
  EXPECT_TRUE( calls.empty() );
}

/* The encode fini picks the encoder by the data count alone: up to 16
   (none included) the 16-point one, then 32, 64 and 128, and passes the
   object's fields unchanged. */
TEST_F( ReedsolDispatch, EncodeByDataCount ) {
  struct Case { ulong d, p, n; };
  Case const cases[] = {
    { 0, 3, 16 }, { 1, 0, 16 }, { 16, 5, 16 }, { 17, 5, 32 }, { 32, 67, 32 }, { 33, 1, 64 },
    { 64, 3, 64 }, { 65, 2, 128 }, { 67, 67, 128 },
  };
  qz_test::rng rng( 10 );
  for( Case const & c : cases ) {
    SCOPED_TRACE( testing::Message() << "d " << c.d << " p " << c.p );
    calls.clear();
    ulong const sz = 33;
    Shreds s( c.d + c.p, sz );
    std::vector<std::vector<uchar>> cw;
    if( c.d ) {
      cw = codeword( rng, c.d, c.p, sz );
      std::vector<uchar> e( c.d + c.p, 0 );
      for( ulong j = 0; j < c.p; j++ ) e[ c.d + j ] = 1;
      s.load( cw, e );
    }
    qz_reedsol_t   mem;
    qz_reedsol_t * rs = qz_reedsol_encode_init( &mem, sz );
    for( ulong i = 0; i < c.d; i++ ) qz_reedsol_encode_add_data_shred( rs, s.ptr[i] );
    for( ulong j = 0; j < c.p; j++ ) qz_reedsol_encode_add_parity_shred( rs, s.ptr[ c.d + j ] );
    qz_reedsol_encode_fini( rs );
    EXPECT_EQ( rs->data_shred_cnt + rs->parity_shred_cnt, 0UL );
    ASSERT_EQ( calls.size(), 1UL );
    EXPECT_EQ( calls[0].n, c.n );
    EXPECT_EQ( calls[0].shred_sz, sz );
    EXPECT_EQ( calls[0].shred, (void const *)rs->encode.data_shred );
    EXPECT_EQ( calls[0].erased, (void const *)rs->encode.parity_shred );
    EXPECT_EQ( calls[0].d, c.d );
    EXPECT_EQ( calls[0].p, c.p );
    for( ulong i = 0; c.d && i < s.cnt(); i++ ) EXPECT_TRUE( s.range_is( i, cw[i].data(), 0, sz ) );
  }
}

} // namespace
