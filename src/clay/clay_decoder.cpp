#include "clay_pmap.h"

/* Fills out_z_order with every layer, in ascending intersection score with
   missing_data and, for equal scores, ascending layer index (a stable
   counting sort).  A layer whose missing red cells are all paired with
   layers of lower score thus comes after them. */
static void
_compute_z_processing_order( clay_params_t const * params, ulong missing_data, uint * out_z_order ) {
  uint alpha = params->alpha;
  uint scores[ CLAY_MAX_ALPHA ];
  uint max_score = 0U;
  for( uint z = 0U; z < alpha; z++ ) {
    scores[ z ] = _calculate_intersection_score( params, z, missing_data );
    max_score   = qz_uint_max( max_score, scores[ z ] );
  }

  uint write_pos = 0U;
  for( uint target_score = 0U; target_score <= max_score; target_score++ ) {
    for( uint z = 0U; z < alpha; z++ ) {
      if( scores[ z ] == target_score ) out_z_order[ write_pos++ ] = z;
    }
  }
}

/* The part both constructors share: lays the decoder out in mem and orders
   its layers by ordering_mask.  Leaves plan NULL and plan_z_included 0. */
static clay_decoder_t *
_clay_decoder_init_basics( void * mem, clay_params_t const * params, ulong ordering_mask ) {
  if( !mem ) QZ_LOG_ERR(( "mem is required" ));
  if( !qz_ulong_is_aligned( (ulong)mem, CLAY_ALIGN ) ) QZ_LOG_ERR(( "misaligned mem for constructing clay decoder" ));

  clay_params_t p = *params; /* read before the record is cleared */
  clay_decoder_t * dec = (clay_decoder_t *)mem;
  qz_memset( dec, 0, sizeof(clay_decoder_t) );
  dec->params = p;

  ulong region_sz = qz_ulong_align_up( (ulong)p.n * p.chunk_size_bytes, 32UL );
  dec->coupled_data   = (uchar *)mem + sizeof(clay_decoder_t);
  dec->uncoupled_data = dec->coupled_data   + region_sz;
  dec->hashes         = dec->uncoupled_data + region_sz;

  _compute_z_processing_order( &dec->params, ordering_mask, dec->z_order );
  return dec;
}

extern "C" {

ulong
clay_decoder_footprint( clay_params_t const * params ) {
  if( !params ) QZ_LOG_ERR(( "invalid, params required" ));
  ulong n  = params->n;
  ulong cs = params->chunk_size_bytes;
  return sizeof(clay_decoder_t) + 2UL * qz_ulong_align_up( n * cs, 32UL ) + n * ( cs / SAMPLE_SIZE ) * 32UL;
}

clay_decoder_t *
clay_decoder_init_mds( void * mem, ulong erased_chunks_mask, clay_params_t const * params ) {
  if( !params ) QZ_LOG_ERR(( "params required" ));
  uint n = params->n;
  if( erased_chunks_mask & ~( CLAY_MASK_SET( n ) - 1UL ) )
    QZ_LOG_ERR(( "erased_chunks_mask contains invalid chunk indices beyond n=%u", n ));
  ulong erased_cnt = (ulong)qz_ulong_popcnt( erased_chunks_mask );
  if( erased_cnt > n - params->k )
    QZ_LOG_ERR(( "Too many erasures: %lu erased chunks exceeds maximum recoverable (n-k)=%u",
                 erased_cnt, n - params->k ));
  return _clay_decoder_init_basics( mem, params, erased_chunks_mask );
}

clay_decoder_t *
clay_decoder_init_with_plan( void * mem, clay_plan_t const * plan ) {
  if( !plan ) QZ_LOG_ERR(( "plan is required" ));
  clay_params_t const * params = clay_plan_params( plan );

  /* Order by the chunks that send nothing: the target and the unselected. */
  ulong all_chunks     = CLAY_MASK_SET( params->n ) - 1UL;
  ulong missing_chunks = all_chunks ^ clay_plan_available_chunks_mask( plan );
  clay_decoder_t * dec = _clay_decoder_init_basics( mem, params, missing_chunks );
  dec->plan = plan;

  ulong target_mask = CLAY_MASK_SET( clay_plan_target_chunk( plan ) );
  for( uint z = 0U; z < params->alpha; z++ ) {
    dec->plan_z_included[ z ] = (uchar)( _calculate_intersection_score( params, z, target_mask ) != 0U );
  }
  return dec;
}

void
clay_decoder_set_slice( clay_decoder_t * dec, ulong chunk_idx, uchar const * buffer, ulong buffer_sz ) {
  if( !dec ) QZ_LOG_ERR(( "invalid decoder" ));
  if( !buffer ) QZ_LOG_ERR(( "invalid buffer" ));
  clay_params_t const * p = &dec->params;
  if( chunk_idx >= p->n ) QZ_LOG_ERR(( "invalid chunk_idx %lu, must be < n=%u", chunk_idx, p->n ));

  if( dec->plan ) {
    if( buffer_sz != clay_plan_chunk_amount( dec->plan, chunk_idx ) )
      QZ_LOG_ERR(( "invalid, should have provided a prepared buffer" ));
    /* The payload holds the repair layers in ascending order. */
    ulong sub = p->n_cubes_per_chunk;
    if( CLAY_MASK_IS_SET( clay_plan_available_chunks_mask( dec->plan ), chunk_idx ) ) {
      uchar * chunk = dec->coupled_data + chunk_idx * p->chunk_size_bytes;
      for( uint z = 0U; z < p->alpha; z++ ) {
        if( !dec->plan_z_included[ z ] ) continue;
        qz_memcpy( chunk + (ulong)z * sub, buffer, sub );
        buffer += sub;
      }
    }
    dec->have_helper_mask |= CLAY_MASK_SET( chunk_idx );
  } else {
    if( buffer_sz != p->chunk_size_bytes ) QZ_LOG_ERR(( "invalid, should have provided a full chunk" ));
    qz_memcpy( dec->coupled_data + chunk_idx * p->chunk_size_bytes, buffer, p->chunk_size_bytes );
    dec->have_chunk[ chunk_idx ] = 1;
  }
}

void
clay_decoder_get_chunk( clay_decoder_t const * dec, ulong chunk_idx, uchar * buffer ) {
  if( !dec ) QZ_LOG_ERR(( "invalid decoder" ));
  if( !buffer ) QZ_LOG_ERR(( "invalid buffer" ));
  clay_params_t const * p = &dec->params;
  if( chunk_idx >= p->n ) QZ_LOG_ERR(( "invalid chunk_idx %lu, must be < n=%u", chunk_idx, p->n ));
  if( !dec->have_chunk[ chunk_idx ] ) QZ_LOG_ERR(( "chunk %lu is not popualted in the decoder", chunk_idx ));
  qz_memcpy( buffer, dec->coupled_data + chunk_idx * p->chunk_size_bytes, p->chunk_size_bytes );
}

void
clay_decoder_reset( clay_decoder_t * dec ) {
  if( !dec ) QZ_LOG_ERR(( "invalid decoder" ));
  qz_memset( dec->have_chunk, 0, sizeof(dec->have_chunk) );
  dec->have_helper_mask = 0UL;
}

clay_params_t const *
clay_decoder_params( clay_decoder_t const * dec ) {
  if( !dec ) QZ_LOG_ERR(( "invalid decoder" ));
  return &dec->params;
}

}
