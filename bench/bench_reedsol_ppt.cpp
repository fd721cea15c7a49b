/* Throughput of the pivot kernels on slots held in memory: one iteration
   transforms n slots of 32 bytes (n*32 bytes processed), as the encoders
   of 33 to 67 data shreds call them once per 32-byte column. */

#include <benchmark/benchmark.h>

#include "vellum/reedsol/qz_reedsol_ppt.h"

#include "qz_test_fft.h"

namespace {

void
run( benchmark::State & st, void (*kernel)( gf_t * const * ), unsigned n ) {
  static gf_t v[ 128 ];
  gf_t * p[ 128 ];
  uchar bytes[ 32 ];
  for( unsigned i = 0; i < n; i++ ) {
    for( unsigned l = 0; l < 32; l++ ) bytes[l] = (uchar)( 7 * i + 13 * l + 1 );
    v[i] = gf_ldu( bytes );
    p[i] = &v[i];
  }
  for( auto _ : st ) {
    kernel( p );
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed( (int64_t)st.iterations() * n * 32 );
}

} // namespace

#define BENCH_PPT( n, k )                                                                        \
  static void BM_Ppt_##n##_##k( benchmark::State & st ) {                                       \
    run( st, []( gf_t * const * p ) { qz_reedsol_ppt_##n##_##k( QZ_TEST_LANES_##n( p, 0 ) ); }, n ); \
  }                                                                                              \
  BENCHMARK( BM_Ppt_##n##_##k )->Name( "BM_Ppt/" #n "/" #k );

BENCH_PPT( 32, 17 ) BENCH_PPT( 32, 24 ) BENCH_PPT( 32, 31 )
BENCH_PPT( 64, 33 ) BENCH_PPT( 64, 40 ) BENCH_PPT( 64, 48 ) BENCH_PPT( 64, 56 ) BENCH_PPT( 64, 63 )
BENCH_PPT( 128, 65 ) BENCH_PPT( 128, 67 )

BENCHMARK_MAIN();
