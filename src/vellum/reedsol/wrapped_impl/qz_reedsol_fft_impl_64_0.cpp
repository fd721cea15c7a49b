/* FFT(64, 0) and IFFT(64, 0) out of line: coefficients to the values at
   points 0 to 63 and back. */

#include "qz_reedsol_fft_impl.h"

QZ_REEDSOL_FFT_KERNELS( 64, 0 )
