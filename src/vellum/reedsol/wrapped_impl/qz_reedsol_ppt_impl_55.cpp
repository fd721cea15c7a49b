/* The 64-point pivot kernels for 55 to 59 known values (qz_reedsol_ppt.h). */

#include "../qz_reedsol_ppt.h"

extern "C" {

QZ_REEDSOL_PRIVATE_PPT_KERNEL( 64, 55 )
QZ_REEDSOL_PRIVATE_PPT_KERNEL( 64, 56 )
QZ_REEDSOL_PRIVATE_PPT_KERNEL( 64, 57 )
QZ_REEDSOL_PRIVATE_PPT_KERNEL( 64, 58 )
QZ_REEDSOL_PRIVATE_PPT_KERNEL( 64, 59 )

}
