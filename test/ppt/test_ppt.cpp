#include <gtest/gtest.h>

#include "ppt_check.h"

#include "qz_test_fft.h"
#include "qz_test_gf.h"

#include <initializer_list>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

extern "C" int qz_test_ppt_from_c( void );

namespace {

using namespace ppt_test;
using bytes = std::vector<uint8_t>;

std::vector<pivot>
all_pivots() {
  std::vector<pivot> v = kForms;
  v.insert( v.end(), kKernels.begin(), kKernels.end() );
  return v;
}

testing::Message
name( pivot const & pv ) {
  return testing::Message() << ( pv.form ? "form " : "kernel " ) << pv.n << "_" << pv.k;
}

/* The first pivot of (n, k), form or kernel, for the worked values. */
pivot const *
any_of( unsigned n, unsigned k ) {
  for( pivot const & pv : kForms ) if( pv.n == n && pv.k == k ) return &pv;
  return find_pivot( kKernels, n, k );
}

/* The slots with byte v[i] in slot i, zero up to n. */
slots
padded( bytes v, unsigned n ) {
  v.resize( n );
  return broadcast( v );
}

/* The forward transform of size n at shift n (the next block of points). */
void
fft_next_block( unsigned n, gf_t * v ) {
  switch( n ) {
    case 16:  QZ_REEDSOL_GENERATE_FFT( 16, 16, QZ_TEST_LANES_16( v, 0 ) ); break;
    case 32:  QZ_REEDSOL_GENERATE_FFT( 32, 32, QZ_TEST_LANES_32( v, 0 ) ); break;
    case 64:  QZ_REEDSOL_GENERATE_FFT( 64, 64, QZ_TEST_LANES_64( v, 0 ) ); break;
    case 128: QZ_REEDSOL_GENERATE_FFT( 128, 128, QZ_TEST_LANES_128( v, 0 ) ); break;
    default:  FAIL() << "no transform of size " << n;
  }
}

/* Any input: the output is the one the definition fixes. */
TEST( Ppt, EveryPivotMeetsItsDefinition ) {
  qz_test::rng r( 1 );
  for( pivot const & pv : all_pivots() ) {
    SCOPED_TRACE( name( pv ) );
    for( int trial = 0; trial < 3; trial++ ) {
      slots in = random_slots( r, pv.n );
      slots out = run_pivot( pv, in );
      ASSERT_EQ( definition_error( pv.k, in, out ), "" );
    }
  }
}

/* The encoders' use: data below k, zero coefficients above.  The returned
   values are the Reed-Solomon parity that Lagrange interpolation gives,
   and the returned coefficients, padded with zeros, give the next block of
   parity through the forward transform at shift n. */
TEST( Ppt, ZeroCoefficientsGiveTheParity ) {
  qz_test::rng r( 2 );
  for( pivot const & pv : all_pivots() ) {
    SCOPED_TRACE( name( pv ) );
    slots in = random_slots( r, pv.n );
    for( unsigned i = pv.k; i < pv.n; i++ ) in[i].fill( 0 );
    std::vector<bytes> data( pv.k );
    for( unsigned i = 0; i < pv.k; i++ ) data[i].assign( in[i].begin(), in[i].end() );
    std::vector<bytes> code = qz_test::rs_codeword( data, 2 * pv.n - pv.k );

    slots out = run_pivot( pv, in );
    for( unsigned i = pv.k; i < pv.n; i++ ) {
      ASSERT_EQ( bytes( out[i].begin(), out[i].end() ), code[i] ) << "point " << i;
    }

    gf_t v[ 128 ];
    for( unsigned i = 0; i < pv.n; i++ ) v[i] = i < pv.k ? gf_ldu( out[i].data() ) : gf_zero();
    fft_next_block( pv.n, v );
    for( unsigned i = 0; i < pv.n; i++ ) {
      bytes got( 32 );
      gf_stu( got.data(), v[i] );
      ASSERT_EQ( got, code[pv.n + i] ) << "point " << pv.n + i;
    }
  }
}

/* Polynomials with plain answers, zero coefficients above k: a constant v
   (coefficient 0 is v, every value v), x (coefficient 1 is 1, the value at
   j is j; for k = 1, with value v at 0 and coefficient t of X_1, the value
   at j is v + t j) and basis elements X_j (coefficient j is 1, the values
   those of X_j). */
TEST( Ppt, PolynomialsWithKnownCoefficients ) {
  qz_test::rng r( 3 );
  for( pivot const & pv : all_pivots() ) {
    SCOPED_TRACE( name( pv ) );
    unsigned n = pv.n, k = pv.k;

    uint8_t v = (uint8_t)( r.byte() | 1 );
    bytes in( n ), want( n );
    for( unsigned i = 0; i < n; i++ ) { in[i] = i < k ? v : 0; want[i] = i == 0 || i >= k ? v : 0; }
    EXPECT_EQ( difference( run_pivot( pv, broadcast( in ) ), broadcast( want ) ), "" ) << "constant " << (int)v;

    if( k >= 2 ) {
      for( unsigned i = 0; i < n; i++ ) { in[i] = i < k ? (uint8_t)i : 0; want[i] = i == 1 || i >= k ? (uint8_t)i : 0; }
    } else {
      uint8_t t = r.byte();
      for( unsigned i = 0; i < n; i++ ) { in[i] = i == 0 ? v : i == 1 ? t : 0; want[i] = i == 0 ? v : (uint8_t)( v ^ qz_test::gf_mul( t, (uint8_t)i ) ); }
    }
    EXPECT_EQ( difference( run_pivot( pv, broadcast( in ) ), broadcast( want ) ), "" ) << "x";

    for( unsigned j : { 1U, k / 2, n / 2, k - 1 } ) {
      if( j == 0 || j >= k ) continue;
      for( unsigned i = 0; i < n; i++ ) {
        uint8_t x = qz_test::novel_basis( j, (uint8_t)i );
        in[i] = i < k ? x : 0;
        want[i] = i >= k ? x : i == j ? 1 : 0;
      }
      EXPECT_EQ( difference( run_pivot( pv, broadcast( in ) ), broadcast( want ) ), "" ) << "X_" << j;
    }
  }
}

TEST( Ppt, WorkedExamples ) {
  struct { unsigned n, k; bytes in, want; } const rows[] = {
    { 16, 5, { 1, 2, 3, 4, 5 },
      { 1, 3, 12, 4, 64, 30, 39, 56, 199, 180, 5, 114, 222, 181, 60, 83 } },
    { 32, 17, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17 },
      { 1, 3, 12, 4, 224, 40, 32, 8, 34, 80, 239, 205, 129, 93, 160, 16, 216,
        147, 210, 63, 100, 106, 79, 150, 166, 122, 219, 126, 70, 109, 137, 115 } },
  };
  for( auto const & row : rows ) {
    SCOPED_TRACE( testing::Message() << row.n << "_" << row.k );
    pivot const * pv = any_of( row.n, row.k );
    ASSERT_NE( pv, nullptr );
    EXPECT_EQ( difference( run_pivot( *pv, padded( row.in, row.n ) ), broadcast( row.want ) ), "" );
  }
}

TEST( Ppt, HeaderIsValidC ) {
  EXPECT_EQ( qz_test_ppt_from_c(), 0 );
}

/* Slots from (slot, value) pairs, zero elsewhere; ranges (from, to, value)
   fill from .. to. */
struct entry { unsigned from, to; uint8_t v; };

slots
sparse( unsigned n, std::initializer_list<entry> entries ) {
  bytes b( n );
  for( entry const & e : entries ) for( unsigned i = e.from; i <= e.to; i++ ) b[i] = e.v;
  return broadcast( b );
}

/* The 64-point kernels on sparse inputs with known answers.  Every other
   output slot is 0 where the whole answer is known; where only some slots
   are, only those are compared. */
TEST( PptKernels, KnownAnswers64 ) {
  struct row { unsigned k; std::initializer_list<entry> in, want; bool whole; };
  row const rows[] = {
    /* X_48 by its values, and coefficient 48 alone. */
    { 49, { { 32, 47, 71 }, { 48, 48, 70 } }, { { 48, 48, 1 }, { 49, 63, 70 } }, true },
    { 48, { { 48, 48, 1 } }, { { 32, 32, 71 }, { 48, 63, 1 } }, true },
    /* A single coefficient 1 in slot k. */
    { 56, { { 56, 56, 1 } }, { { 32, 32, 110 }, { 40, 40, 71 }, { 48, 48, 165 }, { 56, 63, 1 } }, true },
    { 57, { { 57, 57, 1 } }, { { 57, 57, 1 }, { 58, 58, 2 }, { 59, 59, 3 }, { 60, 60, 4 }, { 61, 61, 5 },
                               { 62, 62, 6 }, { 63, 63, 7 } }, false },
    { 60, { { 60, 60, 1 } }, { { 32, 32, 66 }, { 36, 36, 110 }, { 40, 40, 83 }, { 44, 44, 71 }, { 48, 48, 21 },
                               { 52, 52, 165 }, { 56, 56, 81 }, { 60, 63, 1 } }, true },
    /* A single coefficient 1 in slot 63. */
    { 60, { { 63, 63, 1 } }, { { 35, 35, 66 }, { 39, 39, 110 }, { 43, 43, 83 }, { 47, 47, 71 }, { 51, 51, 21 },
                               { 55, 55, 165 }, { 59, 59, 81 }, { 60, 60, 34 }, { 61, 61, 173 }, { 62, 62, 31 },
                               { 63, 63, 145 } }, true },
    { 61, { { 63, 63, 1 } }, { { 32, 32, 44 }, { 35, 35, 66 }, { 36, 36, 157 }, { 39, 39, 110 }, { 40, 40, 20 },
                               { 43, 43, 83 }, { 44, 44, 134 }, { 47, 47, 71 }, { 48, 48, 176 }, { 51, 51, 21 },
                               { 52, 52, 78 }, { 55, 55, 165 }, { 56, 56, 80 }, { 59, 59, 81 }, { 60, 60, 34 },
                               { 61, 61, 143 }, { 62, 62, 61 }, { 63, 63, 179 } }, true },
    { 62, { { 63, 63, 1 } }, { { 33, 33, 99 }, { 35, 35, 66 }, { 37, 37, 89 }, { 39, 39, 110 }, { 41, 41, 244 },
                               { 43, 43, 83 }, { 45, 45, 234 }, { 47, 47, 71 }, { 49, 49, 145 }, { 51, 51, 21 },
                               { 53, 53, 121 }, { 55, 55, 165 }, { 57, 57, 247 }, { 59, 59, 81 }, { 61, 61, 143 },
                               { 62, 62, 62 }, { 63, 63, 63 } }, true },
    { 63, { { 63, 63, 1 } }, { { 32, 32, 234 }, { 33, 33, 99 }, { 34, 34, 71 }, { 35, 35, 66 }, { 36, 36, 47 },
                               { 37, 37, 89 }, { 38, 38, 193 }, { 39, 39, 110 }, { 40, 40, 225 }, { 41, 41, 244 },
                               { 42, 42, 190 }, { 43, 43, 83 }, { 44, 44, 79 }, { 45, 45, 234 }, { 46, 46, 129 },
                               { 47, 47, 71 }, { 48, 48, 143 }, { 49, 49, 145 }, { 50, 50, 1 }, { 51, 51, 21 },
                               { 52, 52, 188 }, { 53, 53, 121 }, { 54, 54, 35 }, { 55, 55, 165 }, { 56, 56, 163 },
                               { 57, 57, 247 }, { 58, 58, 194 }, { 59, 59, 81 }, { 60, 60, 33 }, { 61, 61, 143 },
                               { 62, 62, 62 }, { 63, 63, 1 } }, true },
  };
  for( row const & r : rows ) {
    SCOPED_TRACE( testing::Message() << "64_" << r.k << " on slot " << r.in.begin()->from );
    pivot const * pv = find_pivot( kKernels, 64, r.k );
    ASSERT_NE( pv, nullptr );
    slots out = run_pivot( *pv, sparse( 64, r.in ) );
    slots want = sparse( 64, r.want );
    if( r.whole ) {
      EXPECT_EQ( difference( out, want ), "" );
    } else {
      for( entry const & e : r.want ) EXPECT_EQ( out[e.from][0], e.v ) << "slot " << e.from;
    }
  }

  /* A single value 1 at the point k-1 (slot k-1 comes out 1) against a single
     coefficient 1 in slot k-1 for the member with one value fewer; and a
     single coefficient 1 in slot k, which comes out 1. */
  uint8_t const next_slot[] = { 2, 1, 20, 1, 2, 1, 39, 1, 2, 1 }; /* k = 50 .. 59 */
  for( unsigned k = 50; k <= 59; k++ ) {
    SCOPED_TRACE( testing::Message() << "64_" << k );
    slots one = sparse( 64, { { k - 1, k - 1, 1 } } );
    slots out = run_pivot( *find_pivot( kKernels, 64, k ), one );
    EXPECT_EQ( out[k - 1][0], 1 );
    EXPECT_EQ( out[k][0], next_slot[k - 50] );
    EXPECT_EQ( difference( out, run_pivot( *find_pivot( kKernels, 64, k - 1 ), one ) ), "" );
    EXPECT_EQ( run_pivot( *find_pivot( kKernels, 64, k ), sparse( 64, { { k, k, 1 } } ) )[k][0], 1 );
  }
}

/* Memory traffic: slot 0 is only read, so a read-only vector serves; every
   slot is read before any is written and slots 1 .. n-1 are written in
   ascending order, so two slots on one vector act as two equal inputs and
   the vector ends with the output of the higher slot. */
TEST( PptKernels, SlotZeroIsOnlyRead ) {
  long page = sysconf( _SC_PAGESIZE );
  void * mem = mmap( nullptr, (size_t)page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0 );
  ASSERT_NE( mem, MAP_FAILED );
  gf_t * slot0 = (gf_t *)mem;
  qz_test::rng r( 4 );
  for( pivot const & pv : kKernels ) {
    SCOPED_TRACE( name( pv ) );
    slots in = random_slots( r, pv.n );
    ASSERT_EQ( mprotect( mem, (size_t)page, PROT_READ | PROT_WRITE ), 0 );
    *slot0 = gf_ldu( in[0].data() );
    ASSERT_EQ( mprotect( mem, (size_t)page, PROT_READ ), 0 );
    gf_t v[ 128 ];
    gf_t * p[ 128 ];
    for( unsigned i = 0; i < pv.n; i++ ) { v[i] = gf_ldu( in[i].data() ); p[i] = i ? &v[i] : slot0; }
    pv.kernel( p );
    slots out( pv.n );
    for( unsigned i = 0; i < pv.n; i++ ) gf_stu( out[i].data(), *p[i] );
    EXPECT_EQ( difference( out, run_pivot( pv, in ) ), "" );
  }
  munmap( mem, (size_t)page );
}

TEST( PptKernels, AliasedSlots ) {
  qz_test::rng r( 5 );
  for( pivot const & pv : kKernels ) {
    unsigned a = (unsigned)r.below( pv.n - 1 );
    unsigned b = a + 1 + (unsigned)r.below( pv.n - 1 - a );
    for( auto [ lo, hi ] : { std::pair{ a, b }, std::pair{ pv.k - 1, pv.k }, std::pair{ 0U, pv.n - 1 } } ) {
      SCOPED_TRACE( name( pv ) << " slots " << lo << " and " << hi );
      slots in = random_slots( r, pv.n );
      in[hi] = in[lo];
      slots want = run_pivot( pv, in );
      gf_t v[ 128 ];
      gf_t * p[ 128 ];
      for( unsigned i = 0; i < pv.n; i++ ) { v[i] = gf_ldu( in[i].data() ); p[i] = &v[i]; }
      p[hi] = &v[lo];
      pv.kernel( p );
      want[lo] = want[hi];
      slots out( pv.n );
      for( unsigned i = 0; i < pv.n; i++ ) gf_stu( out[i].data(), v[i] );
      out[hi] = want[hi]; /* v[hi] is not a slot */
      EXPECT_EQ( difference( out, want ), "" );
    }
  }
}

uint8_t
first( std::initializer_list<int> list ) { return (uint8_t)*list.begin(); }

/* The constant c of every split the forms make, the first of its block's
   forward constants, is Wh_t(b) with 2^t half the block. */
TEST( Ppt, SplitConstants ) {
#define SPLIT( m, b, c ) { m, b, c, first( { QZ_REEDSOL_FFT_CONSTANTS_##m##_##b } ) }
  struct { unsigned m, b; uint8_t c, list; } const rows[] = {
    SPLIT( 4, 0, 0 ),    SPLIT( 4, 4, 6 ),     SPLIT( 4, 8, 28 ),    SPLIT( 4, 12, 26 ),   SPLIT( 4, 16, 120 ),
    SPLIT( 4, 20, 126 ), SPLIT( 4, 24, 100 ),  SPLIT( 4, 28, 98 ),   SPLIT( 4, 32, 237 ),  SPLIT( 4, 36, 235 ),
    SPLIT( 4, 40, 241 ), SPLIT( 4, 44, 247 ),  SPLIT( 4, 48, 149 ),  SPLIT( 4, 52, 147 ),  SPLIT( 4, 56, 137 ),
    SPLIT( 4, 60, 143 ), SPLIT( 4, 64, 179 ),
    SPLIT( 8, 0, 0 ),    SPLIT( 8, 8, 22 ),    SPLIT( 8, 16, 97 ),   SPLIT( 8, 24, 119 ),  SPLIT( 8, 32, 38 ),
    SPLIT( 8, 40, 48 ),  SPLIT( 8, 48, 71 ),   SPLIT( 8, 56, 81 ),   SPLIT( 8, 64, 183 ),
    SPLIT( 16, 0, 0 ),   SPLIT( 16, 16, 11 ),  SPLIT( 16, 32, 174 ), SPLIT( 16, 48, 165 ), SPLIT( 16, 64, 33 ),
    SPLIT( 32, 0, 0 ),   SPLIT( 32, 32, 71 ),  SPLIT( 32, 64, 189 ),
    SPLIT( 64, 0, 0 ),   SPLIT( 64, 64, 218 ),
    SPLIT( 128, 0, 0 ),
  };
#undef SPLIT
  for( auto const & row : rows ) {
    SCOPED_TRACE( testing::Message() << "m=" << row.m << " b=" << row.b );
    EXPECT_EQ( row.list, row.c );
    EXPECT_EQ( qz_test::subspace_hat( (unsigned)__builtin_ctz( row.m / 2 ), (uint8_t)row.b ), row.c );
  }
}

} // namespace
