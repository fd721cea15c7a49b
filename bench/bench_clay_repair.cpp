/* Clay single-chunk repair, single thread and on T threads with an object
   each.  Each benchmark reports the bytes of the one rebuilt chunk, so its
   rate compares directly with a peer's rebuild and the output reads in
   GB/s, and the bytes the helpers send as the counter helper_bytes.  Where
   the peer is installed, its Reed-Solomon rebuild of the same chunk from k
   others runs in the same program, so one run gives the ratio. */

#include "qz_bench_clay.h"
#include "qz_bench_isal.h"

namespace {

using namespace qz_bench;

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

BENCHMARK( BM_ClayRepair )->Args( { 16, 10, 13, 1L << 20 } )->Args( { 4, 2, 3, 1L << 20 } )
  ->ArgNames( { "n", "k", "d", "chunk" } )->UseRealTime()->Threads( 1 )->Threads( 2 )->Threads( 4 )->Threads( 8 );

#if QZ_HAVE_ISAL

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

BENCHMARK( BM_IsalRebuild )->Args( { 16, 10, 1L << 20, 1 } )->Args( { 4, 2, 1L << 20, 1 } )
  ->ArgNames( { "n", "k", "chunk", "lost" } )->UseRealTime()->Threads( 1 )->Threads( 2 )->Threads( 4 )->Threads( 8 );

#endif

} // namespace

BENCHMARK_MAIN();
