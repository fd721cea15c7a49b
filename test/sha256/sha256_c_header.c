/* Runs the hasher object's whole life from C, with the header compiled as
   strict C11: "abc" into out, 1 on success. */
#include "clay/qz_sha256.h"

int
qz_test_sha256_from_c( void * mem, uchar * out ) {
  qz_sha256_t * sha = qz_sha256_join( qz_sha256_new( mem ) );
  if( !sha ) return 0;
  qz_sha256_fini( qz_sha256_append( qz_sha256_init( sha ), "abc", 3UL ), out );
  return qz_sha256_delete( qz_sha256_leave( sha ) )==mem;
}
