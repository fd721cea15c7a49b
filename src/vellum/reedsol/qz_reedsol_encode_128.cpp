/* Parity encoder for 65 to 67 data shreds on transforms of 128 points: the
   out-of-line pivot kernels of 128 points, one further block reaches
   points 128 to 195. */

#include "qz_reedsol_private.h"
#include "qz_reedsol_ppt.h"

#define QZ_RS_ENC_N           128
#define QZ_RS_ENC_NAME        qz_reedsol_private_encode_128
#define QZ_RS_ENC_IN_MEMORY   1
#define ALL_VARS              QZ_REEDSOL_PRIVATE_PPT_VARS_128
#define ALL_VARS_REF          QZ_RS_ENC_REFS_128

#define QZ_RS_ENC_COUNTS( M ) QZ_RS_ENC_UP_65_67( M )
#define QZ_RS_ENC_EACH( M )   QZ_RS_ENC_UP_0_63( M ) QZ_RS_ENC_UP_64_127( M )
#define QZ_RS_ENC_FIXED( M )  QZ_RS_ENC_UP_0_63( M )
#define QZ_RS_ENC_ZEROED( M ) QZ_RS_ENC_UP_64_127( M )
#define QZ_RS_ENC_LOADS( M )  QZ_RS_ENC_DOWN_66_64( M )
#define QZ_RS_ENC_PIVOTS( M ) QZ_RS_ENC_UP_65_67( M )
#define QZ_RS_ENC_PIVOT( k )  QZ_CONCAT2( qz_reedsol_ppt_128_, k )( ALL_VARS_REF )
#define QZ_RS_ENC_FULL
#define QZ_RS_ENC_STORES( M ) QZ_RS_ENC_UP_65_67( M ) QZ_RS_ENC_UP_68_127( M )
#define QZ_RS_ENC_EXTENSIONS  QZ_RS_ENC_EXT( 128, QZ_RS_ENC_DOWN_67_0 )

#include "qz_reedsol_encode_tmpl.h"
