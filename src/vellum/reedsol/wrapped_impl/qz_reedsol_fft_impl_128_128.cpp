/* FFT(128, 128) and IFFT(128, 128) out of line: coefficients to the values at
   points 128 to 255 and back. */

#include "qz_reedsol_fft_impl.h"

QZ_REEDSOL_FFT_KERNELS( 128, 128 )
