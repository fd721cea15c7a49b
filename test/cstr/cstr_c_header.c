/* Builds the append cursor from C, with the header compiled as strict C11. */
#include "util/cstr/qz_cstr.h"

char *
qz_test_cstr_from_c( char * buf ) {
  char * p = qz_cstr_init( buf );
  p = qz_cstr_append_char( p, 'T' );
  p = qz_cstr_append_uint_as_text( p, '0', 0, 7U, 2UL );
  p = qz_cstr_append_cstr_safe( p, "-c-", 8UL );
  p = qz_cstr_append_fxp10_as_text( p, ' ', '-', 9UL, 1500000000UL, 13UL );
  qz_cstr_fini( p );
  return buf;
}
