/* The body of a parity encoder of transform size N, included once by each
   encoder's source after it defines:

     QZ_RS_ENC_N          the transform size, a literal (16, 32, 64 or 128)
     QZ_RS_ENC_NAME       the encoder's name
     QZ_RS_ENC_IN_MEMORY  1 when the working vectors are the elements of one
                          array, as the members whose pivot kernels take
                          their addresses want them (the further blocks
                          then read that array in place of a copy), else 0
     ALL_VARS             the N working vectors in00 .. in(N-1), in order
     QZ_RS_ENC_COUNTS     M( v, d ) for every data count d of the member
     QZ_RS_ENC_EACH       M( v, i ) for every working vector v, index i
     QZ_RS_ENC_FIXED      the vectors loaded from data shreds whatever d is
     QZ_RS_ENC_ZEROED     the others, zero until the loads by d
     QZ_RS_ENC_LOADS      the vectors loaded by d, the highest first: the
                          case d of the load switch loads vector d-1, then
                          falls through
     QZ_RS_ENC_PIVOTS     the vectors k whose count k has a pivot form
     QZ_RS_ENC_PIVOT( k ) the pivot transform with k known values
     QZ_RS_ENC_FULL       the transform of N data shreds (the inverse
                          transform at shift 0), or nothing
     QZ_RS_ENC_STORES     the vectors that the first block may store,
                          ascending
     QZ_RS_ENC_EXTENSIONS the further blocks, QZ_RS_ENC_EXT( shift, EACH )
                          each, EACH the vectors it may store, the highest
                          first

   Per byte lane, with P the polynomial of degree below d through the data
   (data shred i the value at point i, the field element i): the loads put
   P(i) in vector i for i < d and zero above, which are P's coefficients
   d .. N-1 in the basis of the additive transform (P has degree below d).
   The pivot transform with d known values (the inverse transform when
   d = N) turns that into the coefficients 0 .. d-1 below d and the values
   P(d) .. P(N-1) above: parity shreds 0 .. N-d-1, stored in ascending
   order and zeroed, which leaves the whole coefficient vector.  Every
   further block of up to N parity shreds is the forward transform of a
   copy of that vector at shift kN, whose vector i is P(kN + i), stored
   from the highest parity shred down.  A block runs only while parity
   remains, and stores only what remains; the outputs that no store reads
   are left out of the last block's transform by the compiler.

   The shreds are handled in columns of 32 bytes, the last one moved back
   to end at shred_sz (overlapping the one before when shred_sz is not a
   multiple of 32; those bytes are written again with the same values).
   Every data byte of a column is read before its first parity byte is
   written.  What a column does depends on d and p alone, so each data
   count has a column loop of its own, in which the choices by d are made
   when the code is built; the further blocks, the same for every count,
   are one routine that the loops call.  Nothing is tested, returned or
   logged; shred_sz is 0 or at least 32, p at most 67, and a data count
   outside the member's range writes nothing. */

#include "qz_reedsol_fft.h"

#ifndef HEADER_qz_src_vellum_reedsol_qz_reedsol_encode_tmpl_h
#define HEADER_qz_src_vellum_reedsol_qz_reedsol_encode_tmpl_h

/* The working vectors by index, in runs that the members' lists join:
   UP ascending, DOWN descending, and REFS their addresses as argument
   lists for the out-of-line pivot kernels. */
#define QZ_RS_ENC_UP_0( M ) \
  M( in00, 0 )

#define QZ_RS_ENC_UP_1_15( M ) \
  M( in01, 1 ) M( in02, 2 ) M( in03, 3 ) M( in04, 4 ) M( in05, 5 ) M( in06, 6 ) \
  M( in07, 7 ) M( in08, 8 ) M( in09, 9 ) M( in10, 10 ) M( in11, 11 ) M( in12, 12 ) \
  M( in13, 13 ) M( in14, 14 ) M( in15, 15 )

#define QZ_RS_ENC_UP_16( M ) \
  M( in16, 16 )

#define QZ_RS_ENC_UP_17_31( M ) \
  M( in17, 17 ) M( in18, 18 ) M( in19, 19 ) M( in20, 20 ) M( in21, 21 ) M( in22, 22 ) \
  M( in23, 23 ) M( in24, 24 ) M( in25, 25 ) M( in26, 26 ) M( in27, 27 ) M( in28, 28 ) \
  M( in29, 29 ) M( in30, 30 ) M( in31, 31 )

#define QZ_RS_ENC_UP_32( M ) \
  M( in32, 32 )

#define QZ_RS_ENC_UP_33_63( M ) \
  M( in33, 33 ) M( in34, 34 ) M( in35, 35 ) M( in36, 36 ) M( in37, 37 ) M( in38, 38 ) \
  M( in39, 39 ) M( in40, 40 ) M( in41, 41 ) M( in42, 42 ) M( in43, 43 ) M( in44, 44 ) \
  M( in45, 45 ) M( in46, 46 ) M( in47, 47 ) M( in48, 48 ) M( in49, 49 ) M( in50, 50 ) \
  M( in51, 51 ) M( in52, 52 ) M( in53, 53 ) M( in54, 54 ) M( in55, 55 ) M( in56, 56 ) \
  M( in57, 57 ) M( in58, 58 ) M( in59, 59 ) M( in60, 60 ) M( in61, 61 ) M( in62, 62 ) \
  M( in63, 63 )

#define QZ_RS_ENC_UP_64( M ) \
  M( in64, 64 )

#define QZ_RS_ENC_UP_65_67( M ) \
  M( in65, 65 ) M( in66, 66 ) M( in67, 67 )

#define QZ_RS_ENC_UP_68_127( M ) \
  M( in68, 68 ) M( in69, 69 ) M( in70, 70 ) M( in71, 71 ) M( in72, 72 ) M( in73, 73 ) \
  M( in74, 74 ) M( in75, 75 ) M( in76, 76 ) M( in77, 77 ) M( in78, 78 ) M( in79, 79 ) \
  M( in80, 80 ) M( in81, 81 ) M( in82, 82 ) M( in83, 83 ) M( in84, 84 ) M( in85, 85 ) \
  M( in86, 86 ) M( in87, 87 ) M( in88, 88 ) M( in89, 89 ) M( in90, 90 ) M( in91, 91 ) \
  M( in92, 92 ) M( in93, 93 ) M( in94, 94 ) M( in95, 95 ) M( in96, 96 ) M( in97, 97 ) \
  M( in98, 98 ) M( in99, 99 ) M( in100, 100 ) M( in101, 101 ) M( in102, 102 ) M( in103, 103 ) \
  M( in104, 104 ) M( in105, 105 ) M( in106, 106 ) M( in107, 107 ) M( in108, 108 ) M( in109, 109 ) \
  M( in110, 110 ) M( in111, 111 ) M( in112, 112 ) M( in113, 113 ) M( in114, 114 ) M( in115, 115 ) \
  M( in116, 116 ) M( in117, 117 ) M( in118, 118 ) M( in119, 119 ) M( in120, 120 ) M( in121, 121 ) \
  M( in122, 122 ) M( in123, 123 ) M( in124, 124 ) M( in125, 125 ) M( in126, 126 ) M( in127, 127 )

#define QZ_RS_ENC_DOWN_3_0( M ) \
  M( in03, 3 ) M( in02, 2 ) M( in01, 1 ) M( in00, 0 )

#define QZ_RS_ENC_DOWN_15_4( M ) \
  M( in15, 15 ) M( in14, 14 ) M( in13, 13 ) M( in12, 12 ) M( in11, 11 ) M( in10, 10 ) \
  M( in09, 9 ) M( in08, 8 ) M( in07, 7 ) M( in06, 6 ) M( in05, 5 ) M( in04, 4 )

#define QZ_RS_ENC_DOWN_31_16( M ) \
  M( in31, 31 ) M( in30, 30 ) M( in29, 29 ) M( in28, 28 ) M( in27, 27 ) M( in26, 26 ) \
  M( in25, 25 ) M( in24, 24 ) M( in23, 23 ) M( in22, 22 ) M( in21, 21 ) M( in20, 20 ) \
  M( in19, 19 ) M( in18, 18 ) M( in17, 17 ) M( in16, 16 )

#define QZ_RS_ENC_DOWN_63_32( M ) \
  M( in63, 63 ) M( in62, 62 ) M( in61, 61 ) M( in60, 60 ) M( in59, 59 ) M( in58, 58 ) \
  M( in57, 57 ) M( in56, 56 ) M( in55, 55 ) M( in54, 54 ) M( in53, 53 ) M( in52, 52 ) \
  M( in51, 51 ) M( in50, 50 ) M( in49, 49 ) M( in48, 48 ) M( in47, 47 ) M( in46, 46 ) \
  M( in45, 45 ) M( in44, 44 ) M( in43, 43 ) M( in42, 42 ) M( in41, 41 ) M( in40, 40 ) \
  M( in39, 39 ) M( in38, 38 ) M( in37, 37 ) M( in36, 36 ) M( in35, 35 ) M( in34, 34 ) \
  M( in33, 33 ) M( in32, 32 )

#define QZ_RS_ENC_DOWN_66_64( M ) \
  M( in66, 66 ) M( in65, 65 ) M( in64, 64 )

#define QZ_RS_ENC_DOWN_67( M ) \
  M( in67, 67 )

#define QZ_RS_ENC_UP_0_15( M )   QZ_RS_ENC_UP_0( M ) QZ_RS_ENC_UP_1_15( M )
#define QZ_RS_ENC_UP_16_31( M )  QZ_RS_ENC_UP_16( M ) QZ_RS_ENC_UP_17_31( M )
#define QZ_RS_ENC_UP_32_63( M )  QZ_RS_ENC_UP_32( M ) QZ_RS_ENC_UP_33_63( M )
#define QZ_RS_ENC_UP_0_31( M )   QZ_RS_ENC_UP_0_15( M ) QZ_RS_ENC_UP_16_31( M )
#define QZ_RS_ENC_UP_0_63( M )   QZ_RS_ENC_UP_0_31( M ) QZ_RS_ENC_UP_32_63( M )
#define QZ_RS_ENC_UP_64_127( M ) QZ_RS_ENC_UP_64( M ) QZ_RS_ENC_UP_65_67( M ) QZ_RS_ENC_UP_68_127( M )
#define QZ_RS_ENC_DOWN_15_0( M ) QZ_RS_ENC_DOWN_15_4( M ) QZ_RS_ENC_DOWN_3_0( M )
#define QZ_RS_ENC_DOWN_31_0( M ) QZ_RS_ENC_DOWN_31_16( M ) QZ_RS_ENC_DOWN_15_0( M )
#define QZ_RS_ENC_DOWN_63_0( M ) QZ_RS_ENC_DOWN_63_32( M ) QZ_RS_ENC_DOWN_31_0( M )
#define QZ_RS_ENC_DOWN_67_0( M ) QZ_RS_ENC_DOWN_67( M ) QZ_RS_ENC_DOWN_66_64( M ) QZ_RS_ENC_DOWN_63_0( M )

#define QZ_RS_ENC_REFS_64 \
  &in00, &in01, &in02, &in03, &in04, &in05, &in06, &in07, &in08, &in09, \
  &in10, &in11, &in12, &in13, &in14, &in15, &in16, &in17, &in18, &in19, \
  &in20, &in21, &in22, &in23, &in24, &in25, &in26, &in27, &in28, &in29, \
  &in30, &in31, &in32, &in33, &in34, &in35, &in36, &in37, &in38, &in39, \
  &in40, &in41, &in42, &in43, &in44, &in45, &in46, &in47, &in48, &in49, \
  &in50, &in51, &in52, &in53, &in54, &in55, &in56, &in57, &in58, &in59, \
  &in60, &in61, &in62, &in63
#define QZ_RS_ENC_REFS_128 \
  QZ_RS_ENC_REFS_64, \
  &in64, &in65, &in66, &in67, &in68, &in69, &in70, &in71, &in72, &in73, \
  &in74, &in75, &in76, &in77, &in78, &in79, &in80, &in81, &in82, &in83, \
  &in84, &in85, &in86, &in87, &in88, &in89, &in90, &in91, &in92, &in93, \
  &in94, &in95, &in96, &in97, &in98, &in99, &in100, &in101, &in102, &in103, \
  &in104, &in105, &in106, &in107, &in108, &in109, &in110, &in111, &in112, &in113, \
  &in114, &in115, &in116, &in117, &in118, &in119, &in120, &in121, &in122, &in123, \
  &in124, &in125, &in126, &in127

/* Step by step, on vector v of index i: */
#define QZ_RS_ENC_DECLARE( v, i ) gf_t v;
#define QZ_RS_ENC_ALIAS( v, i )   gf_t & v = slot[ i ];
#define QZ_RS_ENC_LOAD( v, i )    v = gf_ldu( data_shred[ i ] + shred_pos );
#define QZ_RS_ENC_ZERO( v, i )    v = gf_zero();
/* the load switch: case i + 1 loads data shred i, then falls through; */
#define QZ_RS_ENC_LOAD_CASE( v, i ) \
  case (i) + 1: v = gf_ldu( data_shred[ i ] + shred_pos ); __attribute__((fallthrough));
/* the transform of D data shreds, a chain that ends in QZ_RS_ENC_FULL; */
#define QZ_RS_ENC_PIVOT_IF( v, k ) \
  if constexpr( D == (k) ) { QZ_RS_ENC_PIVOT( k ); } else
/* block 0: vector k is point k, parity shred k - d, unless the shreds end
   before it; zeroed once stored, it is coefficient k of P again; */
#define QZ_RS_ENC_STORE_CASE( v, k )                          \
  case k:                                                     \
    if( total_shreds <= (k) ) break;                          \
    gf_stu( parity_shred[ (k) - d ] + shred_pos, v );         \
    v = gf_zero();                                            \
    __attribute__((fallthrough));
#define QZ_RS_ENC_SAVE( v, i )    coef[ i ] = v;
#define QZ_RS_ENC_RESTORE( v, i ) v = coef[ i ];
/* a further block: vector i is the next parity shred but i; */
#define QZ_RS_ENC_EXT_CASE( v, i )                                          \
  case (i) + 1: gf_stu( parity_shred[ parity_produced + (i) ] + shred_pos, v ); \
    __attribute__((fallthrough));
/* the members of the family that the codec's counts reach. */
#define QZ_RS_ENC_COUNT_CASE( v, k ) \
  case k: _rs_enc_columns< k >( shred_sz, data_shred, parity_shred, parity_shred_cnt ); break;

/* A further block at shift b: the values of P at b .. b+N-1, of which the
   first min( parity_remaining, |EACH| ) are stored (a larger count takes
   the highest case). */
#define QZ_RS_ENC_EXT( b, EACH ) do {                                           \
    if( !parity_remaining ) break;                                              \
    QZ_RS_ENC_EACH( QZ_RS_ENC_RESTORE )                                         \
    QZ_REEDSOL_GENERATE_FFT( QZ_RS_ENC_N, b, ALL_VARS );                        \
    switch( parity_remaining ) { default: EACH( QZ_RS_ENC_EXT_CASE ) case 0: break; } \
    ulong _step = qz_ulong_min( parity_remaining, QZ_RS_ENC_N );                \
    parity_remaining -= _step;                                                  \
    parity_produced  += _step;                                                  \
  } while( 0 );

#endif /* HEADER_qz_src_vellum_reedsol_qz_reedsol_encode_tmpl_h */

/* The further blocks of the column at shred_pos, from the coefficient
   vector of P, for the parity_remaining parity shreds from
   parity_produced on.  One body for every data count. */
static __attribute__((noinline)) void
_rs_enc_extend( gf_t const *    coef,
                uchar * const * parity_shred,
                ulong           parity_produced,
                ulong           parity_remaining,
                ulong           shred_pos ) {
  QZ_RS_ENC_EACH( QZ_RS_ENC_DECLARE )
  QZ_RS_ENC_EXTENSIONS
}

/* Every column for D data shreds and p parity shreds: the switches on the
   data count fold away, so each count runs a loop of its own. */
template< ulong D >
static __attribute__((noinline)) void
_rs_enc_columns( ulong                 shred_sz,
                 uchar const * const * data_shred,
                 uchar * const *       parity_shred,
                 ulong                 p ) {
  ulong const d                = D;
  ulong const total_shreds     = d + p;
  ulong const parity_produced  = qz_ulong_min( QZ_RS_ENC_N - d, p );
  ulong const parity_remaining = p - parity_produced;

#if QZ_RS_ENC_IN_MEMORY
  gf_t slot[ QZ_RS_ENC_N ];
  QZ_RS_ENC_EACH( QZ_RS_ENC_ALIAS )
#else
  QZ_RS_ENC_EACH( QZ_RS_ENC_DECLARE )
#endif
  for( ulong shred_pos = 0UL; shred_pos < shred_sz; ) {
    QZ_RS_ENC_FIXED ( QZ_RS_ENC_LOAD )
    QZ_RS_ENC_ZEROED( QZ_RS_ENC_ZERO )
    switch( d ) { QZ_RS_ENC_LOADS( QZ_RS_ENC_LOAD_CASE ) default: break; }

    QZ_RS_ENC_PIVOTS( QZ_RS_ENC_PIVOT_IF ) { QZ_RS_ENC_FULL; }

    switch( d ) { QZ_RS_ENC_STORES( QZ_RS_ENC_STORE_CASE ) default: break; }

    if( parity_remaining ) {
#if QZ_RS_ENC_IN_MEMORY
      gf_t const * coef = slot;
#else
      gf_t coef[ QZ_RS_ENC_N ];
      QZ_RS_ENC_EACH( QZ_RS_ENC_SAVE )
#endif
      _rs_enc_extend( coef, parity_shred, parity_produced, parity_remaining, shred_pos );
    }

    shred_pos += 32UL;
    shred_pos  = qz_ulong_if( ( shred_sz - 32UL < shred_pos ) & ( shred_pos < shred_sz ), shred_sz - 32UL, shred_pos );
  }
}

extern "C" void
QZ_RS_ENC_NAME( ulong                 shred_sz,
                uchar const * const * data_shred,
                ulong                 data_shred_cnt,
                uchar * const *       parity_shred,
                ulong                 parity_shred_cnt ) {
  switch( data_shred_cnt ) { QZ_RS_ENC_COUNTS( QZ_RS_ENC_COUNT_CASE ) default: break; }
}
