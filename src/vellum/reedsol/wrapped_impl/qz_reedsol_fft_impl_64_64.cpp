/* FFT(64, 64) and IFFT(64, 64) out of line: coefficients to the values at
   points 64 to 127 and back. */

#include "qz_reedsol_fft_impl.h"

QZ_REEDSOL_FFT_KERNELS( 64, 64 )
