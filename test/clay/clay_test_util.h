#ifndef HEADER_qz_test_clay_clay_test_util_h
#define HEADER_qz_test_clay_clay_test_util_h

/* Helpers shared by the Clay codec tests. */

#include <cstdlib>
#include <string>
#include <vector>

namespace clay_test {

/* The death-test pattern that matches msg literally. */
inline std::string
literal( std::string const & msg ) {
  std::string re;
  for( char c : msg ) {
    if( std::string( "\\^$.|?*+()[]{}" ).find( c ) != std::string::npos ) re += '\\';
    re += c;
  }
  return re;
}

/* The chunk-set mask of the listed chunks. */
inline unsigned long
mask_of( std::vector<unsigned> const & chunks ) {
  unsigned long m = 0;
  for( unsigned c : chunks ) m |= 1UL << c;
  return m;
}

/* A 32-byte aligned block of sz bytes, freed with the object. */
struct block {
  unsigned char * p;
  explicit block( unsigned long sz ) : p( (unsigned char *)std::aligned_alloc( 32, ( sz + 31 ) & ~31UL ) ) {}
  ~block() { std::free( p ); }
  block( block const & ) = delete;
  block & operator=( block const & ) = delete;
};

} // namespace clay_test

#endif
