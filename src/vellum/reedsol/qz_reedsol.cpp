/* The codec object's operations: recover and encode dispatch, result texts. */

#include "qz_reedsol_private.h"

/* Finds the index r at which the count of received shreds, in index order,
   reaches d, and hands the recovery to the smallest worker whose window
   holds it; fewer than d received shreds give QZ_REEDSOL_ERR_PARTIAL
   without a call.  With no shreds at all r is 0. */
static int
_rs_recover_dispatch( ulong           shred_sz,
                      uchar * const * shred,
                      ulong           d,
                      ulong           p,
                      uchar const *   erased ) {
  ulong shred_cnt = d + p;
  ulong unerased  = 0UL;
  ulong r         = 0UL;
  int   reached   = !shred_cnt;
  for( ulong i = 0UL; i < shred_cnt; i++ ) {
    unerased += (ulong)!erased[ i ];
    if( unerased == d ) { r = i; reached = 1; break; }
  }
  if( !reached ) return QZ_REEDSOL_ERR_PARTIAL;

  if( r < 16UL ) return qz_reedsol_private_recover_var_16( shred_sz, shred, d, p, erased );
  if( r < 32UL ) return qz_reedsol_private_recover_var_32( shred_sz, shred, d, p, erased );
  if( r < 64UL ) return qz_reedsol_private_recover_var_64( shred_sz, shred, d, p, erased );
  if( r < 128UL ) return qz_reedsol_private_recover_var_128( shred_sz, shred, d, p, erased );
  return qz_reedsol_private_recover_var_256( shred_sz, shred, d, p, erased );
}

extern "C" {

int
qz_reedsol_recover_fini( qz_reedsol_t * rs ) {
  ulong d = rs->data_shred_cnt;
  ulong p = rs->parity_shred_cnt;
  rs->data_shred_cnt   = 0UL;
  rs->parity_shred_cnt = 0UL;
  return _rs_recover_dispatch( rs->shred_sz, rs->recover.shred, d, p, rs->recover.erased );
}

/* Hands the encoding to the encoder whose transform size fits d: 16 points
   for d up to 16 (0 included), 32, 64, and 128 points above 64. */
void
qz_reedsol_encode_fini( qz_reedsol_t * rs ) {
  ulong                 shred_sz = rs->shred_sz;
  ulong                 d        = rs->data_shred_cnt;
  ulong                 p        = rs->parity_shred_cnt;
  uchar const * const * data     = rs->encode.data_shred;
  uchar * const *       parity   = rs->encode.parity_shred;
  if(      d <= 16UL ) qz_reedsol_private_encode_16 ( shred_sz, data, d, parity, p );
  else if( d <= 32UL ) qz_reedsol_private_encode_32 ( shred_sz, data, d, parity, p );
  else if( d <= 64UL ) qz_reedsol_private_encode_64 ( shred_sz, data, d, parity, p );
  else                 qz_reedsol_private_encode_128( shred_sz, data, d, parity, p );
  rs->data_shred_cnt   = 0UL;
  rs->parity_shred_cnt = 0UL;
}

char const *
qz_reedsol_strerror( int err ) {
  switch( err ) {
  case QZ_REEDSOL_SUCCESS:     return "success";
  case QZ_REEDSOL_ERR_CORRUPT: return "corrupt";
  case QZ_REEDSOL_ERR_PARTIAL: return "partial";
  default:                     return "unknown";
  }
}

} /* extern "C" */
