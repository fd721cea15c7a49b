#ifndef HEADER_qz_src_clay_zel_gf_h
#define HEADER_qz_src_clay_zel_gf_h

/* GF(2^8) arithmetic for the Clay code: the Reed-Solomon codec's 256-bit
   vector arithmetic over its one exported table, and the coupling
   transforms of a pair of cells.

   A cell (index 0) and its companion (index 1) store the coupled values
   c0, c1 and stand in the Reed-Solomon layers with the uncoupled values
       u0 = c0 + 2*c1,   u1 = c1 + 2*c0,
   2 being the coupling constant.  The pair's matrix has determinant
   1 + 2^2 = 5; 0xA7 = 1/5 and 0x8E = 1/2.  Each transform works on 32
   independent byte lanes. */

#ifndef QZ_REEDSOL_ARITH_IMPL
#define QZ_REEDSOL_ARITH_IMPL 1
#endif
#include "../vellum/reedsol/qz_reedsol_arith_avx2.h"

/* _bkwd: uncouples: u0, u1 from c0, c1. */
static inline void
_bkwd( gf_t c0, gf_t c1, gf_t * u0, gf_t * u1 ) {
  *u0 = GF_ADD( c0, GF_MUL( c1, 2 ) );
  *u1 = GF_ADD( c1, GF_MUL( c0, 2 ) );
}

/* _fwd: couples: c0, c1 from u0, u1 (the inverse of _bkwd). */
static inline void
_fwd( gf_t u0, gf_t u1, gf_t * c0, gf_t * c1 ) {
  gf_t temp0 = GF_ADD( u0, GF_MUL( u1, 2 ) );
  gf_t temp1 = GF_ADD( u1, GF_MUL( u0, 2 ) );
  *c0 = GF_MUL( temp0, 0xA7 );
  *c1 = GF_MUL( temp1, 0xA7 );
}

/* _mixed_u0_c1: c0 and u1 from u0 and c1. */
static inline void
_mixed_u0_c1( gf_t u0, gf_t * u1, gf_t * c0, gf_t c1 ) {
  *c0 = GF_ADD( u0, GF_MUL( c1, 2 ) );
  *u1 = GF_ADD( GF_MUL( u0, 2 ), GF_MUL( c1, 5 ) );
}

/* _mixed_u0_c0: u1 and c1 from u0 and c0. */
static inline void
_mixed_u0_c0( gf_t u0, gf_t * u1, gf_t c0, gf_t * c1 ) {
  *u1 = GF_MUL( GF_ADD( u0, GF_MUL( c0, 5 ) ), 0x8E );
  *c1 = GF_ADD( *u1, GF_MUL( c0, 2 ) );
}

#endif /* HEADER_qz_src_clay_zel_gf_h */
