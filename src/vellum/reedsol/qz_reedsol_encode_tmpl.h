/* The body of a parity encoder of transform size N, included once by each
   encoder's source after it defines:

     QZ_RS_ENC_N          the transform size, a literal (16, 32, 64 or 128)
     QZ_RS_ENC_NAME       the encoder's name
     QZ_RS_ENC_IN_MEMORY  1 when the working vectors are the elements of one
                          array, as the members whose pivot kernels take
                          their addresses want them, else 0; it also chooses
                          the shape of the member (below)
     ALL_VARS             the N working vectors in00 .. in(N-1), in order
     QZ_RS_ENC_COUNTS     M( v, d, x ) for every data count d of the member
     QZ_RS_ENC_EACH       M( v, i, x ) for every working vector v, index i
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
     QZ_RS_ENC_EXTENSION_1  for vectors in registers, the first further
                          block, QZ_RS_ENC_EXT_IN_PLACE( shift, EACH )
     QZ_RS_ENC_EXTENSIONS the further blocks that start from a copy of the
                          coefficient vector (those after the first for
                          vectors in registers, all of them for vectors in
                          memory), QZ_RS_ENC_EXT( shift, EACH ) each

   EACH is the vectors that a further block may store, the highest first.
   The lists of vectors are runs of the generated working-vector lists
   (QZ_REEDSOL_PRIVATE_LANES_*, qz_reedsol_fft.h), whose third argument x
   the steps here do not use.

   Per byte lane, with P the polynomial of degree below d through the data
   (data shred i the value at point i, the field element i): the loads put
   P(i) in vector i for i < d and zero above, which are P's coefficients
   d .. N-1 in the basis of the additive transform (P has degree below d).
   The pivot transform with d known values (the inverse transform when
   d = N) turns that into the coefficients 0 .. d-1 below d and the values
   P(d) .. P(N-1) above: parity shreds 0 .. N-d-1, stored in ascending
   order and zeroed, which leaves the whole coefficient vector.  Every
   further block of up to N parity shreds is the forward transform of that
   vector at shift kN, whose vector i is P(kN + i), stored from the highest
   parity shred down.  A block runs only while parity remains, and stores
   only what remains; the outputs that no store reads are left out of the
   last block's transform by the compiler.

   The shreds are handled in columns of 32 bytes, the last one moved back
   to end at shred_sz (overlapping the one before when shred_sz is not a
   multiple of 32; those bytes are written again with the same values).
   Every data byte of a column is read before its first parity byte is
   written.  What a column does depends on d and p alone, so the choices by
   d are made when the code is built, in a body for each data count:

   - Vectors in registers (16 and 32 points): the member is one function
     and calls nothing.  Its column loop enters the body of its data count,
     which loads, transforms and stores block 0, then transforms the first
     further block in place on the coefficient vector that block 0 leaves,
     keeping a copy of it only when more blocks follow.  The blocks after
     the first, the same for every count, come after the bodies and start
     from that copy; they serve only codes that reach point 2N, so they are
     marked unlikely and the compiler gives its registers to the bodies.
   - Vectors in memory (64 and 128 points): each data count has a column
     loop of its own, which calls the count's pivot kernel; the further
     blocks, the same for every count, are one routine that the loops
     call, on copies of the array.

   Nothing is tested, returned or logged; shred_sz is 0 or at least 32, p
   at most 67, and a data count outside the member's range writes
   nothing. */

#include "qz_reedsol_fft.h"

#ifndef HEADER_qz_src_vellum_reedsol_qz_reedsol_encode_tmpl_h
#define HEADER_qz_src_vellum_reedsol_qz_reedsol_encode_tmpl_h

/* Step by step, on vector v of index i: */
#define QZ_RS_ENC_DECLARE( v, i, x ) gf_t v;
#define QZ_RS_ENC_ALIAS( v, i, x )   gf_t & v = slot[ i ];
#define QZ_RS_ENC_LOAD( v, i, x )    v = gf_ldu( data_shred[ i ] + shred_pos );
#define QZ_RS_ENC_ZERO( v, i, x )    v = gf_zero();
/* the load switch: case i + 1 loads data shred i, then falls through; */
#define QZ_RS_ENC_LOAD_CASE( v, i, x ) \
  case (i) + 1: v = gf_ldu( data_shred[ i ] + shred_pos ); __attribute__((fallthrough));
/* the transform of D data shreds, a chain that ends in QZ_RS_ENC_FULL; */
#define QZ_RS_ENC_PIVOT_IF( v, k, x ) \
  if constexpr( D == (k) ) { QZ_RS_ENC_PIVOT( k ); } else
/* block 0: vector k is point k, parity shred k - d, unless the shreds end
   before it; zeroed once stored, it is coefficient k of P again; */
#define QZ_RS_ENC_STORE_CASE( v, k, x )                       \
  case k:                                                     \
    if( total_shreds <= (k) ) break;                          \
    gf_stu( parity_shred[ (k) - d ] + shred_pos, v );         \
    v = gf_zero();                                            \
    __attribute__((fallthrough));
#define QZ_RS_ENC_SAVE( v, i, x )    coef[ i ] = v;
#define QZ_RS_ENC_RESTORE( v, i, x ) v = coef[ i ];
#define QZ_RS_ENC_CLEAR( v, i, x )   coef[ i ] = gf_zero();
/* a further block: vector i is the next parity shred but i; */
#define QZ_RS_ENC_EXT_CASE( v, i, x )                                       \
  case (i) + 1: gf_stu( parity_shred[ parity_produced + (i) ] + shred_pos, v ); \
    __attribute__((fallthrough));
/* A further block at shift b: the values of P at b .. b+N-1, of which the
   first min( parity_remaining, |EACH| ) are stored (a larger count takes
   the highest case).  QZ_RS_ENC_EXT transforms a copy of the coefficient
   vector in coef, QZ_RS_ENC_EXT_IN_PLACE the vectors themselves, which
   hold it. */
#define QZ_RS_ENC_EXT( b, EACH ) \
  QZ_RS_ENC_EXT_FROM( b, EACH, QZ_RS_ENC_EACH( QZ_RS_ENC_RESTORE, 0 ) )
#define QZ_RS_ENC_EXT_IN_PLACE( b, EACH ) \
  QZ_RS_ENC_EXT_FROM( b, EACH, )
#define QZ_RS_ENC_EXT_FROM( b, EACH, INPUT ) do {                               \
    if( !parity_remaining ) break;                                              \
    INPUT                                                                       \
    QZ_REEDSOL_GENERATE_FFT( QZ_RS_ENC_N, b, ALL_VARS );                        \
    switch( parity_remaining ) { default: EACH( QZ_RS_ENC_EXT_CASE, 0 ) case 0: break; } \
    ulong _step = qz_ulong_min( parity_remaining, QZ_RS_ENC_N );                \
    parity_remaining -= _step;                                                  \
    parity_produced  += _step;                                                  \
  } while( 0 );

#endif /* HEADER_qz_src_vellum_reedsol_qz_reedsol_encode_tmpl_h */

/* The further blocks of the column at shred_pos that start from the
   coefficient vector of P in coef, for the parity_remaining parity shreds
   from parity_produced on: one body for every data count.  The members
   with vectors in registers take it inline for the blocks after the
   first, coef a copy of the vector; the column loops of the others call
   it with their working array. */
#if QZ_RS_ENC_IN_MEMORY
#define QZ_RS_ENC_EXTEND_INLINE __attribute__((noinline))
#else
#define QZ_RS_ENC_EXTEND_INLINE inline __attribute__((always_inline))
#endif
static QZ_RS_ENC_EXTEND_INLINE void
_rs_enc_extend( gf_t const *    coef,
                uchar * const * parity_shred,
                ulong           parity_produced,
                ulong           parity_remaining,
                ulong           shred_pos ) {
  QZ_RS_ENC_EACH( QZ_RS_ENC_DECLARE, 0 )
  QZ_RS_ENC_EXTENSIONS
}

#if !QZ_RS_ENC_IN_MEMORY

/* The column at shred_pos for D data shreds, up to its first further
   block: the switches on the data count fold away.  When a second further
   block follows, the coefficient vector is copied to coef first. */
template< ulong D >
static inline __attribute__((always_inline)) void
_rs_enc_column( uchar const * const * data_shred,
                uchar * const *       parity_shred,
                ulong                 total_shreds,
                ulong                 parity_beyond,
                ulong                 shred_pos,
                gf_t *                coef ) {
  ulong const d = D;
  QZ_RS_ENC_EACH( QZ_RS_ENC_DECLARE, 0 )
  QZ_RS_ENC_FIXED ( QZ_RS_ENC_LOAD, 0 )
  QZ_RS_ENC_ZEROED( QZ_RS_ENC_ZERO, 0 )
  switch( d ) { QZ_RS_ENC_LOADS( QZ_RS_ENC_LOAD_CASE, 0 ) default: break; }

  QZ_RS_ENC_PIVOTS( QZ_RS_ENC_PIVOT_IF, 0 ) { QZ_RS_ENC_FULL; }

  switch( d ) { QZ_RS_ENC_STORES( QZ_RS_ENC_STORE_CASE, 0 ) default: break; }

  if( parity_beyond ) {
    if( parity_beyond > QZ_RS_ENC_N ) { QZ_RS_ENC_EACH( QZ_RS_ENC_SAVE, 0 ) }
    ulong parity_produced  = QZ_RS_ENC_N - d;
    ulong parity_remaining = parity_beyond;
    QZ_RS_ENC_EXTENSION_1
  }
}

/* the body of each data count of the member. */
#define QZ_RS_ENC_COUNT_CASE( v, k, x ) \
  case k: _rs_enc_column< k >( data_shred, parity_shred, total_shreds, parity_beyond, shred_pos, coef ); break;

extern "C" void
QZ_RS_ENC_NAME( ulong                 shred_sz,
                uchar const * const * data_shred,
                ulong                 data_shred_cnt,
                uchar * const *       parity_shred,
                ulong                 parity_shred_cnt ) {
  ulong const d             = data_shred_cnt;
  ulong const total_shreds  = d + parity_shred_cnt;
  ulong const parity_first  = qz_ulong_min( QZ_RS_ENC_N - d, parity_shred_cnt );
  ulong const parity_beyond = parity_shred_cnt - parity_first;

  /* Written by a column whenever its blocks after the first read it (the
     same counts decide both); cleared once, vector by vector (an
     initialiser could become a call of memset), so that the compiler sees
     it written on every path. */
  gf_t coef[ QZ_RS_ENC_N ];
  QZ_RS_ENC_EACH( QZ_RS_ENC_CLEAR, 0 )
  for( ulong shred_pos = 0UL; shred_pos < shred_sz; ) {
    switch( d ) { QZ_RS_ENC_COUNTS( QZ_RS_ENC_COUNT_CASE, 0 ) default: return; }
    if( parity_beyond > QZ_RS_ENC_N ) [[unlikely]] {
      _rs_enc_extend( coef, parity_shred, parity_first + QZ_RS_ENC_N, parity_beyond - QZ_RS_ENC_N, shred_pos );
    }

    shred_pos += 32UL;
    shred_pos  = qz_ulong_if( ( shred_sz - 32UL < shred_pos ) & ( shred_pos < shred_sz ), shred_sz - 32UL, shred_pos );
  }
}

#else /* QZ_RS_ENC_IN_MEMORY */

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

  gf_t slot[ QZ_RS_ENC_N ];
  QZ_RS_ENC_EACH( QZ_RS_ENC_ALIAS, 0 )
  for( ulong shred_pos = 0UL; shred_pos < shred_sz; ) {
    QZ_RS_ENC_FIXED ( QZ_RS_ENC_LOAD, 0 )
    QZ_RS_ENC_ZEROED( QZ_RS_ENC_ZERO, 0 )
    switch( d ) { QZ_RS_ENC_LOADS( QZ_RS_ENC_LOAD_CASE, 0 ) default: break; }

    QZ_RS_ENC_PIVOTS( QZ_RS_ENC_PIVOT_IF, 0 ) { QZ_RS_ENC_FULL; }

    switch( d ) { QZ_RS_ENC_STORES( QZ_RS_ENC_STORE_CASE, 0 ) default: break; }

    if( parity_remaining ) _rs_enc_extend( slot, parity_shred, parity_produced, parity_remaining, shred_pos );

    shred_pos += 32UL;
    shred_pos  = qz_ulong_if( ( shred_sz - 32UL < shred_pos ) & ( shred_pos < shred_sz ), shred_sz - 32UL, shred_pos );
  }
}

/* the column loop of each data count of the member. */
#define QZ_RS_ENC_COUNT_CASE( v, k, x ) \
  case k: _rs_enc_columns< k >( shred_sz, data_shred, parity_shred, parity_shred_cnt ); break;

extern "C" void
QZ_RS_ENC_NAME( ulong                 shred_sz,
                uchar const * const * data_shred,
                ulong                 data_shred_cnt,
                uchar * const *       parity_shred,
                ulong                 parity_shred_cnt ) {
  switch( data_shred_cnt ) { QZ_RS_ENC_COUNTS( QZ_RS_ENC_COUNT_CASE, 0 ) default: break; }
}

#endif /* QZ_RS_ENC_IN_MEMORY */
