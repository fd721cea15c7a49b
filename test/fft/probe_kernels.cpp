/* Out-of-line copies of the transform expansions, compiled at -O2 for
   check_products.sh, which reads their machine code: each must be straight
   line (no branch, no call) and shuffle exactly twice per product whose
   constant is neither 0 nor 1. */

#include "vellum/reedsol/qz_reedsol_fft.h"
#include "vellum/reedsol/qz_reedsol_fderiv.h"

#include "qz_test_fft.h"

#define PROBE_FFT( n, b )                                                                       \
  extern "C" void probe_fft_##n##_##b( gf_t * v ) {                                            \
    QZ_REEDSOL_GENERATE_FFT( n, b, QZ_TEST_LANES_##n( v, 0 ) );                                 \
  }                                                                                             \
  extern "C" void probe_ifft_##n##_##b( gf_t * v ) {                                           \
    QZ_REEDSOL_GENERATE_IFFT( n, b, QZ_TEST_LANES_##n( v, 0 ) );                                \
  }

#define PROBE_FDERIV( n )                                                                       \
  extern "C" void probe_fderiv_##n( gf_t * v ) {                                               \
    QZ_REEDSOL_GENERATE_FDERIV( n, QZ_TEST_LANES_##n( v, 0 ) );                                 \
  }

PROBE_FFT( 4, 0 )   PROBE_FFT( 4, 4 )
PROBE_FFT( 8, 0 )   PROBE_FFT( 8, 8 )
PROBE_FFT( 16, 0 )  PROBE_FFT( 16, 16 )
PROBE_FFT( 32, 0 )  PROBE_FFT( 32, 32 )
PROBE_FFT( 64, 0 )  PROBE_FFT( 64, 64 )
PROBE_FFT( 128, 0 ) PROBE_FFT( 128, 128 )
PROBE_FFT( 256, 0 )

PROBE_FDERIV( 16 ) PROBE_FDERIV( 32 ) PROBE_FDERIV( 64 ) PROBE_FDERIV( 128 ) PROBE_FDERIV( 256 )
