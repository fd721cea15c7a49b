#include <benchmark/benchmark.h>

#include "clay/clay.h"
#include "qz_bench_isal.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct code {
  clay_params_t p;
  std::vector<std::vector<uchar>> chunks; /* all n, encoded */
  uchar * mem;

  code( uint n, uint k, uint d, ulong cs ) : p( clay_params_init( n, k, d, cs, SHA_256 ) ), chunks( n ) {
    mem = (uchar *)std::aligned_alloc( CLAY_ALIGN, clay_decoder_footprint( &p ) );
    std::memset( mem, 0, clay_decoder_footprint( &p ) );
    for( uint i = 0; i < n; i++ ) {
      chunks[i].resize( cs );
      for( ulong b = 0; b < cs; b++ ) chunks[i][b] = (uchar)( b * 131 + i * 7 + 1 );
    }
    clay_encoder_t * enc = clay_encoder_init( mem, &p );
    for( uint i = 0; i < k; i++ ) clay_encoder_set_data_chunk( enc, i, chunks[i].data() );
    clay_encoder_run( enc );
    for( uint i = k; i < n; i++ ) clay_encoder_get_chunk( enc, i, chunks[i].data() );
  }
  ~code() { std::free( mem ); }
};

code &
code_of( benchmark::State const & state ) {
  static code * c = nullptr;
  uint n = (uint)state.range( 0 ), k = (uint)state.range( 1 ), d = (uint)state.range( 2 );
  ulong cs = (ulong)state.range( 3 );
  if( !c || c->p.n != n || c->p.k != k || c->p.d != d || c->p.chunk_size_bytes != cs ) {
    delete c;
    c = new code( n, k, d, cs );
  }
  return *c;
}

/* Encoding: k data chunks in, n-k parity chunks out; bytes are the data. */
void
BM_ClayEncode( benchmark::State & state ) {
  code & c = code_of( state );
  for( auto _ : state ) {
    clay_encoder_t * enc = clay_encoder_init( c.mem, &c.p );
    for( uint i = 0; i < c.p.k; i++ ) clay_encoder_set_data_chunk( enc, i, c.chunks[i].data() );
    clay_encoder_run( enc );
    benchmark::DoNotOptimize( c.mem );
  }
  state.SetBytesProcessed( (int64_t)state.iterations() * (int64_t)( c.p.k * c.p.chunk_size_bytes ) );
}

/* Erasure decoding of the n-k lowest chunks from the other k; bytes are
   the chunks rebuilt. */
void
BM_ClayDecode( benchmark::State & state ) {
  code & c = code_of( state );
  ulong erased = ( 1UL << ( c.p.n - c.p.k ) ) - 1UL;
  for( auto _ : state ) {
    clay_decoder_t * dec = clay_decoder_init_mds( c.mem, erased, &c.p );
    for( uint i = c.p.n - c.p.k; i < c.p.n; i++ ) clay_decoder_set_slice( dec, i, c.chunks[i].data(), c.p.chunk_size_bytes );
    clay_decoder_run( dec );
    benchmark::DoNotOptimize( c.mem );
  }
  state.SetBytesProcessed( (int64_t)state.iterations() * (int64_t)( ( c.p.n - c.p.k ) * c.p.chunk_size_bytes ) );
}

/* Repair of chunk 0 from its helpers' payloads (packed once, as the
   helpers would); bytes are the rebuilt chunk. */
void
BM_ClayRepair( benchmark::State & state ) {
  code & c = code_of( state );
  alignas( 8 ) uchar pmem[ 128 ];
  clay_plan_t * plan = clay_plan_init( pmem, &c.p, 0, ( ( 1UL << c.p.n ) - 1UL ) & ~1UL );
  std::vector<std::vector<uchar>> payload( c.p.n );
  for( uint h = 0; h < c.p.n; h++ ) {
    payload[h].resize( clay_plan_chunk_amount( plan, h ) );
    if( !payload[h].empty() ) clay_plan_chunk_prepare( plan, h, c.chunks[h].data(), payload[h].data() );
  }
  for( auto _ : state ) {
    clay_decoder_t * dec = clay_decoder_init_with_plan( c.mem, plan );
    for( uint h = 0; h < c.p.n; h++ ) {
      if( !payload[h].empty() ) clay_decoder_set_slice( dec, h, payload[h].data(), payload[h].size() );
    }
    clay_decoder_run( dec );
    benchmark::DoNotOptimize( c.mem );
  }
  state.SetBytesProcessed( (int64_t)state.iterations() * (int64_t)c.p.chunk_size_bytes );
}

void
host_codes( benchmark::internal::Benchmark * b ) {
  b->ArgNames( { "n", "k", "d", "chunk" } );
  b->Args( { 16, 10, 13, 1 << 20 } );
  b->Args( { 4, 2, 3, 1 << 20 } );
  b->Unit( benchmark::kMillisecond );
}

BENCHMARK( BM_ClayEncode )->Apply( host_codes );
BENCHMARK( BM_ClayDecode )->Apply( host_codes );
BENCHMARK( BM_ClayRepair )->Apply( host_codes );

#if QZ_HAVE_ISAL
/* The peer's plain Reed-Solomon encode of the same shape (k data chunks of
   the same size, n-k parity), for the ratio. */
void
BM_PeerEncode( benchmark::State & state ) {
  int n = (int)state.range( 0 ), k = (int)state.range( 1 );
  int len = (int)state.range( 3 );
  qz_bench::isal_code rs( k, n );
  std::vector<std::vector<uchar>> shred( n, std::vector<uchar>( len, 1 ) );
  std::vector<uchar *> data( k ), parity( n - k );
  for( int i = 0; i < k; i++ ) data[i] = shred[i].data();
  for( int i = k; i < n; i++ ) parity[i - k] = shred[i].data();
  for( auto _ : state ) {
    rs.encode( len, data.data(), parity.data() );
    benchmark::DoNotOptimize( parity[0][0] );
  }
  state.SetBytesProcessed( (int64_t)state.iterations() * (int64_t)k * len );
}
BENCHMARK( BM_PeerEncode )->Apply( host_codes );
#endif

} // namespace

BENCHMARK_MAIN();
