#ifndef HEADER_qz_test_reedsol_rs_shreds_h
#define HEADER_qz_test_reedsol_rs_shreds_h

/* Shred sets for the codec tests: every shred buffer sits between guard
   bytes (poisoned under AddressSanitizer, so that any access to them is
   reported at once) at an odd offset, with the reference codeword of the
   test support beside it. */

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include "vellum/reedsol/qz_reedsol_private.h"

#include "qz_test_gf.h"

#include <cstring>
#include <vector>

namespace rs_test {

ulong const kGuard    = 64;   /* bytes before and after every shred */
uchar const kStaleVal = 0xEE; /* what an erased shred holds before recovery */

/* Guard byte k of shred i: different in every shred and position, so that
   a block run past the end of the shreds cannot write back what it read. */
inline uchar
guard_val( ulong i, ulong k ) {
  return (uchar)( qz_ulong_hash( ( i << 16 ) + k + 1 ) >> 7 );
}

struct Shreds {
  ulong sz;
  std::vector<std::vector<uchar>> mem;
  std::vector<std::vector<uchar>> orig; /* mem as made, guards included */
  std::vector<uchar *>            ptr;

  Shreds( ulong cnt, ulong sz_ ) : sz( sz_ ), mem( cnt ), orig( cnt ), ptr( cnt ) {
    for( ulong i = 0; i < cnt; i++ ) {
      ulong off = ( 5 * i + 1 ) % 32; /* shreds need no alignment */
      mem[i].resize( off + kGuard + sz + kGuard );
      for( ulong k = 0; k < mem[i].size(); k++ ) mem[i][k] = guard_val( i, k );
      orig[i] = mem[i];
      ptr[i]  = mem[i].data() + off + kGuard;
      ASAN_POISON_MEMORY_REGION( mem[i].data(), off + kGuard );
      ASAN_POISON_MEMORY_REGION( ptr[i] + sz, kGuard );
    }
  }
  ~Shreds() {
    for( auto & m : mem ) ASAN_UNPOISON_MEMORY_REGION( m.data(), m.size() );
  }
  Shreds( Shreds const & ) = delete;
  Shreds & operator=( Shreds const & ) = delete;

  ulong cnt() const { return ptr.size(); }

  /* Shred i gets the codeword's bytes, or stale bytes where erased[i]. */
  void load( std::vector<std::vector<uchar>> const & cw, std::vector<uchar> const & erased ) {
    for( ulong i = 0; i < cnt(); i++ ) {
      if( erased[i] ) std::memset( ptr[i], kStaleVal, sz );
      else            std::memcpy( ptr[i], cw[i].data(), sz );
    }
  }

  /* Every guard byte still holds its value. */
  testing::AssertionResult guards_intact() {
    for( ulong i = 0; i < cnt(); i++ ) {
      ASAN_UNPOISON_MEMORY_REGION( mem[i].data(), mem[i].size() );
      uchar * lo  = mem[i].data();
      uchar * hi  = ptr[i] + sz;
      ulong   off = (ulong)( ptr[i] - lo );
      bool    ok  = !std::memcmp( lo, orig[i].data(), off ) && !std::memcmp( hi, orig[i].data() + off + sz, kGuard );
      ASAN_POISON_MEMORY_REGION( lo, (ulong)( ptr[i] - lo ) );
      ASAN_POISON_MEMORY_REGION( hi, kGuard );
      if( !ok ) return testing::AssertionFailure() << "a guard byte of shred " << i << " was written";
    }
    return testing::AssertionSuccess();
  }

  /* Bytes [lo, hi) of shred i equal those of want. */
  testing::AssertionResult range_is( ulong i, uchar const * want, ulong lo, ulong hi ) const {
    for( ulong t = lo; t < hi; t++ ) {
      if( ptr[i][t] != want[t] ) {
        return testing::AssertionFailure() << "shred " << i << " byte " << t << ": " << (int)ptr[i][t]
                                           << ", want " << (int)want[t];
      }
    }
    return testing::AssertionSuccess();
  }
};

/* The reference codeword of cnt shreds of sz random bytes' data. */
inline std::vector<std::vector<uchar>>
codeword( qz_test::rng & rng, ulong d, ulong p, ulong sz ) {
  std::vector<std::vector<uchar>> data( d, std::vector<uchar>( sz ) );
  for( auto & s : data ) rng.fill( s.data(), sz );
  return qz_test::rs_codeword( data, p );
}

/* Runs a recovery through a codec object: shreds added in index order, the
   first d as data shreds, erased where erased[i] holds a nonzero byte
   (stored as given, so that any nonzero value reaches the dispatch). */
inline int
recover_with_object( Shreds & s, ulong d, std::vector<uchar> const & erased ) {
  qz_reedsol_t   rs_mem;
  qz_reedsol_t * rs = qz_reedsol_recover_init( &rs_mem, s.sz );
  for( ulong i = 0; i < s.cnt(); i++ ) {
    if( erased[i] ) qz_reedsol_recover_add_erased_shred( rs, i < d, s.ptr[i] );
    else            qz_reedsol_recover_add_rcvd_shred  ( rs, i < d, s.ptr[i] );
    rs->recover.erased[i] = erased[i];
  }
  int err = qz_reedsol_recover_fini( rs );
  EXPECT_EQ( rs->data_shred_cnt,   0UL );
  EXPECT_EQ( rs->parity_shred_cnt, 0UL );
  return err;
}

} // namespace rs_test

#endif
