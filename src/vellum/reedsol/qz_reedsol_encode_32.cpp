/* Parity encoder for 17 to 32 data shreds on transforms of 32 points: the
   pivot forms of 32 points inline, three further blocks reach points 32 to
   99 (the last one only its first four). */

#include "qz_reedsol_private.h"
#include "qz_reedsol_ppt.h"

#define QZ_RS_ENC_N               32
#define QZ_RS_ENC_NAME            qz_reedsol_private_encode_32
#define QZ_RS_ENC_IN_MEMORY       0
#define ALL_VARS                  QZ_REEDSOL_PRIVATE_VARS_32

#define QZ_RS_ENC_COUNTS( M, x )  QZ_REEDSOL_PRIVATE_LANES_UP_17_33( M, x )
#define QZ_RS_ENC_EACH( M, x )    QZ_REEDSOL_PRIVATE_LANES_UP_0_32( M, x )
#define QZ_RS_ENC_FIXED( M, x )   QZ_REEDSOL_PRIVATE_LANES_UP_0_16( M, x )
#define QZ_RS_ENC_ZEROED( M, x )  QZ_REEDSOL_PRIVATE_LANES_UP_16_32( M, x )
#define QZ_RS_ENC_LOADS( M, x )   QZ_REEDSOL_PRIVATE_LANES_16_32( M, x )
#define QZ_RS_ENC_PIVOTS( M, x )  QZ_REEDSOL_PRIVATE_LANES_UP_17_32( M, x )
#define QZ_RS_ENC_PIVOT( k )      QZ_REEDSOL_GENERATE_PPT( 32, k, ALL_VARS )
#define QZ_RS_ENC_FULL            QZ_REEDSOL_GENERATE_IFFT( 32, 0, ALL_VARS )
#define QZ_RS_ENC_STORES( M, x )  QZ_REEDSOL_PRIVATE_LANES_UP_17_32( M, x )
#define QZ_RS_ENC_EXTENSION_1     QZ_RS_ENC_EXT_IN_PLACE(  32, QZ_REEDSOL_PRIVATE_LANES_0_32 )
#define QZ_RS_ENC_EXTENSIONS                                    \
  QZ_RS_ENC_EXT(  64, QZ_REEDSOL_PRIVATE_LANES_0_32 )           \
  QZ_RS_ENC_EXT(  96, QZ_REEDSOL_PRIVATE_LANES_0_4 )

#include "qz_reedsol_encode_tmpl.h"
