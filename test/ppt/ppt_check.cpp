/*
 * Runs a pivot on byte slots and checks its output one byte lane at a time with scalar arithmetic.
 * The definition check evaluates the polynomial that input and output together describe, so it
 * needs no table of expected bytes. Both checkers return text, empty on success, which a test can
 * compare with "".
 */
#include "ppt_check.h"

#include "qz_test_fft.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ppt_test {

pivot const *
find_pivot( std::vector<pivot> const & list, unsigned n, unsigned k ) {
  for( pivot const & pv : list ) if( pv.n == n && pv.k == k ) return &pv;
  // ADD_FAILURE does not end the test, so the caller still has to handle the null.
  ADD_FAILURE() << "no pivot " << n << "_" << k;
  return nullptr;
}

slots
run_pivot( pivot const & pv, slots const & in ) {
  // Room for 128 slots at most; in must hold pv.n of them, as the pivot works on that many.
  gf_t v[ 128 ];
  for( size_t i = 0; i < in.size(); i++ ) v[i] = gf_ldu( in[i].data() );
  // Either way the results end up in v: a form works on the array itself, a kernel through
  // pointers to its elements.
  if( pv.form ) {
    pv.form( v );
  } else {
    gf_t * p[ 128 ];
    for( size_t i = 0; i < in.size(); i++ ) p[i] = &v[i];
    pv.kernel( p );
  }
  slots out( in.size() );
  for( size_t i = 0; i < in.size(); i++ ) gf_stu( out[i].data(), v[i] );
  return out;
}

slots
random_slots( qz_test::rng & r, unsigned n ) {
  slots s( n );
  for( auto & x : s ) r.fill( x.data(), 32 );
  return s;
}

slots
broadcast( std::vector<uint8_t> const & bytes ) {
  slots s( bytes.size() );
  for( size_t i = 0; i < bytes.size(); i++ ) s[i].fill( bytes[i] );
  return s;
}

std::string
definition_error( unsigned k, slots const & in, slots const & out ) {
  size_t n = in.size();
  for( unsigned l = 0; l < 32; l++ ) {
    std::vector<uint8_t> coef( n );
    // For n = 16 and k = 5 the coefficients are out[0..4] and in[5..15], and the values compared
    // below are in[0..4] and out[5..15].
    for( size_t j = 0; j < n; j++ ) coef[j] = j < k ? out[j][l] : in[j][l];
    for( size_t i = 0; i < n; i++ ) {
      uint8_t want = i < k ? in[i][l] : out[i][l];
      uint8_t got  = qz_test::novel_eval( coef.data(), n, (uint8_t)i );
      if( got != want ) {
        std::ostringstream m;
        m << "lane " << l << ": the returned polynomial is " << (int)got << " at point " << i
          << ", not " << (int)want << ( i < k ? " (input value)" : " (returned value)" );
        return m.str();
      }
    }
  }
  return "";
}

std::string
difference( slots const & a, slots const & b ) {
  for( size_t i = 0; i < a.size() && i < b.size(); i++ ) {
    for( unsigned l = 0; l < 32; l++ ) {
      if( a[i][l] != b[i][l] ) {
        std::ostringstream m;
        m << "slot " << i << " lane " << l << ": " << (int)a[i][l] << " vs " << (int)b[i][l];
        return m.str();
      }
    }
  }
  // Slots past the shorter list are not compared, so unequal sizes are reported only when the
  // common slots agree.
  return a.size() == b.size() ? "" : "sizes differ";
}

} // namespace ppt_test
