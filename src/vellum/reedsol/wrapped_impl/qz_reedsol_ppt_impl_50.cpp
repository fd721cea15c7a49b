/* The 64-point pivot kernels for 50 to 54 known values (qz_reedsol_ppt.h). */

#include "../qz_reedsol_ppt.h"

extern "C" {

QZ_REEDSOL_PRIVATE_PPT_KERNEL( 64, 50 )
QZ_REEDSOL_PRIVATE_PPT_KERNEL( 64, 51 )
QZ_REEDSOL_PRIVATE_PPT_KERNEL( 64, 52 )
QZ_REEDSOL_PRIVATE_PPT_KERNEL( 64, 53 )
QZ_REEDSOL_PRIVATE_PPT_KERNEL( 64, 54 )

}
