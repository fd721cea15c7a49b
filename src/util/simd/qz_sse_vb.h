/*
 * Names for single SSE2 intrinsics that load, store, clear and xor 16 bytes.
 */
#ifndef HEADER_qz_src_util_simd_qz_sse_vb_h
#define HEADER_qz_src_util_simd_qz_sse_vb_h

/* vb_t: 16 unsigned bytes.  Include through qz_sse.h. */

typedef __m128i vb_t;

#define vb_ldu( p )     _mm_loadu_si128( (__m128i const *)(p) )
/* Here and in vb_st, p must be a multiple of 16, or the access may fault. */
#define vb_ld( p )      _mm_load_si128( (__m128i const *)(p) )
#define vb_st( p, v )   _mm_store_si128( (__m128i *)(p), (v) )
#define vb_stu( p, v )  _mm_storeu_si128( (__m128i *)(p), (v) )
#define vb_zero()       _mm_setzero_si128()
#define vb_xor( a, b )  _mm_xor_si128( (a), (b) )

#endif /* HEADER_qz_src_util_simd_qz_sse_vb_h */
