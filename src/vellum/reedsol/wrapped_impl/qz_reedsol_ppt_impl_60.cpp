/* The 64-point pivot kernels for 60 to 63 known values (qz_reedsol_ppt.h). */

#include "../qz_reedsol_ppt.h"

extern "C" {

QZ_REEDSOL_PRIVATE_PPT_KERNEL( 64, 60 )
QZ_REEDSOL_PRIVATE_PPT_KERNEL( 64, 61 )
QZ_REEDSOL_PRIVATE_PPT_KERNEL( 64, 62 )
QZ_REEDSOL_PRIVATE_PPT_KERNEL( 64, 63 )

}
