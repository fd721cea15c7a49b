/* The main job, end to end, for the parameter sets the host service uses.

   For each code: encode k random data chunks into n chunks and print the
   Merkle root; erase the worst allowed set of chunks (n-k of them, data
   chunks first) and decode them back; repair one chunk from the payloads of
   its d helpers and compare the bytes moved with a plain Reed-Solomon
   repair, which reads k whole chunks.  Every result is checked; the program
   exits non-zero on any mismatch.

   All memory is the caller's: the codec objects live in 32-byte aligned
   blocks of the footprints the library asks for, and chunk buffers are
   plain byte arrays.  Timings are single-threaded, on 1 MiB chunks. */

#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "clay/clay.h"

#define CHUNK_SZ   (1UL << 20)
#define DEMO_MAX_N 32 /* the largest n a code may have */

static double
now_s( void ) {
  struct timespec ts;
  clock_gettime( CLOCK_MONOTONIC, &ts );
  return (double)ts.tv_sec + 1e-9 * (double)ts.tv_nsec;
}

/* Timings are the best of a few runs, so first-touch page faults do not
   count. */
#define REPS 5

static double
min_d( double a, double b ) {
  return a < b ? a : b;
}

static void *
alloc_aligned( ulong sz ) {
  void * p = aligned_alloc( CLAY_ALIGN, ( sz + CLAY_ALIGN - 1UL ) & ~( CLAY_ALIGN - 1UL ) );
  if( !p ) { fprintf( stderr, "out of memory\n" ); exit( 2 ); }
  return p;
}

static void
fill_random( uchar * p, ulong sz, ulong seed ) {
  ulong s = seed * 0x9E3779B97F4A7C15UL + 1UL;
  for( ulong i = 0; i < sz; i++ ) {
    s ^= s << 13; s ^= s >> 7; s ^= s << 17;
    p[i] = (uchar)( s >> 24 );
  }
}

static void
print_hex( char const * label, uchar const * h ) {
  printf( "  %s ", label );
  for( int i = 0; i < 32; i++ ) printf( "%02x", h[i] );
  printf( "\n" );
}

static int
run_code( uint n, uint k, uint d ) {
  int fail = 0;
  clay_params_t params = clay_params_init( n, k, d, CHUNK_SZ, SHA_256 );
  printf( "Clay (n, k, d) = (%u, %u, %u): q = %u, %u layers, sub-chunks of %u bytes, chunks of %lu bytes\n",
          params.n, params.k, params.d, params.q, params.alpha, params.n_cubes_per_chunk,
          params.chunk_size_bytes );

  uchar * chunk[ DEMO_MAX_N ];
  uchar * check = (uchar *)alloc_aligned( CHUNK_SZ );
  for( uint i = 0; i < n; i++ ) chunk[i] = (uchar *)alloc_aligned( CHUNK_SZ );
  for( uint i = 0; i < k; i++ ) fill_random( chunk[i], CHUNK_SZ, 1000UL * n + i );

  /* Encode. */
  void * enc_mem = alloc_aligned( clay_encoder_footprint( &params ) );
  clay_encoder_t * enc = NULL;
  double t0, t_enc = 1e9;
  for( int rep = 0; rep < REPS; rep++ ) {
    t0 = now_s();
    enc = clay_encoder_init( enc_mem, &params );
    for( uint i = 0; i < k; i++ ) clay_encoder_set_data_chunk( enc, i, chunk[i] );
    clay_encoder_run( enc );
    for( uint i = k; i < n; i++ ) clay_encoder_get_chunk( enc, i, chunk[i] );
    t_enc = min_d( t_enc, now_s() - t0 );
  }

  uchar root[ 32 ], chunk_roots[ 32 * DEMO_MAX_N ];
  double t_merkle = 1e9;
  for( int rep = 0; rep < REPS; rep++ ) {
    t0 = now_s();
    clay_encoder_get_merkle_root( enc, root, chunk_roots );
    t_merkle = min_d( t_merkle, now_s() - t0 );
  }
  print_hex( "Merkle root:", root );

  /* Erasure decode: the n-k lowest chunks, so every data chunk the code can
     lose is lost. */
  ulong erased = ( 1UL << ( n - k ) ) - 1UL;
  void * dec_mem = alloc_aligned( clay_decoder_footprint( &params ) );
  clay_decoder_t * dec = NULL;
  double t_dec = 1e9;
  for( int rep = 0; rep < REPS; rep++ ) {
    t0 = now_s();
    dec = clay_decoder_init_mds( dec_mem, erased, &params );
    for( uint i = 0; i < n; i++ ) {
      if( !( erased & ( 1UL << i ) ) ) clay_decoder_set_slice( dec, i, chunk[i], CHUNK_SZ );
    }
    clay_decoder_run( dec );
    t_dec = min_d( t_dec, now_s() - t0 );
  }
  for( uint i = 0; i < n; i++ ) {
    clay_decoder_get_chunk( dec, i, check );
    if( memcmp( check, chunk[i], CHUNK_SZ ) ) {
      printf( "  MISMATCH: decoded chunk %u differs\n", i );
      fail = 1;
    }
  }
  uchar root2[ 32 ], chunk_roots2[ 32 * DEMO_MAX_N ];
  clay_decoder_get_merkle_root( dec, root2, chunk_roots2 );
  if( memcmp( root, root2, 32 ) || memcmp( chunk_roots, chunk_roots2, 32UL * n ) ) {
    printf( "  MISMATCH: Merkle roots of the decoded chunks differ\n" );
    fail = 1;
  }
  printf( "  decoded %u erased chunks (mask 0x%lx) from the other %u\n", n - k, erased, k );

  /* Repair chunk 0 from its helpers' payloads. */
  ulong target = 0UL;
  ulong available = ( ( 1UL << n ) - 1UL ) & ~( 1UL << target );
  void * plan_mem = alloc_aligned( clay_plan_footprint() );
  clay_plan_t * plan = clay_plan_init( plan_mem, &params, target, available );
  if( !plan ) {
    printf( "  MISMATCH: no repair plan for chunk %lu\n", target );
    return 1;
  }
  ulong helpers = clay_plan_available_chunks_mask( plan );
  uchar * payload[ DEMO_MAX_N ] = { 0 };
  ulong moved = 0UL;
  for( uint h = 0; h < n; h++ ) {
    if( !( helpers & ( 1UL << h ) ) ) continue;
    ulong amount = clay_plan_chunk_amount( plan, h );
    payload[h] = (uchar *)alloc_aligned( amount );
    clay_plan_chunk_prepare( plan, h, chunk[h], payload[h] );
    moved += amount;
  }
  void * rep_mem = alloc_aligned( clay_decoder_footprint( clay_plan_params( plan ) ) );
  double t_rep = 1e9;
  for( int r = 0; r < REPS; r++ ) {
    t0 = now_s();
    clay_decoder_t * rep = clay_decoder_init_with_plan( rep_mem, plan );
    for( uint h = 0; h < n; h++ ) {
      if( payload[h] ) clay_decoder_set_slice( rep, h, payload[h], clay_plan_chunk_amount( plan, h ) );
    }
    clay_decoder_run( rep );
    clay_decoder_get_chunk( rep, target, check );
    t_rep = min_d( t_rep, now_s() - t0 );
  }
  if( memcmp( check, chunk[target], CHUNK_SZ ) ) {
    printf( "  MISMATCH: repaired chunk %lu differs\n", target );
    fail = 1;
  }
  ulong rs_moved = (ulong)k * CHUNK_SZ;
  printf( "  repaired chunk %lu from %d helpers: %lu bytes moved, against %lu for a plain Reed-Solomon repair (%.1f%%)\n",
          target, __builtin_popcountl( helpers ), moved, rs_moved, 100.0 * (double)moved / (double)rs_moved );

  double data_mb = (double)k * CHUNK_SZ / 1e6;
  printf( "  encode  %8.1f MB/s of data      (%.2f ms)\n", data_mb / t_enc, 1e3 * t_enc );
  printf( "  merkle  %8.1f MB/s of chunks    (%.2f ms)\n", (double)n * CHUNK_SZ / 1e6 / t_merkle, 1e3 * t_merkle );
  printf( "  decode  %8.1f MB/s of data      (%.2f ms)\n", data_mb / t_dec, 1e3 * t_dec );
  printf( "  repair  %8.1f MB/s of payloads  (%.2f ms for one chunk)\n",
          (double)moved / 1e6 / t_rep, 1e3 * t_rep );

  for( uint h = 0; h < n; h++ ) free( payload[h] );
  free( rep_mem ); free( plan_mem ); free( dec_mem ); free( enc_mem ); free( check );
  for( uint i = 0; i < n; i++ ) free( chunk[i] );
  printf( "  %s\n\n", fail ? "FAILED" : "all results check" );
  return fail;
}

int
main( void ) {
  int fail = 0;
  fail |= run_code( 16, 10, 13 );
  fail |= run_code( 4, 2, 3 );
  printf( fail ? "demo FAILED\n" : "demo passed\n" );
  return fail;
}
