#ifndef HEADER_qz_src_vellum_reedsol_qz_reedsol_private_h
#define HEADER_qz_src_vellum_reedsol_qz_reedsol_private_h

/* Private header of the Reed-Solomon codec: what the codec's own sources,
   its transform macro headers and its size-specialised members share.  It
   selects the AVX2 vector arithmetic, the only arithmetic the library has. */

#include "qz_reedsol.h"

#ifndef QZ_REEDSOL_ARITH_IMPL
#define QZ_REEDSOL_ARITH_IMPL 1
#endif
#include "qz_reedsol_arith_avx2.h"

#endif /* HEADER_qz_src_vellum_reedsol_qz_reedsol_private_h */
