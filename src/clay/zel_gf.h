#ifndef HEADER_qz_src_clay_zel_gf_h
#define HEADER_qz_src_clay_zel_gf_h

/* GF(2^8) arithmetic for the Clay coupling transform: the Reed-Solomon
   codec's 256-bit vector arithmetic over its one exported table. */

#ifndef QZ_REEDSOL_ARITH_IMPL
#define QZ_REEDSOL_ARITH_IMPL 1
#endif
#include "../vellum/reedsol/qz_reedsol_arith_avx2.h"

#endif /* HEADER_qz_src_clay_zel_gf_h */
