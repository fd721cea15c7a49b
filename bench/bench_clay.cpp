/* Clay codec benchmarks: encode, erasure decode, single-chunk repair and
   Merkle roots, single thread and on T threads with an object each.  Every
   benchmark reports the bytes it names, so the output reads in GB/s:
     encode, decode: the k data chunks;
     repair: the one rebuilt chunk (the helpers' payloads are reported as
       a counter), so its rate compares directly with a peer's rebuild;
     merkle: the n chunks hashed.
   Where the peer is installed, its Reed-Solomon encode and single-chunk
   rebuild of the same data run in the same program, so one run gives the
   ratios. */

#include <benchmark/benchmark.h>

#include "clay/clay.h"
#include "qz_bench_isal.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct aligned_buf {
  uchar * p;
  explicit aligned_buf( ulong sz ) {
    p = static_cast<uchar *>( std::aligned_alloc( 64, ( sz + 63UL ) & ~63UL ) );
    std::memset( p, 0, sz );
  }
  ~aligned_buf() { std::free( p ); }
  aligned_buf( aligned_buf const & ) = delete;
  aligned_buf & operator=( aligned_buf const & ) = delete;
};

void
fill( uchar * p, ulong sz, ulong seed ) {
  ulong s = seed * 0x9E3779B97F4A7C15UL + 1UL;
  for( ulong i = 0; i < sz; i += 8 ) {
    s ^= s << 13; s ^= s >> 7; s ^= s << 17;
    ulong w = s;
    std::memcpy( p + i, &w, std::min( 8UL, sz - i ) );
  }
}

/* One code's chunks, encoded once. */
struct chunk_set {
  clay_params_t params;
  std::vector<aligned_buf *> chunk;

  chunk_set( uint n, uint k, uint d, ulong chunk_sz ) {
    params = clay_params_init( n, k, d, chunk_sz, SHA_256 );
    for( uint i = 0; i < n; i++ ) chunk.push_back( new aligned_buf( chunk_sz ) );
    for( uint i = 0; i < k; i++ ) fill( chunk[i]->p, chunk_sz, i + 1UL );
    aligned_buf mem( clay_encoder_footprint( &params ) );
    clay_encoder_t * enc = clay_encoder_init( mem.p, &params );
    for( uint i = 0; i < k; i++ ) clay_encoder_set_data_chunk( enc, i, chunk[i]->p );
    clay_encoder_run( enc );
    for( uint i = k; i < n; i++ ) clay_encoder_get_chunk( enc, i, chunk[i]->p );
  }
  ~chunk_set() { for( auto * c : chunk ) delete c; }
};

clay_params_t
params_of( benchmark::State const & st ) {
  return clay_params_init( (uint)st.range( 0 ), (uint)st.range( 1 ), (uint)st.range( 2 ),
                           (ulong)st.range( 3 ), SHA_256 );
}

void
BM_ClayEncode( benchmark::State & st ) {
  clay_params_t p = params_of( st );
  chunk_set cs( p.n, p.k, p.d, p.chunk_size_bytes );
  aligned_buf mem( clay_encoder_footprint( &p ) );
  aligned_buf out( p.chunk_size_bytes );
  for( auto _ : st ) {
    clay_encoder_t * enc = clay_encoder_init( mem.p, &p );
    for( uint i = 0; i < p.k; i++ ) clay_encoder_set_data_chunk( enc, i, cs.chunk[i]->p );
    clay_encoder_run( enc );
    for( uint i = p.k; i < p.n; i++ ) clay_encoder_get_chunk( enc, i, out.p );
    benchmark::DoNotOptimize( out.p[0] );
  }
  st.SetBytesProcessed( (long)st.iterations() * (long)( p.k * p.chunk_size_bytes ) );
}

/* Decode with the first `lost` chunks erased (data chunks first). */
void
BM_ClayDecode( benchmark::State & st ) {
  clay_params_t p = params_of( st );
  ulong lost = (ulong)st.range( 4 );
  chunk_set cs( p.n, p.k, p.d, p.chunk_size_bytes );
  ulong erased = ( 1UL << lost ) - 1UL;
  aligned_buf mem( clay_decoder_footprint( &p ) );
  aligned_buf out( p.chunk_size_bytes );
  for( auto _ : st ) {
    clay_decoder_t * dec = clay_decoder_init_mds( mem.p, erased, &p );
    for( uint i = 0; i < p.n; i++ ) {
      if( !CLAY_MASK_IS_SET( erased, i ) ) clay_decoder_set_slice( dec, i, cs.chunk[i]->p, p.chunk_size_bytes );
    }
    clay_decoder_run( dec );
    for( uint i = 0; i < lost; i++ ) clay_decoder_get_chunk( dec, i, out.p );
    benchmark::DoNotOptimize( out.p[0] );
  }
  st.SetBytesProcessed( (long)st.iterations() * (long)( p.k * p.chunk_size_bytes ) );
}

/* Repair of chunk 0 from its helpers' payloads, packed once beforehand (the
   packing is the helpers' work, on their own nodes). */
void
BM_ClayRepair( benchmark::State & st ) {
  clay_params_t p = params_of( st );
  chunk_set cs( p.n, p.k, p.d, p.chunk_size_bytes );
  aligned_buf plan_mem( clay_plan_footprint() );
  clay_plan_t * plan = clay_plan_init( plan_mem.p, &p, 0UL, ( ( 1UL << p.n ) - 1UL ) & ~1UL );
  if( !plan ) { st.SkipWithError( "no plan" ); return; }
  ulong helpers = clay_plan_available_chunks_mask( plan );
  std::vector<aligned_buf *> payload( p.n, nullptr );
  ulong moved = 0UL;
  for( uint h = 0; h < p.n; h++ ) {
    if( !CLAY_MASK_IS_SET( helpers, h ) ) continue;
    payload[h] = new aligned_buf( clay_plan_chunk_amount( plan, h ) );
    clay_plan_chunk_prepare( plan, h, cs.chunk[h]->p, payload[h]->p );
    moved += clay_plan_chunk_amount( plan, h );
  }
  aligned_buf mem( clay_decoder_footprint( &p ) );
  aligned_buf out( p.chunk_size_bytes );
  for( auto _ : st ) {
    clay_decoder_t * dec = clay_decoder_init_with_plan( mem.p, plan );
    for( uint h = 0; h < p.n; h++ ) {
      if( payload[h] ) clay_decoder_set_slice( dec, h, payload[h]->p, clay_plan_chunk_amount( plan, h ) );
    }
    clay_decoder_run( dec );
    clay_decoder_get_chunk( dec, 0UL, out.p );
    benchmark::DoNotOptimize( out.p[0] );
  }
  if( std::memcmp( out.p, cs.chunk[0]->p, p.chunk_size_bytes ) ) st.SkipWithError( "repair mismatch" );
  st.SetBytesProcessed( (long)st.iterations() * (long)p.chunk_size_bytes );
  st.counters["helper_bytes"] = (double)moved;
  for( auto * b : payload ) delete b;
}

void
BM_ClayPayloadPrepare( benchmark::State & st ) {
  clay_params_t p = params_of( st );
  aligned_buf chunk( p.chunk_size_bytes );
  fill( chunk.p, p.chunk_size_bytes, 7UL );
  aligned_buf plan_mem( clay_plan_footprint() );
  clay_plan_t * plan = clay_plan_init( plan_mem.p, &p, 0UL, ( ( 1UL << p.n ) - 1UL ) & ~1UL );
  ulong amount = clay_plan_chunk_amount( plan, 1UL );
  aligned_buf out( amount );
  for( auto _ : st ) {
    clay_plan_chunk_prepare( plan, 1UL, chunk.p, out.p );
    benchmark::DoNotOptimize( out.p[0] );
  }
  st.SetBytesProcessed( (long)st.iterations() * (long)amount );
}

void
BM_ClayMerkle( benchmark::State & st ) {
  clay_params_t p = params_of( st );
  chunk_set cs( p.n, p.k, p.d, p.chunk_size_bytes );
  aligned_buf mem( clay_decoder_footprint( &p ) );
  clay_decoder_t * dec = clay_decoder_init_mds( mem.p, 0UL, &p );
  for( uint i = 0; i < p.n; i++ ) clay_decoder_set_slice( dec, i, cs.chunk[i]->p, p.chunk_size_bytes );
  clay_decoder_run( dec );
  uchar root[ 32 ];
  std::vector<uchar> chunk_roots( 32UL * p.n );
  for( auto _ : st ) {
    clay_decoder_get_merkle_root( dec, root, chunk_roots.data() );
    benchmark::DoNotOptimize( root[0] );
  }
  st.SetBytesProcessed( (long)st.iterations() * (long)p.chunkset_size_bytes );
}

BENCHMARK( BM_ClayEncode )->Args( { 16, 10, 13, 1L << 20 } )->Args( { 4, 2, 3, 1L << 20 } )
  ->ArgNames( { "n", "k", "d", "chunk" } )->UseRealTime()->Threads( 1 )->Threads( 2 )->Threads( 4 )->Threads( 8 );
BENCHMARK( BM_ClayDecode )->Args( { 16, 10, 13, 1L << 20, 6 } )->Args( { 4, 2, 3, 1L << 20, 2 } )
  ->ArgNames( { "n", "k", "d", "chunk", "lost" } )->UseRealTime()->Threads( 1 )->Threads( 2 )->Threads( 4 )->Threads( 8 );
BENCHMARK( BM_ClayRepair )->Args( { 16, 10, 13, 1L << 20 } )->Args( { 4, 2, 3, 1L << 20 } )
  ->ArgNames( { "n", "k", "d", "chunk" } )->UseRealTime()->Threads( 1 )->Threads( 2 )->Threads( 4 )->Threads( 8 );
BENCHMARK( BM_ClayPayloadPrepare )->Args( { 16, 10, 13, 1L << 20 } )->Args( { 4, 2, 3, 1L << 20 } )
  ->ArgNames( { "n", "k", "d", "chunk" } );
BENCHMARK( BM_ClayMerkle )->Args( { 16, 10, 13, 1L << 20 } )->Args( { 4, 2, 3, 1L << 20 } )
  ->ArgNames( { "n", "k", "d", "chunk" } )->UseRealTime()->Threads( 1 )->Threads( 2 )->Threads( 4 )->Threads( 8 );

#if QZ_HAVE_ISAL

/* The peer's Reed-Solomon (n, k) encode of k chunks of the given size. */
void
BM_IsalEncode( benchmark::State & st ) {
  int n = (int)st.range( 0 ), k = (int)st.range( 1 );
  ulong sz = (ulong)st.range( 2 );
  qz_bench::isal_code code( k, n );
  std::vector<aligned_buf *> buf;
  std::vector<uchar *> ptr;
  for( int i = 0; i < n; i++ ) { buf.push_back( new aligned_buf( sz ) ); ptr.push_back( buf.back()->p ); }
  for( int i = 0; i < k; i++ ) fill( ptr[i], sz, (ulong)i + 1UL );
  for( auto _ : st ) {
    code.encode( (int)sz, ptr.data(), ptr.data() + k );
    benchmark::DoNotOptimize( ptr[k][0] );
  }
  st.SetBytesProcessed( (long)st.iterations() * (long)( (ulong)k * sz ) );
  for( auto * b : buf ) delete b;
}

/* The peer's rebuild of chunk 0 from k others, decode matrix inverted on
   every call. */
void
BM_IsalRebuild( benchmark::State & st ) {
  int n = (int)st.range( 0 ), k = (int)st.range( 1 );
  ulong sz = (ulong)st.range( 2 );
  int lost_cnt = (int)st.range( 3 );
  qz_bench::isal_code code( k, n );
  std::vector<aligned_buf *> buf;
  std::vector<uchar *> ptr;
  for( int i = 0; i < n; i++ ) { buf.push_back( new aligned_buf( sz ) ); ptr.push_back( buf.back()->p ); }
  for( int i = 0; i < k; i++ ) fill( ptr[i], sz, (ulong)i + 1UL );
  code.encode( (int)sz, ptr.data(), ptr.data() + k );
  std::vector<int> lost;
  for( int i = 0; i < lost_cnt; i++ ) lost.push_back( i );
  for( auto _ : st ) {
    if( code.rebuild( (int)sz, ptr.data(), lost.data(), lost_cnt ) ) { st.SkipWithError( "rebuild failed" ); break; }
    benchmark::DoNotOptimize( ptr[0][0] );
  }
  /* Bytes of the rebuilt chunks; a single-chunk rebuild reads k chunks. */
  st.SetBytesProcessed( (long)st.iterations() * (long)( (ulong)lost_cnt * sz ) );
  st.counters["helper_bytes"] = (double)( (ulong)k * sz );
  for( auto * b : buf ) delete b;
}

BENCHMARK( BM_IsalEncode )->Args( { 16, 10, 1L << 20 } )->Args( { 4, 2, 1L << 20 } )
  ->ArgNames( { "n", "k", "chunk" } )->UseRealTime()->Threads( 1 )->Threads( 2 )->Threads( 4 )->Threads( 8 );
BENCHMARK( BM_IsalRebuild )->Args( { 16, 10, 1L << 20, 1 } )->Args( { 4, 2, 1L << 20, 1 } )
  ->ArgNames( { "n", "k", "chunk", "lost" } )->UseRealTime()->Threads( 1 )->Threads( 2 )->Threads( 4 )->Threads( 8 );

#endif

} // namespace

BENCHMARK_MAIN();
