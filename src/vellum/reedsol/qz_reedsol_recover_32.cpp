/* Recovery worker on a window of 32 points; four further passes reach
   indices 32 to 133. */

#include "qz_reedsol_private.h"

#define QZ_RS_N      32
#define QZ_RS_NAME   qz_reedsol_private_recover_var_32
#define QZ_RS_GEN_PI qz_reedsol_private_gen_pi_32
#define QZ_RS_VARS   QZ_REEDSOL_PRIVATE_VARS_32
#define QZ_RS_WINDOW QZ_REEDSOL_PRIVATE_LANES_0_32
#define QZ_RS_PASSES                                    \
  QZ_RS_PASS(   0,  32, QZ_REEDSOL_PRIVATE_LANES_0_32 ) \
  QZ_RS_PASS(  32,  64, QZ_REEDSOL_PRIVATE_LANES_0_32 ) \
  QZ_RS_PASS(  64,  96, QZ_REEDSOL_PRIVATE_LANES_0_32 ) \
  QZ_RS_PASS(  96, 128, QZ_REEDSOL_PRIVATE_LANES_0_6 )
#include "qz_reedsol_recover_tmpl.h"
