/* The option header compiled as strict C11. */
#include "util/env/qz_env.h"

int
qz_test_env_from_c( int * pargc, char *** pargv ) {
  return qz_env_strip_cmdline_int( pargc, pargv, "--c-opt", NULL, -1 );
}
