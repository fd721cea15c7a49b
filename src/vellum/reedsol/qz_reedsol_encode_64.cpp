/* Parity encoder for 33 to 64 data shreds on transforms of 64 points: the
   out-of-line pivot kernels of 64 points, two further blocks reach points
   64 to 131 (the last one only its first four). */

#include "qz_reedsol_private.h"
#include "qz_reedsol_ppt.h"

#define QZ_RS_ENC_N               64
#define QZ_RS_ENC_NAME            qz_reedsol_private_encode_64
#define QZ_RS_ENC_IN_MEMORY       1
#define ALL_VARS                  QZ_REEDSOL_PRIVATE_VARS_64
#define ALL_VARS_REF              QZ_REEDSOL_PRIVATE_VARS_REF_64

#define QZ_RS_ENC_COUNTS( M, x )  QZ_REEDSOL_PRIVATE_LANES_UP_33_65( M, x )
#define QZ_RS_ENC_EACH( M, x )    QZ_REEDSOL_PRIVATE_LANES_UP_0_64( M, x )
#define QZ_RS_ENC_FIXED( M, x )   QZ_REEDSOL_PRIVATE_LANES_UP_0_32( M, x )
#define QZ_RS_ENC_ZEROED( M, x )  QZ_REEDSOL_PRIVATE_LANES_UP_32_64( M, x )
#define QZ_RS_ENC_LOADS( M, x )   QZ_REEDSOL_PRIVATE_LANES_32_64( M, x )
#define QZ_RS_ENC_PIVOTS( M, x )  QZ_REEDSOL_PRIVATE_LANES_UP_33_64( M, x )
#define QZ_RS_ENC_PIVOT( k )      QZ_CONCAT2( qz_reedsol_ppt_64_, k )( ALL_VARS_REF )
#define QZ_RS_ENC_FULL            QZ_REEDSOL_GENERATE_IFFT( 64, 0, ALL_VARS )
#define QZ_RS_ENC_STORES( M, x )  QZ_REEDSOL_PRIVATE_LANES_UP_33_64( M, x )
#define QZ_RS_ENC_EXTENSIONS                                    \
  QZ_RS_ENC_EXT(  64, QZ_REEDSOL_PRIVATE_LANES_0_64 )           \
  QZ_RS_ENC_EXT( 128, QZ_REEDSOL_PRIVATE_LANES_0_4 )

#include "qz_reedsol_encode_tmpl.h"
