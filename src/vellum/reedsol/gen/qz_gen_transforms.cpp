/* Host tool run while the library is built: writes the two generated headers
   of the Reed-Solomon transform macro families.

     qz_gen_transforms FFT_HEADER FDERIV_HEADER

   FFT_HEADER receives the butterfly constant lists
   QZ_REEDSOL_FFT_CONSTANTS_<n>_<b> and QZ_REEDSOL_IFFT_CONSTANTS_<n>_<b>
   (every size n = 4..256 and every shift b that is a multiple of n below 134),
   the networks QZ_REEDSOL_FFT_IMPL_<n> and QZ_REEDSOL_IFFT_IMPL_<n>, the
   forward network QZ_REEDSOL_FFT_HEAD_IMPL_128_6 that forms only its first
   six outputs, and the lists of named working vectors that the encoders,
   the recovery workers and the out-of-line pivot and transform kernels are
   written with.
   FDERIV_HEADER receives the formal-derivative bodies
   QZ_REEDSOL_FDERIV_IMPL_<n> (n = 16..256) and their two scale lists.

   The field is GF(2)[x] modulo x^8+x^4+x^3+x^2+1 (0x11D).  Everything is
   computed from the definitions below; no constant is typed in.

   Subspace polynomials: W_t(x) = product of (x + u) over u = 0 .. 2^t-1,
   normalised Wh_t(x) = W_t(x) / W_t(2^t).  The novel basis X_j is the
   product of Wh_t over the set bits t of j.

   The forward network of size n = 2^k at shift b has k levels; level l works
   at stride s = 2^t, t = k-1-l, and pairs lane i (bit t clear) with lane
   i+s under the constant Wh_t(b + j*2^(t+1)), j = i >> (t+1).  The forward
   list holds level 0's constant, then level 1's two, ..., each level by
   ascending j; the inverse list holds the same groups, last level first. */

#include <cstdio>
#include <vector>

#include "qz_gen_gf.h"

namespace {

/* D_t = Wh_t'(x), a constant.  W_t is additive, a sum of terms in x^(2^i),
   so its derivative is its x coefficient: with W_t(x) = x times the product
   of (x + u) over u != 0, that is the product of the nonzero roots. */
unsigned
subspace_hat_deriv( unsigned t ) {
  unsigned r = 1;
  for( unsigned u = 1; u < ( 1U << t ); u++ ) r = gf_mul( r, u );
  return gf_mul( r, gf_inv( subspace( t, 1U << t ) ) );
}

unsigned
log2_of( unsigned n ) {
  unsigned k = 0;
  while( ( 1U << k ) < n ) k++;
  return k;
}

/* Constants of level l (l = 0 .. k-1) of the size-n network at shift b. */
std::vector<unsigned>
level_constants( unsigned n, unsigned b, unsigned l ) {
  unsigned k = log2_of( n );
  unsigned t = k - 1 - l;
  std::vector<unsigned> c;
  for( unsigned j = 0; j < ( 1U << l ); j++ ) c.push_back( subspace_hat( t, b + j * ( 2U << t ) ) );
  return c;
}

std::vector<unsigned>
fft_constants( unsigned n, unsigned b, bool inverse ) {
  unsigned k = log2_of( n );
  std::vector<unsigned> c;
  for( unsigned i = 0; i < k; i++ ) {
    std::vector<unsigned> lv = level_constants( n, b, inverse ? k - 1 - i : i );
    c.insert( c.end(), lv.begin(), lv.end() );
  }
  return c;
}

void
put_list( std::FILE * f, std::vector<unsigned> const & v ) {
  for( size_t i = 0; i < v.size(); i++ ) std::fprintf( f, "%s%u", i ? ", " : "", v[i] );
}

void
put_params( std::FILE * f, unsigned n, bool with_constants ) {
  bool first = true;
  if( with_constants ) {
    for( unsigned i = 0; i + 1 < n; i++ ) { std::fprintf( f, "%sc%03u", first ? "" : ", ", i ); first = false; }
  }
  for( unsigned i = 0; i < n; i++ ) { std::fprintf( f, "%sv%03u", first ? "" : ", ", i ); first = false; }
}

void
butterfly( std::FILE * f, char const * kind, unsigned a, unsigned b, unsigned c ) {
  std::fprintf( f, "    QZ_REEDSOL_PRIVATE_%s_BUTTERFLY( v%03u, v%03u, c%03u ); \\\n", kind, a, b, c );
}

/* Forward network on lanes L: the half-size network on the even lanes and
   on the odd lanes (both with constants 0 .. n/2-2), then the stride-1
   level, pair (L[2j], L[2j+1]) with constant n/2-1+j. */
void
emit_fft( std::FILE * f, std::vector<unsigned> const & L ) {
  size_t n = L.size();
  if( n == 1 ) return;
  std::vector<unsigned> even, odd;
  for( size_t i = 0; i < n; i++ ) ( i & 1 ? odd : even ).push_back( L[i] );
  emit_fft( f, even );
  emit_fft( f, odd );
  for( size_t j = 0; j < n / 2; j++ ) butterfly( f, "FFT", L[2*j], L[2*j+1], (unsigned)( n / 2 - 1 + j ) );
}

/* Inverse network on lanes L with constants from off on: the stride-1 level
   first, pair (L[2j], L[2j+1]) with constant off+j, then the half-size
   inverse on the even lanes and on the odd lanes with constants from
   off+n/2 on. */
void
emit_ifft( std::FILE * f, std::vector<unsigned> const & L, unsigned off ) {
  size_t n = L.size();
  if( n == 1 ) return;
  for( size_t j = 0; j < n / 2; j++ ) butterfly( f, "IFFT", L[2*j], L[2*j+1], (unsigned)( off + j ) );
  std::vector<unsigned> even, odd;
  for( size_t i = 0; i < n; i++ ) ( i & 1 ? odd : even ).push_back( L[i] );
  emit_ifft( f, even, (unsigned)( off + n / 2 ) );
  emit_ifft( f, odd,  (unsigned)( off + n / 2 ) );
}

/* The forward network of size n with only lanes 0 .. m-1 of its result
   needed, level by level from the stride n/2 down.  Going back from the
   last level, a butterfly whose second lane is needed is kept whole, one
   whose first lane alone is needed keeps only x0 += c x1, and one whose
   lanes are both unneeded is dropped; a kept butterfly needs both its
   inputs.  The constants are those of the whole network, level l's block
   j at position 2^l - 1 + j. */
void
emit_fft_head( std::FILE * f, unsigned n, unsigned m ) {
  unsigned k = log2_of( n );
  std::vector<std::vector<bool>> need( k + 1, std::vector<bool>( n, false ) );
  for( unsigned i = 0; i < m; i++ ) need[k][i] = true;
  for( unsigned l = k; l-- > 0; ) {
    unsigned t = k - 1 - l, s = 1U << t;
    for( unsigned i = 0; i < n; i++ ) {
      if( ( i & s ) || !( need[l + 1][i] || need[l + 1][i + s] ) ) continue;
      need[l][i] = need[l][i + s] = true;
    }
  }
  for( unsigned l = 0; l < k; l++ ) {
    unsigned t = k - 1 - l, s = 1U << t;
    for( unsigned i = 0; i < n; i++ ) {
      if( i & s ) continue;
      unsigned c = ( 1U << l ) - 1 + ( i >> ( t + 1 ) );
      if( need[l + 1][i + s] )  butterfly( f, "FFT", i, i + s, c );
      else if( need[l + 1][i] ) butterfly( f, "FFT_HALF", i, i + s, c );
    }
  }
}

/* The working vectors of every user of the transform families (the
   encoders, the recovery workers, the pivot and transform kernels):
   in00 .. in99, then in100 .. in255 (two digits below 100).  Vector i of a
   list is slot i of the transforms that take it. */
void
put_var( std::FILE * f, char const * pre, unsigned i ) {
  std::fprintf( f, "%sin%02u", pre, i );
}

void
put_vars( std::FILE * f, char const * name, char const * pre, unsigned n ) {
  std::fprintf( f, "\n#define QZ_REEDSOL_PRIVATE_%s_%u ", name, n );
  for( unsigned i = 0; i < n; i++ ) {
    if( i ) std::fprintf( f, ", %s", i % 8 ? "" : "\\\n  " );
    put_var( f, pre, i );
  }
  std::fprintf( f, "\n" );
}

/* M( var, index, x ) for every vector from lo up to hi-1 (LANES_UP) or from
   hi-1 down to lo (LANES). */
void
put_lanes( std::FILE * f, unsigned lo, unsigned hi, bool up ) {
  std::fprintf( f, "\n#define QZ_REEDSOL_PRIVATE_LANES_%s%u_%u( M, x ) \\\n ", up ? "UP_" : "", lo, hi );
  for( unsigned k = 0; k < hi - lo; k++ ) {
    unsigned i = up ? lo + k : hi - 1 - k;
    std::fprintf( f, " M( " );
    put_var( f, "", i );
    std::fprintf( f, ", %u, x )%s", i, ( k + 1 ) % 6 || k + 1 == hi - lo ? "" : " \\\n " );
  }
  std::fprintf( f, "\n" );
}

void
write_lanes( std::FILE * f ) {
  std::fprintf( f, "\n/* Working vectors by name, for every size from 16 to 256: the names in\n"
                   "   index order (VARS), their addresses (VARS_REF), a kernel's parameters\n"
                   "   (PARAMS); and runs of them by index, LANES_UP_<lo>_<hi>( M, x ) and\n"
                   "   LANES_<lo>_<hi>( M, x ), which apply M( var, index, x ) to the vectors\n"
                   "   lo up to hi-1 and hi-1 down to lo. */\n" );
  for( unsigned n = 16; n <= 256; n *= 2 ) {
    put_vars( f, "VARS", "", n );
    put_vars( f, "VARS_REF", "&", n );
    put_vars( f, "PARAMS", "gf_t * _", n );
  }
  /* The runs that the users take: whole sizes, the pivot kernels' slots
     from 1 up, the recovery windows and the passes that reach indices up
     to 133 (the six lowest for 128 to 133), and the encoders' loads, data
     counts, first blocks and further blocks (the last of which stores 4
     vectors, or 68 at 128 points). */
  unsigned const up[][2] = {
    { 0, 16 }, { 0, 32 }, { 0, 64 }, { 0, 128 }, { 1, 16 }, { 1, 17 }, { 1, 32 }, { 1, 64 }, { 1, 128 },
    { 16, 32 }, { 17, 32 }, { 17, 33 }, { 32, 64 }, { 33, 64 }, { 33, 65 }, { 64, 128 }, { 65, 68 }, { 65, 128 } };
  unsigned const down[][2] = {
    { 0, 4 }, { 0, 6 }, { 0, 16 }, { 0, 32 }, { 0, 64 }, { 0, 68 }, { 0, 128 }, { 0, 134 }, { 0, 256 },
    { 16, 32 }, { 32, 64 }, { 64, 67 }, { 134, 256 } };
  for( auto const & r : up )   put_lanes( f, r[0], r[1], true );
  for( auto const & r : down ) put_lanes( f, r[0], r[1], false );
}

void
write_fft( std::FILE * f ) {
  std::fprintf( f, "/* Generated by qz_gen_transforms while the library is built; do not edit. */\n\n" );
  std::fprintf( f, "/* Butterfly constants of FFT(n, b) and IFFT(n, b). */\n" );
  for( unsigned n = 4; n <= 256; n *= 2 ) {
    for( unsigned b = 0; b < 134; b += n ) {
      std::fprintf( f, "#define QZ_REEDSOL_FFT_CONSTANTS_%u_%u ", n, b );
      put_list( f, fft_constants( n, b, false ) );
      std::fprintf( f, "\n#define QZ_REEDSOL_IFFT_CONSTANTS_%u_%u ", n, b );
      put_list( f, fft_constants( n, b, true ) );
      std::fprintf( f, "\n" );
    }
  }
  for( unsigned n = 4; n <= 256; n *= 2 ) {
    std::vector<unsigned> L;
    for( unsigned i = 0; i < n; i++ ) L.push_back( i );
    std::fprintf( f, "\n#define QZ_REEDSOL_FFT_IMPL_%u( ", n );
    put_params( f, n, true );
    std::fprintf( f, " ) do { \\\n" );
    emit_fft( f, L );
    std::fprintf( f, "  } while( 0 )\n" );
    std::fprintf( f, "\n#define QZ_REEDSOL_IFFT_IMPL_%u( ", n );
    put_params( f, n, true );
    std::fprintf( f, " ) do { \\\n" );
    emit_ifft( f, L, 0 );
    std::fprintf( f, "  } while( 0 )\n" );
  }
  /* The 128-point recovery worker's pass to the points 128 .. 133. */
  std::fprintf( f, "\n#define QZ_REEDSOL_FFT_HEAD_IMPL_128_6( " );
  put_params( f, 128, true );
  std::fprintf( f, " ) do { \\\n" );
  emit_fft_head( f, 128, 6 );
  std::fprintf( f, "  } while( 0 )\n" );
  write_lanes( f );
}

/* Formal derivative.  B_j is the product of D_t over the set bits t >= 1 of
   j, C_j = 1/B_j.  Phase 1, j ascending: v_j *= B_j, v_j is added into
   v_(j - 2^t) for each set bit t of j (t ascending), v_j = 0.  Phase 2:
   v_j *= C_j.  Variable m then holds the sum of D_t * d_(m + 2^t) over the
   bits t clear in m, the coefficient of X_m of the derivative. */
void
write_fderiv( std::FILE * f ) {
  unsigned B[ 256 ], C[ 256 ];
  for( unsigned j = 0; j < 256; j++ ) {
    B[j] = 1;
    for( unsigned t = 1; t < 8; t++ ) if( j & ( 1U << t ) ) B[j] = gf_mul( B[j], subspace_hat_deriv( t ) );
    C[j] = gf_inv( B[j] );
  }
  std::fprintf( f, "/* Generated by qz_gen_transforms while the library is built; do not edit. */\n\n" );
  std::fprintf( f, "/* The scale factors B_0 .. B_255 of the first phase and C_j = 1/B_j of\n"
                   "   the second, as the bodies below use them. */\n" );
  std::fprintf( f, "#define QZ_REEDSOL_PRIVATE_FDERIV_SCALE " );
  put_list( f, std::vector<unsigned>( B, B + 256 ) );
  std::fprintf( f, "\n#define QZ_REEDSOL_PRIVATE_FDERIV_UNSCALE " );
  put_list( f, std::vector<unsigned>( C, C + 256 ) );
  std::fprintf( f, "\n" );
  for( unsigned n = 16; n <= 256; n *= 2 ) {
    std::fprintf( f, "\n#define QZ_REEDSOL_FDERIV_IMPL_%u( ", n );
    put_params( f, n, false );
    std::fprintf( f, " ) do { \\\n" );
    for( unsigned j = 0; j < n; j++ ) {
      std::fprintf( f, "    v%03u = GF_MUL( v%03u, %u ); ", j, j, B[j] );
      for( unsigned t = 0; t < 8; t++ ) {
        if( j & ( 1U << t ) ) std::fprintf( f, "v%03u = GF_ADD( v%03u, v%03u ); ", j - ( 1U << t ), j - ( 1U << t ), j );
      }
      std::fprintf( f, "v%03u = gf_zero(); \\\n", j );
    }
    for( unsigned j = 0; j < n; j++ ) std::fprintf( f, "    v%03u = GF_MUL( v%03u, %u ); \\\n", j, j, C[j] );
    std::fprintf( f, "  } while( 0 )\n" );
  }
}

bool
write_file( char const * path, void (*body)( std::FILE * ) ) {
  std::FILE * f = std::fopen( path, "w" );
  if( !f ) { std::perror( path ); return false; }
  body( f );
  bool bad = std::ferror( f ) != 0;
  if( std::fclose( f ) != 0 || bad ) { std::perror( path ); return false; }
  return true;
}

} // namespace

int
main( int argc, char ** argv ) {
  if( argc != 3 ) { std::fprintf( stderr, "usage: %s FFT_HEADER FDERIV_HEADER\n", argv[0] ); return 2; }
  if( !write_file( argv[1], write_fft ) ) return 1;
  if( !write_file( argv[2], write_fderiv ) ) return 1;
  return 0;
}
