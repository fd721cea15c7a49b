/* Recovery worker on a window of 32 points; four further passes reach
   indices 32 to 133. */

#include "qz_reedsol_private.h"

#define QZ_RS_N      32
#define QZ_RS_NAME   qz_reedsol_private_recover_var_32
#define QZ_RS_GEN_PI qz_reedsol_private_gen_pi_32
#define QZ_RS_VARS   QZ_RS_VARS_32
#define QZ_RS_WINDOW QZ_RS_EACH_32
#define QZ_RS_PASSES                        \
  QZ_RS_PASS(   0,  32, QZ_RS_EACH_32 )     \
  QZ_RS_PASS(  32,  64, QZ_RS_EACH_32 )     \
  QZ_RS_PASS(  64,  96, QZ_RS_EACH_32 )     \
  QZ_RS_PASS(  96, 128, QZ_RS_EACH_6  )
#include "qz_reedsol_recover_tmpl.h"
