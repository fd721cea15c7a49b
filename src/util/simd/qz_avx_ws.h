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

#endif /* HEADER_qz_src_util_simd_qz_avx_ws_h */
