/* SHA-256 benchmarks.  Each reports the bytes hashed, so the output reads
   in GB/s, and the digests it computes as the counter hashes/s. */

#include <benchmark/benchmark.h>

#include "clay/qz_sha256.h"

#include <vector>

namespace {

std::vector<uchar>
message( size_t sz ) {
  std::vector<uchar> v( sz );
  for( size_t i = 0; i < sz; i++ ) v[i] = (uchar)( i * 131 + 7 );
  return v;
}

/* One-shot digest of a buffer: the Merkle leaves are 1024-byte samples, the
   inner nodes 64 bytes. */
void
BM_Sha256Hash( benchmark::State & state ) {
  size_t const sz = (size_t)state.range( 0 );
  std::vector<uchar> const msg = message( sz );
  uchar digest[ 32 ];
  for( auto _ : state ) {
    qz_sha256_hash( msg.data(), sz, digest );
    benchmark::DoNotOptimize( digest );
  }
  state.SetBytesProcessed( (int64_t)state.iterations() * (int64_t)sz );
  state.counters[ "hashes/s" ] = benchmark::Counter( (double)state.iterations(), benchmark::Counter::kIsRate );
}
BENCHMARK( BM_Sha256Hash )->Arg( 64 )->Arg( 1024 )->Arg( 1 << 20 );

/* The object fed a 1 MiB message in appends of the given size. */
void
BM_Sha256Append( benchmark::State & state ) {
  size_t const piece = (size_t)state.range( 0 );
  size_t const sz    = 1UL << 20;
  std::vector<uchar> const msg = message( sz );
  alignas( QZ_SHA256_ALIGN ) uchar mem[ QZ_SHA256_FOOTPRINT ] = {};
  qz_sha256_t * sha = (qz_sha256_t *)mem;
  uchar digest[ 32 ];
  for( auto _ : state ) {
    qz_sha256_init( sha );
    for( size_t off = 0; off < sz; off += piece ) {
      qz_sha256_append( sha, msg.data() + off, piece < sz - off ? piece : sz - off );
    }
    qz_sha256_fini( sha, digest );
    benchmark::DoNotOptimize( digest );
  }
  state.SetBytesProcessed( (int64_t)state.iterations() * (int64_t)sz );
  state.counters[ "hashes/s" ] = benchmark::Counter( (double)state.iterations(), benchmark::Counter::kIsRate );
}
BENCHMARK( BM_Sha256Append )->Arg( 100 )->Arg( 4096 );

/* Iterated hashing of a 32-byte value: one compression per iteration. */
void
BM_Sha256Hash32Repeated( benchmark::State & state ) {
  ulong const cnt = (ulong)state.range( 0 );
  uchar v[ 32 ] = { 1 };
  for( auto _ : state ) {
    qz_sha256_hash_32_repeated( v, v, cnt );
    benchmark::DoNotOptimize( v );
  }
  state.SetBytesProcessed( (int64_t)state.iterations() * (int64_t)cnt * 32 );
  state.counters[ "hashes/s" ] = benchmark::Counter( (double)state.iterations() * (double)cnt, benchmark::Counter::kIsRate );
}
BENCHMARK( BM_Sha256Hash32Repeated )->Arg( 1000 );

} // namespace

BENCHMARK_MAIN();
