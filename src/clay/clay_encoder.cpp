/*
 * Computes parity by handing the whole job to the erasure decoder: an encoder handle is a decoder
 * block under another type, so each call casts and forwards. Callers initialise it, set data
 * chunks 0 to k-1, run it, then read chunks or the Merkle root.
 */
#include "clay_private.h"

/* An encoder is an erasure decoder whose erased chunks are the parity
   chunks k..n-1: the layer decoding computes the parity. */

extern "C" {

ulong
clay_encoder_footprint( clay_params_t const * params ) {
  return clay_decoder_footprint( params );
}

clay_encoder_t *
clay_encoder_init( void * mem, clay_params_t const * params ) {
  if( !mem ) QZ_LOG_ERR(( "mem required" ));
  if( !params ) QZ_LOG_ERR(( "params required" ));
  ulong erased = 0UL;
  // Bits k to n-1 mark the parity chunks as erased: n = 16 and k = 8 give 0xff00.
  for( uint i = params->k; i < params->n; i++ ) erased |= CLAY_MASK_SET( i );
  return (clay_encoder_t *)clay_decoder_init_mds( mem, erased, params );
}

void
clay_encoder_set_data_chunk( clay_encoder_t * enc, ulong chunk_idx, uchar const * buffer ) {
  if( !enc ) QZ_LOG_ERR(( "invalid encoder" ));
  if( !buffer ) QZ_LOG_ERR(( "invalid buffer" ));
  clay_decoder_t * dec = (clay_decoder_t *)enc;
  clay_params_t const * p = clay_decoder_params( dec );
  // Indices from k up were declared erased at init, so supplying one as input would contradict the
  // mask.
  if( chunk_idx >= p->k ) QZ_LOG_ERR(( "chunk_idx %lu is not a data chunk", chunk_idx ));
  clay_decoder_set_slice( dec, chunk_idx, buffer, p->chunk_size_bytes );
}

void
clay_encoder_run( clay_encoder_t * enc ) {
  clay_decoder_run( (clay_decoder_t *)enc );
}

void
clay_encoder_get_chunk( clay_encoder_t const * enc, ulong chunk_idx, uchar * buffer ) {
  clay_decoder_get_chunk( (clay_decoder_t const *)enc, chunk_idx, buffer );
}

void
clay_encoder_get_merkle_root( clay_encoder_t * const enc, uchar * root, uchar * chunk_roots ) {
  clay_decoder_get_merkle_root( (clay_decoder_t *)enc, root, chunk_roots );
}

}
