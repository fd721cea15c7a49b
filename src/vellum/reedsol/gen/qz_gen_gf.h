#ifndef HEADER_qz_src_vellum_reedsol_gen_qz_gen_gf_h
#define HEADER_qz_src_vellum_reedsol_gen_qz_gen_gf_h

/* Scalar GF(2^8) product (polynomial 0x11D) by shift-and-add, for the host
   tools that generate the codec's tables and kernels. */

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

#endif /* HEADER_qz_src_vellum_reedsol_gen_qz_gen_gf_h */
