#ifndef HEADER_qz_src_clay_clay_private_h
#define HEADER_qz_src_clay_clay_private_h

/* Limits and geometry of the Clay code, and the decoder record.

   Node i = x + q*y: position x = i mod q, group y = i / q.  Layer z is read
   as t base-q digits, group 0 the most significant: the digit of group y is
   z_y = (z / q^(t-1-y)) mod q.  Cell (x, y, z) is the sub-chunk of node
   x + q*y in layer z.  It is red when x = z_y; otherwise it is paired with
   its companion (z_y, y, z'), z' being z with digit y replaced by x.  The
   pairing is symmetric and a red cell is its own companion. */

#include "clay.h"
#include "../util/bits/qz_bits.h"
#include "../util/log/qz_log.h"
#include "../communication/qz_comm_constants.h"

#define CLAY_MAX_N          (32U)
#define CLAY_MAX_K          (32U)
#define CLAY_MAX_Q          (8U)
#define CLAY_MAX_T          (8U)
#define CLAY_MAX_ALPHA      (8192U)
#define CLAY_MAX_CHUNK_SIZE (134217728UL) /* 2^27 */

/* _clay_coord_pair: writes the companion (px, py, pz) of cell (x, y, z), or
   the cell itself when it is red (then px == x and pz == z).  Ends the
   process for t < 2, q < 2, x >= q or y >= t. */
static inline void
_clay_coord_pair( clay_params_t const * params, uint x, uint y, uint z,
                  uint * out_px, uint * out_py, uint * out_pz ) {
  uint q = params->q;
  uint t = params->t;
  if( QZ_UNLIKELY( t < 2U ) ) QZ_LOG_ERR(( "invalid t=%u, impossible", t ));
  if( QZ_UNLIKELY( q < 2U ) ) QZ_LOG_ERR(( "invalid q=%u, impossible", q ));
  if( QZ_UNLIKELY( x >= q ) ) QZ_LOG_ERR(( "invalid x=%u, must be < q=%u", x, q ));
  if( QZ_UNLIKELY( y >= t ) ) QZ_LOG_ERR(( "invalid y=%u, must be < t=%u", y, t ));

  uint q_coef = 1U;
  for( uint i = 0U; i < t - 1U - y; i++ ) q_coef *= q;
  uint z_y = ( z / q_coef ) % q;

  *out_px = z_y;
  *out_py = y;
  *out_pz = z + ( x - z_y ) * q_coef; /* wraps below zero and back, exactly */
}

/* _clay_interleave: byte offset of byte cube_idx of cell (x, y, z) in a
   region holding the n chunks in node order.  32-bit arithmetic is exact:
   such a region holds at most 32 * 2^27 = 2^32 bytes. */
static inline ulong
_clay_interleave( clay_params_t const * params, uint cube_idx, uint x, uint y, uint z ) {
  uint node = x + params->q * y;
  return (ulong)( ( node * params->alpha + z ) * params->n_cubes_per_chunk + cube_idx );
}

/* _calculate_intersection_score: how many chunks of missing_chunks are red
   in layer z (at most one per group). */
static inline uint
_calculate_intersection_score( clay_params_t const * params, uint z, ulong missing_chunks ) {
  uint score = 0U;
  for( uint x = 0U; x < params->q; x++ ) {
    for( uint y = 0U; y < params->t; y++ ) {
      uint px, py, pz;
      _clay_coord_pair( params, x, y, z, &px, &py, &pz );
      int red = ( px == x ) & ( pz == z );
      score += (uint)( red & CLAY_MASK_IS_SET( missing_chunks, x + params->q * y ) );
    }
  }
  return score;
}

/* The decoder record: the first bytes of a decoder's block, followed by the
   coupled region (the n chunks as stored), the uncoupled region (the same
   layout, one Reed-Solomon codeword per layer and byte) and the Merkle leaf
   scratch.  A NULL plan means erasure (MDS) mode. */
struct __attribute__((aligned(32))) clay_decoder {
  clay_params_t       params;
  clay_plan_t const * plan;
  int                 have_chunk[ CLAY_MAX_N ];     /* chunk i's coupled data stands in the region */
  ulong               have_helper_mask;             /* plan mode: payloads received */
  uint                z_order[ CLAY_MAX_ALPHA ];    /* layers in decoding order */
  uchar               plan_z_included[ CLAY_MAX_ALPHA ]; /* plan mode: the target is red in z */
  uchar *             coupled_data;
  uchar *             uncoupled_data;
  uchar *             hashes;
};

#define CLAY_DECODER_RECORD_SZ (41184UL)
QZ_STATIC_ASSERT( sizeof(struct clay_decoder)==CLAY_DECODER_RECORD_SZ, clay_decoder_record_sz );
QZ_STATIC_ASSERT( CLAY_DECODER_RECORD_SZ % CLAY_ALIGN==0UL, clay_decoder_record_align );

#endif /* HEADER_qz_src_clay_clay_private_h */
