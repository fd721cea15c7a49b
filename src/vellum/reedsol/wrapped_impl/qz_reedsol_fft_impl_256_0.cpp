/* FFT(256, 0) and IFFT(256, 0) out of line: coefficients to the values at
   points 0 to 255 and back; the 256-point recovery worker calls both. */

#include "qz_reedsol_fft_impl.h"

QZ_REEDSOL_FFT_KERNELS( 256, 0 )
