#ifndef HEADER_qz_src_vellum_reedsol_qz_reedsol_pi_consts_h
#define HEADER_qz_src_vellum_reedsol_qz_reedsol_pi_consts_h

/* Constants of the erasure-locator weights (qz_reedsol_pi.cpp), computed by
   the compiler from their rules when the code is built.  C++ only: the
   weights source and its tests include it.

   Exponents are base-2 logarithms in GF(2^8) modulo 0x11D, where 2
   generates the multiplicative group of order 255. */

#include "../../util/qz_util_base.h"

#ifndef __cplusplus
#error "qz_reedsol_pi_consts.h needs C++"
#endif

/* Field product by shift-and-add. */
static constexpr uchar
qz_reedsol_pi_gf_mul( uint a, uint b ) {
  uint p = 0;
  for( ; b; b >>= 1 ) {
    if( b & 1U ) p ^= a;
    a <<= 1;
    if( a & 0x100U ) a ^= 0x11DU;
  }
  return (uchar)p;
}

/* g^e in the field. */
static constexpr uchar
qz_reedsol_pi_gf_pow( uint g, ulong e ) {
  uint p = 1;
  for( ; e; e-- ) p = qz_reedsol_pi_gf_mul( p, g );
  return (uchar)p;
}

/* Base-2 logarithms of the field elements: entry x is the logarithm of x
   (1 to 255), in 0 to 254; entry 0 is 0.  One walk over the powers of 2
   fills every entry. */
struct qz_reedsol_pi_log_t {
  uint v[ 256 ];
};

static constexpr qz_reedsol_pi_log_t
qz_reedsol_pi_gf_log_rule() {
  qz_reedsol_pi_log_t t{};
  uint p = 1;
  for( uint e = 0; e < 255; e++ ) {
    t.v[ p ] = e;
    p = qz_reedsol_pi_gf_mul( p, 2 );
  }
  return t;
}

/* fwht_l_twiddle_<n>: the Walsh-Hadamard transform modulo 255 of the
   logarithms over the points 0 to N-1.  Entry i is the sum over k < N of
   (-1)^(set bits of i AND k) times log(k), log(0) taken as 0, reduced to
   0 to 254. */
template <ulong N>
struct qz_reedsol_pi_twiddle_t {
  alignas(32) short v[ N ];
};

template <ulong N>
static constexpr qz_reedsol_pi_twiddle_t<N>
qz_reedsol_pi_twiddle_rule() {
  /* The logarithms are looked up, not searched for, so that the compiler
     evaluates the 256-point table within clang's default limit on
     constant-evaluation steps. */
  constexpr qz_reedsol_pi_log_t logs = qz_reedsol_pi_gf_log_rule();
  qz_reedsol_pi_twiddle_t<N> t{};
  for( ulong i = 0; i < N; i++ ) {
    long sum = 0;
    for( ulong k = 1; k < N; k++ ) {
      long l = (long)logs.v[ k ];
      sum += ( __builtin_popcountl( i & k ) & 1 ) ? -l : l;
    }
    t.v[ i ] = (short)( ( sum % 255 + 255 ) % 255 );
  }
  return t;
}

/* Base of the exponentiation for a window of N points: g = 2^(256/N), the
   N-th root of 2 (N * 256/N = 256 = 1 mod 255), so g^(N x) = 2^x and the
   division of the convolution by N costs nothing. */
static constexpr uchar
qz_reedsol_pi_base( ulong n ) {
  return qz_reedsol_pi_gf_pow( 2, 256UL / n );
}

/* Power table of base g: g^0 to g^15, once in each 128-bit half. */
struct qz_reedsol_pi_pow_t {
  alignas(32) uchar v[ 32 ];
};

static constexpr qz_reedsol_pi_pow_t
qz_reedsol_pi_pow_rule( uint g ) {
  qz_reedsol_pi_pow_t t{};
  for( ulong i = 0; i < 32; i++ ) t.v[ i ] = qz_reedsol_pi_gf_pow( g, i & 15 );
  return t;
}

/* Multiplier for exponent bit b (4 to 7) of base g: g^(2^b). */
static constexpr uchar
qz_reedsol_pi_bit_mul( uint g, uint b ) {
  return qz_reedsol_pi_gf_pow( g, 1UL << b );
}

#endif /* HEADER_qz_src_vellum_reedsol_qz_reedsol_pi_consts_h */
