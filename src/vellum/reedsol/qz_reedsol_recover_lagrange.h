#ifndef HEADER_qz_src_vellum_reedsol_qz_reedsol_recover_lagrange_h
#define HEADER_qz_src_vellum_reedsol_qz_reedsol_recover_lagrange_h

/* Erasure recovery by direct Lagrange interpolation, for the windows that
   have no transform-based worker yet (the received shred that completes the
   data count beyond index 63).  It stands in for the 128- and 256-point
   workers until they are built, and gives the same results, writes and
   end of call as every recovery worker:

   - the inputs are the first data_shred_cnt received shreds with index
     below `window` (all 134 for a window of 256); fewer give
     QZ_REEDSOL_ERR_PARTIAL before any shred is read or written;
   - every other shred index below the shred count is a target: an erased
     one is rebuilt into its buffer, a received one (surplus) is compared;
   - blocks of 32 bytes, the last one moved back to end at shred_sz; the
     first block in which a surplus shred disagrees ends the call with
     QZ_REEDSOL_ERR_CORRUPT once that block's erased bytes are written.

   The Lagrange weights are computed once per call; each block then costs
   one product per input and target. */

#include "qz_reedsol_private.h"

QZ_PROTOTYPES_BEGIN

__attribute__((visibility("hidden"))) int
qz_reedsol_private_recover_lagrange( ulong                 window,
                                     ulong                 shred_sz,
                                     uchar * const *       shred,
                                     ulong                 data_shred_cnt,
                                     ulong                 parity_shred_cnt,
                                     uchar const *         erased );

QZ_PROTOTYPES_END

#endif /* HEADER_qz_src_vellum_reedsol_qz_reedsol_recover_lagrange_h */
