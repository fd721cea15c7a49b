/* The tile headers compiled as strict C11. */
#include "util/tile/qz_tile_private.h"

int
qz_test_tile_from_c( void ) {
  ushort table[ QZ_TILE_MAX ];
  return qz_tile_private_cpus_parse( "1-3,f", table )==4UL && table[ 3 ]==QZ_TILE_PRIVATE_CPU_FLOAT;
}
