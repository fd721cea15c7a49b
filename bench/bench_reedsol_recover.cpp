/* Erasure recovery through the codec object (start, one add per shred,
   fini, each iteration): a 10 + 6 code with six shreds erased (data shreds
   0 to 3, parity shreds 10 and 11), a 4 + 2 code with two (data shred 0
   and parity shred 4), and three wide codes: 64 + 64 with data shreds 0
   to 31 erased (the 64th received shred is index 95: the 128-point
   window), 66 + 67 with data shreds 0 to 15 erased (index 81: the
   128-point window and its pass to indices 128 to 132) and 67 + 67 with
   data shreds 0 to 61 erased (index 128: the 256-point window).  Where the peer is installed, the same
   rebuild through it runs beside, its decode matrix inverted on every call:
   once with the kernels it picks for the processor (which may use wider
   vectors and instructions than the library's baseline), once with its
   AVX2 kernels.  Bytes are the stripe's data, d shreds of the given
   size.  Arguments: d, p, shred size. */

#include <benchmark/benchmark.h>

#include "vellum/reedsol/qz_reedsol.h"
#include "qz_bench_isal.h"

#include <vector>

namespace {

struct Code {
  int d, p;
  std::vector<int> lost; /* ascending */
};

Code
code_of( benchmark::State const & state ) {
  auto first = []( int cnt ) { std::vector<int> v( (size_t)cnt ); for( int i = 0; i < cnt; i++ ) v[(size_t)i] = i; return v; };
  switch( state.range( 0 ) ) {
  case 4:  return Code{ 4, 2, { 0, 4 } };
  case 64: return Code{ 64, 64, first( 32 ) };
  case 66: return Code{ 66, 67, first( 16 ) };
  case 67: return Code{ 67, 67, first( 62 ) };
  default: return Code{ 10, 6, { 0, 1, 2, 3, 10, 11 } };
  }
}

struct Stripe {
  Code                                    c;
  std::vector<std::vector<unsigned char>> mem;
  std::vector<unsigned char *>            ptr;
  std::vector<int>                        lost;

  Stripe( Code const & c_, long sz ) : c( c_ ), mem( c_.d + c_.p ), ptr( c_.d + c_.p ), lost( c_.d + c_.p, 0 ) {
    unsigned x = 1;
    for( int i = 0; i < c.d + c.p; i++ ) {
      mem[i].resize( (size_t)sz );
      for( auto & b : mem[i] ) b = (unsigned char)( ( x = x * 1103515245u + 12345u ) >> 23 );
      ptr[i] = mem[i].data();
    }
    for( int e : c.lost ) lost[e] = 1;
  }
};

void
args( benchmark::internal::Benchmark * b ) {
  b->ArgNames( { "d", "p", "shred_sz" } );
  for( long sz : { 1024L, 4096L, 262144L, 1048576L } ) b->Args( { 10, 6, sz } );
  for( long sz : { 1024L, 262144L } ) b->Args( { 4, 2, sz } );
  for( long sz : { 4096L, 65536L } ) {
    b->Args( { 64, 64, sz } );
    b->Args( { 66, 67, sz } );
    b->Args( { 67, 67, sz } );
  }
}

void
BM_ReedsolRecover( benchmark::State & state ) {
  long   sz = state.range( 2 );
  Stripe s( code_of( state ), sz );
  int    d = s.c.d, n = s.c.d + s.c.p;
  qz_reedsol_t rs_mem;
  { /* a consistent stripe, so that the surplus check passes */
    qz_reedsol_t * rs = qz_reedsol_encode_init( &rs_mem, (ulong)sz );
    for( int i = 0; i < d; i++ ) qz_reedsol_encode_add_data_shred( rs, s.ptr[i] );
    for( int i = d; i < n; i++ ) qz_reedsol_encode_add_parity_shred( rs, s.ptr[i] );
    qz_reedsol_encode_fini( rs );
  }
  for( auto _ : state ) {
    qz_reedsol_t * rs = qz_reedsol_recover_init( &rs_mem, (ulong)sz );
    for( int i = 0; i < n; i++ ) {
      if( s.lost[i] ) qz_reedsol_recover_add_erased_shred( rs, i < d, s.ptr[i] );
      else            qz_reedsol_recover_add_rcvd_shred  ( rs, i < d, s.ptr[i] );
    }
    int err = qz_reedsol_recover_fini( rs );
    if( err != QZ_REEDSOL_SUCCESS ) {
      state.SkipWithError( qz_reedsol_strerror( err ) );
      break;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed( state.iterations() * d * sz );
}

BENCHMARK( BM_ReedsolRecover )->Apply( args );

#if QZ_HAVE_ISAL
void
isal_recover( benchmark::State & state, qz_bench::isal_code::encode_fn enc ) {
  long   sz = state.range( 2 );
  Stripe s( code_of( state ), sz );
  qz_bench::isal_code code( s.c.d, s.c.d + s.c.p );
  code.encode( (int)sz, s.ptr.data(), s.ptr.data() + s.c.d );
  for( auto _ : state ) {
    if( code.rebuild( (int)sz, s.ptr.data(), s.c.lost.data(), (int)s.c.lost.size(), enc ) ) {
      state.SkipWithError( "rebuild failed" );
      break;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed( state.iterations() * s.c.d * sz );
}

void BM_IsalRecover    ( benchmark::State & state ) { isal_recover( state, ec_encode_data      ); }
void BM_IsalAvx2Recover( benchmark::State & state ) { isal_recover( state, ec_encode_data_avx2 ); }

BENCHMARK( BM_IsalRecover     )->Apply( args );
BENCHMARK( BM_IsalAvx2Recover )->Apply( args );
#endif

} // namespace

BENCHMARK_MAIN();
