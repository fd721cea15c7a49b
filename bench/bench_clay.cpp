/* Clay codec benchmarks: encode, erasure decode, helper payload packing
   and Merkle roots, single thread and on T threads with an object each.
   Every benchmark reports the bytes it names, so the output reads in GB/s:
     encode, decode: the k data chunks;
     payload: the bytes one helper sends;
     merkle: the n chunks hashed.
   Repair, which also reports the helpers' bytes as a counter, has a
   program of its own (bench_clay_repair.cpp), so that every benchmark of
   a program carries the same counters.  Where the peer is installed, its
   Reed-Solomon encode of the same data runs in the same program, so one
   run gives the ratio. */

#include "qz_bench_clay.h"
#include "qz_bench_isal.h"

namespace {

using namespace qz_bench;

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

BENCHMARK( BM_IsalEncode )->Args( { 16, 10, 1L << 20 } )->Args( { 4, 2, 1L << 20 } )
  ->ArgNames( { "n", "k", "chunk" } )->UseRealTime()->Threads( 1 )->Threads( 2 )->Threads( 4 )->Threads( 8 );

#endif

} // namespace

BENCHMARK_MAIN();
