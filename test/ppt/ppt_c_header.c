/* The pivot header compiled as strict C11: the 16-point form with 5 known
   values expanded inline and the kernel with 17 of 32 called, each on its
   worked input 1, 2, ..., k at every byte.  Returns 0 when every byte of
   both comes out as worked. */
#include "vellum/reedsol/qz_reedsol_ppt.h"

#include <string.h>

int qz_test_ppt_from_c( void );

int
qz_test_ppt_from_c( void ) {
  static uchar const want16[ 16 ] = { 1, 3, 12, 4, 64, 30, 39, 56, 199, 180, 5, 114, 222, 181, 60, 83 };
  static uchar const want32[ 32 ] = { 1, 3, 12, 4, 224, 40, 32, 8, 34, 80, 239, 205, 129, 93, 160, 16, 216,
                                      147, 210, 63, 100, 106, 79, 150, 166, 122, 219, 126, 70, 109, 137, 115 };
  uchar b[ 32 ][ 32 ];
  memset( b, 0, sizeof b );
  for( int i = 0; i < 17; i++ ) memset( b[i], i + 1, 32 );

  gf_t in00 = gf_ldu( b[0] ), in01 = gf_ldu( b[1] ), in02 = gf_ldu( b[2] ), in03 = gf_ldu( b[3] );
  gf_t in04 = gf_ldu( b[4] ), in05 = gf_zero(), in06 = gf_zero(), in07 = gf_zero();
  gf_t in08 = gf_zero(), in09 = gf_zero(), in10 = gf_zero(), in11 = gf_zero();
  gf_t in12 = gf_zero(), in13 = gf_zero(), in14 = gf_zero(), in15 = gf_zero();
  QZ_REEDSOL_GENERATE_PPT( 16, 5, QZ_REEDSOL_PRIVATE_PPT_VARS_16 );
  gf_t const out16[ 16 ] = { QZ_REEDSOL_PRIVATE_PPT_VARS_16 };
  for( int i = 0; i < 16; i++ ) {
    uchar got[ 32 ];
    gf_stu( got, out16[i] );
    for( int l = 0; l < 32; l++ ) if( got[l] != want16[i] ) return 1;
  }

  gf_t v[ 32 ];
  for( int i = 0; i < 32; i++ ) v[i] = gf_ldu( b[i] );
  qz_reedsol_ppt_32_17( &v[0],  &v[1],  &v[2],  &v[3],  &v[4],  &v[5],  &v[6],  &v[7],
                        &v[8],  &v[9],  &v[10], &v[11], &v[12], &v[13], &v[14], &v[15],
                        &v[16], &v[17], &v[18], &v[19], &v[20], &v[21], &v[22], &v[23],
                        &v[24], &v[25], &v[26], &v[27], &v[28], &v[29], &v[30], &v[31] );
  for( int i = 0; i < 32; i++ ) {
    uchar got[ 32 ];
    gf_stu( got, v[i] );
    for( int l = 0; l < 32; l++ ) if( got[l] != want32[i] ) return 2;
  }
  return 0;
}
