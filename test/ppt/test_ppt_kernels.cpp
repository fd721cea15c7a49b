/* The 49 pivot kernels under test, each called on n slot pointers. */

#include "ppt_check.h"

#include "qz_test_fft.h"

namespace ppt_test {

// Both arguments must be plain literals, because they are pasted into names before any expansion:
// PPT_KERNEL( 32, 17 ) calls qz_reedsol_ppt_32_17 with the list from QZ_TEST_LANES_32( p, 0 ). The
// nullptr fills the place where kForms puts its form, so a row here sets only the call on slot
// pointers.
#define PPT_KERNEL( n, k ) \
  { n, k, nullptr, []( gf_t * const * p ) { qz_reedsol_ppt_##n##_##k( QZ_TEST_LANES_##n( p, 0 ) ); } }

// For 32 and 64 points k runs from n/2 + 1 to n - 1, but for 128 it stops at 67: 15 + 31 + 3 rows.
std::vector<pivot> const kKernels = {
  PPT_KERNEL( 32, 17 ), PPT_KERNEL( 32, 18 ), PPT_KERNEL( 32, 19 ), PPT_KERNEL( 32, 20 ), PPT_KERNEL( 32, 21 ),
  PPT_KERNEL( 32, 22 ), PPT_KERNEL( 32, 23 ), PPT_KERNEL( 32, 24 ), PPT_KERNEL( 32, 25 ), PPT_KERNEL( 32, 26 ),
  PPT_KERNEL( 32, 27 ), PPT_KERNEL( 32, 28 ), PPT_KERNEL( 32, 29 ), PPT_KERNEL( 32, 30 ), PPT_KERNEL( 32, 31 ),
  PPT_KERNEL( 64, 33 ), PPT_KERNEL( 64, 34 ), PPT_KERNEL( 64, 35 ), PPT_KERNEL( 64, 36 ), PPT_KERNEL( 64, 37 ),
  PPT_KERNEL( 64, 38 ), PPT_KERNEL( 64, 39 ), PPT_KERNEL( 64, 40 ), PPT_KERNEL( 64, 41 ), PPT_KERNEL( 64, 42 ),
  PPT_KERNEL( 64, 43 ), PPT_KERNEL( 64, 44 ), PPT_KERNEL( 64, 45 ), PPT_KERNEL( 64, 46 ), PPT_KERNEL( 64, 47 ),
  PPT_KERNEL( 64, 48 ), PPT_KERNEL( 64, 49 ), PPT_KERNEL( 64, 50 ), PPT_KERNEL( 64, 51 ), PPT_KERNEL( 64, 52 ),
  PPT_KERNEL( 64, 53 ), PPT_KERNEL( 64, 54 ), PPT_KERNEL( 64, 55 ), PPT_KERNEL( 64, 56 ), PPT_KERNEL( 64, 57 ),
  PPT_KERNEL( 64, 58 ), PPT_KERNEL( 64, 59 ), PPT_KERNEL( 64, 60 ), PPT_KERNEL( 64, 61 ), PPT_KERNEL( 64, 62 ),
  PPT_KERNEL( 64, 63 ),
  PPT_KERNEL( 128, 65 ), PPT_KERNEL( 128, 66 ), PPT_KERNEL( 128, 67 ),
};

} // namespace ppt_test
