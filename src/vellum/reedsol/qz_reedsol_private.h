#ifndef HEADER_qz_src_vellum_reedsol_qz_reedsol_private_h
#define HEADER_qz_src_vellum_reedsol_qz_reedsol_private_h

/* Private header of the Reed-Solomon codec: what the codec's own sources,
   its transform macro headers and its size-specialised members share.  It
   selects the AVX2 vector arithmetic, the only arithmetic the library has,
   and declares the exported members that only the codec itself calls. */

#include "qz_reedsol.h"

#ifndef QZ_REEDSOL_ARITH_IMPL
#define QZ_REEDSOL_ARITH_IMPL 1
#endif
#include "qz_reedsol_arith_avx2.h"

QZ_PROTOTYPES_BEGIN

/* Erasure-locator weights of a window of N points (N = 16, 32, 64, 128,
   256), point i being the field element i.

   qz_reedsol_private_gen_pi_<N>: reads the N bytes at is_erased (1: point i
   is erased, 0: kept; no other value) and writes the N weights at output.
   With E the erased points: a kept point i gets the product over j in E of
   (i + j); an erased point i gets 1 / (the product over the other j in E of
   (i + j)), the inverse of the locator's derivative at its root i; an empty
   product is 1.  No weight is 0.  The cost is the same for every mask;
   nothing else is read or written and nothing can fail.

   Alignment: for N = 16, is_erased may lie anywhere and output is aligned
   to 16; for the others both are aligned to 32. */
void qz_reedsol_private_gen_pi_16 ( uchar const * is_erased, uchar * output );
void qz_reedsol_private_gen_pi_32 ( uchar const * is_erased, uchar * output );
void qz_reedsol_private_gen_pi_64 ( uchar const * is_erased, uchar * output );
void qz_reedsol_private_gen_pi_128( uchar const * is_erased, uchar * output );
void qz_reedsol_private_gen_pi_256( uchar const * is_erased, uchar * output );

/* Recovery workers on a window of N points (N = 16, 32, 64, 128, 256), reached
   through qz_reedsol_recover_fini, which picks the smallest window that
   holds the received shred completing the data count.  The arguments are
   the codec object's fields: shred_sz (0 or at least 32), one pointer per
   shred index (data shreds first), the counts d and p (d + p <= 134) and
   one byte per index (nonzero: erased, to be rebuilt into its buffer).

   The inputs are the first d received shreds with index below N; fewer
   give QZ_REEDSOL_ERR_PARTIAL with nothing read or written.  Every erased
   shred is rebuilt, for every index up to d + p - 1 (points beyond the
   window through further transform passes), and every other received
   shred is compared with the codeword (the window of 256 holds every
   index, so it has no further pass).  The shreds are handled in blocks
   of 32 bytes, the last one moved back to end at shred_sz; the first block
   in which a compared shred disagrees ends the call with
   QZ_REEDSOL_ERR_CORRUPT, once that block's erased bytes are written.
   Otherwise QZ_REEDSOL_SUCCESS.  Received shreds are never written, and
   nothing at or beyond index d + p is read.  No argument is tested.  Each
   call needs at most 4.5, 8, 14, 28 and 45 KiB of stack (N = 16, 32, 64,
   128, 256), the transform kernels that the two widest call included. */
int qz_reedsol_private_recover_var_16( ulong shred_sz, uchar * const * shred, ulong data_shred_cnt,
                                       ulong parity_shred_cnt, uchar const * erased );
int qz_reedsol_private_recover_var_32( ulong shred_sz, uchar * const * shred, ulong data_shred_cnt,
                                       ulong parity_shred_cnt, uchar const * erased );
int qz_reedsol_private_recover_var_64( ulong shred_sz, uchar * const * shred, ulong data_shred_cnt,
                                       ulong parity_shred_cnt, uchar const * erased );
int qz_reedsol_private_recover_var_128( ulong shred_sz, uchar * const * shred, ulong data_shred_cnt,
                                        ulong parity_shred_cnt, uchar const * erased );
int qz_reedsol_private_recover_var_256( ulong shred_sz, uchar * const * shred, ulong data_shred_cnt,
                                        ulong parity_shred_cnt, uchar const * erased );

/* Parity encoders on transforms of N points (N = 16, 32, 64, 128), for 1
   to 16, 17 to 32, 33 to 64 and 65 to 67 data shreds, reached through
   qz_reedsol_encode_fini, which picks the member by d alone.  The
   arguments are the codec object's fields: shred_sz (0 or at least 32),
   the d data shred pointers, d, the p parity shred pointers and p (at most
   67).  Every parity shred j (j < p) receives, at every byte offset, the
   value at the point d + j of the polynomial of degree below d through the
   data bytes at the points 0 .. d-1.  The shreds are handled in columns of
   32 bytes, the last one moved back to end at shred_sz; within a column
   every data byte is read before the first parity byte is written.  Data
   shreds are only read; nothing else is written; with shred_sz 0 not even
   the pointer lists are read.  The 16- and 32-point members call no
   routine; the 64- and 128-point members call the pivot kernels of their
   size once per column.  No argument is tested: a d outside the member's
   range (0 included) writes nothing, and parity buffers must not overlap
   each other or the data.  Stack: 1744, 3824, 9232 and 12400 bytes as
   built with g++ (N = 16, 32, 64, 128), the pivot kernels included. */
void qz_reedsol_private_encode_16 ( ulong shred_sz, uchar const * const * data_shred, ulong data_shred_cnt,
                                    uchar * const * parity_shred, ulong parity_shred_cnt );
void qz_reedsol_private_encode_32 ( ulong shred_sz, uchar const * const * data_shred, ulong data_shred_cnt,
                                    uchar * const * parity_shred, ulong parity_shred_cnt );
void qz_reedsol_private_encode_64 ( ulong shred_sz, uchar const * const * data_shred, ulong data_shred_cnt,
                                    uchar * const * parity_shred, ulong parity_shred_cnt );
void qz_reedsol_private_encode_128( ulong shred_sz, uchar const * const * data_shred, ulong data_shred_cnt,
                                    uchar * const * parity_shred, ulong parity_shred_cnt );

QZ_PROTOTYPES_END

#endif /* HEADER_qz_src_vellum_reedsol_qz_reedsol_private_h */
