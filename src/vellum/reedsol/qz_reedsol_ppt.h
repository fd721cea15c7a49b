#ifndef HEADER_qz_src_vellum_reedsol_qz_reedsol_ppt_h
#define HEADER_qz_src_vellum_reedsol_qz_reedsol_ppt_h

/* Principal pivot transform of the additive FFT (qz_reedsol_fft.h), as
   macros that expand inline and in place on n named gf_t variables, the
   slots, and as out-of-line kernels on n slots in memory.  Every byte lane
   is an independent instance.

   The pivot of size n with k known values.  On entry slots 0 .. k-1 hold
   the values of a polynomial P at the points 0 .. k-1 and slots k .. n-1
   hold its coefficients k .. n-1 in the novel basis X_j; on exit slots
   0 .. k-1 hold its coefficients 0 .. k-1 and slots k .. n-1 its values at
   the points k .. n-1.  Put otherwise: the forward transform of size n at
   shift 0 of the output slots 0 .. k-1 followed by the input slots
   k .. n-1 gives the input slots 0 .. k-1 followed by the output slots
   k .. n-1; exactly one such output exists.  With zero in slots k .. n-1,
   P is the polynomial of degree below k through the k values, so an
   encoder gets the coefficients of its data polynomial and its first n-k
   parity values from one pivot.  Slot 0 comes out unchanged (coefficient 0
   is the value at point 0, since every other X_j vanishes there).  The
   transform is linear in each lane.

   QZ_REEDSOL_GENERATE_PPT( n, k, v0, ..., v(n-1) ): n and k literal
   numbers, one of the 65 pairs n = 16 with k = 1 .. 15, n = 32 with
   k = 17 .. 31, n = 64 with k = 33 .. 63 and n = 128 with k = 65 .. 68 (no
   other pair builds; at k = n the inverse transform QZ_REEDSOL_GENERATE_IFFT
   at shift 0 is the same map).  It expands the form
   QZ_REEDSOL_PPT_IMPL_<n>_<k> on the variables: one statement, a fixed
   straight-line sequence of GF_ADD, GF_MUL by literals, GF_MUL22 and
   transforms of qz_reedsol_fft.h, with its own temporaries scratch_<i>.

   The forms are generated while the library is built (gen/qz_gen_ppt.cpp)
   by one recursive rule on a block of m slots at shift b (the forms start
   at m = n, b = 0 and k known) with h = m/2 and c the first constant of
   the block's forward transform (c = 0 exactly at b = 0):
   - k = 0 or k = m: the forward or the inverse transform of the block (for
     m = 2, GF_MUL22 with 1, b, 1, b^1 or with b^1, b, 1, 1); m = 2 with one
     known value: GF_MUL22 with 1, b, 1, 1.
   - k >= h: save the high slots from k-h on; inverse transform of the low
     half; add each low slot from k-h on into its high partner; the rule on
     the high half (shift b+h, k-h known); GF_MUL22 with c^1, c, 1, 1 on the
     pairs below k-h; add c times the saved partner into the low slots from
     k-h on.
   - k < h: save the high slots below k; GF_MUL22 with 1, c, 1, c^1 on the
     pairs from k on; the rule on the low half (shift b, k known); add each
     low slot below k into its partner; forward transform of the high half
     at shift b+h; add c times the saved partner into the low slots below k.
   At c = 0 the saves and the scaled additions are left out and the
   GF_MUL22 steps are additions.  The generated header states each form's
   blocks and its count of table multiplies (17 to 22 at n = 16, 49 to 61
   at 32, 129 to 156 at 64, 365 to 379 at 128). */

#include "qz_reedsol_fft.h"

/* inout0, inout1 = c00*inout0 + c01*inout1, c10*inout0 + c11*inout1, both
   from the old values; c00 .. c11 literal constants.  Each product is its
   own GF_MUL, so constants 0 and 1 cost nothing and every other one costs
   one table multiply. */
#define GF_MUL22( inout0, inout1, c00, c01, c10, c11 ) do {                                 \
    gf_t _gf_mul22_0 = GF_ADD( GF_MUL( (inout0), (c00) ), GF_MUL( (inout1), (c01) ) );     \
    (inout1)         = GF_ADD( GF_MUL( (inout0), (c10) ), GF_MUL( (inout1), (c11) ) );     \
    (inout0)         = _gf_mul22_0;                                                         \
  } while( 0 )

#include "qz_reedsol_ppt_gen.h"

/* The slots of the forms of each size, in00 .. in<n-1> in order, and the
   kernels' parameters, one pointer per slot: the working-vector lists of
   the transform family. */
#define QZ_REEDSOL_PRIVATE_PPT_VARS_16    QZ_REEDSOL_PRIVATE_VARS_16
#define QZ_REEDSOL_PRIVATE_PPT_VARS_32    QZ_REEDSOL_PRIVATE_VARS_32
#define QZ_REEDSOL_PRIVATE_PPT_VARS_64    QZ_REEDSOL_PRIVATE_VARS_64
#define QZ_REEDSOL_PRIVATE_PPT_VARS_128   QZ_REEDSOL_PRIVATE_VARS_128
#define QZ_REEDSOL_PRIVATE_PPT_PARAMS_32  QZ_REEDSOL_PRIVATE_PARAMS_32
#define QZ_REEDSOL_PRIVATE_PPT_PARAMS_64  QZ_REEDSOL_PRIVATE_PARAMS_64
#define QZ_REEDSOL_PRIVATE_PPT_PARAMS_128 QZ_REEDSOL_PRIVATE_PARAMS_128

#define QZ_REEDSOL_GENERATE_PPT( n, k, ... ) QZ_CONCAT4( QZ_REEDSOL_PPT_IMPL_, n, _, k )( __VA_ARGS__ )

/* The pivot kernels qz_reedsol_ppt_<n>_<k>: the form of n and k compiled
   once, for the 32-point pivots with k = 17 .. 31, the 64-point ones with
   k = 33 .. 63 and the 128-point ones with k = 65 .. 67.  A kernel takes one
   pointer per slot in slot order (_in00, _in01, ..., _in127), each to a
   distinct, 32-byte aligned gf_t, and transforms them in place.  It reads
   every slot before it writes any, then writes slots 1 .. n-1 once each in
   ascending order; slot 0, which the pivot leaves unchanged, is never
   written.  Nothing else is read but the multiplication table, nothing
   else is written, nothing is tested or reported; reentrant.  The encoders
   of 33 to 67 data shreds call the 64- and 128-point kernels; the 32-point
   ones serve outside callers (the encoder of 17 to 32 data shreds expands
   the same forms inline). */
QZ_PROTOTYPES_BEGIN

void qz_reedsol_ppt_32_17( QZ_REEDSOL_PRIVATE_PPT_PARAMS_32 );
void qz_reedsol_ppt_32_18( QZ_REEDSOL_PRIVATE_PPT_PARAMS_32 );
void qz_reedsol_ppt_32_19( QZ_REEDSOL_PRIVATE_PPT_PARAMS_32 );
void qz_reedsol_ppt_32_20( QZ_REEDSOL_PRIVATE_PPT_PARAMS_32 );
void qz_reedsol_ppt_32_21( QZ_REEDSOL_PRIVATE_PPT_PARAMS_32 );
void qz_reedsol_ppt_32_22( QZ_REEDSOL_PRIVATE_PPT_PARAMS_32 );
void qz_reedsol_ppt_32_23( QZ_REEDSOL_PRIVATE_PPT_PARAMS_32 );
void qz_reedsol_ppt_32_24( QZ_REEDSOL_PRIVATE_PPT_PARAMS_32 );
void qz_reedsol_ppt_32_25( QZ_REEDSOL_PRIVATE_PPT_PARAMS_32 );
void qz_reedsol_ppt_32_26( QZ_REEDSOL_PRIVATE_PPT_PARAMS_32 );
void qz_reedsol_ppt_32_27( QZ_REEDSOL_PRIVATE_PPT_PARAMS_32 );
void qz_reedsol_ppt_32_28( QZ_REEDSOL_PRIVATE_PPT_PARAMS_32 );
void qz_reedsol_ppt_32_29( QZ_REEDSOL_PRIVATE_PPT_PARAMS_32 );
void qz_reedsol_ppt_32_30( QZ_REEDSOL_PRIVATE_PPT_PARAMS_32 );
void qz_reedsol_ppt_32_31( QZ_REEDSOL_PRIVATE_PPT_PARAMS_32 );

void qz_reedsol_ppt_64_33( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_34( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_35( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_36( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_37( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_38( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_39( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_40( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_41( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_42( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_43( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_44( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_45( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_46( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_47( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_48( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_49( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_50( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_51( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_52( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_53( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_54( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_55( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_56( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_57( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_58( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_59( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_60( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_61( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_62( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );
void qz_reedsol_ppt_64_63( QZ_REEDSOL_PRIVATE_PPT_PARAMS_64 );

void qz_reedsol_ppt_128_65( QZ_REEDSOL_PRIVATE_PPT_PARAMS_128 );
void qz_reedsol_ppt_128_66( QZ_REEDSOL_PRIVATE_PPT_PARAMS_128 );
void qz_reedsol_ppt_128_67( QZ_REEDSOL_PRIVATE_PPT_PARAMS_128 );

QZ_PROTOTYPES_END

/* The body of kernel qz_reedsol_ppt_<n>_<k>, for the wrapper sources:
   every slot into its local, the form, slots 1 .. n-1 back. */
#define QZ_REEDSOL_PRIVATE_PPT_LOAD( v, i, x )  gf_t v = *_##v;
#define QZ_REEDSOL_PRIVATE_PPT_STORE( v, i, x ) *_##v = v;
#define QZ_REEDSOL_PRIVATE_PPT_KERNEL( n, k )                                      \
  void QZ_CONCAT4( qz_reedsol_ppt_, n, _, k )( QZ_REEDSOL_PRIVATE_PPT_PARAMS_##n ) { \
    QZ_REEDSOL_PRIVATE_LANES_UP_0_##n( QZ_REEDSOL_PRIVATE_PPT_LOAD, 0 )            \
    QZ_REEDSOL_GENERATE_PPT( n, k, QZ_REEDSOL_PRIVATE_PPT_VARS_##n );              \
    QZ_REEDSOL_PRIVATE_LANES_UP_1_##n( QZ_REEDSOL_PRIVATE_PPT_STORE, 0 )           \
  }

#endif /* HEADER_qz_src_vellum_reedsol_qz_reedsol_ppt_h */
