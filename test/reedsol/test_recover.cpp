/* Erasure recovery against the reference codeword of the test support:
   through the codec object (every window) and through each worker
   directly. */

#include "rs_shreds.h"

#include <algorithm>
#include <numeric>

namespace {

using namespace rs_test;

typedef int ( *worker_fn )( ulong, uchar * const *, ulong, ulong, uchar const * );

struct Worker {
  ulong     n; /* window */
  worker_fn fn;
};

Worker const kWorkers[] = {
  { 16, qz_reedsol_private_recover_var_16 },
  { 32, qz_reedsol_private_recover_var_32 },
  { 64, qz_reedsol_private_recover_var_64 },
  { 128, qz_reedsol_private_recover_var_128 },
  { 256, qz_reedsol_private_recover_var_256 },
};

/* A random erasure pattern over d + p shreds whose d-th received shred is
   at index r (d >= 1, d - 1 <= r < d + p): d - 1 received shreds below r,
   and above r all, none or about half received.  Erased entries hold any
   nonzero byte. */
std::vector<uchar>
pattern( qz_test::rng & rng, ulong d, ulong p, ulong r ) {
  std::vector<uchar> e( d + p );
  auto erased_byte = [&]() { return (uchar)( rng.below( 4 ) ? 1 : 1 + rng.below( 255 ) ); };
  for( auto & b : e ) b = erased_byte();
  std::vector<ulong> below( r );
  std::iota( below.begin(), below.end(), 0UL );
  for( ulong k = 0; k + 1 < d; k++ ) { /* a random choice of d - 1 of them */
    std::swap( below[k], below[ k + rng.below( r - k ) ] );
    e[ below[k] ] = 0;
  }
  e[r] = 0;
  ulong mode = rng.below( 3 );
  for( ulong i = r + 1; i < d + p; i++ ) {
    if( mode == 0 || ( mode == 2 && rng.below( 2 ) ) ) e[i] = 0;
  }
  return e;
}

std::vector<uchar>
pattern_of( ulong cnt, std::initializer_list<ulong> erased ) {
  std::vector<uchar> e( cnt, 0 );
  for( ulong i : erased ) e[i] = 1;
  return e;
}

/* Every shred holds the codeword: erased ones rebuilt, received ones
   untouched. */
testing::AssertionResult
all_match( Shreds const & s, std::vector<std::vector<uchar>> const & cw ) {
  for( ulong i = 0; i < s.cnt(); i++ ) {
    auto r = s.range_is( i, cw[i].data(), 0, s.sz );
    if( !r ) return r;
  }
  return testing::AssertionSuccess();
}

/* Every shred holds what it held before the call. */
testing::AssertionResult
untouched( Shreds const & s, std::vector<std::vector<uchar>> const & cw, std::vector<uchar> const & e ) {
  std::vector<uchar> stale( s.sz, kStaleVal );
  for( ulong i = 0; i < s.cnt(); i++ ) {
    auto r = s.range_is( i, e[i] ? stale.data() : cw[i].data(), 0, s.sz );
    if( !r ) return r;
  }
  return testing::AssertionSuccess();
}

ulong
completing_index( ulong d, std::vector<uchar> const & e ) {
  ulong rcvd = 0;
  for( ulong i = 0; i < e.size(); i++ ) {
    rcvd += !e[i];
    if( rcvd == d ) return i;
  }
  return ~0UL;
}

/* Runs the recovery of one pattern through the object and through every
   worker: the object and every worker whose window holds the completing
   index rebuild the codeword; the others answer PARTIAL with every buffer
   untouched. */
void
check_recovery( std::vector<std::vector<uchar>> const & cw, ulong d, std::vector<uchar> const & e, ulong sz ) {
  ulong p = e.size() - d;
  ulong r = completing_index( d, e );
  Shreds s( d + p, sz );

  s.load( cw, e );
  EXPECT_EQ( recover_with_object( s, d, e ), QZ_REEDSOL_SUCCESS );
  EXPECT_TRUE( all_match( s, cw ) );
  EXPECT_TRUE( s.guards_intact() );

  for( Worker const & w : kWorkers ) {
    SCOPED_TRACE( testing::Message() << "worker " << w.n );
    s.load( cw, e );
    int err = w.fn( sz, s.ptr.data(), d, p, e.data() );
    if( r < w.n ) {
      EXPECT_EQ( err, QZ_REEDSOL_SUCCESS );
      EXPECT_TRUE( all_match( s, cw ) );
    } else {
      EXPECT_EQ( err, QZ_REEDSOL_ERR_PARTIAL );
      EXPECT_TRUE( untouched( s, cw, e ) );
    }
    EXPECT_TRUE( s.guards_intact() );
  }
}

/* The windows by the index of the received shred that completes the data
   count: the 16-, 32-, 64-, 128- and 256-point workers. */
struct Window {
  ulong r_lo, r_hi;
};
Window const kWindows[] = { { 0, 15 }, { 16, 31 }, { 32, 63 }, { 64, 127 }, { 128, 133 } };

#ifdef QZ_TEST_REDUCED
ulong const kSizes[][2] = { { 32, 4 }, { 33, 4 }, { 100, 4 }, { 4096, 1 } }; /* size, cases */
#else
ulong const kSizes[][2] = { { 32, 12 }, { 33, 12 }, { 100, 12 }, { 4096, 2 } };
#endif

/* Random d, p and erasures with the completing index r in [r_lo, r_hi]. */
struct Code {
  ulong d, p;
  std::vector<uchar> e;
};

Code
random_code( qz_test::rng & rng, Window const & w ) {
  ulong r  = w.r_lo + rng.below( w.r_hi - w.r_lo + 1 );
  ulong lo = r > 66 ? r - 66 : 1;      /* p = r + 1 - d must stay <= 67 */
  ulong hi = std::min( 67UL, r + 1 );
  ulong d  = lo + rng.below( hi - lo + 1 );
  ulong pm = r + 1 - d;                /* the fewest parity shreds that reach r */
  ulong p  = pm + rng.below( 67 - pm + 1 );
  return Code{ d, p, pattern( rng, d, p, r ) };
}

/* Calls fn( code, size ) for a table of random codes in every window and
   at every shred size, under a trace naming the case. */
template <typename Fn>
void
for_random_codes( ulong seed, Fn fn ) {
  qz_test::rng rng( seed );
  for( Window const & w : kWindows ) {
    for( auto const & sc : kSizes ) {
      for( ulong c = 0; c < sc[1]; c++ ) {
        Code k = random_code( rng, w );
        SCOPED_TRACE( testing::Message() << "window [" << w.r_lo << ", " << w.r_hi << "] d " << k.d << " p "
                                         << k.p << " sz " << sc[0] << " case " << c );
        fn( rng, k, sc[0] );
      }
    }
  }
}

TEST( ReedsolRecover, RandomCodesEveryWindow ) {
  for_random_codes( 1, []( qz_test::rng & rng, Code const & k, ulong sz ) {
    check_recovery( codeword( rng, k.d, k.p, sz ), k.d, k.e, sz );
  } );
}

/* Codes chosen for their shape. */
TEST( ReedsolRecover, ChosenCodes ) {
  struct Case {
    char const * what;
    ulong d, p, sz;
    std::vector<uchar> e;
  };
  std::vector<Case> cases = {
    { "shreds 0 and 1 of 3 + 3 erased", 3, 3, 33, pattern_of( 6, { 0, 1 } ) },
    { "exactly d received", 10, 6, 100, pattern_of( 16, { 0, 3, 5, 10, 14, 15 } ) },
    { "all parity erased", 10, 6, 100, pattern_of( 16, { 10, 11, 12, 13, 14, 15 } ) },
    { "all data erased", 6, 10, 100, pattern_of( 16, { 0, 1, 2, 3, 4, 5 } ) },
    { "nothing erased, everything compared", 67, 67, 80, pattern_of( 134, {} ) },
    { "first 67 of 134 erased", 67, 67, 80, [] { std::vector<uchar> e( 134, 0 ); std::fill_n( e.begin(), 67, 1 ); return e; }() },
    { "one data shred", 1, 40, 33, pattern_of( 41, { 0, 7, 39, 40 } ) },
    { "erased beyond the 16-point window", 4, 60, 64, pattern_of( 64, { 16, 31, 32, 47, 63 } ) },
    { "any nonzero byte erases", 4, 4, 32, { 0, 2, 0x80, 0, 0xFF, 0, 0, 7 } },
    { "128-point window, pass for index 128 only", 64, 65, 40, pattern_of( 129, { 0, 100, 128 } ) },
    { "128-point window, pass for indices 128 to 133", 67, 67, 100,
      pattern_of( 134, { 1, 64, 128, 129, 130, 131, 132, 133 } ) },
    { "128-point window, erased on both sides of 64", 66, 14, 64, pattern_of( 80, { 0, 3, 5, 70, 71 } ) },
    { "256-point window: 0 to 61 and 131 erased, 128 completes", 67, 67, 100,
      [] { std::vector<uchar> e = pattern_of( 134, { 131 } ); std::fill_n( e.begin(), 62, 1 ); return e; }() },
    { "256-point window: 133 completes, 66 to 132 erased", 67, 67, 33,
      [] { std::vector<uchar> e( 134, 1 ); std::fill_n( e.begin(), 66, 0 ); e[133] = 0; return e; }() },
  };
  qz_test::rng rng( 2 );
  for( Case const & c : cases ) {
    SCOPED_TRACE( c.what );
    check_recovery( codeword( rng, c.d, c.p, c.sz ), c.d, c.e, c.sz );
  }
}

/* The completing index on both sides of every window boundary. */
TEST( ReedsolRecover, DispatchBoundaries ) {
  qz_test::rng rng( 3 );
  for( ulong r : { 15UL, 16UL, 31UL, 32UL, 63UL, 64UL, 127UL, 128UL } ) {
    for( ulong d : { 1UL, 8UL, 16UL, 67UL } ) {
      if( d > r + 1 || r + 1 - d > 67 ) continue;
      ulong p = std::min( 67UL, 134 - d );
      SCOPED_TRACE( testing::Message() << "r " << r << " d " << d );
      std::vector<uchar> e = pattern( rng, d, p, r );
      ASSERT_EQ( completing_index( d, e ), r );
      check_recovery( codeword( rng, d, p, 40 ), d, e, 40 );
    }
  }
}

/* Beyond the object's limits but within the workers': 134 shreds with the
   16-point worker, whose eighth pass reaches index 133. */
TEST( ReedsolRecover, WorkersReachIndex133 ) {
  qz_test::rng rng( 4 );
  for( ulong d : { 1UL, 16UL } ) {
    ulong p = 134 - d;
    auto  cw = codeword( rng, d, p, 64 );
    std::vector<uchar> e = pattern_of( 134, { 40, 127, 128, 133 } );
    for( Worker const & w : kWorkers ) {
      SCOPED_TRACE( testing::Message() << "d " << d << " worker " << w.n );
      Shreds s( 134, 64 );
      s.load( cw, e );
      EXPECT_EQ( w.fn( 64, s.ptr.data(), d, p, e.data() ), QZ_REEDSOL_SUCCESS );
      EXPECT_TRUE( all_match( s, cw ) );
      EXPECT_TRUE( s.guards_intact() );
    }
  }
}

TEST( ReedsolRecover, ZeroShredSizeTouchesNothing ) {
  qz_test::rng rng( 5 );
  auto cw = codeword( rng, 4, 4, 32 );
  std::vector<uchar> e = pattern_of( 8, { 0, 5 } );
  for( Worker const & w : kWorkers ) {
    Shreds s( 8, 32 );
    s.load( cw, e );
    EXPECT_EQ( w.fn( 0, s.ptr.data(), 4, 4, e.data() ), QZ_REEDSOL_SUCCESS );
    EXPECT_TRUE( untouched( s, cw, e ) );
  }
}

/* Fewer received shreds than data shreds: PARTIAL, nothing written. */
TEST( ReedsolRecover, PartialLeavesEveryBuffer ) {
  struct Case {
    char const * what;
    ulong d, p;
    std::vector<uchar> e;
  };
  std::vector<Case> cases = {
    { "one short", 10, 6, pattern_of( 16, { 0, 1, 2, 3, 4, 5, 6 } ) },
    { "all erased", 3, 3, pattern_of( 6, { 0, 1, 2, 3, 4, 5 } ) },
    { "one short of 67", 67, 67, [] { std::vector<uchar> e( 134, 0 ); std::fill_n( e.begin() + 40, 68, 1 ); return e; }() },
    { "d = 0 with shred 0 received", 0, 4, pattern_of( 4, { 1 } ) },
  };
  qz_test::rng rng( 6 );
  for( Case const & c : cases ) {
    SCOPED_TRACE( c.what );
    auto   cw = codeword( rng, c.d, c.p, 100 );
    if( !c.d ) cw.assign( c.p, std::vector<uchar>( 100, 9 ) );
    Shreds s( c.d + c.p, 100 );
    s.load( cw, c.e );
    EXPECT_EQ( recover_with_object( s, c.d, c.e ), QZ_REEDSOL_ERR_PARTIAL );
    EXPECT_TRUE( untouched( s, cw, c.e ) );
    EXPECT_TRUE( s.guards_intact() );
  }
}

/* d = 0 is the zero code: erased shreds are filled with zeros and a
   received shred passes only when it is all zeros. */
TEST( ReedsolRecover, NoDataShredsIsTheZeroCode ) {
  std::vector<std::vector<uchar>> zero( 5, std::vector<uchar>( 33, 0 ) );
  std::vector<uchar> e = pattern_of( 5, { 0, 2, 4 } );
  Shreds s( 5, 33 );
  s.load( zero, e );
  EXPECT_EQ( recover_with_object( s, 0, e ), QZ_REEDSOL_SUCCESS );
  EXPECT_TRUE( all_match( s, zero ) );

  s.load( zero, e );
  s.ptr[3][20] = 1;
  EXPECT_EQ( recover_with_object( s, 0, e ), QZ_REEDSOL_ERR_CORRUPT );
}

/* One shred, handled by every worker: d = 1 received writes nothing;
   d = 0 is the zero code, a missing shred filled with zeros, a received
   one compared with zeros. */
TEST( ReedsolRecover, EveryWorkerOnOneShred ) {
  struct Case {
    char const * what;
    ulong d;
    uchar erased, byte; /* the shred's state and the byte at offset 37 of a received one */
    int err;
  };
  Case const cases[] = {
    { "d 1, received", 1, 0, 0x5A, QZ_REEDSOL_SUCCESS },
    { "d 0, missing", 0, 1, 0, QZ_REEDSOL_SUCCESS },
    { "d 0, received zeros", 0, 0, 0, QZ_REEDSOL_SUCCESS },
    { "d 0, received, byte 37 nonzero", 0, 0, 3, QZ_REEDSOL_ERR_CORRUPT },
  };
  for( Case const & c : cases ) {
    for( Worker const & w : kWorkers ) {
      SCOPED_TRACE( testing::Message() << c.what << ", worker " << w.n );
      std::vector<std::vector<uchar>> cw( 1, std::vector<uchar>( 40, c.d ? 0x11 : 0 ) );
      cw[0][37] = c.byte;
      std::vector<uchar> e{ c.erased };
      Shreds s( 1, 40 );
      s.load( cw, e );
      EXPECT_EQ( w.fn( 40, s.ptr.data(), c.d, 1 - c.d, e.data() ), c.err );
      if( c.err == QZ_REEDSOL_SUCCESS ) {
        EXPECT_TRUE( all_match( s, cw ) );
      }
      EXPECT_TRUE( s.guards_intact() );
    }
  }
}

/* The 32-byte blocks a recovery walks through, in order. */
std::vector<ulong>
blocks( ulong sz ) {
  std::vector<ulong> b;
  for( ulong pos = 0; pos < sz; ) {
    b.push_back( pos );
    pos += 32;
    if( sz - 32 < pos && pos < sz ) pos = sz - 32;
  }
  return b;
}

/* The end of the first block that holds byte `off`. */
ulong
failing_block_end( ulong sz, ulong off ) {
  for( ulong pos : blocks( sz ) ) {
    if( pos <= off && off < pos + 32 ) return pos + 32;
  }
  return sz;
}

/* A surplus received shred altered at one byte: CORRUPT, erased shreds
   rebuilt up to the end of the first block holding that byte and stale
   after it, received shreds untouched.  fn == NULL runs the object. */
void
check_corrupt( worker_fn fn, ulong d, ulong p, std::vector<uchar> const & e, ulong sz, ulong victim, ulong off,
               qz_test::rng & rng ) {
  ASSERT_FALSE( e[victim] );
  ASSERT_GT( victim, completing_index( d, e ) ) << "the altered shred must be surplus";
  auto cw = codeword( rng, d, p, sz );
  Shreds s( d + p, sz );
  s.load( cw, e );
  s.ptr[victim][off] ^= (uchar)( 1 + rng.below( 255 ) );
  std::vector<uchar> altered( s.ptr[victim], s.ptr[victim] + sz );
  int err = fn ? fn( sz, s.ptr.data(), d, p, e.data() ) : recover_with_object( s, d, e );
  EXPECT_EQ( err, QZ_REEDSOL_ERR_CORRUPT );
  ulong end = failing_block_end( sz, off );
  std::vector<uchar> stale( sz, kStaleVal );
  for( ulong i = 0; i < d + p; i++ ) {
    if( i == victim ) {
      EXPECT_TRUE( s.range_is( i, altered.data(), 0, sz ) );
    } else if( e[i] ) {
      EXPECT_TRUE( s.range_is( i, cw[i].data(), 0, end ) ) << "written before the failing block ends";
      EXPECT_TRUE( s.range_is( i, stale.data(), end, sz ) ) << "untouched after the failing block";
    } else {
      EXPECT_TRUE( s.range_is( i, cw[i].data(), 0, sz ) );
    }
  }
  EXPECT_TRUE( s.guards_intact() );
}

TEST( ReedsolRecover, CorruptSurplusChosen ) {
  struct Case {
    char const * what;
    worker_fn fn;
    ulong d, p;
    std::vector<uchar> e;
    ulong sz, victim, off;
  };
  auto first_erased = []( ulong cnt, ulong k ) {
    std::vector<uchar> e( cnt, 0 );
    std::fill_n( e.begin(), k, 1 );
    return e;
  };
  std::vector<Case> cases = {
    { "inside the window, second block", nullptr, 10, 6, pattern_of( 16, { 0, 1, 2 } ), 100, 15, 40 },
    { "first block", nullptr, 10, 6, pattern_of( 16, { 0, 1, 2 } ), 100, 13, 0 },
    { "overlap of the last two blocks: the earlier fails", nullptr, 10, 6, pattern_of( 16, { 4 } ), 100, 14, 70 },
    { "only in the last block", nullptr, 10, 6, pattern_of( 16, { 4 } ), 100, 14, 98 },
    { "16-point worker, second pass (index 40)", nullptr, 10, 40, pattern_of( 50, { 0 } ), 64, 40, 5 },
    { "16-point worker, last pass (index 133)", qz_reedsol_private_recover_var_16, 10, 124, pattern_of( 134, { 3, 130 } ), 64, 133, 33 },
    { "32-point window, pass 1", nullptr, 20, 20, first_erased( 40, 10 ), 96, 35, 90 },
    { "64-point window, inside", nullptr, 40, 40, first_erased( 80, 20 ), 33, 62, 32 },
    { "64-point window, pass 1", nullptr, 40, 40, first_erased( 80, 20 ), 33, 70, 1 },
    { "beyond index 63", nullptr, 67, 67, first_erased( 134, 10 ), 80, 120, 47 },
    { "beyond index 63, last index", nullptr, 67, 67, first_erased( 134, 10 ), 80, 133, 79 },
    { "128-point window, pass, overlap", nullptr, 67, 67, first_erased( 134, 30 ), 100, 129, 70 },
    { "256-point window, index 130", nullptr, 67, 67, first_erased( 134, 62 ), 100, 130, 64 },
    { "256-point window, below the completing index's block", nullptr, 67, 67, first_erased( 134, 62 ), 64, 133, 0 },
    { "256-point worker on a code the 16-point one serves", qz_reedsol_private_recover_var_256, 10, 6,
      pattern_of( 16, { 0, 1, 2 } ), 100, 15, 40 },
    { "128-point worker, pass, on a code the 32-point one serves", qz_reedsol_private_recover_var_128, 20, 114,
      first_erased( 134, 10 ), 64, 131, 40 },
  };
  qz_test::rng rng( 7 );
  for( Case const & c : cases ) {
    SCOPED_TRACE( c.what );
    check_corrupt( c.fn, c.d, c.p, c.e, c.sz, c.victim, c.off, rng );
  }
}

TEST( ReedsolRecover, CorruptSurplusRandom ) {
  for_random_codes( 8, []( qz_test::rng & rng, Code const & k, ulong sz ) {
    ulong r = completing_index( k.d, k.e );
    std::vector<ulong> surplus;
    for( ulong i = r + 1; i < k.e.size(); i++ ) if( !k.e[i] ) surplus.push_back( i );
    if( surplus.empty() ) return;
    ulong victim = surplus[ rng.below( surplus.size() ) ];
    ulong off    = rng.below( sz );
    SCOPED_TRACE( testing::Message() << "victim " << victim << " off " << off );
    check_corrupt( nullptr, k.d, k.p, k.e, sz, victim, off, rng );
  } );
}

} // namespace
