/* Recovery worker on a window of 256 points, reached when the received
   shred that completes the data count has index 128 or more.  The window
   holds every shred index (0 to 133), so there is no further pass; its
   points 134 to 255 hold no shred and enter the transforms as zeros.  The
   window's transforms are the out-of-line kernels, called on the
   addresses of the working vectors. */

#include "qz_reedsol_private.h"
#include "qz_reedsol_fft.h"

#define QZ_RS_N         256
#define QZ_RS_NAME      qz_reedsol_private_recover_var_256
#define QZ_RS_GEN_PI    qz_reedsol_private_gen_pi_256
#define QZ_RS_VARS      QZ_REEDSOL_PRIVATE_VARS_256
#define QZ_RS_WINDOW    QZ_REEDSOL_PRIVATE_LANES_0_134
#define QZ_RS_UNREACHED QZ_REEDSOL_PRIVATE_LANES_134_256
#define QZ_RS_IFFT      qz_reedsol_ifft_256_0( QZ_REEDSOL_PRIVATE_VARS_REF_256 )
#define QZ_RS_FFT       qz_reedsol_fft_256_0 ( QZ_REEDSOL_PRIVATE_VARS_REF_256 )
#define QZ_RS_PASSES
/* The weights' table rows are looked up at every weighting: copies of
   them would cost more stack than the window's vectors. */
#define QZ_RS_PI_ROWS   0
#include "qz_reedsol_recover_tmpl.h"
