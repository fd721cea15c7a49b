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

/* The two table rows of one constant multiplier c: row c (c times each low
   nibble) and row c*16 (c times each high nibble).  The transforms take
   their rows from registers, loaded once per layer step, so that the
   32-byte loops do not fetch them again after every store. */
typedef struct {
  gf_t lo;
  gf_t hi;
} zel_row_t;

/* The rows of the four constants of the coupling transforms. */
typedef struct {
  zel_row_t two;       /* gamma */
  zel_row_t five;      /* 1 + gamma^2, the pair's determinant */
  zel_row_t inv_det;   /* 0xA7 = 1/5 */
  zel_row_t inv_gamma; /* 0x8E = 1/2 */
} zel_rows_t;

#define ZEL_ROW( c ) ( (zel_row_t){                                               \
    wb_ld( qz_reedsol_arith_consts_avx_mul + 32 * (c) ),                          \
    wb_ld( qz_reedsol_arith_consts_avx_mul + 32 * QZ_GF_SCALE4_CONST( (c) ) ) } )

static inline zel_rows_t
zel_rows( void ) {
  return (zel_rows_t){ ZEL_ROW( 0x02 ), ZEL_ROW( 0x05 ), ZEL_ROW( 0xA7 ), ZEL_ROW( 0x8E ) };
}

/* Each byte of a times the constant whose rows are r: the same two
   shuffles as GF_MUL. */
static inline gf_t
zel_mul( gf_t a, zel_row_t r ) {
  gf_t lo = wb_and( a, wb_bcast( 0x0F ) );
  gf_t hi = wb_shr( a, 4 );
  return GF_ADD( _mm256_shuffle_epi8( r.lo, lo ), _mm256_shuffle_epi8( r.hi, hi ) );
}

/* The transforms on preloaded rows, for the loops over a sub-chunk. */

/* Uncouples: u0, u1 from c0, c1. */
static inline void
zel_bkwd( zel_rows_t const * r, gf_t c0, gf_t c1, gf_t * u0, gf_t * u1 ) {
  *u0 = GF_ADD( c0, zel_mul( c1, r->two ) );
  *u1 = GF_ADD( c1, zel_mul( c0, r->two ) );
}

/* Couples: c0, c1 from u0, u1 (the inverse of zel_bkwd). */
static inline void
zel_fwd( zel_rows_t const * r, gf_t u0, gf_t u1, gf_t * c0, gf_t * c1 ) {
  gf_t temp0 = GF_ADD( u0, zel_mul( u1, r->two ) );
  gf_t temp1 = GF_ADD( u1, zel_mul( u0, r->two ) );
  *c0 = zel_mul( temp0, r->inv_det );
  *c1 = zel_mul( temp1, r->inv_det );
}

/* c0 and u1 from u0 and c1. */
static inline void
zel_mixed_u0_c1( zel_rows_t const * r, gf_t u0, gf_t * u1, gf_t * c0, gf_t c1 ) {
  *c0 = GF_ADD( u0, zel_mul( c1, r->two ) );
  *u1 = GF_ADD( zel_mul( u0, r->two ), zel_mul( c1, r->five ) );
}

/* u1 and c1 from u0 and c0. */
static inline void
zel_mixed_u0_c0( zel_rows_t const * r, gf_t u0, gf_t * u1, gf_t c0, gf_t * c1 ) {
  *u1 = zel_mul( GF_ADD( u0, zel_mul( c0, r->five ) ), r->inv_gamma );
  *c1 = GF_ADD( *u1, zel_mul( c0, r->two ) );
}

/* The same four transforms on one vector pair, loading their rows. */

/* _bkwd: uncouples: u0, u1 from c0, c1. */
static inline void
_bkwd( gf_t c0, gf_t c1, gf_t * u0, gf_t * u1 ) {
  zel_rows_t r = zel_rows();
  zel_bkwd( &r, c0, c1, u0, u1 );
}

/* _fwd: couples: c0, c1 from u0, u1 (the inverse of _bkwd). */
static inline void
_fwd( gf_t u0, gf_t u1, gf_t * c0, gf_t * c1 ) {
  zel_rows_t r = zel_rows();
  zel_fwd( &r, u0, u1, c0, c1 );
}

/* _mixed_u0_c1: c0 and u1 from u0 and c1. */
static inline void
_mixed_u0_c1( gf_t u0, gf_t * u1, gf_t * c0, gf_t c1 ) {
  zel_rows_t r = zel_rows();
  zel_mixed_u0_c1( &r, u0, u1, c0, c1 );
}

/* _mixed_u0_c0: u1 and c1 from u0 and c0. */
static inline void
_mixed_u0_c0( gf_t u0, gf_t * u1, gf_t c0, gf_t * c1 ) {
  zel_rows_t r = zel_rows();
  zel_mixed_u0_c0( &r, u0, u1, c0, c1 );
}

#endif /* HEADER_qz_src_clay_zel_gf_h */
