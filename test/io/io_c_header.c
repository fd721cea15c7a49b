/* The descriptor I/O header compiled as strict C11. */
#include "util/io/qz_io.h"

char const *
qz_test_io_from_c( int err ) {
  return qz_io_strerror( err );
}
