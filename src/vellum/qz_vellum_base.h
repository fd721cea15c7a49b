#ifndef HEADER_qz_src_vellum_qz_vellum_base_h
#define HEADER_qz_src_vellum_qz_vellum_base_h

/* Base header of the codec library. */

#include "../util/qz_util_base.h"
#include "../util/bits/qz_bits.h"

#endif /* HEADER_qz_src_vellum_qz_vellum_base_h */
