#ifndef HEADER_qz_src_vellum_reedsol_qz_reedsol_arith_avx2_h
#define HEADER_qz_src_vellum_reedsol_qz_reedsol_arith_avx2_h

/* GF(2^8) arithmetic on 32 bytes at a time.  The field is GF(2)[x] modulo
   x^8+x^4+x^3+x^2+1 (0x11D); addition is XOR.  Every product goes through
   the exported table qz_reedsol_arith_consts_avx_mul: row c (0..255) holds
   c*x for x = 0..15 in both 128-bit halves, row 256+c holds c*(16x).  A
   product a*c is the in-lane shuffle of row c by the low nibbles of a, XOR
   the shuffle of row c*16 by the high nibbles.

   Include with QZ_REEDSOL_ARITH_IMPL set to 1 (the only arithmetic there is). */

#ifndef QZ_REEDSOL_ARITH_IMPL
#error "define QZ_REEDSOL_ARITH_IMPL before including qz_reedsol_arith_avx2.h"
#endif
#if QZ_REEDSOL_ARITH_IMPL != 1
#error "QZ_REEDSOL_ARITH_IMPL must be 1 (AVX2 arithmetic)"
#endif

#include "../../util/simd/qz_avx.h"

typedef wb_t gf_t;

#define GF_WIDTH W_FOOTPRINT

QZ_PROTOTYPES_BEGIN
/* The 512 rows of 32 bytes described above; 16384 bytes, 128-byte aligned. */
extern uchar const qz_reedsol_arith_consts_avx_mul[] __attribute__((aligned(128)));
extern ulong const qz_reedsol_arith_consts_avx_mul_sz;
QZ_PROTOTYPES_END

/* Entry c is c*16 in the field: the index of the row holding c times every
   high nibble.  Private to each compile unit that includes this header. */
static uchar const qz_reedsol_arith_scale4[ 256 ] QZ_FN_UNUSED = {
#define QZ_GF_S4_ROW( h ) \
  (uchar)( 0x00 ^ (h) ), (uchar)( 0x10 ^ (h) ), (uchar)( 0x20 ^ (h) ), (uchar)( 0x30 ^ (h) ), \
  (uchar)( 0x40 ^ (h) ), (uchar)( 0x50 ^ (h) ), (uchar)( 0x60 ^ (h) ), (uchar)( 0x70 ^ (h) ), \
  (uchar)( 0x80 ^ (h) ), (uchar)( 0x90 ^ (h) ), (uchar)( 0xA0 ^ (h) ), (uchar)( 0xB0 ^ (h) ), \
  (uchar)( 0xC0 ^ (h) ), (uchar)( 0xD0 ^ (h) ), (uchar)( 0xE0 ^ (h) ), (uchar)( 0xF0 ^ (h) )
  /* High nibble h of c contributes h*x^8 mod 0x11D = h (carry-less) times 0x1D. */
#define QZ_GF_S4_HI( h ) \
  ( ( (h) & 1 ? 0x1D : 0 ) ^ ( (h) & 2 ? 0x3A : 0 ) ^ ( (h) & 4 ? 0x74 : 0 ) ^ ( (h) & 8 ? 0xE8 : 0 ) )
  QZ_GF_S4_ROW( QZ_GF_S4_HI(  0 ) ), QZ_GF_S4_ROW( QZ_GF_S4_HI(  1 ) ),
  QZ_GF_S4_ROW( QZ_GF_S4_HI(  2 ) ), QZ_GF_S4_ROW( QZ_GF_S4_HI(  3 ) ),
  QZ_GF_S4_ROW( QZ_GF_S4_HI(  4 ) ), QZ_GF_S4_ROW( QZ_GF_S4_HI(  5 ) ),
  QZ_GF_S4_ROW( QZ_GF_S4_HI(  6 ) ), QZ_GF_S4_ROW( QZ_GF_S4_HI(  7 ) ),
  QZ_GF_S4_ROW( QZ_GF_S4_HI(  8 ) ), QZ_GF_S4_ROW( QZ_GF_S4_HI(  9 ) ),
  QZ_GF_S4_ROW( QZ_GF_S4_HI( 10 ) ), QZ_GF_S4_ROW( QZ_GF_S4_HI( 11 ) ),
  QZ_GF_S4_ROW( QZ_GF_S4_HI( 12 ) ), QZ_GF_S4_ROW( QZ_GF_S4_HI( 13 ) ),
  QZ_GF_S4_ROW( QZ_GF_S4_HI( 14 ) ), QZ_GF_S4_ROW( QZ_GF_S4_HI( 15 ) )
#undef QZ_GF_S4_ROW
};

/* c*16 of a constant c, folded when the code is built. */
#define QZ_GF_SCALE4_CONST( c ) \
  ( ( ( (c) & 0x0F ) << 4 ) ^ QZ_GF_S4_HI( ( (c) >> 4 ) & 0x0F ) )

#define gf_ldu( p )     wb_ldu( (p) )
#define gf_stu( p, v )  wb_stu( (p), (v) )
#define gf_zero()       wb_zero()
#define GF_ADD( a, b )  wb_xor( (a), (b) )
#define GF_OR( a, b )   wb_or( (a), (b) )

static inline gf_t
qz_reedsol_arith_mul_rows( gf_t a, uchar const * row_lo, uchar const * row_hi ) {
  gf_t mask = wb_bcast( 0x0F );
  gf_t lo   = wb_and( a, mask );
  gf_t hi   = wb_shr( a, 4 );
  return wb_xor( _mm256_shuffle_epi8( wb_ld( row_lo ), lo ),
                 _mm256_shuffle_epi8( wb_ld( row_hi ), hi ) );
}

/* Each byte of a times the constant c (0..255).  c = 0 and c = 1 are
   selected when the code is built and touch no table. */
#define GF_MUL( a, c ) (__extension__({                                                      \
    gf_t _gf_a = (a);                                                                      \
    ( (c) == 0 ) ? wb_zero() :                                                             \
    ( (c) == 1 ) ? _gf_a :                                                                 \
    qz_reedsol_arith_mul_rows( _gf_a,                                                      \
                               qz_reedsol_arith_consts_avx_mul + 32 * ( (c) & 0xFF ),      \
                               qz_reedsol_arith_consts_avx_mul + 32 * QZ_GF_SCALE4_CONST( (c) & 0xFF ) ); \
  }))

/* Each byte of a times the run-time value c, always through the table. */
#define GF_MUL_VAR( a, c ) (__extension__({                                                  \
    uint _gf_c = (uint)(uchar)(c);                                                         \
    qz_reedsol_arith_mul_rows( (a),                                                        \
                               qz_reedsol_arith_consts_avx_mul + 32 * _gf_c,               \
                               qz_reedsol_arith_consts_avx_mul + 32 * (uint)qz_reedsol_arith_scale4[ _gf_c ] ); \
  }))

/* 1 when any of the 32 bytes is nonzero, else 0. */
#define GF_ANY( x ) \
  ( _mm256_movemask_epi8( wb_ne( (x), wb_zero() ) ) != 0 )

#endif /* HEADER_qz_src_vellum_reedsol_qz_reedsol_arith_avx2_h */
