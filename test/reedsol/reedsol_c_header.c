/* Encodes and recovers through the public header compiled as strict C11:
   the worked code 1, 2 -> 7, 4, 13, 14, 11, 8 at every byte.  Returns 0
   when every byte comes out right. */
#include "vellum/reedsol/qz_reedsol.h"

#include <string.h>

int qz_test_reedsol_from_c( void );

int
qz_test_reedsol_from_c( void ) {
  /* Byte i is the value that fills the whole of shred i: two data shreds, then six parity shreds. */
  static uchar const want[ 8 ] = { 1, 2, 7, 4, 13, 14, 11, 8 };
  uchar shred[ 8 ][ 48 ];
  memset( shred[0], 1, 48 );
  memset( shred[1], 2, 48 );

  qz_reedsol_t rs;
  qz_reedsol_t * e = qz_reedsol_encode_init( &rs, 48UL );
  if( !e ) return 1;
  qz_reedsol_encode_add_data_shred( e, shred[0] );
  qz_reedsol_encode_add_data_shred( e, shred[1] );
  for( int i = 2; i < 8; i++ ) qz_reedsol_encode_add_parity_shred( e, shred[i] );
  qz_reedsol_encode_fini( e );

  /* One data and one parity shred are lost, leaving six where two are enough. Zero differs from
     both wanted values, 1 and 11, so a shred left unrebuilt fails the final comparison. */
  memset( shred[0], 0, 48 );
  memset( shred[5], 0, 48 );
  qz_reedsol_t * r = qz_reedsol_recover_init( &rs, 48UL );
  for( int i = 0; i < 8; i++ ) {
    /* An erased shred still hands over its buffer, since the rebuilt bytes are written there. */
    if( i == 0 || i == 5 ) qz_reedsol_recover_add_erased_shred( r, i < 2, shred[i] );
    else                   qz_reedsol_recover_add_rcvd_shred  ( r, i < 2, shred[i] );
  }
  if( qz_reedsol_recover_fini( r ) != QZ_REEDSOL_SUCCESS ) return 2;
  if( strcmp( qz_reedsol_strerror( QZ_REEDSOL_ERR_CORRUPT ), "corrupt" ) ) return 3;

  /* Covers the parity from the encoder as well as the two rebuilt shreds. */
  for( int i = 0; i < 8; i++ ) {
    for( int t = 0; t < 48; t++ ) {
      if( shred[i][t] != want[i] ) return 4;
    }
  }
  return 0;
}
