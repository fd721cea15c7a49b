/* A C program built against the installed library: encodes a small Clay
   code, loses two chunks, decodes them and checks the result. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "clay/clay.h"
#include "clay/qz_sha256.h"
#include "vellum/reedsol/qz_reedsol.h"

/* Exits 0 after printing "consumer ok" if the round trip, a SHA-256 known answer and an error
   string all match, otherwise 1. Encoder and decoder use one allocation in turn, so chunks 2 and 3
   are taken out before the decoder is set up there. */
#define CHUNK_SZ 4096UL

int
main( void ) {
  clay_params_t p = clay_params_init( 4, 2, 3, CHUNK_SZ, SHA_256 );
  static uchar chunk[ 4 ][ CHUNK_SZ ], out[ CHUNK_SZ ];
  /* i runs across both data chunks: 4097 is byte 1 of chunk 1, with value 28680 mod 256 = 8. */
  for( ulong i = 0; i < 2UL * CHUNK_SZ; i++ ) chunk[ i / CHUNK_SZ ][ i % CHUNK_SZ ] = (uchar)( i * 7 + 1 );

  void * mem = aligned_alloc( CLAY_ALIGN, clay_encoder_footprint( &p ) );
  if( !mem ) return 1;
  clay_encoder_t * enc = clay_encoder_init( mem, &p );
  clay_encoder_set_data_chunk( enc, 0, chunk[0] );
  clay_encoder_set_data_chunk( enc, 1, chunk[1] );
  clay_encoder_run( enc );
  clay_encoder_get_chunk( enc, 2, chunk[2] );
  clay_encoder_get_chunk( enc, 3, chunk[3] );

  /* The mask names the lost chunks; only 2 and 3 are fed back in. */
  clay_decoder_t * dec = clay_decoder_init_mds( mem, CLAY_MASK_SET( 0 ) | CLAY_MASK_SET( 1 ), &p );
  clay_decoder_set_slice( dec, 2, chunk[2], CHUNK_SZ );
  clay_decoder_set_slice( dec, 3, chunk[3], CHUNK_SZ );
  clay_decoder_run( dec );
  for( ulong i = 0; i < 2; i++ ) {
    clay_decoder_get_chunk( dec, i, out );
    if( memcmp( out, chunk[i], CHUNK_SZ ) ) { printf( "chunk %lu differs\n", i ); return 1; }
  }
  free( mem );

  uchar h[ 32 ];
  /* Length 3 leaves out the terminating zero, which would change the digest. */
  qz_sha256_hash( "abc", 3, h );
  if( h[0] != 0xba || h[31] != 0xad ) return 1;
  if( strcmp( qz_reedsol_strerror( QZ_REEDSOL_ERR_PARTIAL ), "partial" ) ) return 1;
  printf( "consumer ok\n" );
  return 0;
}
