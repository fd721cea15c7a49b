/* FFT(128, 0) and IFFT(128, 0) out of line: coefficients to the values at
   points 0 to 127 and back; the 128-point recovery worker calls both. */

#include "qz_reedsol_fft_impl.h"

QZ_REEDSOL_FFT_KERNELS( 128, 0 )
