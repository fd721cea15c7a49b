#include "clay_pmap.h"
#include "zel_gf.h"
#include "qz_sha256.h"
#include "../vellum/reedsol/qz_reedsol.h"

/* The intersection score of layer z with mask: the same count as
   _calculate_intersection_score, asking the pairing rule (and so its
   checks) once per group for the group's red position instead of once per
   cell. */
static inline uint
_dec_layer_score( clay_params_t const * params, uint z, ulong mask ) {
  uint score = 0U;
  for( uint y = 0U; y < params->t; y++ ) {
    uint red_x, py, pz;
    _clay_coord_pair( params, 0U, y, z, &red_x, &py, &pz );
    score += (uint)CLAY_MASK_IS_SET( mask, red_x + params->q * y );
  }
  return score;
}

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
    scores[ z ] = _dec_layer_score( params, z, missing_data );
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

/* Layer decoding.  Per layer, in z_order: phase 1 uncouples every cell
   whose coupled value and whose companion's are known; the Reed-Solomon
   step rebuilds the layer's other uncoupled sub-chunks; phase 3 couples
   back what is still missing, in this layer and, through the pairing, in
   the companion layers.  have_layer[z] marks layer z decoded once its
   Reed-Solomon step succeeds; a later layer then counts its companions in
   z as known.

   Work that could only write the bytes already in place is left out:
   - A red cell stores its uncoupled value, so the Reed-Solomon step reads
     and writes it straight in the coupled region; the uncoupled region
     never holds red cells.
   - A pair of cells is closed once its two coupled and two uncoupled
     values all stand in the regions and satisfy the coupling.  Every
     transform computes two of the four from the other two, so on a closed
     pair it rewrites the same bytes; only the Reed-Solomon step, writing
     an erased shred, can break a closed pair.  Phase 1 skips a pair that
     the visit of its companion's layer closed, and phase 3 skips the cells
     that the Reed-Solomon step received, whose pairs are closed.
   - An uncoupled value that no later step reads is not stored.

   The run's stack holds the layer flags, 4 bytes per layer.  Each step is
   a function of its own, so that the job lists and companion table of the
   two phases and the Reed-Solomon codec object never share a frame, and
   the recovery that the Reed-Solomon step calls sits below the flags and
   the codec object alone. */

/* The bits of a layer's flag in have_layer. */
enum {
  DEC_LAYER_DECODED = 1, /* the Reed-Solomon step succeeded: every u(i, z) holds the codeword */
  DEC_LAYER_VISITED = 2  /* the layer's three steps ran */
};

static inline int
_dec_layer_decoded( int const * have_layer, uint z ) {
  return have_layer[ z ] & DEC_LAYER_DECODED;
}

/* Plan mode: 1 when a helper payload supplied cell (x, y, z): its node is
   one of the plan's selected helpers and z a repair layer. */
static inline int
_dec_cell_included( clay_decoder_t const * const dec, uint const x, uint const y, uint const z ) {
  if( !CLAY_MASK_IS_SET( dec->plan->selected_helpers_mask, x + dec->params.q * y ) ) return 0;
  return dec->plan_z_included[ z ];
}

/* 1 when the coupled value of cell (x, y, z) came in with the slices: its
   chunk is populated, or a helper payload holds the cell. */
static inline int
_dec_supplied( clay_decoder_t const * dec, uint x, uint y, uint z ) {
  return dec->have_chunk[ x + dec->params.q * y ] || ( dec->plan && _dec_cell_included( dec, x, y, z ) );
}

/* 1 when the coupled value of cell (x, y, z) is known: supplied, or its
   layer is decoded (phase 3 of that layer wrote it). */
static inline int
_dec_have_coupled( clay_decoder_t const * dec, uint x, uint y, uint z, int const * have_layer ) {
  return _dec_supplied( dec, x, y, z ) || _dec_layer_decoded( have_layer, z );
}

/* 1 when cell (x, y, z) can be uncoupled in layer z: its coupled value and
   its companion's (px, y, pz) are known.  A red cell is its own companion;
   its layer z is never decoded yet when this is asked. */
static inline int
_dec_have_cell( clay_decoder_t const * dec, uint x, uint y, uint z, uint px, uint pz, int const * have_layer ) {
  return _dec_have_coupled( dec, x, y, z, have_layer ) && _dec_have_coupled( dec, px, y, pz, have_layer );
}

/* Phase 3's view of a stored value: in plan mode the helper payloads, in
   MDS mode the populated chunks. */
static inline int
_dec_have_stored( clay_decoder_t const * dec, uint x, uint y, uint z ) {
  if( dec->plan ) return _dec_cell_included( dec, x, y, z );
  return dec->have_chunk[ x + dec->params.q * y ];
}

/* Asked in layer z of the pair (x, y, z), (px, y, pz) when layer pz was
   visited earlier: 1 when that visit closed the pair.  Its phase 1
   uncoupled the pair when both coupled values were supplied; otherwise,
   if pz decoded, its phase 3 solved the pair from a stored value (rows 2
   and 3; row 1 cannot apply, layer z being undecoded then). */
static inline int
_dec_pair_closed( clay_decoder_t const * dec, uint x, uint y, uint z, uint px, uint pz, int const * have_layer ) {
  if( _dec_supplied( dec, x, y, z ) && _dec_supplied( dec, px, y, pz ) ) return 1;
  return _dec_layer_decoded( have_layer, pz ) && ( _dec_have_stored( dec, x, y, z ) || _dec_have_stored( dec, px, y, pz ) );
}

/* One coupling transform over the sub-chunks of a pair of cells: its two
   inputs and its outputs (out1 unused by a transform with one output). */
typedef enum {
  DEC_PAIR_BKWD,         /* c0, c1 -> u0, u1 */
  DEC_PAIR_FWD,          /* u0, u1 -> c0, c1 */
  DEC_PAIR_MIXED_U0_C1,  /* u0, c1 -> c0, u1 */
  DEC_PAIR_MIXED_U0_C0   /* u0, c0 -> c1 (u1 is never read) */
} dec_pair_op_t;

typedef struct {
  dec_pair_op_t op;
  uchar const * in0;
  uchar const * in1;
  uchar *       out0;
  uchar *       out1;
} dec_pair_job_t;

/* The loop of one job, for one transform fixed when the code is built.
   It fetches the inputs of the next job ahead, a cache line per two steps:
   most inputs are cold (stored or rebuilt layers earlier), and every
   sub-chunk starts a new stream that the hardware detects only after a few
   misses. */
static inline __attribute__((always_inline)) void
_dec_pair_loop( dec_pair_op_t const op, dec_pair_job_t const * job, dec_pair_job_t const * next,
                ulong sub, zel_rows_t const * rows ) {
  uchar const * in0 = job->in0;
  uchar const * in1 = job->in1;
  uchar *       o0  = job->out0;
  uchar *       o1  = job->out1;
  uchar const * pf0 = next->in0;
  uchar const * pf1 = next->in1;
  for( ulong line = 0UL; line < sub; line += 2UL * GF_WIDTH ) {
    __builtin_prefetch( pf0 + line );
    __builtin_prefetch( pf1 + line );
    for( ulong i = line; i < line + 2UL * GF_WIDTH; i += GF_WIDTH ) {
      gf_t a = gf_ldu( in0 + i );
      gf_t b = gf_ldu( in1 + i );
      gf_t r0, r1;
      switch( op ) {
      case DEC_PAIR_BKWD:        zel_bkwd       ( rows, a, b, &r0, &r1 ); break;
      case DEC_PAIR_FWD:         zel_fwd        ( rows, a, b, &r0, &r1 ); break;
      case DEC_PAIR_MIXED_U0_C1: zel_mixed_u0_c1( rows, a, &r1, &r0, b ); break;
      default:                   zel_mixed_u0_c0( rows, a, &r1, b, &r0 ); break;
      }
      gf_stu( o0 + i, r0 );
      if( op != DEC_PAIR_MIXED_U0_C0 ) gf_stu( o1 + i, r1 );
    }
  }
}

/* Runs a phase's transforms in order. */
static void
_dec_run_pair_jobs( dec_pair_job_t const * jobs, uint cnt, ulong sub ) {
  zel_rows_t rows = zel_rows();
  for( uint m = 0U; m < cnt; m++ ) {
    dec_pair_job_t const * job  = jobs + m;
    dec_pair_job_t const * next = jobs + ( m + 1U < cnt ? m + 1U : m );
    switch( job->op ) {
    case DEC_PAIR_BKWD:        _dec_pair_loop( DEC_PAIR_BKWD,        job, next, sub, &rows ); break;
    case DEC_PAIR_FWD:         _dec_pair_loop( DEC_PAIR_FWD,         job, next, sub, &rows ); break;
    case DEC_PAIR_MIXED_U0_C1: _dec_pair_loop( DEC_PAIR_MIXED_U0_C1, job, next, sub, &rows ); break;
    case DEC_PAIR_MIXED_U0_C0: _dec_pair_loop( DEC_PAIR_MIXED_U0_C0, job, next, sub, &rows ); break;
    }
  }
}

/* The companions of the n cells of layer z, by node: the values of
   _clay_coord_pair (the cell itself when red), found with one division per
   group.  The run validated the geometry when it ordered the layers; each
   phase makes the table once and reads it for every cell. */
typedef struct {
  uint px; /* companion position, in the cell's group */
  uint pz; /* companion layer */
} dec_companion_t;

static void
_dec_layer_companions( clay_params_t const * p, uint z, dec_companion_t * out ) {
  uint weight = 1U; /* q^(t-1-y) */
  for( uint y = p->t; y-- > 0U; ) {
    uint z_y = ( z / weight ) % p->q;
    for( uint x = 0U; x < p->q; x++ ) {
      out[ x + p->q * y ] = (dec_companion_t){ z_y, z + ( x - z_y ) * weight }; /* wraps back exactly */
    }
    weight *= p->q;
  }
}

/* What phase 1 of a layer hands its Reed-Solomon step, bit i for node i:
   the red cells, whose shreds stand in the coupled region, and the shreds
   that are known (received). */
typedef struct {
  uint red;
  uint rcvd;
} dec_layer_shreds_t;

static __attribute__((noinline)) dec_layer_shreds_t
_dec_phase1( clay_decoder_t * const dec, uint const z, int * const have_layer ) {
  clay_params_t const * p = &dec->params;
  dec_companion_t comp[ CLAY_MAX_N ];
  _dec_layer_companions( p, z, comp );
  dec_layer_shreds_t shreds = { 0U, 0U };
  dec_pair_job_t jobs[ CLAY_MAX_N ];
  uint cnt = 0U;
  for( uint x = 0U; x < p->q; x++ ) {
    for( uint y = 0U; y < p->t; y++ ) {
      uint node = x + p->q * y;
      uint px = comp[ node ].px, pz = comp[ node ].pz;
      int  red = px == x && pz == z;
      shreds.red |= (uint)red << node;
      /* Received exactly when its uncoupled value is known here: supplied
         (red), or uncoupled below or by a visit of its companion's layer. */
      if( !_dec_have_cell( dec, x, y, z, px, pz, have_layer ) ) continue;
      shreds.rcvd |= 1U << node;
      if( red ) continue; /* read in place by the Reed-Solomon step */
      if( ( have_layer[ pz ] & DEC_LAYER_VISITED ) && _dec_pair_closed( dec, x, y, z, px, pz, have_layer ) ) continue;

      ulong base_idx  = _clay_interleave( p, 0U, x,  y, z  );
      ulong base_pidx = _clay_interleave( p, 0U, px, y, pz );
      jobs[ cnt++ ] = (dec_pair_job_t){ DEC_PAIR_BKWD,
                                        dec->coupled_data   + base_idx, dec->coupled_data   + base_pidx,
                                        dec->uncoupled_data + base_idx, dec->uncoupled_data + base_pidx };
    }
  }
  _dec_run_pair_jobs( jobs, cnt, p->n_cubes_per_chunk );
  return shreds;
}

static __attribute__((noinline)) void
_rs_decode_layer( clay_decoder_t * const dec, uint const z, int * const have_layer, dec_layer_shreds_t const shreds ) {
  clay_params_t const * p = &dec->params;
  uchar rs_mem[ QZ_REEDSOL_FOOTPRINT ] __attribute__((aligned(QZ_REEDSOL_ALIGN)));
  qz_reedsol_t * rs = qz_reedsol_recover_init( rs_mem, p->n_cubes_per_chunk );

  /* Shred position = node index: k data shreds, then n-k parity shreds.  A
     red cell's shred is its coupled sub-chunk, equal to its uncoupled one. */
  for( uint y = 0U; y < p->t; y++ ) {
    for( uint x = 0U; x < p->q; x++ ) {
      uint    rs_idx        = x + p->q * y;
      uchar * region        = ( shreds.red >> rs_idx & 1U ) ? dec->coupled_data : dec->uncoupled_data;
      uchar * layer_data    = region + _clay_interleave( p, 0U, x, y, z );
      int     is_data_shred = rs_idx < p->k;
      if( shreds.rcvd >> rs_idx & 1U ) {
        qz_reedsol_recover_add_rcvd_shred( rs, is_data_shred, layer_data );
      } else {
        qz_reedsol_recover_add_erased_shred( rs, is_data_shred, layer_data );
      }
    }
  }

  int err = qz_reedsol_recover_fini( rs );
  if( err == QZ_REEDSOL_SUCCESS ) { have_layer[ z ] |= DEC_LAYER_DECODED; return; }
  if( err == QZ_REEDSOL_ERR_PARTIAL ) return; /* too few shreds: left undecoded */
  QZ_LOG_ERR(( "reedsol failed err=%d", err ));
}

static __attribute__((noinline)) void
_dec_phase3( clay_decoder_t * const dec, uint const z, int * const have_layer ) {
  if( !_dec_layer_decoded( have_layer, z ) ) return; /* an undecoded layer changes nothing */
  clay_params_t const * p = &dec->params;
  dec_companion_t comp[ CLAY_MAX_N ];
  _dec_layer_companions( p, z, comp );
  dec_pair_job_t jobs[ CLAY_MAX_N ];
  uint cnt = 0U;
  for( uint x = 0U; x < p->q; x++ ) {
    for( uint y = 0U; y < p->t; y++ ) {
      uint px = comp[ x + p->q * y ].px, pz = comp[ x + p->q * y ].pz;
      if( px == x && pz == z ) continue; /* red: rebuilt in place, or supplied */

      /* Received by the Reed-Solomon step (evaluated as it was then, this
         layer undecoded): the pair is closed. */
      if( _dec_supplied( dec, x, y, z ) && _dec_have_coupled( dec, px, y, pz, have_layer ) ) continue;

      int have_u1 = _dec_layer_decoded( have_layer, pz );
      int have_c0 = _dec_have_stored( dec, x,  y, z  );
      int have_c1 = _dec_have_stored( dec, px, y, pz );

      ulong base_idx  = _clay_interleave( p, 0U, x,  y, z  );
      ulong base_pidx = _clay_interleave( p, 0U, px, y, pz );
      uchar * c0p = dec->coupled_data   + base_idx;
      uchar * c1p = dec->coupled_data   + base_pidx;
      uchar * u0p = dec->uncoupled_data + base_idx;
      uchar * u1p = dec->uncoupled_data + base_pidx;
      /* u0 is known (this layer decoded).  With u1 too, couple both;
         otherwise solve the pair from u0 and the stored value that is
         known, if any.  The cell was erased, so at most one stored value is
         known, and with have_c0 the companion's coupled value was not
         supplied: its shred in layer pz is erased there too, so u1 would
         never be read and is not stored. */
      if( have_u1 ) {
        jobs[ cnt++ ] = (dec_pair_job_t){ DEC_PAIR_FWD,         u0p, u1p, c0p, c1p };
      } else if( have_c1 ) {
        jobs[ cnt++ ] = (dec_pair_job_t){ DEC_PAIR_MIXED_U0_C1, u0p, c1p, c0p, u1p };
      } else if( have_c0 ) {
        jobs[ cnt++ ] = (dec_pair_job_t){ DEC_PAIR_MIXED_U0_C0, u0p, c0p, c1p, NULL };
      }
    }
  }
  _dec_run_pair_jobs( jobs, cnt, p->n_cubes_per_chunk );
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
    dec->plan_z_included[ z ] = (uchar)( _dec_layer_score( params, z, target_mask ) != 0U );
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
clay_decoder_run( clay_decoder_t * const dec ) {
  if( !dec ) QZ_LOG_ERR(( "invalid" ));
  clay_params_t const * p = &dec->params;

  if( dec->plan ) {
    ulong required_helpers_mask = clay_plan_available_chunks_mask( dec->plan );
    ulong missing_helpers_mask  = required_helpers_mask & ~dec->have_helper_mask;
    if( missing_helpers_mask ) {
      QZ_LOG_ERR(( "Not enough helper data provided to perform decode. Provided %lu of %lu required helpers. "
                   "Missing helpers mask: 0x%lx, have mask: 0x%lx, required mask: 0x%lx",
                   (ulong)qz_ulong_popcnt( dec->have_helper_mask ), (ulong)qz_ulong_popcnt( required_helpers_mask ),
                   missing_helpers_mask, dec->have_helper_mask, required_helpers_mask ));
    }
  } else {
    ulong chunk_count = 0UL;
    for( uint i = 0U; i < p->n; i++ ) chunk_count += (ulong)dec->have_chunk[ i ];
    if( chunk_count < p->k )
      QZ_LOG_ERR(( "Not enough data provided to perform a decode. Provided %lu chunks, need at least k=%u",
                   chunk_count, p->k ));
  }

  int have_layer[ CLAY_MAX_ALPHA ];
  qz_memset( have_layer, 0, sizeof(int) * p->alpha );
  for( uint i = 0U; i < p->alpha; i++ ) {
    uint z = dec->z_order[ i ];
    dec_layer_shreds_t shreds = _dec_phase1( dec, z, have_layer );
    _rs_decode_layer( dec, z, have_layer, shreds );
    _dec_phase3( dec, z, have_layer );
    have_layer[ z ] |= DEC_LAYER_VISITED;
  }

  if( dec->plan ) {
    /* The target's cells are rebuilt from the repair layers alone.  Those
       decode whenever every helper sent its payload, except in a code
       without data chunks, whose other layers decode to zero: a group mate
       of the target then counts as received in a repair layer through its
       companion there, and when chunk 0 is such a mate the layer cannot be
       solved.  The target would keep stale bytes, so it is not marked
       populated. */
    for( uint z = 0U; z < p->alpha; z++ ) {
      if( dec->plan_z_included[ z ] && !_dec_layer_decoded( have_layer, z ) )
        QZ_LOG_ERR(( "repair layer %u left undecoded: the helper payloads do not determine it", z ));
    }
    dec->have_chunk[ clay_plan_target_chunk( dec->plan ) ] = 1;
    return;
  }

  /* An erasure decode must determine every layer; one that stays undecoded
     means the supplied chunks do not cover those outside the erased set (or
     a code without data chunks received chunk 0).  Its chunks would hold
     stale bytes, so nothing is marked populated. */
  for( uint z = 0U; z < p->alpha; z++ ) {
    if( !_dec_layer_decoded( have_layer, z ) )
      QZ_LOG_ERR(( "layer %u left undecoded: the supplied chunks do not determine it", z ));
  }
  for( uint i = 0U; i < p->n; i++ ) dec->have_chunk[ i ] = 1;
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

/* Merkle roots.  A leaf is the hash of one SAMPLE_SIZE-byte sample, a node
   the hash of its left child's 32 bytes followed by its right child's;
   nothing else (no tag, index or length) enters a hash.  Trees are
   reduced in place, level by level, in the hash region. */

typedef void * (* _clay_hash_fn_t)( void const * _data, ulong sz, void * _hash );

/* The hash of a code: SHA-256 for SHA_256, the no-op for anything else. */
static inline _clay_hash_fn_t
_clay_decoder_hash_fn( clay_decoder_t const * dec ) {
  return dec->params.hasher == SHA_256 ? qz_sha256_hash : clay_decoder_noop_hash;
}

extern "C" {

void *
clay_decoder_noop_hash( void const * _data, ulong sz, void * _hash ) {
  (void)_data; (void)sz; (void)_hash;
  return NULL;
}

void
clay_decoder_generate_merkle_root_in_place( clay_decoder_t * const dec, uchar * hashes, ulong num_hashes, uchar * root ) {
  _clay_hash_fn_t hash_fn = _clay_decoder_hash_fn( dec );
  /* Parents fill the left half of their level in ascending order, so every
     slot is read before it is written; the first parent overwrites its own
     left child, which the hash allows (it reads all input first). */
  for( ; num_hashes > 1UL; num_hashes >>= 1 ) {
    for( ulong hash_idx = 0UL; hash_idx < num_hashes; hash_idx += 2UL ) {
      hash_fn( hashes + 32UL * hash_idx, 64UL, hashes + 16UL * hash_idx );
    }
  }
  qz_memcpy( root, hashes, 32UL );
}

void
clay_decoder_get_merkle_root( clay_decoder_t * const dec, uchar * root, uchar * chunk_roots ) {
  if( !dec ) QZ_LOG_ERR(( "invalid decoder" ));
  if( !chunk_roots ) QZ_LOG_ERR(( "invalid buffer" ));
  clay_params_t const * p = &dec->params;
  _clay_hash_fn_t hash_fn = _clay_decoder_hash_fn( dec );

  ulong chunk_sz = (ulong)p->alpha * p->n_cubes_per_chunk;
  ulong leaf_cnt = chunk_sz / SAMPLE_SIZE;
  for( ulong chunk_idx = 0UL; chunk_idx < p->n; chunk_idx++ ) {
    if( !dec->have_chunk[ chunk_idx ] ) QZ_LOG_ERR(( "chunk %lu is not populated in the decoder", chunk_idx ));
    uchar const * chunk = dec->coupled_data + chunk_idx * chunk_sz;
    for( ulong s = 0UL; s < leaf_cnt; s++ ) hash_fn( chunk + s * SAMPLE_SIZE, SAMPLE_SIZE, dec->hashes + 32UL * s );
    clay_decoder_generate_merkle_root_in_place( dec, dec->hashes, leaf_cnt, chunk_roots + 32UL * chunk_idx );
  }

  /* The root over the chunk roots is reduced inside the caller's buffer,
     which then gets the chunk roots back. */
  uchar saved_chunk_roots[ CLAY_MAX_N * 32UL ];
  ulong roots_sz = 32UL * p->n;
  qz_memcpy( saved_chunk_roots, chunk_roots, roots_sz );
  if( root ) clay_decoder_generate_merkle_root_in_place( dec, chunk_roots, p->n, root );
  qz_memcpy( chunk_roots, saved_chunk_roots, roots_sz );
}

}
