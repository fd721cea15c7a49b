/* Out-of-line copies of the forms that no kernel compiles, at -O2 for
   check_code.sh, which reads their machine code beside the kernels'. */

#include "vellum/reedsol/qz_reedsol_ppt.h"

#include "qz_test_fft.h"

#define PROBE_PPT( n, k )                                              \
  extern "C" void probe_ppt_##n##_##k( gf_t * v ) {                    \
    QZ_REEDSOL_GENERATE_PPT( n, k, QZ_TEST_LANES_##n( v, 0 ) );        \
  }

PROBE_PPT( 16, 1 )  PROBE_PPT( 16, 2 )  PROBE_PPT( 16, 3 )  PROBE_PPT( 16, 4 )  PROBE_PPT( 16, 5 )
PROBE_PPT( 16, 6 )  PROBE_PPT( 16, 7 )  PROBE_PPT( 16, 8 )  PROBE_PPT( 16, 9 )  PROBE_PPT( 16, 10 )
PROBE_PPT( 16, 11 ) PROBE_PPT( 16, 12 ) PROBE_PPT( 16, 13 ) PROBE_PPT( 16, 14 ) PROBE_PPT( 16, 15 )
PROBE_PPT( 128, 68 )
