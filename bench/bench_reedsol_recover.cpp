/* Erasure recovery of a 10 + 6 code with six shreds erased (data shreds 0
   to 3, parity shreds 10 and 11), through the codec object: start, one add
   per shred, fini, each iteration.  Where the peer is installed, the same
   rebuild through it runs beside, its decode matrix inverted on every call.
   Bytes are the stripe's data, 10 shreds of the given size. */

#include <benchmark/benchmark.h>

#include "vellum/reedsol/qz_reedsol.h"
#include "qz_bench_isal.h"

#include <vector>

namespace {

int const kData   = 10;
int const kParity = 6;
int const kLost[] = { 0, 1, 2, 3, 10, 11 };
int const kLostCnt = 6;

struct Stripe {
  std::vector<std::vector<unsigned char>> mem;
  std::vector<unsigned char *>            ptr;
  std::vector<int>                        lost;

  explicit Stripe( long sz ) : mem( kData + kParity ), ptr( kData + kParity ), lost( kData + kParity, 0 ) {
    unsigned x = 1;
    for( int i = 0; i < kData + kParity; i++ ) {
      mem[i].resize( (size_t)sz );
      for( auto & b : mem[i] ) b = (unsigned char)( ( x = x * 1103515245u + 12345u ) >> 23 );
      ptr[i] = mem[i].data();
    }
    for( int e : kLost ) lost[e] = 1;
  }
};

void
BM_ReedsolRecover( benchmark::State & state ) {
  long   sz = state.range( 0 );
  Stripe s( sz );
  qz_reedsol_t rs_mem;
  { /* a consistent stripe, so that the surplus check passes */
    qz_reedsol_t * rs = qz_reedsol_encode_init( &rs_mem, (ulong)sz );
    for( int i = 0; i < kData; i++ ) qz_reedsol_encode_add_data_shred( rs, s.ptr[i] );
    for( int i = kData; i < kData + kParity; i++ ) qz_reedsol_encode_add_parity_shred( rs, s.ptr[i] );
    qz_reedsol_encode_fini( rs );
  }
  for( auto _ : state ) {
    qz_reedsol_t * rs = qz_reedsol_recover_init( &rs_mem, (ulong)sz );
    for( int i = 0; i < kData + kParity; i++ ) {
      if( s.lost[i] ) qz_reedsol_recover_add_erased_shred( rs, i < kData, s.ptr[i] );
      else            qz_reedsol_recover_add_rcvd_shred  ( rs, i < kData, s.ptr[i] );
    }
    int err = qz_reedsol_recover_fini( rs );
    if( err != QZ_REEDSOL_SUCCESS ) {
      state.SkipWithError( qz_reedsol_strerror( err ) );
      break;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed( state.iterations() * kData * sz );
}

BENCHMARK( BM_ReedsolRecover )->ArgName( "shred_sz" )->Arg( 1024 )->Arg( 4096 )->Arg( 262144 )->Arg( 1048576 );

#if QZ_HAVE_ISAL
void
BM_IsalRecover( benchmark::State & state ) {
  long   sz = state.range( 0 );
  Stripe s( sz );
  qz_bench::isal_code code( kData, kData + kParity );
  code.encode( (int)sz, s.ptr.data(), s.ptr.data() + kData );
  for( auto _ : state ) {
    if( code.rebuild( (int)sz, s.ptr.data(), kLost, kLostCnt ) ) {
      state.SkipWithError( "rebuild failed" );
      break;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed( state.iterations() * kData * sz );
}

BENCHMARK( BM_IsalRecover )->ArgName( "shred_sz" )->Arg( 1024 )->Arg( 4096 )->Arg( 262144 )->Arg( 1048576 );
#endif

} // namespace

BENCHMARK_MAIN();
