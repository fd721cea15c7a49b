#ifndef HEADER_qz_test_ppt_ppt_check_h
#define HEADER_qz_test_ppt_ppt_check_h

/* What the pivot tests share: the pivots under test (the inline forms and
   the kernels, each in its own source so that the expansions compile in
   parallel), a way to run one on byte slots, and a scalar oracle built on
   the test support's model of the novel basis. */

#include "vellum/reedsol/qz_reedsol_ppt.h"

#include "qz_test_gf.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ppt_test {

/* n slots of 32 byte lanes: s[i][l] is lane l of slot i. */
using slots = std::vector<std::array<uint8_t, 32>>;

/* One pivot of size n with k known values: an inline form on n consecutive
   variables, or a kernel on n slot pointers. */
struct pivot {
  unsigned n, k;
  void (*form)( gf_t * v );
  void (*kernel)( gf_t * const * p );
};

/* The forms expanded by the tests (every 16-point form, which nothing
   else compiles, and a few of the other sizes) and the 49 kernels. */
extern std::vector<pivot> const kForms;
extern std::vector<pivot> const kKernels;

/* The pivot of (n, k) in list, or a test failure and null. */
pivot const * find_pivot( std::vector<pivot> const & list, unsigned n, unsigned k );

/* Runs the pivot on a copy of in (distinct aligned slots) and returns it. */
slots run_pivot( pivot const & pv, slots const & in );

slots random_slots( qz_test::rng & r, unsigned n );

/* Slots holding one byte in every lane. */
slots broadcast( std::vector<uint8_t> const & bytes );

/* Empty when out is the pivot of in, with n = in.size() and k known values:
   the polynomial whose coefficients are out[0..k) followed by in[k..n)
   takes, at each point i, the value in[i] for i < k and out[i] above.
   Otherwise the first disagreement, in words. */
std::string definition_error( unsigned k, slots const & in, slots const & out );

/* Empty when a and b agree, else the first differing slot and lane. */
std::string difference( slots const & a, slots const & b );

} // namespace ppt_test

#endif /* HEADER_qz_test_ppt_ppt_check_h */
