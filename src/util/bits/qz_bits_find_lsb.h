#ifndef HEADER_qz_src_util_bits_qz_bits_find_lsb_h
#define HEADER_qz_src_util_bits_qz_bits_find_lsb_h

/* Index of the lowest (highest) set bit; x must not be 0.  One instruction
   each (tzcnt / lzcnt with BMI). */

#include "../qz_util_base.h"

static inline int qz_uint_find_lsb ( uint  x ) { return __builtin_ctz ( x ); }
static inline int qz_ulong_find_lsb( ulong x ) { return __builtin_ctzl( x ); }
static inline int qz_uint_find_msb ( uint  x ) { return 31 - __builtin_clz ( x ); }
static inline int qz_ulong_find_msb( ulong x ) { return 63 - __builtin_clzl( x ); }

#endif /* HEADER_qz_src_util_bits_qz_bits_find_lsb_h */
