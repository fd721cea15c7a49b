/* Erasure-locator weights: one call per window, on a fixed mask with about
   a third of the points erased (the cost does not depend on the mask).
   Bytes are mask bytes, so the rate reads as points per second. */

#include <benchmark/benchmark.h>

#include "vellum/reedsol/qz_reedsol_private.h"

namespace {

typedef void ( *gen_pi_fn )( uchar const *, uchar * );

gen_pi_fn
member( long n ) {
  switch( n ) {
  case  16: return qz_reedsol_private_gen_pi_16;
  case  32: return qz_reedsol_private_gen_pi_32;
  case  64: return qz_reedsol_private_gen_pi_64;
  case 128: return qz_reedsol_private_gen_pi_128;
  default:  return qz_reedsol_private_gen_pi_256;
  }
}

void
BM_ReedsolGenPi( benchmark::State & state ) {
  long      n  = state.range( 0 );
  gen_pi_fn fn = member( n );
  uchar mask[ 256 ] W_ATTR;
  uchar out [ 256 ] W_ATTR;
  for( long i = 0; i < n; i++ ) mask[i] = (uchar)( i % 3 == 0 );
  for( auto _ : state ) {
    benchmark::DoNotOptimize( mask );
    fn( mask, out );
    benchmark::DoNotOptimize( out );
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed( state.iterations() * n );
}

BENCHMARK( BM_ReedsolGenPi )->Arg( 16 )->Arg( 32 )->Arg( 64 )->Arg( 128 )->Arg( 256 );

} // namespace

BENCHMARK_MAIN();
