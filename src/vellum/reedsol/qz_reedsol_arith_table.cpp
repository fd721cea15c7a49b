/* Embeds the GF(2^8) multiplication table, produced by the build's
   generator, as the exported qz_reedsol_arith_consts_avx_mul. */

#include "../../util/qz_util_base.h"

QZ_IMPORT_BINARY( qz_reedsol_arith_consts_avx_mul, QZ_REEDSOL_MUL_TABLE_PATH )
