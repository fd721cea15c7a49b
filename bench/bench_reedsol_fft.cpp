/* Throughput of the transform expansions on vectors held in memory, and of
   the out-of-line kernels (BM_FftKernel, BM_IfftKernel) on the same
   vectors through their n pointers: one iteration transforms n vectors of
   32 bytes (n*32 bytes processed). */

#include <benchmark/benchmark.h>

#include "vellum/reedsol/qz_reedsol_fft.h"
#include "vellum/reedsol/qz_reedsol_fderiv.h"

#include "qz_test_fft.h"

namespace {

// Seeds n vectors, then times xform on that one array. Each pass works on whatever the previous
// pass left in v, since nothing is reseeded inside the timed loop, and the results are not
// checked. n must not exceed 256, the length of v.
void
run( benchmark::State & st, void (*xform)( gf_t * ), unsigned n ) {
  // Static, so every benchmark here shares this storage and run must not be entered by several
  // threads at once. Each call rewrites only the first n entries.
  static gf_t v[ 256 ];
  uchar bytes[ 32 ];
  for( unsigned i = 0; i < n; i++ ) {
    // The cast keeps the sum modulo 256: i = 2, l = 3 gives 54, while i = 255, l = 31 gives 2189,
    // stored as 141.
    for( unsigned l = 0; l < 32; l++ ) bytes[l] = (uchar)( 7 * i + 13 * l + 1 );
    v[i] = gf_ldu( bytes );
  }
  for( auto _ : st ) {
    xform( v );
    // Makes the compiler assume memory is observed here, so the stores of a pass cannot be dropped
    // as unused.
    benchmark::ClobberMemory();
  }
  // The cast comes first so the product is formed in 64 bits; n = 256 counts 8192 bytes per
  // iteration.
  st.SetBytesProcessed( (int64_t)st.iterations() * n * 32 );
}

} // namespace

// n and b are pasted into identifiers and must be plain literals: BENCH_FFT( 16, 0 ) defines
// BM_Fft_16_0 and registers it as "BM_Fft/16/0". The lambdas capture nothing, which lets them
// convert to the function pointer run takes.
#define BENCH_FFT( n, b )                                                                                    \
  static void BM_Fft_##n##_##b( benchmark::State & st ) {                                                   \
    run( st, []( gf_t * v ) { QZ_REEDSOL_GENERATE_FFT( n, b, QZ_TEST_LANES_##n( v, 0 ) ); }, n );                   \
  }                                                                                                          \
  static void BM_Ifft_##n##_##b( benchmark::State & st ) {                                                  \
    run( st, []( gf_t * v ) { QZ_REEDSOL_GENERATE_IFFT( n, b, QZ_TEST_LANES_##n( v, 0 ) ); }, n );                  \
  }                                                                                                          \
  BENCHMARK( BM_Fft_##n##_##b )->Name( "BM_Fft/" #n "/" #b );                                               \
  BENCHMARK( BM_Ifft_##n##_##b )->Name( "BM_Ifft/" #n "/" #b );

// Same scheme with the size alone, as this expansion takes no b.
#define BENCH_FDERIV( n )                                                                                    \
  static void BM_Fderiv_##n( benchmark::State & st ) {                                                      \
    run( st, []( gf_t * v ) { QZ_REEDSOL_GENERATE_FDERIV( n, QZ_TEST_LANES_##n( v, 0 ) ); }, n );                   \
  }                                                                                                          \
  BENCHMARK( BM_Fderiv_##n )->Name( "BM_Fderiv/" #n );

// Sizes 16 to 128 run with b = 0 and b = n, 256 with b = 0 only. A further size needs its own
// QZ_TEST_LANES_ macro.
BENCH_FFT( 16, 0 )  BENCH_FFT( 16, 16 )
BENCH_FFT( 32, 0 )  BENCH_FFT( 32, 32 )
BENCH_FFT( 64, 0 )  BENCH_FFT( 64, 64 )
BENCH_FFT( 128, 0 ) BENCH_FFT( 128, 128 )
BENCH_FFT( 256, 0 )

BENCH_FDERIV( 16 ) BENCH_FDERIV( 32 ) BENCH_FDERIV( 64 ) BENCH_FDERIV( 128 ) BENCH_FDERIV( 256 )

#define BENCH_KERNEL( n, b )                                                                                 \
  static void BM_FftKernel_##n##_##b( benchmark::State & st ) {                                             \
    run( st, []( gf_t * v ) { qz_reedsol_fft_##n##_##b( QZ_TEST_LANES_##n( &v, 0 ) ); }, n );                \
  }                                                                                                          \
  static void BM_IfftKernel_##n##_##b( benchmark::State & st ) {                                            \
    run( st, []( gf_t * v ) { qz_reedsol_ifft_##n##_##b( QZ_TEST_LANES_##n( &v, 0 ) ); }, n );               \
  }                                                                                                          \
  BENCHMARK( BM_FftKernel_##n##_##b )->Name( "BM_FftKernel/" #n "/" #b );                                   \
  BENCHMARK( BM_IfftKernel_##n##_##b )->Name( "BM_IfftKernel/" #n "/" #b );

BENCH_KERNEL( 64, 0 )  BENCH_KERNEL( 64, 64 ) BENCH_KERNEL( 64, 128 )
BENCH_KERNEL( 128, 0 ) BENCH_KERNEL( 128, 128 )
BENCH_KERNEL( 256, 0 )

BENCHMARK_MAIN();
