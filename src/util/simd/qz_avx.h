#ifndef HEADER_qz_src_util_simd_qz_avx_h
#define HEADER_qz_src_util_simd_qz_avx_h

/* 256-bit vector helpers (AVX2).  Each helper is one processor operation or
   a short fixed sequence of them. */

#include "../qz_util_base.h"
#include <immintrin.h>

#if !defined(__AVX2__) || !defined(__BMI2__)
#error "the vector helpers need x86-64 with AVX2 and BMI2 (-march=haswell)"
#endif

#define W_WIDTH     8
#define W_FOOTPRINT 32
#define W_ALIGN     32
#define W_ATTR      __attribute__((aligned(W_ALIGN)))

#include "qz_avx_wb.h"
#include "qz_avx_ws.h"

#endif /* HEADER_qz_src_util_simd_qz_avx_h */
