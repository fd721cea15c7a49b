/* Parity encoder for 65 to 67 data shreds on transforms of 128 points: the
   out-of-line pivot kernels of 128 points, one further block reaches
   points 128 to 195. */

#include "qz_reedsol_private.h"
#include "qz_reedsol_ppt.h"

// Supplies the parameters from which the template included last builds one column loop per data
// count; any other count writes nothing.
#define QZ_RS_ENC_N               128
#define QZ_RS_ENC_NAME            qz_reedsol_private_encode_128
#define QZ_RS_ENC_IN_MEMORY       1
#define ALL_VARS                  QZ_REEDSOL_PRIVATE_VARS_128
#define ALL_VARS_REF              QZ_REEDSOL_PRIVATE_VARS_REF_128

#define QZ_RS_ENC_COUNTS( M, x )  QZ_REEDSOL_PRIVATE_LANES_UP_65_68( M, x )
#define QZ_RS_ENC_EACH( M, x )    QZ_REEDSOL_PRIVATE_LANES_UP_0_128( M, x )
#define QZ_RS_ENC_FIXED( M, x )   QZ_REEDSOL_PRIVATE_LANES_UP_0_64( M, x )
#define QZ_RS_ENC_ZEROED( M, x )  QZ_REEDSOL_PRIVATE_LANES_UP_64_128( M, x )
// With d = 67 the load switch enters at case 67 and falls through, loading shreds 66, 65 and 64.
#define QZ_RS_ENC_LOADS( M, x )   QZ_REEDSOL_PRIVATE_LANES_64_67( M, x )
#define QZ_RS_ENC_PIVOTS( M, x )  QZ_REEDSOL_PRIVATE_LANES_UP_65_68( M, x )
#define QZ_RS_ENC_PIVOT( k )      QZ_CONCAT2( qz_reedsol_ppt_128_, k )( ALL_VARS_REF )
#define QZ_RS_ENC_FULL
#define QZ_RS_ENC_STORES( M, x )  QZ_REEDSOL_PRIVATE_LANES_UP_65_128( M, x )
// With d = 67 and p = 67, block 0 stores 128 - 67 = 61 parity shreds, and this block the last 6,
// at points 128 to 133.
#define QZ_RS_ENC_EXTENSIONS      QZ_RS_ENC_EXT( 128, QZ_REEDSOL_PRIVATE_LANES_0_68 )

#include "qz_reedsol_encode_tmpl.h"
