/*
 * Fixes the 16-byte size and alignment of a 128-bit vector, then pulls in its byte operations.
 */
#ifndef HEADER_qz_src_util_simd_qz_sse_h
#define HEADER_qz_src_util_simd_qz_sse_h

/* 128-bit vector helpers. */

#include "../qz_util_base.h"
#include <immintrin.h>

#define V_FOOTPRINT 16
#define V_ALIGN     16
#define V_ATTR      __attribute__((aligned(V_ALIGN)))

#include "qz_sse_vb.h"

#endif /* HEADER_qz_src_util_simd_qz_sse_h */
