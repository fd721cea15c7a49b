#ifndef HEADER_qz_src_vellum_reedsol_gen_qz_gen_gf_h
#define HEADER_qz_src_vellum_reedsol_gen_qz_gen_gf_h

/* Scalar GF(2^8) arithmetic (polynomial 0x11D) by shift-and-add, and the
   subspace polynomials of the additive FFT, for the host tools that
   generate the codec's tables and kernels. */

static inline unsigned char
gf_mul( unsigned a, unsigned b ) {
  unsigned p = 0;
  for( int i = 0; i < 8; i++ ) {
    if( b & 1 ) p ^= a;
    b >>= 1;
    a <<= 1;
    if( a & 0x100 ) a ^= 0x11D;
  }
  return (unsigned char)p;
}

static inline unsigned
gf_inv( unsigned a ) { /* a^254; a != 0 */
  unsigned r = 1;
  for( int i = 0; i < 254; i++ ) r = gf_mul( r, a );
  return r;
}

/* W_t(x) = product of (x + u) over u = 0 .. 2^t-1. */
static inline unsigned
subspace( unsigned t, unsigned x ) {
  unsigned r = 1;
  for( unsigned u = 0; u < ( 1U << t ); u++ ) r = gf_mul( r, x ^ u );
  return r;
}

/* Wh_t(x) = W_t(x) / W_t(2^t): additive, 0 on the points 0 .. 2^t-1 and 1
   at 2^t. */
static inline unsigned
subspace_hat( unsigned t, unsigned x ) {
  return gf_mul( subspace( t, x ), gf_inv( subspace( t, 1U << t ) ) );
}

#endif /* HEADER_qz_src_vellum_reedsol_gen_qz_gen_gf_h */
