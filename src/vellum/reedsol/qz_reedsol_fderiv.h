#ifndef HEADER_qz_src_vellum_reedsol_qz_reedsol_fderiv_h
#define HEADER_qz_src_vellum_reedsol_qz_reedsol_fderiv_h

/* Formal derivative in the novel polynomial basis X_j of qz_reedsol_fft.h,
   as a macro that works inline and in place on n named gf_t variables (one
   polynomial per byte lane).

   QZ_REEDSOL_GENERATE_FDERIV( n, v0, ..., v(n-1) ): n a literal number (16,
   32, 64, 128 or 256).  On entry variable j holds the coefficient d_j of X_j
   of f; on exit it holds the coefficient e_j of X_j of f'.  With D_t the
   constant derivative of Wh_t (1, 122, 32, 41, 31, 194, 232, 71 for t = 0
   .. 7), e_m is the sum of D_t * d_(m + 2^t) over the bits t clear in m with
   m + 2^t < n; so variable n-1 ends as 0 and d_0 has no influence.

   The body QZ_REEDSOL_FDERIV_IMPL_<n> is generated while the library is
   built (gen/qz_gen_transforms.cpp): one branch-free statement of 2n
   products by literals (the four by 1 cost nothing), additions and
   clears.  With B_j the product of D_t over the set bits t >= 1 of j and
   C_j = 1/B_j, it first takes j = 0 .. n-1 in ascending order, scales
   variable j by B_j, adds it into variable j - 2^t for each set bit t of j
   and clears it, then scales every variable j by C_j.  The ascending order
   matters: a variable is passed down and emptied before any higher one adds
   into it. */

#include "qz_reedsol_private.h"

#ifndef QZ_REEDSOL_PRIVATE_EXPAND
#define QZ_REEDSOL_PRIVATE_EXPAND( M, ... ) M( __VA_ARGS__ )
#endif

#include "qz_reedsol_fderiv_gen.h"

#define QZ_REEDSOL_GENERATE_FDERIV( n, ... ) \
  QZ_REEDSOL_PRIVATE_EXPAND( QZ_CONCAT2( QZ_REEDSOL_FDERIV_IMPL_, n ), __VA_ARGS__ )

#endif /* HEADER_qz_src_vellum_reedsol_qz_reedsol_fderiv_h */
