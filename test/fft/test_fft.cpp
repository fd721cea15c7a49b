/*
 * Checks the forward and inverse transform expansions and their constant lists for sizes 4 to 256
 * at a range of shifts. The scalar model is first tested against fixed values, then used to check
 * the constants and the transforms. kCases ties each size and shift to its two functions and two
 * lists, and the tests walk it or pick from it with find_case(). run() takes vectors of 32
 * independent byte lanes through a transform, so one call checks 32 polynomials.
 */
#include <gtest/gtest.h>

#include "vellum/reedsol/qz_reedsol_fft.h"

#include "qz_test_fft.h"
#include "qz_test_gf.h"

#include <cstring>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

/* One size and shift of the family: its two expansions, taking the n
   variables from an array, and its two constant lists. */
struct xform_case {
  // b is a multiple of n and b + n is at most 256, so every point b .. b+n-1 fits in a byte.
  unsigned n, b;
  void (*fft)( gf_t * v );
  void (*ifft)( gf_t * v );
  bytes fft_consts, ifft_consts;
};

// n and b are pasted into macro names, so both must be literal numbers, and the constant lists for
// that pair must exist.
#define XFORM_CASE( n, b )                                                             \
  { n, b,                                                                              \
    []( gf_t * v ) { QZ_REEDSOL_GENERATE_FFT( n, b, QZ_TEST_LANES_##n( v, 0 ) ); },   \
    []( gf_t * v ) { QZ_REEDSOL_GENERATE_IFFT( n, b, QZ_TEST_LANES_##n( v, 0 ) ); },  \
    { QZ_REEDSOL_FFT_CONSTANTS_##n##_##b }, { QZ_REEDSOL_IFFT_CONSTANTS_##n##_##b } }

/* Every size and every shift that is a multiple of it below 134. */
xform_case const kCases[] = {
  XFORM_CASE( 4, 0 ), XFORM_CASE( 4, 4 ), XFORM_CASE( 4, 8 ), XFORM_CASE( 4, 12 ),
  XFORM_CASE( 4, 16 ), XFORM_CASE( 4, 20 ), XFORM_CASE( 4, 24 ), XFORM_CASE( 4, 28 ),
  XFORM_CASE( 4, 32 ), XFORM_CASE( 4, 36 ), XFORM_CASE( 4, 40 ), XFORM_CASE( 4, 44 ),
  XFORM_CASE( 4, 48 ), XFORM_CASE( 4, 52 ), XFORM_CASE( 4, 56 ), XFORM_CASE( 4, 60 ),
  XFORM_CASE( 4, 64 ), XFORM_CASE( 4, 68 ), XFORM_CASE( 4, 72 ), XFORM_CASE( 4, 76 ),
  XFORM_CASE( 4, 80 ), XFORM_CASE( 4, 84 ), XFORM_CASE( 4, 88 ), XFORM_CASE( 4, 92 ),
  XFORM_CASE( 4, 96 ), XFORM_CASE( 4, 100 ), XFORM_CASE( 4, 104 ), XFORM_CASE( 4, 108 ),
  XFORM_CASE( 4, 112 ), XFORM_CASE( 4, 116 ), XFORM_CASE( 4, 120 ), XFORM_CASE( 4, 124 ),
  XFORM_CASE( 4, 128 ), XFORM_CASE( 4, 132 ),
  XFORM_CASE( 8, 0 ), XFORM_CASE( 8, 8 ), XFORM_CASE( 8, 16 ), XFORM_CASE( 8, 24 ),
  XFORM_CASE( 8, 32 ), XFORM_CASE( 8, 40 ), XFORM_CASE( 8, 48 ), XFORM_CASE( 8, 56 ),
  XFORM_CASE( 8, 64 ), XFORM_CASE( 8, 72 ), XFORM_CASE( 8, 80 ), XFORM_CASE( 8, 88 ),
  XFORM_CASE( 8, 96 ), XFORM_CASE( 8, 104 ), XFORM_CASE( 8, 112 ), XFORM_CASE( 8, 120 ),
  XFORM_CASE( 8, 128 ),
  XFORM_CASE( 16, 0 ), XFORM_CASE( 16, 16 ), XFORM_CASE( 16, 32 ), XFORM_CASE( 16, 48 ),
  XFORM_CASE( 16, 64 ), XFORM_CASE( 16, 80 ), XFORM_CASE( 16, 96 ), XFORM_CASE( 16, 112 ),
  XFORM_CASE( 16, 128 ),
  XFORM_CASE( 32, 0 ), XFORM_CASE( 32, 32 ), XFORM_CASE( 32, 64 ), XFORM_CASE( 32, 96 ),
  XFORM_CASE( 32, 128 ),
  XFORM_CASE( 64, 0 ), XFORM_CASE( 64, 64 ), XFORM_CASE( 64, 128 ),
  XFORM_CASE( 128, 0 ), XFORM_CASE( 128, 128 ),
  XFORM_CASE( 256, 0 ),
};

// A miss records a test failure and returns the first case, so the caller still gets a valid
// reference and runs on in a test that has already failed.
xform_case const &
find_case( unsigned n, unsigned b ) {
  for( xform_case const & c : kCases ) if( c.n == n && c.b == b ) return c;
  ADD_FAILURE() << "no case " << n << "," << b;
  return kCases[0];
}

// Counts trailing zero bits, which is the logarithm only for a power of two: 64 gives 6. n must
// not be 0.
unsigned
log2_of( unsigned n ) { return (unsigned)__builtin_ctz( n ); }

/* n vectors of 32 byte lanes: lanes[i][l] is byte l of vector i. */
using lanes = std::vector<std::array<uint8_t, 32>>;

// Draws from the caller's generator, so the data depend on how many draws came before; adding a
// case changes the input of those after it.
lanes
random_lanes( qz_test::rng & r, unsigned n ) {
  lanes v( n );
  for( auto & x : v ) r.fill( x.data(), 32 );
  return v;
}

// v has room for the largest size, but only in.size() entries are loaded, so in must hold exactly
// as many vectors as the transform's n. The unaligned load and store are needed because the byte
// arrays have no vector alignment.
lanes
run( void (*xform)( gf_t * ), lanes const & in ) {
  gf_t v[ 256 ];
  for( size_t i = 0; i < in.size(); i++ ) v[i] = gf_ldu( in[i].data() );
  xform( v );
  lanes out( in.size() );
  for( size_t i = 0; i < in.size(); i++ ) gf_stu( out[i].data(), v[i] );
  return out;
}

// Puts the same byte in all 32 lanes, so a worked scalar example is checked in each lane at once.
lanes
broadcast( bytes const & x ) {
  lanes v( x.size() );
  for( size_t i = 0; i < x.size(); i++ ) v[i].fill( x[i] );
  return v;
}

/* b, b+2, ..., b+n-2: the stride-1 level of a size-n list at shift b. */
bytes
ramp( unsigned b, unsigned n ) {
  // ramp( 16, 16 ) is 16, 18, ..., 30, eight values.
  bytes r;
  for( unsigned i = 0; i < n; i += 2 ) r.push_back( (uint8_t)( b + i ) );
  return r;
}

// a is taken by value, so the caller's list is left as it was.
bytes
cat( bytes a, bytes const & b ) {
  a.insert( a.end(), b.begin(), b.end() );
  return a;
}

/* The groups of a forward list (1, 2, 4, ... constants) in reverse order. */
bytes
reverse_levels( bytes const & fwd ) {
  bytes r;
  // The last group holds half of size + 1 constants, and a group of len starts at index len - 1.
  // For 7 constants this copies indices 3..6, then 1..2, then 0; the order inside a group is kept.
  for( size_t len = ( fwd.size() + 1 ) / 2; len; len /= 2 ) {
    r.insert( r.end(), fwd.begin() + (long)( len - 1 ), fwd.begin() + (long)( 2 * len - 1 ) );
  }
  return r;
}

/* The scalar model itself against its definition's known values. */
TEST( ReedsolFftModel, SubspaceValues ) {
  // norm[1] = 6 is the field product 2 * 3, that is x(x+1) at x = 2, and the same 6 divides X_2
  // further down.
  uint8_t const norm[ 8 ] = { 1, 6, 117, 114, 225, 18, 54, 2 };
  // Row t is 0 left of the diagonal, where 2^s is below 2^t, and 1 on it.
  uint8_t const hat[ 8 ][ 8 ] = { /* Wh_t(2^s) */
    { 1, 2, 4, 8, 16, 32, 64, 128 },
    { 0, 1, 6, 28, 120, 237, 179, 182 },
    { 0, 0, 1, 22, 97, 38, 183, 12 },
    { 0, 0, 0, 1, 11, 174, 33, 45 },
    { 0, 0, 0, 0, 1, 71, 189, 18 },
    { 0, 0, 0, 0, 0, 1, 218, 130 },
    { 0, 0, 0, 0, 0, 0, 1, 133 },
    { 0, 0, 0, 0, 0, 0, 0, 1 },
  };
  for( unsigned t = 0; t < 8; t++ ) {
    EXPECT_EQ( qz_test::subspace( t, (uint8_t)( 1U << t ) ), norm[t] ) << "t=" << t;
    for( unsigned s = 0; s < 8; s++ ) {
      EXPECT_EQ( qz_test::subspace_hat( t, (uint8_t)( 1U << s ) ), hat[t][s] ) << "t=" << t << " s=" << s;
    }
    /* Additive, and zero exactly below 2^t. */
    for( unsigned x = 0; x < 256; x++ ) {
      // Addition in the field is XOR, so the value at x is the XOR of the values at its set bits.
      // For t = 1 and x = 6 that is 1 ^ 6 = 7.
      uint8_t sum = 0;
      for( unsigned s = 0; s < 8; s++ ) if( x & ( 1U << s ) ) sum ^= hat[t][s];
      ASSERT_EQ( qz_test::subspace_hat( t, (uint8_t)x ), sum ) << "t=" << t << " x=" << x;
      ASSERT_EQ( sum == 0, x < ( 1U << t ) ) << "t=" << t << " x=" << x;
    }
  }
  /* X_2 = x(x+1)/6, X_3 = x X_2. */
  for( unsigned x = 0; x < 256; x++ ) {
    // x ^ 1 is x + 1 in this field. At x = 2 the product is 6, and 6 / 6 gives 1.
    uint8_t x2 = qz_test::gf_div( qz_test::gf_mul( (uint8_t)x, (uint8_t)( x ^ 1 ) ), 6 );
    ASSERT_EQ( qz_test::novel_basis( 2, (uint8_t)x ), x2 );
    ASSERT_EQ( qz_test::novel_basis( 3, (uint8_t)x ), qz_test::gf_mul( (uint8_t)x, x2 ) );
  }
}

/* Every list, value for value, against the rule: level l of a size-n list at
   shift b holds Wh_t(b + j 2^(t+1)), t = k-1-l, j ascending. */
TEST( ReedsolFftConstants, EveryListFollowsTheRule ) {
  for( xform_case const & c : kCases ) {
    SCOPED_TRACE( testing::Message() << "n=" << c.n << " b=" << c.b );
    unsigned k = log2_of( c.n );
    bytes want;
    // For n = 8, b = 8: level 0 has t = 2 and gives Wh_2(8) = 22; level 1 gives Wh_1(8) = 28 and
    // Wh_1(12) = 26; level 2 gives 8, 10, 12, 14. The spacing halves from level to level while the
    // number of constants doubles.
    for( unsigned l = 0; l < k; l++ ) {
      unsigned t = k - 1 - l;
      for( unsigned j = 0; j < ( 1U << l ); j++ ) want.push_back( qz_test::subspace_hat( t, (uint8_t)( c.b + j * ( 2U << t ) ) ) );
    }
    EXPECT_EQ( c.fft_consts, want );
    EXPECT_EQ( c.ifft_consts, reverse_levels( want ) );
    /* A constant is 0 only at shift 0, once per level; none is 1. */
    size_t zeros = 0, ones = 0;
    // Wh_t is 0 only below 2^t and 1 only from 2^t to 2^(t+1) - 1. The arguments are multiples of
    // 2^(t+1), so 1 cannot occur, and 0 needs b = 0 and j = 0, which happens once in each of the k
    // levels.
    for( uint8_t x : c.fft_consts ) { zeros += x == 0; ones += x == 1; }
    EXPECT_EQ( zeros, c.b == 0 ? k : 0U );
    EXPECT_EQ( ones, 0U );
  }
}

TEST( ReedsolFftConstants, KnownLists ) {
  // The 31 values written out are the first five levels, 1 + 2 + 4 + 8 + 16; the ramp supplies the
  // last level of 32.
  bytes const fft_64_0 = cat( { 0, 0, 71, 0, 11, 174, 165, 0, 22, 97, 119, 38, 48, 71, 81,
                                0, 6, 28, 26, 120, 126, 100, 98, 237, 235, 241, 247, 149, 147, 137, 143 },
                              ramp( 0, 64 ) );
  bytes const fft_64_64 = cat( { 218, 189, 250, 33, 42, 143, 132, 183, 161, 214, 192, 145, 135, 240, 230,
                                 179, 181, 175, 169, 203, 205, 215, 209, 94, 88, 66, 68, 38, 32, 58, 60 },
                               ramp( 64, 64 ) );
  // whole is false for rows that give only the start of a list. Those rows hold 31 constants, the
  // first five levels, and are compared as a prefix.
  struct { unsigned n, b; bool inverse; bytes want; bool whole; } const rows[] = {
    {   4,   0, false, { 0, 0, 2 }, true },
    {   4,   0, true,  { 0, 2, 0 }, true },
    {   4,   4, false, { 6, 4, 6 }, true },
    {   4,  12, false, { 26, 12, 14 }, true },
    {   4,  20, false, { 126, 20, 22 }, true },
    {   4,  28, false, { 98, 28, 30 }, true },
    {   4,  60, false, { 143, 60, 62 }, true },
    {   4,  68, false, { 181, 68, 70 }, true },
    {   4, 132, false, { 176, 132, 134 }, true },
    {   4,   8, true,  { 8, 10, 28 }, true },
    {   4,  16, true,  { 16, 18, 120 }, true },
    {   4,  24, true,  { 24, 26, 100 }, true },
    {   4,  56, true,  { 56, 58, 137 }, true },
    {   8,   8, false, { 22, 28, 26, 8, 10, 12, 14 }, true },
    {   8,  24, false, { 119, 100, 98, 24, 26, 28, 30 }, true },
    {   8,  72, false, { 161, 175, 169, 72, 74, 76, 78 }, true },
    {   8,   0, true,  { 0, 2, 4, 6, 0, 6, 0 }, true },
    {   8,  16, true,  { 16, 18, 20, 22, 120, 126, 97 }, true },
    {  16,   0, false, { 0, 0, 22, 0, 6, 28, 26, 0, 2, 4, 6, 8, 10, 12, 14 }, true },
    {  16,  16, false, cat( { 11, 97, 119, 120, 126, 100, 98 }, ramp( 16, 16 ) ), true },
    {  16,  16, true,  cat( ramp( 16, 16 ), { 120, 126, 100, 98, 97, 119, 11 } ), true },
    {  16,  32, false, cat( { 174, 38, 48, 237, 235, 241, 247 }, ramp( 32, 16 ) ), true },
    {  16,  48, false, cat( { 165, 71, 81, 149, 147, 137, 143 }, ramp( 48, 16 ) ), true },
    {  16,  64, false, cat( { 33, 183, 161, 179, 181, 175, 169 }, ramp( 64, 16 ) ), true },
    {  16,  80, false, cat( { 42, 214, 192, 203, 205, 215, 209 }, ramp( 80, 16 ) ), true },
    {  32,  32, false, cat( { 71, 174, 165, 38, 48, 71, 81, 237, 235, 241, 247, 149, 147, 137, 143 }, ramp( 32, 32 ) ), true },
    {  32,  64, false, cat( { 189, 33, 42, 183, 161, 214, 192, 179, 181, 175, 169, 203, 205, 215, 209 }, ramp( 64, 32 ) ), true },
    {  32,  96, false, cat( { 250, 143, 132, 145, 135, 240, 230, 94, 88, 66, 68, 38, 32, 58, 60 }, ramp( 96, 32 ) ), true },
    {  64,   0, false, fft_64_0, true },
    {  64,   0, true,  reverse_levels( fft_64_0 ), true },
    {  64,  64, false, fft_64_64, true },
    {  64,  64, true,  cat( ramp( 64, 64 ), { 179, 181, 175, 169, 203, 205, 215, 209, 94, 88, 66, 68, 38, 32, 58, 60,
                                              183, 161, 214, 192, 145, 135, 240, 230, 33, 42, 143, 132, 189, 250, 218 } ), true },
    {  64, 128, false, cat( { 130, 18, 85, 45, 38, 131, 136, 12, 26, 109, 123, 42, 60, 75, 93,
                              182, 176, 170, 172, 206, 200, 210, 212, 91, 93, 71, 65, 35, 37, 63, 57 }, ramp( 128, 64 ) ), true },
    { 128,   0, false, { 0, 0, 218, 0, 71, 189, 250, 0, 11, 174, 165, 33, 42, 143, 132,
                         0, 22, 97, 119, 38, 48, 71, 81, 183, 161, 214, 192, 145, 135, 240, 230 }, false },
    { 128, 128, false, { 133, 130, 88, 18, 85, 175, 232, 45, 38, 131, 136, 12, 7, 162, 169,
                         12, 26, 109, 123, 42, 60, 75, 93, 187, 173, 218, 204, 157, 139, 252, 234 }, false },
    { 256,   0, false, { 0, 0, 133, 0, 218, 130, 88, 0, 71, 189, 250, 18, 85, 175, 232,
                         0, 11, 174, 165, 33, 42, 143, 132, 45, 38, 131, 136, 12, 7, 162, 169 }, false },
  };
  for( auto const & r : rows ) {
    SCOPED_TRACE( testing::Message() << ( r.inverse ? "IFFT" : "FFT" ) << " n=" << r.n << " b=" << r.b );
    xform_case const & c = find_case( r.n, r.b );
    bytes const & got = r.inverse ? c.ifft_consts : c.fft_consts;
    if( r.whole ) EXPECT_EQ( got, r.want );
    else          EXPECT_EQ( bytes( got.begin(), got.begin() + (long)r.want.size() ), r.want );
  }
  /* Every forward list ends with its stride-1 level b, b+2, ..., b+n-2. */
  for( xform_case const & c : kCases ) {
    // The last level holds n / 2 constants, one for each pair of neighbouring points.
    bytes tail( c.fft_consts.end() - (long)( c.n / 2 ), c.fft_consts.end() );
    EXPECT_EQ( tail, ramp( c.b, c.n ) ) << "n=" << c.n << " b=" << c.b;
  }
}

/* FFT(n, b) of random coefficients, one polynomial per byte lane, gives the
   scalar model's values at b .. b+n-1; IFFT(n, b) takes them back exactly,
   and FFT after IFFT returns random values exactly. */
TEST( ReedsolFft, EvaluatesAndInvertsEverySizeAndShift ) {
  // The fixed seed makes a failure repeatable.
  qz_test::rng r( 2103 );
  for( xform_case const & c : kCases ) {
    SCOPED_TRACE( testing::Message() << "n=" << c.n << " b=" << c.b );
    lanes coef = random_lanes( r, c.n );
    lanes vals = run( c.fft, coef );
    bytes d( c.n );
    for( unsigned l = 0; l < 32; l++ ) {
      // Lane l across the n vectors is one polynomial's coefficients, which the scalar model
      // evaluates at each point.
      for( unsigned j = 0; j < c.n; j++ ) d[j] = coef[j][l];
      for( unsigned i = 0; i < c.n; i++ ) {
        ASSERT_EQ( vals[i][l], qz_test::novel_eval( d.data(), c.n, (uint8_t)( c.b + i ) ) ) << "lane " << l << " point " << c.b + i;
      }
    }
    // The inverse must give back the coefficients exactly, since field arithmetic has no rounding.
    EXPECT_EQ( run( c.ifft, vals ), coef );
    // Starts from values instead of coefficients: any n bytes are the values of some polynomial of
    // degree below n, so the opposite order must also return its input.
    lanes any = random_lanes( r, c.n );
    EXPECT_EQ( run( c.fft, run( c.ifft, any ) ), any );
  }
}

TEST( ReedsolFft, WorkedValues ) {
  // With coefficients 1, 2, 3, 4 the value at 2 is 1 ^ 2*2 ^ 3*1 ^ 4*2 = 1 ^ 4 ^ 3 ^ 8 = 14, as
  // X_1, X_2 and X_3 are 2, 1 and 2 there.
  struct { unsigned n, b; bool inverse; bytes in, out; } const rows[] = {
    { 4, 0, false, { 1, 2, 3, 4 }, { 1, 3, 14, 8 } },
    { 4, 4, false, { 1, 2, 3, 4 }, { 99, 121, 76, 82 } },
    { 4, 0, true,  { 1, 2, 3, 4 }, { 1, 3, 12, 4 } },
    { 8, 0, false, { 1, 2, 3, 4, 5, 6, 7, 8 }, { 1, 3, 14, 8, 172, 128, 216, 248 } },
  };
  for( auto const & w : rows ) {
    SCOPED_TRACE( testing::Message() << ( w.inverse ? "IFFT" : "FFT" ) << " n=" << w.n << " b=" << w.b );
    xform_case const & c = find_case( w.n, w.b );
    EXPECT_EQ( run( w.inverse ? c.ifft : c.fft, broadcast( w.in ) ), broadcast( w.out ) );
  }
}

/* The values of a polynomial of degree below 16 at 0..15, through IFFT(16, 0)
   and FFT(16, 16), become its values at 16..31. */
TEST( ReedsolFft, MovesValuesToTheNextBlock ) {
  qz_test::rng r( 16 );
  lanes coef = random_lanes( r, 16 ), at0( 16 ), at16( 16 );
  bytes d( 16 );
  for( unsigned l = 0; l < 32; l++ ) {
    for( unsigned j = 0; j < 16; j++ ) d[j] = coef[j][l];
    for( unsigned i = 0; i < 16; i++ ) {
      // Both sets of values come from the scalar model and not from a transform, so an error
      // shared by the two transforms cannot cancel out.
      at0 [i][l] = qz_test::novel_eval( d.data(), 16, (uint8_t)i );
      at16[i][l] = qz_test::novel_eval( d.data(), 16, (uint8_t)( 16 + i ) );
    }
  }
  // This works because the coefficients do not depend on the shift: IFFT(16, 0) recovers them, and
  // the shift of the second transform only selects the points at which they are evaluated.
  EXPECT_EQ( run( find_case( 16, 16 ).fft, run( find_case( 16, 0 ).ifft, at0 ) ), at16 );
}

} // namespace
