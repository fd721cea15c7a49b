#ifndef HEADER_qz_bench_qz_bench_isal_h
#define HEADER_qz_bench_qz_bench_isal_h

/* The peer used for comparison where it is installed: a systematic
   Reed-Solomon code over GF(2^8) by matrix (Cauchy) encoding.  Encoding
   tables are built once per code; a rebuild inverts the decode matrix on
   every call, as a node that meets a fresh erasure pattern must. */

#if QZ_HAVE_ISAL

#include <isa-l/erasure_code.h>

#include <cstring>
#include <vector>

namespace qz_bench {

struct isal_code {
  int k, m; /* data shreds, total shreds */
  std::vector<unsigned char> matrix; /* m x k */
  std::vector<unsigned char> enc_tbls;

  isal_code( int k_, int m_ ) : k( k_ ), m( m_ ), matrix( (size_t)m_ * k_ ), enc_tbls( (size_t)32 * k_ * ( m_ - k_ ) ) {
    gf_gen_cauchy1_matrix( matrix.data(), m, k );
    ec_init_tables( k, m - k, matrix.data() + (size_t)k * k, enc_tbls.data() );
  }

  void encode( int len, unsigned char ** data, unsigned char ** parity ) {
    ec_encode_data( len, k, m - k, enc_tbls.data(), data, parity );
  }

  /* The peer's product kernels: ec_encode_data picks the widest the
     processor has; ec_encode_data_avx2 keeps to the instruction set the
     library is built for. */
  typedef void ( *encode_fn )( int, int, int, unsigned char *, unsigned char **, unsigned char ** );

  /* Rebuilds the shreds listed in `lost` (indices, ascending) from the first
     k shreds not in it, through `enc`.  shred[] holds all m buffers.
     Returns 0 on success. */
  int rebuild( int len, unsigned char ** shred, int const * lost, int lost_cnt, encode_fn enc = ec_encode_data ) {
    std::vector<unsigned char> sel( (size_t)k * k ), inv( (size_t)k * k ), rows( (size_t)k * lost_cnt );
    std::vector<unsigned char *> src( k ), dst( lost_cnt );
    std::vector<int> is_lost( m, 0 );
    for( int i = 0; i < lost_cnt; i++ ) is_lost[ lost[i] ] = 1;
    int r = 0;
    for( int i = 0; i < m && r < k; i++ ) {
      if( is_lost[i] ) continue;
      std::memcpy( &sel[ (size_t)r * k ], &matrix[ (size_t)i * k ], (size_t)k );
      src[r++] = shred[i];
    }
    if( r < k || gf_invert_matrix( sel.data(), inv.data(), k ) ) return -1;
    for( int e = 0; e < lost_cnt; e++ ) {
      int idx = lost[e];
      dst[e] = shred[idx];
      for( int j = 0; j < k; j++ ) {
        unsigned char acc = 0;
        for( int l = 0; l < k; l++ ) acc ^= gf_mul( matrix[ (size_t)idx * k + l ], inv[ (size_t)l * k + j ] );
        rows[ (size_t)e * k + j ] = acc;
      }
    }
    std::vector<unsigned char> tbls( (size_t)32 * k * lost_cnt );
    ec_init_tables( k, lost_cnt, rows.data(), tbls.data() );
    enc( len, k, lost_cnt, tbls.data(), src.data(), dst.data() );
    return 0;
  }
};

} // namespace qz_bench

#endif /* QZ_HAVE_ISAL */
#endif
