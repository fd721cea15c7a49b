/* A C program built against the installed library. */
#include <stdio.h>

#include "util/qz_util.h"
#include "vellum/reedsol/qz_reedsol.h"

int
main( void ) {
  static qz_reedsol_t rs;
  if( qz_reedsol_recover_init( &rs, 31UL ) ) return 1;
  if( !qz_reedsol_recover_init( &rs, 4096UL ) ) return 1;
  if( _qz_tickcount( NULL ) <= 0 ) return 1;
  printf( "consumer ok\n" );
  return 0;
}
