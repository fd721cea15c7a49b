#ifndef HEADER_qz_test_tile_tile_test_h
#define HEADER_qz_test_tile_tile_test_h

/* Helpers of the tile tests. */

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz_tile_test {

/* The CPUs this process may run on, lowest first, as the system lists
   them. */
std::vector<unsigned long> allowed_cpus();

/* s escaped for a POSIX extended regular expression (unanchored), so that
   a death test can look for the text s. */
std::string re( std::string const & s );

/* Makes a fatal line end the process with status 1 instead of an abort
   (no core dumps) and turns core dumps off, for death tests. */
void quiet_deaths();

} // namespace qz_tile_test

#endif /* HEADER_qz_test_tile_tile_test_h */
