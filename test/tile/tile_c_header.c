/* The tile headers compiled as strict C11. */
#include "util/tile/qz_tile_private.h"

static int
c_task( int argc, char ** argv ) {
  (void)argv;
  return argc;
}

int
qz_test_tile_from_c( void ) {
  ushort table[ QZ_TILE_MAX ];
  qz_tile_task_t task = c_task;
  qz_tile_exec_t * exec = qz_tile_exec_new( 1UL, task, 0, NULL );   /* no group: refused */
  return qz_tile_private_cpus_parse( "1-3,f", table )==4UL && table[ 3 ]==QZ_TILE_PRIVATE_CPU_FLOAT && !exec &&
         QZ_TILE_PRIVATE_STACK_SZ==(8UL<<20) && sizeof(qz_tile_private_t)==128UL;
}
