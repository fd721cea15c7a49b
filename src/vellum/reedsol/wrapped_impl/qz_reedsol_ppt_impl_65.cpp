/* The 128-point pivot kernels for 65 to 67 known values (qz_reedsol_ppt.h). */

#include "../qz_reedsol_ppt.h"

extern "C" {

QZ_REEDSOL_PRIVATE_PPT_KERNEL( 128, 65 )
QZ_REEDSOL_PRIVATE_PPT_KERNEL( 128, 66 )
QZ_REEDSOL_PRIVATE_PPT_KERNEL( 128, 67 )

}
