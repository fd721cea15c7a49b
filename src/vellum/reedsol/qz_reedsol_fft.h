#ifndef HEADER_qz_src_vellum_reedsol_qz_reedsol_fft_h
#define HEADER_qz_src_vellum_reedsol_qz_reedsol_fft_h

/* Additive FFT over GF(2^8) in the novel polynomial basis, as macros that
   expand inline and in place on n named gf_t variables, so that one
   expansion transforms 32 independent polynomials (one per byte lane).

   Basis.  W_t(x) is the product of (x + u) over u = 0 .. 2^t-1 and
   Wh_t(x) = W_t(x) / W_t(2^t); Wh_t is additive, 0 on the points 0 .. 2^t-1
   and 1 at 2^t.  X_j is the product of Wh_t over the set bits t of j, so
   X_0 = 1, X_1 = x and X_j has degree j.

   QZ_REEDSOL_GENERATE_FFT( n, b, v0, ..., v(n-1) ): n (4, 8, ..., 256) and b
   (a multiple of n below 134) literal numbers.  On entry variable j holds
   the coefficient of X_j of a polynomial f; on exit variable i holds f(b+i)
   (b+i is b xor i).  QZ_REEDSOL_GENERATE_IFFT( n, b, ... ) is its exact
   inverse.  The coefficient side does not depend on b, so IFFT at b1
   followed by FFT at b2 moves the values of a polynomial of degree below n
   from the block at b1 to the block at b2.  At b = 0 variable 0 is left
   unchanged by both.

   Each expansion is one statement: a fixed network of (n/2) log2 n
   butterflies, fully unrolled and branch-free, every constant a literal
   (products by 0 cost nothing, and no list holds 1).  It reads and writes
   only its variables and the rows of the multiplication table that its
   constants select.

   The networks QZ_REEDSOL_FFT_IMPL_<n> and QZ_REEDSOL_IFFT_IMPL_<n> (n-1
   constants, then n variables) and the constant lists
   QZ_REEDSOL_FFT_CONSTANTS_<n>_<b> and QZ_REEDSOL_IFFT_CONSTANTS_<n>_<b>
   are generated while the library is built (gen/qz_gen_transforms.cpp).
   The forward list holds the constant of the stride-n/2 level first and
   the n/2 constants of the stride-1 level last; the inverse list holds the
   same levels in the opposite order. */

#include "qz_reedsol_private.h"

/* FFT butterfly: x0 += c*x1, then x1 += x0.  With c = 0 only x1 += x0. */
#define QZ_REEDSOL_PRIVATE_FFT_BUTTERFLY( inout0, inout1, c ) do { \
    (inout0) = GF_ADD( (inout0), GF_MUL( (inout1), (c) ) );         \
    (inout1) = GF_ADD( (inout1), (inout0) );                        \
  } while( 0 )

/* IFFT butterfly, the exact undoing of the FFT one with the same c:
   x1 += x0, then x0 += c*x1. */
#define QZ_REEDSOL_PRIVATE_IFFT_BUTTERFLY( inout0, inout1, c ) do { \
    (inout1) = GF_ADD( (inout1), (inout0) );                        \
    (inout0) = GF_ADD( (inout0), GF_MUL( (inout1), (c) ) );         \
  } while( 0 )

/* The first half of an FFT butterfly, x0 += c*x1, where only x0 is used
   afterwards. */
#define QZ_REEDSOL_PRIVATE_FFT_HALF_BUTTERFLY( inout0, in1, c ) \
  ( (inout0) = GF_ADD( (inout0), GF_MUL( (in1), (c) ) ) )

/* Applies M to the arguments after they are expanded, so that a constant
   list becomes separate arguments of a network. */
#ifndef QZ_REEDSOL_PRIVATE_EXPAND
#define QZ_REEDSOL_PRIVATE_EXPAND( M, ... ) M( __VA_ARGS__ )
#endif

#include "qz_reedsol_fft_gen.h"

#define QZ_REEDSOL_GENERATE_FFT( n, b, ... )                    \
  QZ_REEDSOL_PRIVATE_EXPAND( QZ_CONCAT2( QZ_REEDSOL_FFT_IMPL_, n ), \
                             QZ_CONCAT4( QZ_REEDSOL_FFT_CONSTANTS_, n, _, b ), __VA_ARGS__ )

/* QZ_REEDSOL_GENERATE_FFT_HEAD( n, m, b, v0, ..., v(n-1) ): FFT(n, b) of
   which only variables 0 .. m-1 are needed: they end as with
   QZ_REEDSOL_GENERATE_FFT, the others hold partial results.  Only the
   butterflies that lead to those m outputs are formed (for n = 128, m = 6:
   131 products of the 448).  Generated for n = 128, m = 6. */
#define QZ_REEDSOL_GENERATE_FFT_HEAD( n, m, b, ... )                             \
  QZ_REEDSOL_PRIVATE_EXPAND( QZ_CONCAT4( QZ_REEDSOL_FFT_HEAD_IMPL_, n, _, m ),   \
                             QZ_CONCAT4( QZ_REEDSOL_FFT_CONSTANTS_, n, _, b ), __VA_ARGS__ )

#define QZ_REEDSOL_GENERATE_IFFT( n, b, ... )                    \
  QZ_REEDSOL_PRIVATE_EXPAND( QZ_CONCAT2( QZ_REEDSOL_IFFT_IMPL_, n ), \
                             QZ_CONCAT4( QZ_REEDSOL_IFFT_CONSTANTS_, n, _, b ), __VA_ARGS__ )

/* Out-of-line kernels: one expansion of QZ_REEDSOL_GENERATE_FFT (fft) or
   QZ_REEDSOL_GENERATE_IFFT (ifft) each, for the sizes and shifts in their
   names.

   qz_reedsol_fft_<n>_<b>( _in00, ..., _in<n-1> ): on entry vector i (the
   one that parameter i addresses) holds the coefficient of X_i of a
   polynomial f of degree below n, in each of its 32 byte lanes; on return
   it holds f(b+i).  qz_reedsol_ifft_<n>_<b> is the exact inverse: values at
   the points b .. b+n-1 in, coefficients out.  Each pointer addresses a
   whole gf_t, 32-byte aligned, and the n pointers address n distinct
   vectors (neither is tested).  A kernel reads all n vectors, transforms
   them in its own registers and stack, then writes each one once; at
   shift 0 vector 0 comes out unchanged and is not written.  Besides the
   vectors it reads only the multiplication table; it cannot fail.

   The 128- and 256-point recovery workers call the two pairs at shift 0
   of their size; the others serve outside callers. */

QZ_PROTOTYPES_BEGIN

void qz_reedsol_fft_64_0    ( QZ_REEDSOL_PRIVATE_PARAMS_64  );
void qz_reedsol_ifft_64_0   ( QZ_REEDSOL_PRIVATE_PARAMS_64  );
void qz_reedsol_fft_64_64   ( QZ_REEDSOL_PRIVATE_PARAMS_64  );
void qz_reedsol_ifft_64_64  ( QZ_REEDSOL_PRIVATE_PARAMS_64  );
void qz_reedsol_fft_64_128  ( QZ_REEDSOL_PRIVATE_PARAMS_64  );
void qz_reedsol_ifft_64_128 ( QZ_REEDSOL_PRIVATE_PARAMS_64  );
void qz_reedsol_fft_128_0   ( QZ_REEDSOL_PRIVATE_PARAMS_128 );
void qz_reedsol_ifft_128_0  ( QZ_REEDSOL_PRIVATE_PARAMS_128 );
void qz_reedsol_fft_128_128 ( QZ_REEDSOL_PRIVATE_PARAMS_128 );
void qz_reedsol_ifft_128_128( QZ_REEDSOL_PRIVATE_PARAMS_128 );
void qz_reedsol_fft_256_0   ( QZ_REEDSOL_PRIVATE_PARAMS_256 );
void qz_reedsol_ifft_256_0  ( QZ_REEDSOL_PRIVATE_PARAMS_256 );

QZ_PROTOTYPES_END

#endif /* HEADER_qz_src_vellum_reedsol_qz_reedsol_fft_h */
