/* The twelve out-of-line transform kernels against the scalar model of the
   novel basis, on vectors scattered through memory as a caller may hold
   them; and the forward transform that forms only its first outputs
   against the whole one. */

#include <gtest/gtest.h>

#include "vellum/reedsol/qz_reedsol_fft.h"

#include "qz_test_fft.h"
#include "qz_test_gf.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

namespace {

using lanes = std::vector<std::array<uint8_t, 32>>;
typedef void ( *kernel_fn )( gf_t * const * v );

struct Kernel {
  unsigned  n, b;
  kernel_fn fft, ifft;
};

#define KERNEL( n, b )                                                               \
  { n, b,                                                                            \
    []( gf_t * const * v ) { qz_reedsol_fft_##n##_##b( QZ_TEST_LANES_##n( v, 0 ) ); },  \
    []( gf_t * const * v ) { qz_reedsol_ifft_##n##_##b( QZ_TEST_LANES_##n( v, 0 ) ); } }

Kernel const kKernels[] = {
  KERNEL( 64, 0 ),   KERNEL( 64, 64 ), KERNEL( 64, 128 ),
  KERNEL( 128, 0 ),  KERNEL( 128, 128 ),
  KERNEL( 256, 0 ),
};

/* n vectors at scattered, distinct places of a pool twice as large, so
   that a kernel that mixes up its arguments or assumes them adjacent shows
   it.  Vector 0 may instead sit on a page of its own that is made
   read-only around the call: a kernel that writes it then faults. */
struct Vectors {
  struct alignas( 32 ) slot { uint8_t b[ 32 ]; };

  unsigned n;
  slot     pool[ 512 ];
  gf_t *   ptr[ 256 ];
  gf_t *   page    = nullptr;
  long     page_sz = sysconf( _SC_PAGESIZE );

  Vectors( unsigned n_, qz_test::rng & r, bool vector0_read_only = false ) : n( n_ ) {
    std::vector<unsigned> at( 2 * n );
    std::iota( at.begin(), at.end(), 0U );
    for( unsigned i = 0; i < n; i++ ) std::swap( at[i], at[ i + r.below( 2 * n - i ) ] );
    for( unsigned i = 0; i < n; i++ ) ptr[i] = (gf_t *)&pool[ at[i] ];
    if( vector0_read_only ) {
      void * m = mmap( nullptr, (size_t)page_sz, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0 );
      EXPECT_NE( m, MAP_FAILED );
      page   = (gf_t *)m;
      ptr[0] = page;
    }
  }
  ~Vectors() {
    if( page ) munmap( page, (size_t)page_sz );
  }

  void set( lanes const & x ) {
    for( unsigned i = 0; i < n; i++ ) *ptr[i] = gf_ldu( x[i].data() );
  }
  lanes get() const {
    lanes x( n );
    for( unsigned i = 0; i < n; i++ ) gf_stu( x[i].data(), *ptr[i] );
    return x;
  }
  lanes run( kernel_fn k, lanes const & x ) {
    set( x );
    if( page ) mprotect( page, (size_t)page_sz, PROT_READ );
    k( ptr );
    if( page ) mprotect( page, (size_t)page_sz, PROT_READ | PROT_WRITE );
    return get();
  }
};

lanes
random_lanes( qz_test::rng & r, unsigned n ) {
  lanes v( n );
  for( auto & x : v ) r.fill( x.data(), 32 );
  return v;
}

/* Vector i holds the same byte f(b+i) in every lane. */
lanes
of_points( unsigned n, unsigned b, uint8_t ( *f )( uint8_t ) ) {
  lanes v( n );
  for( unsigned i = 0; i < n; i++ ) v[i].fill( f( (uint8_t)( b + i ) ) );
  return v;
}

lanes
unit( unsigned n, std::initializer_list<std::pair<unsigned, uint8_t>> coef ) {
  lanes v( n );
  for( auto & x : v ) x.fill( 0 );
  for( auto const & [ j, c ] : coef ) v[j].fill( c );
  return v;
}

/* The forward kernel of random coefficients, a different polynomial in
   every lane, gives the scalar model's values at b .. b+n-1; the inverse
   kernel takes them back exactly; the forward kernel after the inverse one
   returns random values exactly. */
TEST( ReedsolFftKernels, MatchTheScalarModel ) {
  qz_test::rng r( 4101 );
  for( Kernel const & k : kKernels ) {
    SCOPED_TRACE( testing::Message() << "n=" << k.n << " b=" << k.b );
    Vectors v( k.n, r );
    lanes coef = random_lanes( r, k.n );
    lanes vals = v.run( k.fft, coef );
    std::vector<uint8_t> d( k.n );
    for( unsigned l = 0; l < 32; l++ ) {
      for( unsigned j = 0; j < k.n; j++ ) d[j] = coef[j][l];
      for( unsigned i = 0; i < k.n; i++ ) {
        ASSERT_EQ( vals[i][l], qz_test::novel_eval( d.data(), k.n, (uint8_t)( k.b + i ) ) )
            << "lane " << l << " point " << k.b + i;
      }
    }
    EXPECT_EQ( v.run( k.ifft, vals ), coef );
    lanes any = random_lanes( r, k.n );
    EXPECT_EQ( v.run( k.fft, v.run( k.ifft, any ) ), any );
  }
}

/* Known answers that need no model: a constant, x itself, x^2 = X_1 + 6 X_2
   and x^3 = X_1 + 6 X_2 + 6 X_3 (X_2 = x(x+1)/6, X_3 = x X_2). */
TEST( ReedsolFftKernels, KnownPolynomials ) {
  qz_test::rng r( 4102 );
  for( Kernel const & k : kKernels ) {
    SCOPED_TRACE( testing::Message() << "n=" << k.n << " b=" << k.b );
    Vectors v( k.n, r );
    EXPECT_EQ( v.run( k.fft, unit( k.n, { { 0, 0x5A } } ) ), of_points( k.n, k.b, []( uint8_t ) { return (uint8_t)0x5A; } ) );
    EXPECT_EQ( v.run( k.ifft, of_points( k.n, k.b, []( uint8_t ) { return (uint8_t)0x5A; } ) ), unit( k.n, { { 0, 0x5A } } ) );
    auto x  = []( uint8_t p ) { return p; };
    auto x2 = []( uint8_t p ) { return qz_test::gf_mul( p, p ); };
    auto x3 = []( uint8_t p ) { return qz_test::gf_mul( p, qz_test::gf_mul( p, p ) ); };
    EXPECT_EQ( v.run( k.fft, unit( k.n, { { 1, 1 } } ) ), of_points( k.n, k.b, x ) );
    EXPECT_EQ( v.run( k.ifft, of_points( k.n, k.b, x ) ), unit( k.n, { { 1, 1 } } ) );
    EXPECT_EQ( v.run( k.ifft, of_points( k.n, k.b, x2 ) ), unit( k.n, { { 1, 1 }, { 2, 6 } } ) );
    EXPECT_EQ( v.run( k.ifft, of_points( k.n, k.b, x3 ) ), unit( k.n, { { 1, 1 }, { 2, 6 }, { 3, 6 } } ) );
  }
}

/* At shift 0 vector 0 comes out unchanged and is never written: it sits on
   a read-only page through the call.  At the other shifts it changes. */
TEST( ReedsolFftKernels, ShiftZeroLeavesVectorZeroUnwritten ) {
  qz_test::rng r( 4103 );
  for( Kernel const & k : kKernels ) {
    SCOPED_TRACE( testing::Message() << "n=" << k.n << " b=" << k.b );
    for( kernel_fn fn : { k.fft, k.ifft } ) {
      lanes in = random_lanes( r, k.n );
      if( k.b ) {
        Vectors v( k.n, r );
        EXPECT_NE( v.run( fn, in )[0], in[0] );
      } else {
        Vectors v( k.n, r, true );
        EXPECT_EQ( v.run( fn, in )[0], in[0] );
      }
    }
  }
}

/* FFT(128, 128) forming only its first six outputs, as the 128-point
   recovery worker's pass to the points 128 to 133 uses it, gives what the
   whole kernel gives there. */
TEST( ReedsolFftHead, FirstSixOutputsOfFft128At128 ) {
  qz_test::rng r( 4104 );
  for( int rep = 0; rep < 4; rep++ ) {
    lanes coef = random_lanes( r, 128 );
    Vectors v( 128, r );
    lanes whole = v.run( []( gf_t * const * p ) { qz_reedsol_fft_128_128( QZ_TEST_LANES_128( p, 0 ) ); }, coef );
    gf_t x[ 128 ];
    for( unsigned i = 0; i < 128; i++ ) x[i] = gf_ldu( coef[i].data() );
    QZ_REEDSOL_GENERATE_FFT_HEAD( 128, 6, 128, QZ_TEST_LANES_128( x, 0 ) );
    for( unsigned i = 0; i < 6; i++ ) {
      std::array<uint8_t, 32> got;
      gf_stu( got.data(), x[i] );
      EXPECT_EQ( got, whole[i] ) << "output " << i;
    }
  }
}

} // namespace
