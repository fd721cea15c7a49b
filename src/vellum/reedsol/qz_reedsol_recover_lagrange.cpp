/* Erasure recovery by direct Lagrange interpolation (see the header).

   With x_0 .. x_(d-1) the input indices, the value of the codeword at a
   target index t is the sum over i of y_i * w_t(i), where
   w_t(i) = prod_(m != i) (t + x_m) / prod_(m != i) (x_i + x_m).  The weights
   depend only on the indices, so they are computed once per call with
   scalar products through the multiplication table; the numerators come
   from prefix and suffix products, so only the d denominators are
   inverted. */

#include "qz_reedsol_recover_lagrange.h"

#define SHRED_CNT_MAX ( QZ_REEDSOL_DATA_SHREDS_MAX + QZ_REEDSOL_PARITY_SHREDS_MAX )

/* a times c, one byte, through the same table rows as GF_MUL_VAR. */
static inline uchar
gf1_mul( uchar a, uchar c ) {
  uchar const * t = qz_reedsol_arith_consts_avx_mul;
  return (uchar)( t[ 32U * c + ( a & 15U ) ] ^ t[ 32U * qz_reedsol_arith_scale4[ c ] + ( a >> 4 ) ] );
}

/* 1 / a for a != 0: a^254 = a^2 a^4 ... a^128, the group having order 255. */
static inline uchar
gf1_inv( uchar a ) {
  uchar r = 1, s = a;
  for( int k = 1; k < 8; k++ ) {
    s = gf1_mul( s, s );
    r = gf1_mul( r, s );
  }
  return r;
}

/* At most D_MAX inputs, and so at most D_MAX * (134 - D_MAX) weights, the
   most that d * (134 - d) reaches for d <= 67. */
#define D_MAX QZ_REEDSOL_DATA_SHREDS_MAX

extern "C" {

int
qz_reedsol_private_recover_lagrange( ulong           window,
                                     ulong           shred_sz,
                                     uchar * const * shred,
                                     ulong           d,
                                     ulong           p,
                                     uchar const *   erased ) {
  ulong shred_cnt  = d + p;
  ulong window_cnt = qz_ulong_min( shred_cnt, window );
  ulong input_max  = qz_ulong_min( d, D_MAX );

  /* Inputs: the first d received shreds inside the window. */
  uchar x[ D_MAX ];
  ulong loaded_cnt = 0UL;
  uchar is_input[ SHRED_CNT_MAX ];
  for( ulong i = 0UL; i < shred_cnt; i++ ) {
    int load = i < window_cnt && loaded_cnt < input_max && !erased[ i ];
    is_input[ i ] = (uchar)load;
    if( load ) x[ loaded_cnt++ ] = (uchar)i;
  }
  if( loaded_cnt < d ) return QZ_REEDSOL_ERR_PARTIAL;

  /* Targets: every other index, highest first. */
  uchar t_idx[ SHRED_CNT_MAX ];
  ulong t_cnt = 0UL;
  for( ulong i = shred_cnt; i-- > 0UL; ) {
    if( !is_input[ i ] ) t_idx[ t_cnt++ ] = (uchar)i;
  }

  uchar inv_den[ D_MAX ];
  for( ulong i = 0UL; i < d; i++ ) {
    uchar den = 1;
    for( ulong m = 0UL; m < d; m++ ) {
      if( m != i ) den = gf1_mul( den, (uchar)( x[ i ] ^ x[ m ] ) );
    }
    inv_den[ i ] = gf1_inv( den );
  }

  uchar w[ D_MAX * ( SHRED_CNT_MAX - D_MAX ) ];
  for( ulong k = 0UL; k < t_cnt; k++ ) {
    uchar   t  = t_idx[ k ];
    uchar * wk = w + k * d;
    uchar   pre = 1;
    for( ulong i = 0UL; i < d; i++ ) { /* wk[i] = prod_(m < i) (t + x_m) */
      wk[ i ] = pre;
      pre     = gf1_mul( pre, (uchar)( t ^ x[ i ] ) );
    }
    uchar suf = 1;
    for( ulong i = d; i-- > 0UL; ) {    /* times prod_(m > i) (t + x_m), over the denominator */
      wk[ i ] = gf1_mul( gf1_mul( wk[ i ], suf ), inv_den[ i ] );
      suf     = gf1_mul( suf, (uchar)( t ^ x[ i ] ) );
    }
  }

  gf_t diff = gf_zero();
  gf_t y[ D_MAX ];
  for( ulong shred_pos = 0UL; shred_pos < shred_sz; ) {
    for( ulong i = 0UL; i < d; i++ ) y[ i ] = gf_ldu( shred[ x[ i ] ] + shred_pos );
    for( ulong k = 0UL; k < t_cnt; k++ ) {
      uchar const * wk  = w + k * d;
      gf_t          acc = gf_zero();
      for( ulong i = 0UL; i < d; i++ ) acc = GF_ADD( acc, GF_MUL_VAR( y[ i ], wk[ i ] ) );
      uchar * dst = shred[ t_idx[ k ] ] + shred_pos;
      if( erased[ t_idx[ k ] ] ) gf_stu( dst, acc );
      else                       diff = GF_OR( diff, GF_ADD( acc, gf_ldu( dst ) ) );
    }
    if( GF_ANY( diff ) ) return QZ_REEDSOL_ERR_CORRUPT;
    shred_pos += 32UL;
    shred_pos  = qz_ulong_if( shred_sz - 32UL < shred_pos && shred_pos < shred_sz, shred_sz - 32UL, shred_pos );
  }
  return QZ_REEDSOL_SUCCESS;
}

} /* extern "C" */
