/* The 64-point pivot kernels for 45 to 49 known values (qz_reedsol_ppt.h). */

#include "../qz_reedsol_ppt.h"

extern "C" {

QZ_REEDSOL_PRIVATE_PPT_KERNEL( 64, 45 )
QZ_REEDSOL_PRIVATE_PPT_KERNEL( 64, 46 )
QZ_REEDSOL_PRIVATE_PPT_KERNEL( 64, 47 )
QZ_REEDSOL_PRIVATE_PPT_KERNEL( 64, 48 )
QZ_REEDSOL_PRIVATE_PPT_KERNEL( 64, 49 )

}
