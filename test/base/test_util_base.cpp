/*
 * Tests the base utilities: the embedded file, the byte and short vector wrappers, the run-once
 * block, the atomics, the tick counter and the poll wrapper. Vector results go through store into
 * a plain byte array and are checked lane by lane. The run-once test needs several threads; the
 * poll test uses a pipe whose read end becomes readable halfway through.
 */
#include <gtest/gtest.h>

#include "util/qz_util.h"
#include "util/simd/qz_avx.h"
#include "util/simd/qz_sse.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

/* A 92-byte file embedded as a C string: 93 bytes with the NUL. */
QZ_IMPORT_CSTR( qz_test_import_92, QZ_TEST_IMPORT_92_PATH )

namespace {

void
store( uchar out[32], wb_t v ) {
  wb_stu( out, v );
}

TEST( UtilBase, ImportCstrAddsNul ) {
  EXPECT_EQ( qz_test_import_92_sz, 93UL );
  EXPECT_EQ( qz_test_import_92[92], '\0' );
  EXPECT_EQ( std::strlen( qz_test_import_92 ), 92UL );
  EXPECT_EQ( (ulong)qz_test_import_92 % 2, 0UL );
  EXPECT_EQ( (ulong)&qz_test_import_92_sz % 8, 0UL );
}

TEST( UtilBase, ByteVectorEdgeCases ) {
  uchar out[32];

  // Zeros must enter each byte from above: an arithmetic shift would leave 0xFF, and a shift of
  // wider lanes would let in bits of the neighbouring byte.
  store( out, wb_shr( wb_bcast( 0xFF ), 4 ) );
  for( int i = 0; i < 32; i++ ) EXPECT_EQ( out[i], 0x0F ) << i;

  /* 0x80 is greater than 0x7F as unsigned bytes. */
  store( out, wb_gt( wb_bcast( 0x80 ), wb_bcast( 0x7F ) ) );
  for( int i = 0; i < 32; i++ ) EXPECT_EQ( out[i], 0xFF ) << i;
  store( out, wb_lt( wb_bcast( 0x80 ), wb_bcast( 0x7F ) ) );
  for( int i = 0; i < 32; i++ ) EXPECT_EQ( out[i], 0x00 ) << i;
  // The last byte is 255 instead of 31, so the checks of swapped lanes treat the end of the vector
  // separately.
  wb_t a = wb( 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
               21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 255 );
  store( out, wb_lt( a, a ) );
  for( int i = 0; i < 32; i++ ) EXPECT_EQ( out[i], 0x00 ) << i;

  store( out, wb_exch_adj( a ) );
  for( int i = 0; i < 30; i++ ) EXPECT_EQ( out[i], i ^ 1 ) << i;
  EXPECT_EQ( out[30], 255 );
  EXPECT_EQ( out[31], 30 );

  // Pairs trade places within each group of four: 0, 1, 2, 3 becomes 2, 3, 0, 1. The loop stops at
  // 28 because the last group contains the 255.
  store( out, wb_exch_adj_pair( a ) );
  for( int i = 0; i < 28; i++ ) EXPECT_EQ( out[i], i ^ 2 ) << i;

  store( out, wb_bcast_pair( 0x12, 0x34 ) );
  for( int i = 0; i < 32; i++ ) EXPECT_EQ( out[i], ( i & 1 ) ? 0x34 : 0x12 ) << i;

  store( out, wb_ne( a, wb_bcast( 5 ) ) );
  for( int i = 0; i < 32; i++ ) EXPECT_EQ( out[i], i == 5 ? 0x00 : 0xFF ) << i;

  store( out, wb_sub( wb_zero(), wb_bcast( 1 ) ) );
  for( int i = 0; i < 32; i++ ) EXPECT_EQ( out[i], 0xFF ) << i;

  /* Unaligned 128-bit load, aligned store. */
  uchar src[33];
  for( int i = 0; i < 33; i++ ) src[i] = (uchar)( 3 * i );
  uchar dst[16] V_ATTR;
  vb_st( dst, vb_ldu( src + 1 ) );
  for( int i = 0; i < 16; i++ ) EXPECT_EQ( dst[i], src[i + 1] ) << i;

  short lanes[16] W_ATTR;
  for( int i = 0; i < 16; i++ ) lanes[i] = (short)( -i );
  short back[16] W_ATTR;
  ws_st( back, ws_ld( lanes ) );
  EXPECT_EQ( 0, std::memcmp( lanes, back, sizeof lanes ) );
}

// Returns the value of finished as seen after the block. The body sleeps before setting it, so a
// thread that was let past while another was still inside would return 0.
int
once_body( std::atomic<int> * runs, std::atomic<int> * finished ) {
  QZ_ONCE_BEGIN {
    runs->fetch_add( 1 );
    std::this_thread::sleep_for( std::chrono::milliseconds( 20 ) );
    finished->store( 1 );
  } QZ_ONCE_END;
  return finished->load();
}

TEST( UtilBase, OnceBlockRunsOnceAndLateArrivalsWait ) {
  std::atomic<int> runs{ 0 }, finished{ 0 }, go{ 0 }, saw_unfinished{ 0 };
  std::vector<std::thread> th;
  for( int i = 0; i < 8; i++ ) {
    th.emplace_back( [&] {
      // Spinning until go is set makes the threads reach the block close together.
      while( !go.load() ) {}
      if( !once_body( &runs, &finished ) ) saw_unfinished.fetch_add( 1 );
    } );
  }
  go.store( 1 );
  // The threads use this function's locals by reference, so they have to be joined before it
  // returns.
  for( auto & t : th ) t.join();
  EXPECT_EQ( runs.load(), 1 );
  EXPECT_EQ( saw_unfinished.load(), 0 );
  /* Entering again later does not run the body. */
  once_body( &runs, &finished );
  EXPECT_EQ( runs.load(), 1 );
}

TEST( UtilBase, AtomicsReturnTheOldValue ) {
  ulong v = 5;
  EXPECT_EQ( QZ_ATOMIC_FETCH_AND_ADD( &v, 3UL ), 5UL );
  EXPECT_EQ( v, 8UL );
  // The swap returns the value it found: 8 differs from the expected 7, so nothing is stored. A
  // caller recognises success by a return equal to the expected value.
  EXPECT_EQ( QZ_ATOMIC_CAS( &v, 7UL, 1UL ), 8UL );
  EXPECT_EQ( v, 8UL );
  EXPECT_EQ( QZ_ATOMIC_CAS( &v, 8UL, 1UL ), 8UL );
  EXPECT_EQ( v, 1UL );
}

TEST( UtilBase, TickCountAdvancesWhateverTheArgument ) {
  long t0 = _qz_tickcount( NULL );
  int dummy;
  long t1 = _qz_tickcount( &dummy );
  long t2 = qz_tickcount();
  EXPECT_LE( t0, t1 );
  EXPECT_LE( t1, t2 );
  qz_clock_func_t clk = _qz_tickcount;
  EXPECT_GE( clk( NULL ), t2 );
}

TEST( UtilBase, PollTimesOutAndSeesEvents ) {
  int fds[2];
  ASSERT_EQ( pipe( fds ), 0 );
  struct pollfd p = { fds[0], POLLIN, 0 };

  /* 0: check and return at once. */
  EXPECT_EQ( qz_syscall_poll( &p, 1, 0 ), 0 );

  /* 30 ms: waits at least that long (the upper bound is the scheduler's). */
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ( qz_syscall_poll( &p, 1, 30 ), 0 );
  // One millisecond less than the timeout, to allow for rounding between the clocks.
  EXPECT_GE( std::chrono::steady_clock::now() - t0, std::chrono::milliseconds( 29 ) );

  /* Readable: returns 1 for any timeout, unbounded included. */
  ASSERT_EQ( write( fds[1], "x", 1 ), 1 );
  // The byte is not read from the pipe, so the read end stays readable; otherwise the next call,
  // with its unbounded timeout, would hang.
  EXPECT_EQ( qz_syscall_poll( &p, 1, 1500 ), 1 );
  EXPECT_EQ( qz_syscall_poll( &p, 1, -1 ), 1 );
  EXPECT_TRUE( p.revents & POLLIN );

  /* An unreadable record array: the call fails with errno. */
  EXPECT_EQ( qz_syscall_poll( (struct pollfd *)8, 1, 0 ), -1 );
  close( fds[0] );
  close( fds[1] );
  qz_yield();
}

} // namespace
