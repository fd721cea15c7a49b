/* The body of a recovery worker on a window of N points, included once by
   each worker's source after it defines:

     QZ_RS_N        the window size, a literal (16, 32, 64, 128 or 256)
     QZ_RS_NAME     the worker's name
     QZ_RS_GEN_PI   the erasure-locator weights of size N
     QZ_RS_VARS     the N working vectors in00 .. in(N-1), in order
                    (QZ_REEDSOL_PRIVATE_VARS_<N>)
     QZ_RS_WINDOW   M( v, j, b ) applied to every working vector v of the
                    window that a shred index can reach (below 134) with
                    its index j, from the highest down (a run of the
                    generated QZ_REEDSOL_PRIVATE_LANES_*)
     QZ_RS_PASSES   the further passes, QZ_RS_PASS( ifft shift, fft shift,
                    EACH ) each, EACH selecting the points it may reach

   and, where the defaults do not serve:

     QZ_RS_IFFT, QZ_RS_FFT  the window's transforms at shift 0, by default
                    expanded inline; the wide windows call the out-of-line
                    kernels on the vectors' addresses instead
     QZ_RS_PASS_FFT( bf )  a pass's forward transform, by default the whole
                    FFT( N, bf ) inline; where the working vectors live in
                    memory (the wide windows) the compiler keeps every
                    output, so a pass that uses few of them forms only those
     QZ_RS_UNREACHED  M( v, j, b ) for the window's vectors beyond index
                    133 (a window of 256): no shred is there, so they are
                    zero at every block's transform and never weighted,
                    stored or compared
     QZ_RS_PI_ROWS  1 (default): the two table rows of every weight are
                    copied once per call, 64 bytes of stack per point; 0:
                    every weighting looks them up in the table, as
                    GF_MUL_VAR does, which keeps the widest windows within
                    their stack budgets

   Per byte lane, with L the input points (the first d received shreds of
   the window), E the other window points, y_i the bytes received at L and
   P the polynomial of degree below d through them: Pi(x), the product of
   (x + e) over E, makes Q = P Pi of degree below N vanish on E and equal
   y_i Pi(i) on L, which is what the first weighting gives at every window
   point.  The inverse transform yields Q's coefficients, the derivative
   those of Q' = P' Pi + P Pi', the transform its values; at e in E, Pi(e)
   is 0, so Q'(e) = P(e) Pi'(e) and the second weighting by 1 / Pi'(e)
   leaves P(e).  The weights routine gives Pi(i) on L and 1 / Pi'(e) on E.

   Each 32-byte block then stores the rebuilt erased shreds of the window,
   compares its surplus received shreds and reloads its inputs, so that
   every vector holds the codeword at its point; each further pass moves
   the codeword to the next block of N points (inverse transform at the
   current block, transform at the next) and stores or compares there.

   The weightings leave out the products whose value is never used: the
   first that of a point that is not an input (its vector is zero), the
   second that of an input (its vector is reloaded) and of a point beyond
   the shreds (only present when there is no further pass).  The per-index
   decisions that the loads and the selection take anyway make these
   choices; the results are those of weighting every vector. */

#include "qz_reedsol_fft.h"
#include "qz_reedsol_fderiv.h"

#ifndef QZ_RS_IFFT
#define QZ_RS_IFFT QZ_REEDSOL_GENERATE_IFFT( QZ_RS_N, 0, QZ_RS_VARS )
#endif
#ifndef QZ_RS_FFT
#define QZ_RS_FFT  QZ_REEDSOL_GENERATE_FFT( QZ_RS_N, 0, QZ_RS_VARS )
#endif
#ifndef QZ_RS_PASS_FFT
#define QZ_RS_PASS_FFT( bf ) QZ_REEDSOL_GENERATE_FFT( QZ_RS_N, bf, QZ_RS_VARS )
#endif
#ifndef QZ_RS_UNREACHED
#define QZ_RS_UNREACHED( M, b )
#endif
#ifndef QZ_RS_PI_ROWS
#define QZ_RS_PI_ROWS 1
#endif

#ifndef HEADER_qz_src_vellum_reedsol_qz_reedsol_recover_tmpl_h
#define HEADER_qz_src_vellum_reedsol_qz_reedsol_recover_tmpl_h

/* The window points that a shred index can reach. */
#define QZ_RS_SHRED_MAX ( QZ_REEDSOL_DATA_SHREDS_MAX + QZ_REEDSOL_PARITY_SHREDS_MAX )

/* v times the weight of point j, GF_MUL_VAR through the two table rows of
   the weight, copied once per call or read from the table. */
#if QZ_RS_PI_ROWS
#define QZ_RS_MUL_PI( v, j ) \
  qz_reedsol_arith_mul_rows( (v), (uchar const *)&pi_row[ 2 * (j) ], (uchar const *)&pi_row[ 2 * (j) + 1 ] )
#else
#define QZ_RS_MUL_PI( v, j ) GF_MUL_VAR( (v), pi[ j ] )
#endif

/* Step by step, on point j of the block held in v (b: the index of the
   block's first point, 0 at the window): */
#define QZ_RS_DECLARE( v, j, b ) gf_t v;
#define QZ_RS_ZERO( v, j, b )    v = gf_zero();
/* the input at j times its weight, or zero where j is not an input (the
   weight of a zero is not needed); */
#define QZ_RS_LOAD_WEIGHT( v, j, b ) \
  v = _erased[ j ] ? gf_zero() : QZ_RS_MUL_PI( gf_ldu( shred[ j ] + shred_pos ), j );
/* at the window, for the j + 1 lowest points: weight again and store an
   erased shred or compare a surplus one, or reload an input (the
   transforms left another value there, which needs no weight); */
#define QZ_RS_STORE_COMPARE_RELOAD( v, j, b )                                       \
  case (j) + 1:                                                                     \
    if( _erased[ j ] ) {                                                            \
      v = QZ_RS_MUL_PI( v, j );                                                     \
      if( erased[ j ] ) gf_stu( shred[ j ] + shred_pos, v );                        \
      else diff = GF_OR( diff, GF_ADD( v, gf_ldu( shred[ j ] + shred_pos ) ) );     \
    } else {                                                                        \
      v = gf_ldu( shred[ j ] + shred_pos );                                         \
    }                                                                               \
    __attribute__((fallthrough));
/* beyond the window, at index b + j: store an erased shred, compare a
   received one. */
#define QZ_RS_STORE_COMPARE( v, j, b )                                              \
  case (j) + 1:                                                                     \
    if( erased[ (b) + (j) ] ) gf_stu( shred[ (b) + (j) ] + shred_pos, v );          \
    else diff = GF_OR( diff, GF_ADD( v, gf_ldu( shred[ (b) + (j) ] + shred_pos ) ) ); \
    __attribute__((fallthrough));

/* A further pass: the codeword from the block at shift bi to the block at
   bf, then the indices of that block that the shreds reach. */
#define QZ_RS_PASS( bi, bf, EACH ) do {                                             \
    if( !shreds_remaining ) break;                                                  \
    QZ_REEDSOL_GENERATE_IFFT( QZ_RS_N, bi, QZ_RS_VARS );                            \
    QZ_RS_PASS_FFT( bf );                                                           \
    ulong _reach = qz_ulong_min( shreds_remaining, QZ_RS_N );                       \
    switch( _reach ) { EACH( QZ_RS_STORE_COMPARE, bf ) default: break; }            \
    shreds_remaining -= _reach;                                                     \
  } while( 0 );

#endif /* HEADER_qz_src_vellum_reedsol_qz_reedsol_recover_tmpl_h */

#define QZ_RS_REACH ( QZ_RS_N < QZ_RS_SHRED_MAX ? QZ_RS_N : QZ_RS_SHRED_MAX )

extern "C" int
QZ_RS_NAME( ulong           shred_sz,
            uchar * const * shred,
            ulong           data_shred_cnt,
            ulong           parity_shred_cnt,
            uchar const *   erased ) {
  ulong shred_cnt  = data_shred_cnt + parity_shred_cnt;
  ulong loaded_cnt = 0UL;

  /* The window mask: 0 for the first d received shreds, 1 for every other
     point (erased, surplus, or beyond the shreds).  erased[] may hold any
     nonzero byte; the weights need exactly 0 or 1. */
  uchar _erased[ QZ_RS_N ] W_ATTR;
  for( ulong i = 0UL; i < QZ_RS_N; i++ ) {
    int load_shred = i < shred_cnt && loaded_cnt < data_shred_cnt && !erased[ i ];
    _erased[ i ]   = (uchar)!load_shred;
    loaded_cnt    += (ulong)load_shred;
  }
  if( loaded_cnt < data_shred_cnt ) return QZ_REEDSOL_ERR_PARTIAL;

  uchar pi[ QZ_RS_N ] W_ATTR;
  QZ_RS_GEN_PI( _erased, pi );
#if QZ_RS_PI_ROWS
  gf_t pi_row[ 2 * QZ_RS_REACH ];
  for( ulong i = 0UL; i < QZ_RS_REACH; i++ ) {
    pi_row[ 2 * i     ] = wb_ld( qz_reedsol_arith_consts_avx_mul + 32U * pi[ i ] );
    pi_row[ 2 * i + 1 ] = wb_ld( qz_reedsol_arith_consts_avx_mul + 32U * qz_reedsol_arith_scale4[ pi[ i ] ] );
  }
#endif

  ulong window_cnt = qz_ulong_min( shred_cnt, QZ_RS_N );
  gf_t  diff       = gf_zero();
  QZ_RS_WINDOW( QZ_RS_DECLARE, 0 )
  QZ_RS_UNREACHED( QZ_RS_DECLARE, 0 )
  for( ulong shred_pos = 0UL; shred_pos < shred_sz; ) {
    QZ_RS_WINDOW( QZ_RS_LOAD_WEIGHT, 0 )
    QZ_RS_UNREACHED( QZ_RS_ZERO, 0 )
    QZ_RS_IFFT;
    QZ_REEDSOL_GENERATE_FDERIV( QZ_RS_N, QZ_RS_VARS );
    QZ_RS_FFT;
    switch( window_cnt ) { QZ_RS_WINDOW( QZ_RS_STORE_COMPARE_RELOAD, 0 ) default: break; }

    [[maybe_unused]] ulong shreds_remaining = shred_cnt - window_cnt;
    QZ_RS_PASSES

    if( GF_ANY( diff ) ) return QZ_REEDSOL_ERR_CORRUPT;

    /* The last block ends exactly at shred_sz, overlapping the one before
       when shred_sz is not a multiple of 32. */
    shred_pos += 32UL;
    shred_pos  = qz_ulong_if( shred_sz - 32UL < shred_pos && shred_pos < shred_sz, shred_sz - 32UL, shred_pos );
  }
  return QZ_REEDSOL_SUCCESS;
}
