/* Parity encoder for 1 to 16 data shreds on transforms of 16 points: the
   pivot forms of 16 points inline, five further blocks reach points 16 to
   83 (the last one only its first four). */

#include "qz_reedsol_private.h"
#include "qz_reedsol_ppt.h"

#define QZ_RS_ENC_N               16
#define QZ_RS_ENC_NAME            qz_reedsol_private_encode_16
#define QZ_RS_ENC_IN_MEMORY       0
#define ALL_VARS                  QZ_REEDSOL_PRIVATE_VARS_16

#define QZ_RS_ENC_COUNTS( M, x )  QZ_REEDSOL_PRIVATE_LANES_UP_1_17( M, x )
#define QZ_RS_ENC_EACH( M, x )    QZ_REEDSOL_PRIVATE_LANES_UP_0_16( M, x )
#define QZ_RS_ENC_FIXED( M, x )
#define QZ_RS_ENC_ZEROED( M, x )  QZ_REEDSOL_PRIVATE_LANES_UP_0_16( M, x )
#define QZ_RS_ENC_LOADS( M, x )   QZ_REEDSOL_PRIVATE_LANES_0_16( M, x )
#define QZ_RS_ENC_PIVOTS( M, x )  QZ_REEDSOL_PRIVATE_LANES_UP_1_16( M, x )
#define QZ_RS_ENC_PIVOT( k )      QZ_REEDSOL_GENERATE_PPT( 16, k, ALL_VARS )
#define QZ_RS_ENC_FULL            QZ_REEDSOL_GENERATE_IFFT( 16, 0, ALL_VARS )
#define QZ_RS_ENC_STORES( M, x )  QZ_REEDSOL_PRIVATE_LANES_UP_1_16( M, x )
#define QZ_RS_ENC_EXTENSION_1     QZ_RS_ENC_EXT_IN_PLACE(  16, QZ_REEDSOL_PRIVATE_LANES_0_16 )
#define QZ_RS_ENC_EXTENSIONS                                    \
  QZ_RS_ENC_EXT(  32, QZ_REEDSOL_PRIVATE_LANES_0_16 )           \
  QZ_RS_ENC_EXT(  48, QZ_REEDSOL_PRIVATE_LANES_0_16 )           \
  QZ_RS_ENC_EXT(  64, QZ_REEDSOL_PRIVATE_LANES_0_16 )           \
  QZ_RS_ENC_EXT(  80, QZ_REEDSOL_PRIVATE_LANES_0_4 )

#include "qz_reedsol_encode_tmpl.h"
