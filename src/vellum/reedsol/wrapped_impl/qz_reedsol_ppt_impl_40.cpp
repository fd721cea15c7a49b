/* The 64-point pivot kernels for 40 to 44 known values (qz_reedsol_ppt.h). */

#include "../qz_reedsol_ppt.h"

extern "C" {

QZ_REEDSOL_PRIVATE_PPT_KERNEL( 64, 40 )
QZ_REEDSOL_PRIVATE_PPT_KERNEL( 64, 41 )
QZ_REEDSOL_PRIVATE_PPT_KERNEL( 64, 42 )
QZ_REEDSOL_PRIVATE_PPT_KERNEL( 64, 43 )
QZ_REEDSOL_PRIVATE_PPT_KERNEL( 64, 44 )

}
