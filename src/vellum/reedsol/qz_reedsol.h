#ifndef HEADER_qz_src_vellum_reedsol_qz_reedsol_h
#define HEADER_qz_src_vellum_reedsol_qz_reedsol_h

/* Reed-Solomon erasure codec over GF(2^8) (polynomial 0x11D).

   The code: an operation covers d data shreds (indices 0..d-1, d <= 67) and
   p parity shreds (indices d..d+p-1, p <= 67), each shred_sz bytes.  At
   every byte offset t, with P_t the polynomial of degree below d whose value
   at the field element i is byte t of data shred i (i < d), byte t of shred
   i is P_t(i) for every index i.  Any d shreds determine all the others.

   The codec object lives in caller memory (QZ_REEDSOL_FOOTPRINT bytes,
   aligned to QZ_REEDSOL_ALIGN) and carries one operation at a time: an init,
   one add per shred in index order, then the fini, which does the work.  The
   object keeps only pointers to the caller's shreds, which must stay valid
   until the fini returns.  Nothing here allocates, logs or keeps global
   state; the shred counts are the caller's to keep within the limits. */

#include "../qz_vellum_base.h"

#define QZ_REEDSOL_DATA_SHREDS_MAX   (67UL)
#define QZ_REEDSOL_PARITY_SHREDS_MAX (67UL)
#define QZ_REEDSOL_FEC_SHRED_CNT     (32UL)

#define QZ_REEDSOL_ALIGN     (128UL)
#define QZ_REEDSOL_FOOTPRINT (2304UL)

#define QZ_REEDSOL_SUCCESS     ( 0)
#define QZ_REEDSOL_ERR_CORRUPT (-1)
#define QZ_REEDSOL_ERR_PARTIAL (-2)

struct __attribute__((aligned(QZ_REEDSOL_ALIGN))) qz_reedsol_private {
  uchar scratch[ 1024 ];   /* reserved */
  ulong shred_sz;
  ulong data_shred_cnt;
  ulong parity_shred_cnt;
  union {
    struct {
      uchar const * data_shred  [ QZ_REEDSOL_DATA_SHREDS_MAX   ];
      uchar       * parity_shred[ QZ_REEDSOL_PARITY_SHREDS_MAX ];
    } encode;
    struct {
      uchar * shred [ QZ_REEDSOL_DATA_SHREDS_MAX + QZ_REEDSOL_PARITY_SHREDS_MAX ];
      uchar   erased[ QZ_REEDSOL_DATA_SHREDS_MAX + QZ_REEDSOL_PARITY_SHREDS_MAX ];
    } recover;
  };
};

typedef struct qz_reedsol_private qz_reedsol_t;

QZ_STATIC_ASSERT( sizeof(qz_reedsol_t)==QZ_REEDSOL_FOOTPRINT, qz_reedsol_footprint );
QZ_STATIC_ASSERT( __alignof__(qz_reedsol_t)==QZ_REEDSOL_ALIGN,   qz_reedsol_align     );
QZ_STATIC_ASSERT( offsetof(qz_reedsol_t, shred_sz)==1024UL,          qz_reedsol_shred_sz_offset );
QZ_STATIC_ASSERT( offsetof(qz_reedsol_t, data_shred_cnt)==1032UL,    qz_reedsol_data_cnt_offset );
QZ_STATIC_ASSERT( offsetof(qz_reedsol_t, parity_shred_cnt)==1040UL,  qz_reedsol_parity_cnt_offset );
QZ_STATIC_ASSERT( offsetof(qz_reedsol_t, encode.data_shred)==1048UL,   qz_reedsol_data_shred_offset );
QZ_STATIC_ASSERT( offsetof(qz_reedsol_t, encode.parity_shred)==1584UL, qz_reedsol_parity_shred_offset );
QZ_STATIC_ASSERT( offsetof(qz_reedsol_t, recover.shred)==1048UL,       qz_reedsol_shred_offset );
QZ_STATIC_ASSERT( offsetof(qz_reedsol_t, recover.erased)==2120UL,      qz_reedsol_erased_offset );

QZ_PROTOTYPES_BEGIN

/* qz_reedsol_recover_init: starts a recover operation with shreds of
   shred_sz bytes in the object at mem.  Returns NULL (writing nothing) when
   shred_sz < 32, else mem as an object with both counts 0.  The memory need
   not be cleared first. */
static inline qz_reedsol_t *
qz_reedsol_recover_init( void * mem, ulong shred_sz ) {
  if( QZ_UNLIKELY( shred_sz < 32UL ) ) return NULL;
  qz_reedsol_t * rs = (qz_reedsol_t *)mem;
  rs->shred_sz         = shred_sz;
  rs->data_shred_cnt   = 0UL;
  rs->parity_shred_cnt = 0UL;
  return rs;
}

/* qz_reedsol_recover_add_rcvd_shred: adds the next shred (position = shreds
   added so far, whatever their kind) as received; it is only read.
   is_data_shred decides only which count grows.  Returns rs. */
static inline qz_reedsol_t *
qz_reedsol_recover_add_rcvd_shred( qz_reedsol_t * rs, int is_data_shred, void const * ptr ) {
  ulong pos = rs->data_shred_cnt + rs->parity_shred_cnt;
  rs->recover.shred [ pos ] = (uchar *)ptr; /* never written through */
  rs->recover.erased[ pos ] = (uchar)0;
  rs->data_shred_cnt   += (ulong)!!is_data_shred;
  rs->parity_shred_cnt += (ulong) !is_data_shred;
  return rs;
}

/* qz_reedsol_recover_add_erased_shred: adds the next shred as missing; the
   fini rebuilds it into the shred_sz writable bytes at ptr.  Returns rs. */
static inline qz_reedsol_t *
qz_reedsol_recover_add_erased_shred( qz_reedsol_t * rs, int is_data_shred, void * ptr ) {
  ulong pos = rs->data_shred_cnt + rs->parity_shred_cnt;
  rs->recover.shred [ pos ] = (uchar *)ptr;
  rs->recover.erased[ pos ] = (uchar)1;
  rs->data_shred_cnt   += (ulong)!!is_data_shred;
  rs->parity_shred_cnt += (ulong) !is_data_shred;
  return rs;
}

/* qz_reedsol_recover_fini: rebuilds every erased shred from the first d
   received ones and compares the remaining received shreds with the
   codeword.  Returns QZ_REEDSOL_SUCCESS; QZ_REEDSOL_ERR_PARTIAL when fewer
   than d shreds were received (nothing read or written);
   QZ_REEDSOL_ERR_CORRUPT when a surplus received shred disagrees (erased
   shreds are then written up to and including the first 32-byte block that
   shows it).  Any nonzero byte of recover.erased counts as erased.  With
   no data shreds the codeword is all zeros: PARTIAL when shred 0 is
   received, else erased shreds are zero-filled.  Both counts are 0
   afterwards, whatever the result. */
int
qz_reedsol_recover_fini( qz_reedsol_t * rs );

/* qz_reedsol_encode_init: starts an encode operation; NULL when
   shred_sz < 32, else mem as an object with both counts 0. */
static inline qz_reedsol_t *
qz_reedsol_encode_init( void * mem, ulong shred_sz ) {
  /* Both kinds of operation start the same way. */
  return qz_reedsol_recover_init( mem, shred_sz );
}

/* qz_reedsol_encode_add_data_shred: adds the next data shred (only read). */
static inline qz_reedsol_t *
qz_reedsol_encode_add_data_shred( qz_reedsol_t * rs, void const * ptr ) {
  rs->encode.data_shred[ rs->data_shred_cnt++ ] = (uchar const *)ptr;
  return rs;
}

/* qz_reedsol_encode_add_parity_shred: adds the buffer of the next parity
   shred (shred_sz writable bytes). */
static inline qz_reedsol_t *
qz_reedsol_encode_add_parity_shred( qz_reedsol_t * rs, void * ptr ) {
  rs->encode.parity_shred[ rs->parity_shred_cnt++ ] = (uchar *)ptr;
  return rs;
}

/* qz_reedsol_encode_fini: writes every parity shred of the code from the
   1 to 67 data shreds (with none, nothing is written), then sets both
   counts to 0.  Data shreds are only read.  Tests no argument. */
void
qz_reedsol_encode_fini( qz_reedsol_t * rs );

/* qz_reedsol_strerror: "success", "corrupt", "partial" or "unknown". */
char const *
qz_reedsol_strerror( int err );

QZ_PROTOTYPES_END

#endif /* HEADER_qz_src_vellum_reedsol_qz_reedsol_h */
