#ifndef HEADER_qz_test_support_qz_test_fft_h
#define HEADER_qz_test_support_qz_test_fft_h

/* Test support: a slow scalar model of the novel polynomial basis of the
   additive FFT, computed from the definitions with the scalar field of
   qz_test_gf.h and independent of the library's generated constants.

   W_t(x) is the product of (x + u) over u = 0 .. 2^t-1, Wh_t(x) =
   W_t(x) / W_t(2^t), and X_j is the product of Wh_t over the set bits t of
   j (X_0 = 1, X_1 = x, X_j of degree j).  A polynomial of degree below n is
   held by its coefficients d_0 .. d_(n-1) in that basis. */

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qz_test {

/* W_t(x) and Wh_t(x), t = 0 .. 7. */
uint8_t subspace( unsigned t, uint8_t x );
uint8_t subspace_hat( unsigned t, uint8_t x );

/* X_j(x), j = 0 .. 255. */
uint8_t novel_basis( unsigned j, uint8_t x );

/* f(x) with f = sum of d[j] X_j over j < n (n <= 256). */
uint8_t novel_eval( uint8_t const * d, size_t n, uint8_t x );

/* The same polynomial in ordinary powers: entry i is the coefficient of x^i
   (n entries), and back. */
std::vector<uint8_t> novel_to_monomial( uint8_t const * d, size_t n );
std::vector<uint8_t> monomial_to_novel( uint8_t const * m, size_t n );

/* Novel-basis coefficients (n entries) of the formal derivative of the
   polynomial with novel-basis coefficients d, found in ordinary powers:
   every odd power lowered by one, every even power dropped. */
std::vector<uint8_t> novel_derivative( uint8_t const * d, size_t n );

} // namespace qz_test

/* QZ_TEST_LANES_<n>( a, i ): the n lvalues a[i], a[i+1], ..., a[i+n-1],
   separated by commas, for handing an array to the transform macros, which
   take n named variables. */
#define QZ_TEST_LANES_1( a, i )   a[i]
#define QZ_TEST_LANES_2( a, i )   QZ_TEST_LANES_1( a, i ),   QZ_TEST_LANES_1( a, (i)+1 )
#define QZ_TEST_LANES_4( a, i )   QZ_TEST_LANES_2( a, i ),   QZ_TEST_LANES_2( a, (i)+2 )
#define QZ_TEST_LANES_8( a, i )   QZ_TEST_LANES_4( a, i ),   QZ_TEST_LANES_4( a, (i)+4 )
#define QZ_TEST_LANES_16( a, i )  QZ_TEST_LANES_8( a, i ),   QZ_TEST_LANES_8( a, (i)+8 )
#define QZ_TEST_LANES_32( a, i )  QZ_TEST_LANES_16( a, i ),  QZ_TEST_LANES_16( a, (i)+16 )
#define QZ_TEST_LANES_64( a, i )  QZ_TEST_LANES_32( a, i ),  QZ_TEST_LANES_32( a, (i)+32 )
#define QZ_TEST_LANES_128( a, i ) QZ_TEST_LANES_64( a, i ),  QZ_TEST_LANES_64( a, (i)+64 )
#define QZ_TEST_LANES_256( a, i ) QZ_TEST_LANES_128( a, i ), QZ_TEST_LANES_128( a, (i)+128 )

#endif
