/* Host tool run while the library is built: writes the generated header of
   the principal pivot transform macro family.

     qz_gen_ppt PPT_HEADER

   PPT_HEADER receives the 65 pivot forms QZ_REEDSOL_PPT_IMPL_<n>_<k>
   (n = 16: k = 1..15; n = 32: 17..31; n = 64: 33..63; n = 128: 65..68),
   each a macro whose parameters are its slots in00, .., in<n-1>.  The lists
   of the slots that the kernels and encoders are written with are those of
   the transform family (qz_gen_transforms).

   A form is gen( n, 0, k ) below on its slot variables: a block of m slots
   at shift b (the block's first slot is slot b) whose first k hold values
   at the points b .. b+k-1 and the rest the coefficients k .. m-1 of one
   polynomial comes out with its coefficients 0 .. k-1 first and its values
   at the points b+k .. b+m-1 after them.  A block that splits in halves of
   h slots uses c = Wh_t(b), t = log2 h: the polynomial is f0 + Wh_t f1,
   which is g0 = f0 + c f1 on the low half and g1 = g0 + f1 on the high
   half (the forward butterfly of constant c, coefficient by coefficient).
   Products by 0 and 1 are left out of the text where the rule makes them
   (the splits at shift 0, where c = 0) and folded by GF_MUL elsewhere. */

#include <cstdio>
#include <string>
#include <vector>

#include "qz_gen_gf.h"

namespace {

unsigned
log2_of( unsigned n ) {
  unsigned k = 0;
  while( ( 1U << k ) < n ) k++;
  return k;
}

std::string
slot( unsigned i ) {
  char b[ 16 ];
  std::snprintf( b, sizeof b, i < 100 ? "in%02u" : "in%u", i );
  return b;
}

/* One form being written: its statements, its shape (the blocks where the
   recursion ends, in slot order) and its count of table multiplies. */
struct form {
  std::string body, shape;
  unsigned    work = 0;

  void
  line( std::string const & s ) { body += "    " + s + " \\\n"; }

  void
  leaf( char const * kind, unsigned m, unsigned o ) {
    char b[ 48 ];
    std::snprintf( b, sizeof b, "%s%s %u at %u", shape.empty() ? "" : ", ", kind, m, o );
    shape += b;
  }

  void
  add( unsigned y, unsigned x ) { line( slot( y ) + " = GF_ADD( " + slot( y ) + ", " + slot( x ) + " );" ); }

  /* x, y = c00 x + c01 y, c10 x + c11 y from the old values. */
  void
  mul22( unsigned x, unsigned y, unsigned c00, unsigned c01, unsigned c10, unsigned c11 ) {
    if( c00 == 1 && c01 == 0 && c10 == 1 && c11 == 1 ) { add( y, x ); return; }
    for( unsigned c : { c00, c01, c10, c11 } ) work += c > 1;
    char b[ 96 ];
    std::snprintf( b, sizeof b, "GF_MUL22( %s, %s, %u, %u, %u, %u );",
                   slot( x ).c_str(), slot( y ).c_str(), c00, c01, c10, c11 );
    line( b );
  }

  /* FFT( m, b ) or IFFT( m, b ) on slots b .. b+m-1. */
  void
  transform( bool inverse, unsigned m, unsigned b ) {
    leaf( inverse ? "IFFT" : "FFT", m, b );
    if( m == 2 ) {
      if( inverse ) mul22( b, b + 1, b ^ 1, b, 1, 1 );
      else          mul22( b, b + 1, 1, b, 1, b ^ 1 );
      return;
    }
    /* No list holds 1; at shift 0 the m-1 butterflies on slot 0's chain
       have the constant 0. */
    work += m / 2 * log2_of( m ) - ( b == 0 ? m - 1 : 0 );
    char b0[ 64 ];
    std::snprintf( b0, sizeof b0, "QZ_REEDSOL_GENERATE_%s( %u, %u", inverse ? "IFFT" : "FFT", m, b );
    std::string s = b0;
    for( unsigned i = 0; i < m; i++ ) s += ", " + slot( b + i );
    line( s + " );" );
  }

  void
  save( unsigned h, unsigned j, unsigned b ) {
    char n[ 24 ];
    std::snprintf( n, sizeof n, "scratch_%u", h + j );
    line( std::string( "gf_t " ) + n + " = " + slot( b + h + j ) + ";" );
  }

  /* s[b+j] += c * scratch_(h+j) */
  void
  carry( unsigned h, unsigned j, unsigned b, unsigned c ) {
    work++;
    char s[ 96 ];
    std::snprintf( s, sizeof s, "%s = GF_ADD( %s, GF_MUL( scratch_%u, %u ) );",
                   slot( b + j ).c_str(), slot( b + j ).c_str(), h + j, c );
    line( s );
  }

  void
  gen( unsigned m, unsigned b, unsigned k ) {
    if( k == 0 ) { transform( false, m, b ); return; }
    if( k == m ) { transform( true, m, b ); return; }
    if( m == 2 ) { leaf( "pivot", 2, b ); mul22( b, b + 1, 1, b, 1, 1 ); return; }
    unsigned h = m / 2;
    unsigned c = subspace_hat( log2_of( h ), b ); /* 0 exactly when b = 0 */
    if( k >= h ) {
      /* The values reach into the high half: the low half is g0 by its
         values, the high half g1 by its values below k-h and f1 by its
         coefficients from k-h on, which g0 turns into those of g1. */
      unsigned kh = k - h;
      if( c ) for( unsigned j = kh; j < h; j++ ) save( h, j, b );
      transform( true, h, b );
      for( unsigned j = kh; j < h; j++ ) add( b + h + j, b + j );
      gen( h, b + h, kh );
      for( unsigned j = 0; j < kh; j++ ) mul22( b + j, b + h + j, c ^ 1, c, 1, 1 );
      if( c ) for( unsigned j = kh; j < h; j++ ) carry( h, j, b, c );
    } else {
      /* Only the low half holds values: where both halves hold coefficients
         the butterfly gives g0 and g1 at once; the low half is then a pivot
         of g0, and g1 = g0 + f1 follows for the rest. */
      if( c ) for( unsigned j = 0; j < k; j++ ) save( h, j, b );
      for( unsigned j = k; j < h; j++ ) mul22( b + j, b + h + j, 1, c, 1, c ^ 1 );
      gen( h, b, k );
      for( unsigned j = 0; j < k; j++ ) add( b + h + j, b + j );
      transform( false, h, b + h );
      if( c ) for( unsigned j = 0; j < k; j++ ) carry( h, j, b, c );
    }
  }
};

/* The slots 0 .. n-1, separated by commas. */
void
slot_list( std::FILE * f, unsigned n ) {
  for( unsigned i = 0; i < n; i++ ) std::fprintf( f, "%s%s", i ? ", " : "", slot( i ).c_str() );
}

void
write_ppt( std::FILE * f ) {
  std::fprintf( f, "/* Generated by qz_gen_ppt while the library is built; do not edit. */\n" );
  struct { unsigned n, k0, k1; } const sizes[] = { { 16, 1, 15 }, { 32, 17, 31 }, { 64, 33, 63 }, { 128, 65, 68 } };
  for( auto const & s : sizes ) {
    for( unsigned k = s.k0; k <= s.k1; k++ ) {
      form fm;
      fm.gen( s.n, 0, k );
      std::fprintf( f, "\n/* %u points, %u known: %s; %u table multiplies. */\n", s.n, k, fm.shape.c_str(), fm.work );
      std::fprintf( f, "#define QZ_REEDSOL_PPT_IMPL_%u_%u( ", s.n, k );
      slot_list( f, s.n );
      std::fprintf( f, " ) do { \\\n%s  } while( 0 )\n", fm.body.c_str() );
    }
  }
}

} // namespace

int
main( int argc, char ** argv ) {
  if( argc != 2 ) { std::fprintf( stderr, "usage: %s PPT_HEADER\n", argv[0] ); return 2; }
  std::FILE * f = std::fopen( argv[1], "w" );
  if( !f ) { std::perror( argv[1] ); return 1; }
  write_ppt( f );
  bool bad = std::ferror( f ) != 0;
  if( std::fclose( f ) != 0 || bad ) { std::perror( argv[1] ); return 1; }
  return 0;
}
