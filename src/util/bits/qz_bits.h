/*
 * Supplies min/max, selection, power-of-two alignment, bit counts, byte swaps, rotations, absolute
 * values and a 64-bit mixer as stateless inline functions. The type name is pasted into each
 * generated name, so callers pick the width by name, as in qz_ulong_min.
 */
#ifndef HEADER_qz_src_util_bits_qz_bits_h
#define HEADER_qz_src_util_bits_qz_bits_h

/* Scalar bit helpers.  One template, instantiated per integer type; every
   helper is pure and expands in place. */

#include "../qz_util_base.h"

/* Alignment a must be a power of two, since a-1 serves as the mask of low bits: aligning 13 up to
   8 gives (13+7) & ~7 = 16. Rounding up can wrap: uchar 250 aligned to 16 gives 0. */
#define QZ_BITS_IMPL( T, w )                                                   \
static inline T qz_##T##_min( T x, T y ) { return x < y ? x : y; }            \
static inline T qz_##T##_max( T x, T y ) { return x > y ? x : y; }            \
static inline T qz_##T##_if( int c, T t, T f ) { return c ? t : f; }          \
static inline int qz_##T##_is_aligned( T x, T a ) {                            \
  return !( x & (T)( a - (T)1 ) );                                             \
}                                                                              \
static inline T qz_##T##_align_up( T x, T a ) {                                \
  return (T)( ( x + (T)( a - (T)1 ) ) & (T)~(T)( a - (T)1 ) );                 \
}                                                                              \
static inline T qz_##T##_align_dn( T x, T a ) {                                \
  return (T)( x & (T)~(T)( a - (T)1 ) );                                       \
}

QZ_BITS_IMPL( uchar,  8  )
QZ_BITS_IMPL( ushort, 16 )
QZ_BITS_IMPL( uint,   32 )
QZ_BITS_IMPL( ulong,  64 )
QZ_BITS_IMPL( char,   8  )
QZ_BITS_IMPL( short,  16 )
QZ_BITS_IMPL( int,    32 )
QZ_BITS_IMPL( long,   64 )

#undef QZ_BITS_IMPL

static inline int qz_uint_popcnt ( uint  x ) { return __builtin_popcount  ( x ); }
static inline int qz_ulong_popcnt( ulong x ) { return __builtin_popcountl ( x ); }

static inline ushort qz_ushort_bswap( ushort x ) { return __builtin_bswap16( x ); }
static inline uint   qz_uint_bswap  ( uint   x ) { return __builtin_bswap32( x ); }
static inline ulong  qz_ulong_bswap ( ulong  x ) { return __builtin_bswap64( x ); }

static inline uint
qz_uint_rotate_left( uint x, int n ) {
  /* Masking both counts keeps each shift below 32, so n = 0 yields x instead of an undefined shift
     by 32. A negative n rotates the other way. */
  return ( x << ( n & 31 ) ) | ( x >> ( ( -n ) & 31 ) );
}

static inline uint
qz_uint_rotate_right( uint x, int n ) {
  return ( x >> ( n & 31 ) ) | ( x << ( ( -n ) & 31 ) );
}

static inline ulong
qz_ulong_rotate_left( ulong x, int n ) {
  return ( x << ( n & 63 ) ) | ( x >> ( ( -n ) & 63 ) );
}

static inline uint
qz_int_abs( int x ) {
  /* m is all ones for negative x, else 0, so adding and xoring negates without a branch: -5
     becomes ...FA, then 5. INT_MIN gives 2^31, which fits the unsigned result. */
  uint m = (uint)( x >> 31 );
  return ( (uint)x + m ) ^ m;
}

static inline ulong
qz_long_abs( long x ) {
  ulong m = (ulong)( x >> 63 );
  return ( (ulong)x + m ) ^ m;
}

/* 64-bit finaliser of MurmurHash3: a bijection on 64-bit values. */
static inline ulong
qz_ulong_hash( ulong x ) {
  /* Each xor-shift and each odd multiplication is invertible, so distinct inputs never collide; 0
     maps to 0. */
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdUL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53UL;
  x ^= x >> 33;
  return x;
}

#include "qz_bits_find_lsb.h"

#endif /* HEADER_qz_src_util_bits_qz_bits_h */
