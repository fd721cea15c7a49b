/* Parity encoding through the codec object (start, one add per shred,
   fini, each iteration): a 10 + 6 code and a 32 + 32 code, and codes that
   reach the further blocks of every member of the encoder family: 10 + 67
   (16 points, to point 76), 20 + 67 (32 points, to 86), 50 + 17 (64
   points, to 66) and 67 + 67 (128 points, to 133).  Where the peer is
   installed, its encode of the same code runs beside, once with the
   kernels it picks for the processor (which may use wider vectors and
   instructions than the library's baseline), once with its AVX2 kernels;
   its tables are built once per code, outside the timed loop.  Bytes are
   the stripe's data, d shreds of the given size.  Arguments: d, p, shred
   size. */

#include <benchmark/benchmark.h>

#include "vellum/reedsol/qz_reedsol.h"
#include "qz_bench_isal.h"

#include <vector>

namespace {

struct Stripe {
  int                                     d, p;
  std::vector<std::vector<unsigned char>> mem;
  std::vector<unsigned char *>            ptr;

  Stripe( int d_, int p_, long sz ) : d( d_ ), p( p_ ), mem( d_ + p_ ), ptr( d_ + p_ ) {
    unsigned x = 1;
    for( int i = 0; i < d + p; i++ ) {
      mem[i].resize( (size_t)sz );
      for( auto & b : mem[i] ) b = (unsigned char)( ( x = x * 1103515245u + 12345u ) >> 23 );
      ptr[i] = mem[i].data();
    }
  }
};

void
args( benchmark::internal::Benchmark * b ) {
  b->ArgNames( { "d", "p", "shred_sz" } );
  for( long sz : { 1024L, 4096L, 262144L, 1048576L } ) b->Args( { 10, 6, sz } );
  for( long sz : { 1024L, 4096L, 262144L, 1048576L } ) b->Args( { 32, 32, sz } );
  struct { long d, p; } const wide[] = { { 10, 67 }, { 20, 67 }, { 50, 17 }, { 67, 67 } };
  for( auto const & c : wide )
    for( long sz : { 4096L, 1048576L } ) b->Args( { c.d, c.p, sz } );
}

void
BM_ReedsolEncode( benchmark::State & state ) {
  long   sz = state.range( 2 );
  Stripe s( (int)state.range( 0 ), (int)state.range( 1 ), sz );
  qz_reedsol_t rs_mem;
  for( auto _ : state ) {
    qz_reedsol_t * rs = qz_reedsol_encode_init( &rs_mem, (ulong)sz );
    for( int i = 0; i < s.d; i++ ) qz_reedsol_encode_add_data_shred( rs, s.ptr[i] );
    for( int j = 0; j < s.p; j++ ) qz_reedsol_encode_add_parity_shred( rs, s.ptr[ s.d + j ] );
    qz_reedsol_encode_fini( rs );
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed( state.iterations() * s.d * sz );
}

BENCHMARK( BM_ReedsolEncode )->Apply( args );

#if QZ_HAVE_ISAL
void
isal_encode( benchmark::State & state, qz_bench::isal_code::encode_fn enc ) {
  long   sz = state.range( 2 );
  Stripe s( (int)state.range( 0 ), (int)state.range( 1 ), sz );
  qz_bench::isal_code code( s.d, s.d + s.p );
  for( auto _ : state ) {
    enc( (int)sz, s.d, s.p, code.enc_tbls.data(), s.ptr.data(), s.ptr.data() + s.d );
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed( state.iterations() * s.d * sz );
}

void BM_IsalEncode    ( benchmark::State & state ) { isal_encode( state, ec_encode_data      ); }
void BM_IsalAvx2Encode( benchmark::State & state ) { isal_encode( state, ec_encode_data_avx2 ); }

BENCHMARK( BM_IsalEncode     )->Apply( args );
BENCHMARK( BM_IsalAvx2Encode )->Apply( args );
#endif

} // namespace

BENCHMARK_MAIN();
