#ifndef HEADER_qz_src_util_simd_qz_avx_wb_h
#define HEADER_qz_src_util_simd_qz_avx_wb_h

/* wb_t: 32 unsigned bytes, lane 0 at the lowest address.  Include through
   qz_avx.h. */

typedef __m256i wb_t;

#define wb( b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15,       \
            b16,b17,b18,b19,b20,b21,b22,b23,b24,b25,b26,b27,b28,b29,b30,b31 )          \
  _mm256_setr_epi8( (char)(b0), (char)(b1), (char)(b2), (char)(b3), (char)(b4),          \
                    (char)(b5), (char)(b6), (char)(b7), (char)(b8), (char)(b9),          \
                    (char)(b10),(char)(b11),(char)(b12),(char)(b13),(char)(b14),         \
                    (char)(b15),(char)(b16),(char)(b17),(char)(b18),(char)(b19),         \
                    (char)(b20),(char)(b21),(char)(b22),(char)(b23),(char)(b24),         \
                    (char)(b25),(char)(b26),(char)(b27),(char)(b28),(char)(b29),         \
                    (char)(b30),(char)(b31) )

#define wb_bcast( b )            _mm256_set1_epi8( (char)(b) )
#define wb_bcast_pair( b0, b1 )  _mm256_set1_epi16( (short)( ( (ushort)(uchar)(b1) << 8 ) | (ushort)(uchar)(b0) ) )
#define wb_zero()                _mm256_setzero_si256()

#define wb_ld( p )      _mm256_load_si256( (__m256i const *)(p) )
#define wb_ldu( p )     _mm256_loadu_si256( (__m256i const *)(p) )
#define wb_st( p, v )   _mm256_store_si256( (__m256i *)(p), (v) )
#define wb_stu( p, v )  _mm256_storeu_si256( (__m256i *)(p), (v) )

#define wb_add( a, b )  _mm256_add_epi8( (a), (b) )
#define wb_sub( a, b )  _mm256_sub_epi8( (a), (b) )
#define wb_and( a, b )  _mm256_and_si256( (a), (b) )
#define wb_or( a, b )   _mm256_or_si256( (a), (b) )
#define wb_xor( a, b )  _mm256_xor_si256( (a), (b) )

/* Bytewise logical right shift by a constant: shift 16-bit units, then mask
   off the bits that crossed from the neighbouring byte. */
#define wb_shr( a, n )  _mm256_and_si256( _mm256_srli_epi16( (a), (n) ), wb_bcast( 0xFF >> (n) ) )

#define wb_eq( a, b )   _mm256_cmpeq_epi8( (a), (b) )
#define wb_ne( a, b )   _mm256_xor_si256( _mm256_cmpeq_epi8( (a), (b) ), _mm256_set1_epi32( -1 ) )
#define wb_gt( a, b )   _mm256_cmpgt_epi8( _mm256_sub_epi8( (a), wb_bcast( 0x80 ) ),           \
                                           _mm256_sub_epi8( (b), wb_bcast( 0x80 ) ) )
#define wb_lt( a, b )   wb_gt( (b), (a) )

/* Byte exchanges within each 128-bit half. */
#define wb_exch_adj( x )      _mm256_shuffle_epi8( (x), wb( 1, 0, 3, 2, 5, 4, 7, 6, 9, 8,11,10,13,12,15,14, \
                                                             1, 0, 3, 2, 5, 4, 7, 6, 9, 8,11,10,13,12,15,14 ) )
#define wb_exch_adj_pair( x ) _mm256_shuffle_epi8( (x), wb( 2, 3, 0, 1, 6, 7, 4, 5,10,11, 8, 9,14,15,12,13, \
                                                             2, 3, 0, 1, 6, 7, 4, 5,10,11, 8, 9,14,15,12,13 ) )
/* 32-bit units of every adjacent pair swapped (unit order 1, 0, 3, 2 in
   each half), then 64-bit units (2, 3, 0, 1), then the two 128-bit halves. */
#define wb_exch_adj_quad( x ) _mm256_shuffle_epi32( (x), 0xB1 )
#define wb_exch_adj_oct( x )  _mm256_shuffle_epi32( (x), 0x4E )
#define wb_exch_half( x )     _mm256_permute4x64_epi64( (x), 0x4E )

/* Byte j of the result is byte idx_j of the 16-byte half of t that lies in
   the same 128-bit half as j (0 where idx_j has its top bit set). */
#define wb_shuffle( t, idx )  _mm256_shuffle_epi8( (t), (idx) )
/* Byte j from b where the top bit of byte j of sel is set, else from a. */
#define wb_blend( a, b, sel ) _mm256_blendv_epi8( (a), (b), (sel) )

/* 16 bytes at p (any alignment) in the lower half, the upper half zero; and
   the lower half stored to p (aligned to 16). */
#define wb_ldu_lo( p )     _mm256_zextsi128_si256( _mm_loadu_si128( (__m128i const *)(p) ) )
#define wb_st_lo( p, v )   _mm_store_si128( (__m128i *)(p), _mm256_castsi256_si128( (v) ) )

#endif /* HEADER_qz_src_util_simd_qz_avx_wb_h */
