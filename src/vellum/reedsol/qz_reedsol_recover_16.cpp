/* Recovery worker on a window of 16 points; eight further passes reach
   indices 16 to 133. */

#include "qz_reedsol_private.h"

// With QZ_RS_PI_ROWS left at 1, the copied weight rows take 2 * 16 vectors of 32 bytes, 1 KiB of
// stack.
#define QZ_RS_N      16
#define QZ_RS_NAME   qz_reedsol_private_recover_var_16
#define QZ_RS_GEN_PI qz_reedsol_private_gen_pi_16
#define QZ_RS_VARS   QZ_REEDSOL_PRIVATE_VARS_16
#define QZ_RS_WINDOW QZ_REEDSOL_PRIVATE_LANES_0_16
// Order matters: each pass starts from the codeword values the previous one left. With 40 shreds,
// 24 remain after the window, so two passes handle 16 and 8 and the rest are skipped.
#define QZ_RS_PASSES                                    \
  QZ_RS_PASS(   0,  16, QZ_REEDSOL_PRIVATE_LANES_0_16 ) \
  QZ_RS_PASS(  16,  32, QZ_REEDSOL_PRIVATE_LANES_0_16 ) \
  QZ_RS_PASS(  32,  48, QZ_REEDSOL_PRIVATE_LANES_0_16 ) \
  QZ_RS_PASS(  48,  64, QZ_REEDSOL_PRIVATE_LANES_0_16 ) \
  QZ_RS_PASS(  64,  80, QZ_REEDSOL_PRIVATE_LANES_0_16 ) \
  QZ_RS_PASS(  80,  96, QZ_REEDSOL_PRIVATE_LANES_0_16 ) \
  QZ_RS_PASS(  96, 112, QZ_REEDSOL_PRIVATE_LANES_0_16 ) \
  QZ_RS_PASS( 112, 128, QZ_REEDSOL_PRIVATE_LANES_0_6 )
#include "qz_reedsol_recover_tmpl.h"
