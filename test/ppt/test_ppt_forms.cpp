/* The inline forms under test: every 16-point form (the 16-point encoder
   expands them; no kernel compiles them), the worked 32-point form and the
   128-point form with 68 known values, which no kernel wraps.  The other
   forms are tested through their kernels. */

#include "ppt_check.h"

#include "qz_test_fft.h"

namespace ppt_test {

#define PPT_FORM( n, k ) \
  { n, k, []( gf_t * v ) { QZ_REEDSOL_GENERATE_PPT( n, k, QZ_TEST_LANES_##n( v, 0 ) ); }, nullptr }

std::vector<pivot> const kForms = {
  PPT_FORM( 16, 1 ),  PPT_FORM( 16, 2 ),  PPT_FORM( 16, 3 ),  PPT_FORM( 16, 4 ),  PPT_FORM( 16, 5 ),
  PPT_FORM( 16, 6 ),  PPT_FORM( 16, 7 ),  PPT_FORM( 16, 8 ),  PPT_FORM( 16, 9 ),  PPT_FORM( 16, 10 ),
  PPT_FORM( 16, 11 ), PPT_FORM( 16, 12 ), PPT_FORM( 16, 13 ), PPT_FORM( 16, 14 ), PPT_FORM( 16, 15 ),
  PPT_FORM( 32, 17 ),
  PPT_FORM( 128, 68 ),
};

} // namespace ppt_test
