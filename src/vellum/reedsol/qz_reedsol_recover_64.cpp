/* Recovery worker on a window of 64 points; two further passes reach
   indices 64 to 133. */

#include "qz_reedsol_private.h"

#define QZ_RS_N      64
#define QZ_RS_NAME   qz_reedsol_private_recover_var_64
#define QZ_RS_GEN_PI qz_reedsol_private_gen_pi_64
#define QZ_RS_VARS   QZ_REEDSOL_PRIVATE_VARS_64
#define QZ_RS_WINDOW QZ_REEDSOL_PRIVATE_LANES_0_64
#define QZ_RS_PASSES                                    \
  QZ_RS_PASS(   0,  64, QZ_REEDSOL_PRIVATE_LANES_0_64 ) \
  QZ_RS_PASS(  64, 128, QZ_REEDSOL_PRIVATE_LANES_0_6 )
#include "qz_reedsol_recover_tmpl.h"
