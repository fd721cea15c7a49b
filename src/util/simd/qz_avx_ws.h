#ifndef HEADER_qz_src_util_simd_qz_avx_ws_h
#define HEADER_qz_src_util_simd_qz_avx_ws_h

/* ws_t: 16 signed 16-bit lanes.  Include through qz_avx.h. */

typedef __m256i ws_t;

#define ws_ld( p )      _mm256_load_si256( (__m256i const *)(p) )
#define ws_ldu( p )     _mm256_loadu_si256( (__m256i const *)(p) )
#define ws_st( p, v )   _mm256_store_si256( (__m256i *)(p), (v) )
#define ws_bcast( s )   _mm256_set1_epi16( (short)(s) )
#define ws_zero()       _mm256_setzero_si256()
#define ws_add( a, b )  _mm256_add_epi16( (a), (b) )
#define ws_sub( a, b )  _mm256_sub_epi16( (a), (b) )
#define ws_and( a, b )  _mm256_and_si256( (a), (b) )
#define ws_or( a, b )   _mm256_or_si256( (a), (b) )
#define ws_xor( a, b )  _mm256_xor_si256( (a), (b) )
#define ws_mullo( a, b ) _mm256_mullo_epi16( (a), (b) )
#define ws_mulhi( a, b ) _mm256_mulhi_epi16( (a), (b) )
/* Unsigned high multiply: the 16-bit lanes read as unsigned values. */
#define ws_mulhi_u( a, b ) _mm256_mulhi_epu16( (a), (b) )
/* Every lane shifted left, or right logically (as unsigned), by a constant. */
#define ws_shl( a, n )  _mm256_slli_epi16( (a), (n) )
#define ws_shru( a, n ) _mm256_srli_epi16( (a), (n) )
/* Bytes 0 to 15 (ws_widen_lo) or 16 to 31 (ws_widen_hi) of a wb_t,
   zero-extended into the 16 lanes in order. */
#define ws_widen_lo( b ) _mm256_cvtepu8_epi16( _mm256_castsi256_si128( (b) ) )
#define ws_widen_hi( b ) _mm256_cvtepu8_epi16( _mm256_extracti128_si256( (b), 1 ) )

#endif /* HEADER_qz_src_util_simd_qz_avx_ws_h */
