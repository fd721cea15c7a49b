#ifndef HEADER_qz_src_vellum_reedsol_wrapped_impl_qz_reedsol_fft_impl_h
#define HEADER_qz_src_vellum_reedsol_wrapped_impl_qz_reedsol_fft_impl_h

/* The body of the out-of-line transform kernels declared in
   qz_reedsol_fft.h.  Each source of this directory defines the forward and
   the inverse kernel of one size and shift with QZ_REEDSOL_FFT_KERNELS:
   every vector is copied into a local, the locals are transformed by one
   expansion of the macro family, and every local is copied back.  All n
   vectors are live throughout; what the registers cannot hold stays in
   the kernel's frame. */

#include "../qz_reedsol_fft.h"

/* Vector j into its local, and back.  At shift 0 every butterfly on vector
   0 has the constant 0 and leaves it as it was, so it is not stored. */
#define QZ_REEDSOL_PRIVATE_KERNEL_LOAD( v, j, b )  gf_t v = *_##v;
#define QZ_REEDSOL_PRIVATE_KERNEL_STORE( v, j, b ) if( (b) || (j) ) *_##v = v;

#define QZ_REEDSOL_PRIVATE_KERNEL( name, GENERATE, n, b )                 \
  void name( QZ_REEDSOL_PRIVATE_PARAMS_##n ) {                           \
    QZ_REEDSOL_PRIVATE_LANES_0_##n( QZ_REEDSOL_PRIVATE_KERNEL_LOAD, b )  \
    GENERATE( n, b, QZ_REEDSOL_PRIVATE_VARS_##n );                       \
    QZ_REEDSOL_PRIVATE_LANES_0_##n( QZ_REEDSOL_PRIVATE_KERNEL_STORE, b ) \
  }

#define QZ_REEDSOL_FFT_KERNELS( n, b )                                                        \
  extern "C" {                                                                                \
  QZ_REEDSOL_PRIVATE_KERNEL( qz_reedsol_fft_##n##_##b,  QZ_REEDSOL_GENERATE_FFT,  n, b )      \
  QZ_REEDSOL_PRIVATE_KERNEL( qz_reedsol_ifft_##n##_##b, QZ_REEDSOL_GENERATE_IFFT, n, b )      \
  }

#endif /* HEADER_qz_src_vellum_reedsol_wrapped_impl_qz_reedsol_fft_impl_h */
