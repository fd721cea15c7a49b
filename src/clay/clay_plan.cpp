#include "clay_pmap.h"

/* 1 when the target of the plan is red in layer z: z is a repair layer.
   This is a nonzero intersection score with the set that holds only the
   target, asked of the target's group alone: the pairing rule gives the
   group's red position in z. */
static inline int
_plan_repair_layer( clay_plan_t const * plan, uint z ) {
  clay_params_t const * p = &plan->params;
  uint y = (uint)( plan->target_chunk / p->q );
  uint red_x, py, pz;
  _clay_coord_pair( p, 0U, y, z, &red_x, &py, &pz );
  return red_x + p->q * y == plan->target_chunk;
}

/* Chooses the d helpers into plan->selected_helpers_mask: every group mate of
   the target, then the other groups position by position.  Returns 0 when
   a group mate is unavailable or fewer than d helpers are. */
static int
_create_repair_plan( clay_plan_t * plan, ulong available_chunks_mask ) {
  clay_params_t const * p = &plan->params;
  ulong target = plan->target_chunk;
  ulong mask   = 0UL;

  /* A repair needs every group mate: their companions are target cells. */
  uint g = (uint)( target / p->q );
  for( uint j = p->q * g; j < p->q * g + p->q; j++ ) {
    if( j == target ) continue;
    if( !CLAY_MASK_IS_SET( available_chunks_mask, j ) ) return 0;
    mask |= CLAY_MASK_SET( j );
  }

  for( uint x = 0U; x < p->q; x++ ) {
    for( uint y = 0U; y < p->t; y++ ) {
      if( y == g ) continue;
      uint j = x + p->q * y;
      if( CLAY_MASK_IS_SET( available_chunks_mask, j ) && (uint)qz_ulong_popcnt( mask ) < p->d ) {
        mask |= CLAY_MASK_SET( j );
      }
    }
  }

  plan->selected_helpers_mask = mask;
  return (uint)qz_ulong_popcnt( mask ) == p->d;
}

extern "C" {

ulong
clay_plan_footprint( void ) {
  return CLAY_PLAN_FOOTPRINT;
}

clay_plan_t *
clay_plan_init( void * mem, clay_params_t const * params, ulong target_chunk, ulong available_chunks_mask ) {
  if( !mem ) QZ_LOG_ERR(( "shmem required" ));
  if( !params ) QZ_LOG_ERR(( "params required" ));

  uint n = params->n;
  if( target_chunk >= n ) {
    QZ_LOG_WARNING(( "clay_plan_init: target_chunk %lu >= n=%u", target_chunk, n ));
    return NULL;
  }
  if( available_chunks_mask & ~( CLAY_MASK_SET( n ) - 1UL ) ) {
    QZ_LOG_WARNING(( "clay_plan_init: available_chunks_mask 0x%lx has invalid bits for n=%u", available_chunks_mask, n ));
    return NULL;
  }
  if( CLAY_MASK_IS_SET( available_chunks_mask, target_chunk ) ) {
    QZ_LOG_WARNING(( "clay_plan_init: target_chunk %lu is in available_chunks_mask", target_chunk ));
    return NULL;
  }

  /* Read before the record is cleared: params may be the copy inside a
     plan that mem already holds (planning the next target in place). */
  clay_params_t p = *params;
  clay_plan_t * plan = (clay_plan_t *)mem;
  qz_memset( plan, 0, sizeof(clay_plan_t) );
  plan->params       = p;
  plan->target_chunk = target_chunk;

  if( !_create_repair_plan( plan, available_chunks_mask ) ) return NULL;

  uint num_included_z = 0U;
  for( uint z = 0U; z < p.alpha; z++ ) num_included_z += (uint)_plan_repair_layer( plan, z );
  plan->num_included_z = num_included_z;
  return plan;
}

ulong
clay_plan_chunk_amount( clay_plan_t const * plan, ulong chunk_idx ) {
  if( !plan ) QZ_LOG_ERR(( "plan required" ));
  if( chunk_idx >= plan->params.n )
    QZ_LOG_ERR(( "invalid chunk_idx %lu, must be < n=%u", chunk_idx, plan->params.n ));
  if( !CLAY_MASK_IS_SET( plan->selected_helpers_mask, chunk_idx ) ) return 0UL;
  return (ulong)plan->num_included_z * (ulong)plan->params.n_cubes_per_chunk;
}

int
clay_plan_cell_included( clay_plan_t const * plan, uint x, uint y, uint z ) {
  uint node = x + plan->params.q * y;
  if( !CLAY_MASK_IS_SET( plan->selected_helpers_mask, node ) ) return 0;
  return _plan_repair_layer( plan, z );
}

void
clay_plan_chunk_prepare( clay_plan_t const * plan, ulong chunk_idx, uchar const * chunk_data, uchar * out_prepared_chunk ) {
  if( !plan ) QZ_LOG_ERR(( "plan required" ));
  if( !chunk_data ) QZ_LOG_ERR(( "chunk_data required" ));
  if( !out_prepared_chunk ) QZ_LOG_ERR(( "out_prepared_chunk required" ));

  if( !clay_plan_chunk_amount( plan, chunk_idx ) ) return;

  clay_params_t const * p = &plan->params;
  ulong sub = p->n_cubes_per_chunk;
  uint  x   = (uint)( chunk_idx % p->q );
  uint  y   = (uint)( chunk_idx / p->q );
  uchar * out = out_prepared_chunk;
  for( uint z = 0U; z < p->alpha; z++ ) {
    if( !clay_plan_cell_included( plan, x, y, z ) ) continue;
    qz_memcpy( out, chunk_data + (ulong)z * sub, sub );
    out += sub;
  }
}

ulong
clay_plan_target_chunk( clay_plan_t const * plan ) {
  return plan->target_chunk;
}

ulong
clay_plan_available_chunks_mask( clay_plan_t const * plan ) {
  return plan->selected_helpers_mask;
}

clay_params_t const *
clay_plan_params( clay_plan_t const * plan ) {
  return &plan->params;
}

}
