/* Recovery worker on a window of 128 points, reached when the received
   shred that completes the data count has index 64 to 127.  The window's
   transforms are the out-of-line kernels, called on the addresses of the
   working vectors; one further pass, expanded inline, reaches indices 128
   to 133, its forward transform forming only the six outputs it uses. */

#include "qz_reedsol_private.h"
#include "qz_reedsol_fft.h"

#define QZ_RS_N      128
#define QZ_RS_NAME   qz_reedsol_private_recover_var_128
#define QZ_RS_GEN_PI qz_reedsol_private_gen_pi_128
#define QZ_RS_VARS   QZ_REEDSOL_PRIVATE_VARS_128
#define QZ_RS_WINDOW QZ_REEDSOL_PRIVATE_LANES_0_128
#define QZ_RS_IFFT   qz_reedsol_ifft_128_0( QZ_REEDSOL_PRIVATE_VARS_REF_128 )
#define QZ_RS_FFT    qz_reedsol_fft_128_0 ( QZ_REEDSOL_PRIVATE_VARS_REF_128 )
#define QZ_RS_PASS_FFT( bf ) QZ_REEDSOL_GENERATE_FFT_HEAD( 128, 6, bf, QZ_RS_VARS )
#define QZ_RS_PASSES                                   \
  QZ_RS_PASS(   0, 128, QZ_REEDSOL_PRIVATE_LANES_0_6 )
/* The weights' table rows are looked up at every weighting: copies of
   them would cost more stack than the window's vectors. */
#define QZ_RS_PI_ROWS   0
#include "qz_reedsol_recover_tmpl.h"
