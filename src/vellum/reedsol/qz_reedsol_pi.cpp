/* Erasure-locator weights, computed without a loop over the erased points.

   Let L(k) be the base-2 logarithm of the field element k (L(0) = 0) and E
   the erased points.  The logarithm of every weight is, up to sign, the sum
   over j in E of L(i XOR j): the XOR-convolution of the mask with L.  A
   Walsh-Hadamard transform over the integers modulo 255 turns it into a
   pointwise product: transform the mask, multiply by the transform of L
   (a fixed table), transform again, which gives N times the convolution.
   For a kept point every term is the logarithm of a nonzero factor; for an
   erased point the term j = i adds L(0) = 0 and the sum is negated, giving
   the inverse.  A final exponentiation to the base g = 2^(256/N) absorbs
   the factor N, since g^(N x) = 2^x.

   Residues modulo 255 live one per byte in one's-complement form: every
   byte value is a residue and 0 and 255 both stand for 0, which no step
   needs to tell apart (g^255 = g^0 = 1).

   Point i is byte i mod 32 of vector i/32.  Every member is straight-line
   code over whole vectors; the cost does not depend on the mask. */

#include "qz_reedsol_private.h"
#include "qz_reedsol_pi_consts.h"

/* Exponents are kept in byte lanes; no other method is built. */
#define QZ_REEDSOL_PI_USE_SHORT 0

#define QZ_PI_INLINE static inline __attribute__((always_inline))

/* a + b modulo 255, in 0 to 255: the byte sum, plus one where it wrapped. */
QZ_PI_INLINE wb_t
add_mod_255( wb_t a, wb_t b ) {
  wb_t s = wb_add( a, b );
  return wb_sub( s, wb_lt( s, a ) ); /* 0xFF is -1 */
}

/* One level of the transform on a vector whose pairs (x, y) are formed
   with `partner` (x's partner is y and y's is x): x becomes x + y and y
   becomes -y + x.  `upper` is 0xFF at the elements that play y; negation
   modulo 255 is the complement. */
QZ_PI_INLINE wb_t
fwht_step( wb_t v, wb_t partner, wb_t upper ) {
  return add_mod_255( wb_xor( v, upper ), partner );
}

/* The level whose pairs are whole vectors: (x, y) becomes (x + y, -y + x). */
QZ_PI_INLINE void
fwht_pair( wb_t * x, wb_t * y ) {
  wb_t s = add_mod_255( *x, *y );
  *y = fwht_step( *y, *x, wb_bcast( 0xFF ) );
  *x = s;
}

/* The elements that play y at each level inside a vector (pairs i, i + h). */
#define FWHT_UPPER_1  wb_bcast_pair( 0x00, 0xFF )                        /* odd bytes */
#define FWHT_UPPER_2  _mm256_set1_epi32( (int)0xFFFF0000 )              /* 16-bit units 1, 3, 5, 7 of each half */
#define FWHT_UPPER_4  _mm256_set1_epi64x( (long)0xFFFFFFFF00000000UL )  /* 32-bit units 1, 3, 5, 7 */
#define FWHT_UPPER_8  _mm256_setr_epi64x( 0L, -1L, 0L, -1L )            /* 32-bit units 2, 3, 6, 7 */
#define FWHT_UPPER_16 _mm256_setr_epi64x( 0L, 0L, -1L, -1L )            /* the upper half */

/* QZ_REEDSOL_FWHT_<n>: the unnormalised Walsh-Hadamard transform modulo 255
   of n residues, in place, in natural order: v'[i] = sum over j of
   (-1)^(set bits of i AND j) v[j].  Levels h = n/2 down to 1; the pair
   (i, i + h) becomes (v[i] + v[i+h], -v[i+h] + v[i]).  The 16-point form
   works on each 128-bit half of its vector separately (the lower half
   holds the points); the larger forms combine whole vectors and then
   transform each half of their vector list. */
#define QZ_REEDSOL_FWHT_16( v ) do {                                        \
    (v) = fwht_step( (v), wb_exch_adj_oct ( (v) ), FWHT_UPPER_8 );          \
    (v) = fwht_step( (v), wb_exch_adj_quad( (v) ), FWHT_UPPER_4 );          \
    (v) = fwht_step( (v), wb_exch_adj_pair( (v) ), FWHT_UPPER_2 );          \
    (v) = fwht_step( (v), wb_exch_adj     ( (v) ), FWHT_UPPER_1 );          \
  } while( 0 )

#define QZ_REEDSOL_FWHT_32( v ) do {                                        \
    (v) = fwht_step( (v), wb_exch_half( (v) ), FWHT_UPPER_16 );             \
    QZ_REEDSOL_FWHT_16( v );                                                \
  } while( 0 )

#define QZ_REEDSOL_FWHT_64( v0, v1 ) do {                                   \
    fwht_pair( &(v0), &(v1) );                                              \
    QZ_REEDSOL_FWHT_32( v0 ); QZ_REEDSOL_FWHT_32( v1 );                     \
  } while( 0 )

#define QZ_REEDSOL_FWHT_128( v0, v1, v2, v3 ) do {                          \
    fwht_pair( &(v0), &(v2) ); fwht_pair( &(v1), &(v3) );                   \
    QZ_REEDSOL_FWHT_64( v0, v1 ); QZ_REEDSOL_FWHT_64( v2, v3 );             \
  } while( 0 )

#define QZ_REEDSOL_FWHT_256( v0, v1, v2, v3, v4, v5, v6, v7 ) do {          \
    fwht_pair( &(v0), &(v4) ); fwht_pair( &(v1), &(v5) );                   \
    fwht_pair( &(v2), &(v6) ); fwht_pair( &(v3), &(v7) );                   \
    QZ_REEDSOL_FWHT_128( v0, v1, v2, v3 ); QZ_REEDSOL_FWHT_128( v4, v5, v6, v7 ); \
  } while( 0 )

/* x modulo 255, in 0 to 254, for every 16-bit x read as unsigned:
   q = x / 255 (rounded down) is the high half of x * 0x8081 shifted right
   by 7, and x - 255 q = x + q modulo 256.  The high multiply must be the
   unsigned one: x reaches 64770 and 0x8081 is negative as a signed lane. */
QZ_PI_INLINE ws_t
ws_mod255( ws_t x ) {
  ws_t q = ws_shru( ws_mulhi_u( x, ws_bcast( 0x8081 ) ), 7 );
  return ws_and( ws_add( x, q ), ws_bcast( 0x00FF ) );
}

/* The sixteen lanes of a (0 to 255 each) as bytes 0 to 15 and those of b as
   bytes 16 to 31.  The pack interleaves the 64-bit groups of a and b per
   128-bit half; the permutation puts them back in order. */
QZ_PI_INLINE wb_t
compact_ws( ws_t a, ws_t b ) {
  return _mm256_permute4x64_epi64( _mm256_packus_epi16( a, b ), 0xD8 );
}

/* The lanes of residues e times the twiddle entries tw[0..15], modulo 255.
   The product is at most 255 * 254 and fits 16 unsigned bits. */
QZ_PI_INLINE ws_t
mul_twiddle( ws_t e, short const * tw ) {
  return ws_mod255( ws_mullo( e, ws_ld( tw ) ) );
}

/* Negates the exponents of erased points (mask byte not 0). */
QZ_PI_INLINE wb_t
negate_erased( wb_t s, wb_t mask ) {
  return wb_xor( s, wb_ne( mask, wb_zero() ) );
}

/* g^s in every byte, g = G: the power table entry for the low four bits,
   then for each bit b = 4 to 7 that is set, a product by g^(2^b).  Shifting
   each 16-bit lane left by 7 - b brings bit b of both its bytes to their
   top bits, which select the blend.  G is a literal and the multipliers
   are constant expressions, so every product is a constant multiply (a
   call in an ordinary expression may be left to run, a loop of up to 128
   field products, at every call). */
template <uint G>
QZ_PI_INLINE wb_t
exp_g( wb_t s ) {
  static constexpr qz_reedsol_pi_pow_t pow = qz_reedsol_pi_pow_rule( G );
  constexpr uchar m4 = qz_reedsol_pi_bit_mul( G, 4 );
  constexpr uchar m5 = qz_reedsol_pi_bit_mul( G, 5 );
  constexpr uchar m6 = qz_reedsol_pi_bit_mul( G, 6 );
  constexpr uchar m7 = qz_reedsol_pi_bit_mul( G, 7 );
  wb_t r = wb_shuffle( wb_ld( pow.v ), wb_and( s, wb_bcast( 0x0F ) ) );
  r = wb_blend( r, GF_MUL( r, m4 ), ws_shl( s, 3 ) );
  r = wb_blend( r, GF_MUL( r, m5 ), ws_shl( s, 2 ) );
  r = wb_blend( r, GF_MUL( r, m6 ), ws_shl( s, 1 ) );
  r = wb_blend( r, GF_MUL( r, m7 ), s );
  return r;
}

/* Steps shared by the members of 32 points and more, over their V vectors:
   load the mask (kept for the negation), and, once transformed, multiply by
   the twiddles and pack; after the second transform, negate and
   exponentiate into the output. */
template <ulong V>
QZ_PI_INLINE void
load_mask( wb_t * mask, wb_t * v, uchar const * is_erased ) {
#pragma GCC unroll 8
  for( ulong k = 0; k < V; k++ ) {
    mask[ k ] = wb_ld( is_erased + 32 * k );
    v[ k ]    = mask[ k ];
  }
}

template <ulong V>
QZ_PI_INLINE void
twiddle_all( wb_t * v, short const * tw ) {
#pragma GCC unroll 8
  for( ulong k = 0; k < V; k++ ) {
    v[ k ] = compact_ws( mul_twiddle( ws_widen_lo( v[ k ] ), tw + 32 * k      ),
                         mul_twiddle( ws_widen_hi( v[ k ] ), tw + 32 * k + 16 ) );
  }
}

template <ulong V, uint G>
QZ_PI_INLINE void
store_weights( uchar * output, wb_t const * v, wb_t const * mask ) {
#pragma GCC unroll 8
  for( ulong k = 0; k < V; k++ ) wb_st( output + 32 * k, exp_g<G>( negate_erased( v[ k ], mask[ k ] ) ) );
}

static constexpr qz_reedsol_pi_twiddle_t<  16 > fwht_l_twiddle_16  = qz_reedsol_pi_twiddle_rule<  16 >();
static constexpr qz_reedsol_pi_twiddle_t<  32 > fwht_l_twiddle_32  = qz_reedsol_pi_twiddle_rule<  32 >();
static constexpr qz_reedsol_pi_twiddle_t<  64 > fwht_l_twiddle_64  = qz_reedsol_pi_twiddle_rule<  64 >();
static constexpr qz_reedsol_pi_twiddle_t< 128 > fwht_l_twiddle_128 = qz_reedsol_pi_twiddle_rule< 128 >();
static constexpr qz_reedsol_pi_twiddle_t< 256 > fwht_l_twiddle_256 = qz_reedsol_pi_twiddle_rule< 256 >();

extern "C" {

void
qz_reedsol_private_gen_pi_16( uchar const * is_erased, uchar * output ) {
  /* The 16 points in the lower half; the upper half is transformed along
     but never multiplied in or stored. */
  wb_t mask = wb_ldu_lo( is_erased );
  wb_t v    = mask;
  QZ_REEDSOL_FWHT_16( v );
  v = compact_ws( mul_twiddle( ws_widen_lo( v ), fwht_l_twiddle_16.v ), ws_zero() );
  QZ_REEDSOL_FWHT_16( v );
  wb_st_lo( output, exp_g< qz_reedsol_pi_base( 16 ) >( negate_erased( v, mask ) ) );
}

void
qz_reedsol_private_gen_pi_32( uchar const * is_erased, uchar * output ) {
  wb_t mask[ 1 ], v[ 1 ];
  load_mask<1>( mask, v, is_erased );
  QZ_REEDSOL_FWHT_32( v[0] );
  twiddle_all<1>( v, fwht_l_twiddle_32.v );
  QZ_REEDSOL_FWHT_32( v[0] );
  store_weights< 1, qz_reedsol_pi_base( 32 ) >( output, v, mask );
}

void
qz_reedsol_private_gen_pi_64( uchar const * is_erased, uchar * output ) {
  wb_t mask[ 2 ], v[ 2 ];
  load_mask<2>( mask, v, is_erased );
  QZ_REEDSOL_FWHT_64( v[0], v[1] );
  twiddle_all<2>( v, fwht_l_twiddle_64.v );
  QZ_REEDSOL_FWHT_64( v[0], v[1] );
  store_weights< 2, qz_reedsol_pi_base( 64 ) >( output, v, mask );
}

void
qz_reedsol_private_gen_pi_128( uchar const * is_erased, uchar * output ) {
  wb_t mask[ 4 ], v[ 4 ];
  load_mask<4>( mask, v, is_erased );
  QZ_REEDSOL_FWHT_128( v[0], v[1], v[2], v[3] );
  twiddle_all<4>( v, fwht_l_twiddle_128.v );
  QZ_REEDSOL_FWHT_128( v[0], v[1], v[2], v[3] );
  store_weights< 4, qz_reedsol_pi_base( 128 ) >( output, v, mask );
}

void
qz_reedsol_private_gen_pi_256( uchar const * is_erased, uchar * output ) {
  wb_t mask[ 8 ], v[ 8 ];
  load_mask<8>( mask, v, is_erased );
  QZ_REEDSOL_FWHT_256( v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7] );
  twiddle_all<8>( v, fwht_l_twiddle_256.v );
  QZ_REEDSOL_FWHT_256( v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7] );
  store_weights< 8, qz_reedsol_pi_base( 256 ) >( output, v, mask );
}

} /* extern "C" */
