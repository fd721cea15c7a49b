/* The logger's header compiled as strict C11: the level, hexdump and check
   macros must expand to valid C as well. */
#include "util/log/qz_log.h"

char const * const qz_test_log_c_file = __FILE__;
int                qz_test_log_c_line;

/* Writes one WARNING hexdump of the sz bytes at mem; the checks around it
   hold and write nothing. */
void
qz_test_log_from_c( void const * mem, ulong sz ) {
  int evaluated = 0;
  QZ_CRIT( ++evaluated, "never" );
  QZ_ALERT( ++evaluated, "never" );
  QZ_TEST( evaluated==1 );
  QZ_TEST_CUSTOM( evaluated==1, "never" );
  qz_test_log_c_line = __LINE__; QZ_LOG_HEXDUMP_WARNING(( "from c", mem, sz ));
}
