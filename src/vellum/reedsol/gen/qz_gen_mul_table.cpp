/* Host tool run while the library is built: writes the 16384-byte GF(2^8)
   multiplication table (512 rows of 32 bytes) to the file named by argv[1].
   Row r (c = r mod 256) holds c*x (r < 256) or c*(16x) (r >= 256) for
   x = 0..15 at bytes x and 16+x. */

#include <cstdio>

#include "qz_gen_gf.h"

int
main( int argc, char ** argv ) {
  if( argc != 2 ) { std::fprintf( stderr, "usage: %s out.bin\n", argv[0] ); return 2; }
  static unsigned char tbl[ 512 * 32 ];
  for( unsigned r = 0; r < 512; r++ ) {
    unsigned c = r & 255;
    for( unsigned x = 0; x < 16; x++ ) {
      unsigned char v = gf_mul( c, r < 256 ? x : 16 * x );
      tbl[ 32 * r + x ] = v;
      tbl[ 32 * r + 16 + x ] = v;
    }
  }
  std::FILE * f = std::fopen( argv[1], "wb" );
  if( !f ) { std::perror( argv[1] ); return 1; }
  if( std::fwrite( tbl, 1, sizeof tbl, f ) != sizeof tbl || std::fclose( f ) ) {
    std::perror( argv[1] );
    return 1;
  }
  return 0;
}
