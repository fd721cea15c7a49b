#ifndef HEADER_qz_test_clay_clay_ref_h
#define HEADER_qz_test_clay_clay_ref_h

/* Slow reference of the Clay code, written from its definition and
   independent of the library's geometry and arithmetic: uncouple every
   layer by the pairing rule and check that it is a Reed-Solomon codeword
   through the Lagrange oracle of the test support. */

#include "clay/clay.h"

#include <cstdint>
#include <string>
#include <vector>

namespace clay_ref {

using chunks_t = std::vector<std::vector<uint8_t>>;

/* Row c of the GF(2^8) product table (256 entries), from qz_test::gf_mul. */
uint8_t const * mul_row( uint8_t c );

/* Uncoupled chunks of n coupled ones: a red cell keeps its value; a cell
   paired with its companion c1 holds c0 + 2*c1. */
chunks_t uncouple( clay_params_t const & p, chunks_t const & coupled );

/* "" when every layer of the uncoupled chunks, at every byte, is the
   Reed-Solomon codeword through nodes 0..k-1; otherwise where it is not. */
std::string check_codeword( clay_params_t const & p, chunks_t const & coupled );

} // namespace clay_ref

#endif
