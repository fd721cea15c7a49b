/* Fixed-size bit-set template.  A set of SET_MAX elements (indices 0 to
   SET_MAX-1) is an array of SET_NAME_word_cnt 64-bit words, element i at
   bit i mod 64 (bit 0 the least significant) of word i div 64.  The set is
   a plain array, never a structure, so it can be handed to interfaces that
   expect that layout (the system's CPU masks, for one); it lives in the
   caller's memory and nothing here allocates.

   Instantiate it once per set type:

     #define SET_NAME my_set
     #define SET_MAX  300
     #include "util/tmpl/qz_set.h"

   which declares, all static inline and prefixed SET_NAME_ (here my_set_):

     my_set_t               the word type (ulong); a set is my_set_t[ my_set_word_cnt ]
     my_set_word_cnt        enumerator: the number of words
     my_set_max()           SET_MAX
     my_set_footprint()     the size of a set in bytes
     my_set_align()         its alignment
     my_set_null( z )       z = {}                        returns z
     my_set_full( z )       z = { 0 .. SET_MAX-1 }        returns z
     my_set_copy( z, x )    z = x                         returns z
     my_set_insert( s, i )  s += { i }                    returns s
     my_set_remove( s, i )  s -= { i }                    returns s
     my_set_test( s, i )    1 if i is in s, else 0
     my_set_cnt( s )        the number of members
     my_set_first( s )      the lowest member; SET_MAX for an empty set
     my_set_is_null( s )    1 if s is empty
     my_set_eq( x, y )      1 if x and y have the same members
     my_set_subset( x, y )  1 if every member of x is in y
     my_set_union( z, x, y )      z = x | y               returns z
     my_set_intersect( z, x, y )  z = x & y               returns z
     my_set_subtract( z, x, y )   z = x & ~y              returns z
     my_set_complement( z, x )    z = { 0 .. SET_MAX-1 } - x   returns z

   Indices are not checked: the caller keeps them below SET_MAX.  The
   operations that write z read x and y word by word, so z may be x or y.
   The bits of the last word at or above SET_MAX stay 0 in every set the
   operations produce. */

#ifndef SET_NAME
#error "Define SET_NAME before including qz_set.h"
#endif
#ifndef SET_MAX
#error "Define SET_MAX before including qz_set.h"
#endif

#include "../bits/qz_bits.h"

#define SET_( n ) QZ_EXPAND_THEN_CONCAT3( SET_NAME, _, n )

typedef ulong SET_(t);

enum { SET_(word_cnt) = (int)( ( (ulong)(SET_MAX) + 63UL ) >> 6 ) };

QZ_STATIC_ASSERT( (ulong)(SET_MAX) > 0UL, SET_(max_positive) );

/* The valid bits of word w: all of them but in the last word. */
static inline ulong
SET_(private_word_mask)( ulong w ) {
  ulong tail = (ulong)(SET_MAX) & 63UL;
  return ( w == (ulong)SET_(word_cnt) - 1UL && tail ) ? ( ( 1UL << tail ) - 1UL ) : ~0UL;
}

static inline ulong SET_(max)      ( void ) { return (ulong)(SET_MAX); }
static inline ulong SET_(footprint)( void ) { return 8UL * (ulong)SET_(word_cnt); }
static inline ulong SET_(align)    ( void ) { return (ulong)__alignof__( SET_(t) ); }

static inline SET_(t) *
SET_(null)( SET_(t) * z ) {
  for( ulong w = 0UL; w < (ulong)SET_(word_cnt); w++ ) z[w] = 0UL;
  return z;
}

static inline SET_(t) *
SET_(full)( SET_(t) * z ) {
  for( ulong w = 0UL; w < (ulong)SET_(word_cnt); w++ ) z[w] = SET_(private_word_mask)( w );
  return z;
}

static inline SET_(t) *
SET_(copy)( SET_(t) * z, SET_(t) const * x ) {
  for( ulong w = 0UL; w < (ulong)SET_(word_cnt); w++ ) z[w] = x[w];
  return z;
}

static inline SET_(t) *
SET_(insert)( SET_(t) * set, ulong idx ) {
  set[ idx >> 6 ] |= 1UL << ( idx & 63UL );
  return set;
}

static inline SET_(t) *
SET_(remove)( SET_(t) * set, ulong idx ) {
  set[ idx >> 6 ] &= ~( 1UL << ( idx & 63UL ) );
  return set;
}

static inline int
SET_(test)( SET_(t) const * set, ulong idx ) {
  return (int)( ( set[ idx >> 6 ] >> ( idx & 63UL ) ) & 1UL );
}

static inline ulong
SET_(cnt)( SET_(t) const * set ) {
  ulong cnt = 0UL;
  for( ulong w = 0UL; w < (ulong)SET_(word_cnt); w++ ) cnt += (ulong)qz_ulong_popcnt( set[w] );
  return cnt;
}

static inline ulong
SET_(first)( SET_(t) const * set ) {
  for( ulong w = 0UL; w < (ulong)SET_(word_cnt); w++ )
    if( set[w] ) return ( w << 6 ) + (ulong)qz_ulong_find_lsb( set[w] );
  return (ulong)(SET_MAX);
}

static inline int
SET_(is_null)( SET_(t) const * set ) {
  ulong any = 0UL;
  for( ulong w = 0UL; w < (ulong)SET_(word_cnt); w++ ) any |= set[w];
  return !any;
}

static inline int
SET_(eq)( SET_(t) const * x, SET_(t) const * y ) {
  ulong diff = 0UL;
  for( ulong w = 0UL; w < (ulong)SET_(word_cnt); w++ ) diff |= x[w] ^ y[w];
  return !diff;
}

static inline int
SET_(subset)( SET_(t) const * x, SET_(t) const * y ) {
  ulong out = 0UL;
  for( ulong w = 0UL; w < (ulong)SET_(word_cnt); w++ ) out |= x[w] & ~y[w];
  return !out;
}

static inline SET_(t) *
SET_(union)( SET_(t) * z, SET_(t) const * x, SET_(t) const * y ) {
  for( ulong w = 0UL; w < (ulong)SET_(word_cnt); w++ ) z[w] = x[w] | y[w];
  return z;
}

static inline SET_(t) *
SET_(intersect)( SET_(t) * z, SET_(t) const * x, SET_(t) const * y ) {
  for( ulong w = 0UL; w < (ulong)SET_(word_cnt); w++ ) z[w] = x[w] & y[w];
  return z;
}

static inline SET_(t) *
SET_(subtract)( SET_(t) * z, SET_(t) const * x, SET_(t) const * y ) {
  for( ulong w = 0UL; w < (ulong)SET_(word_cnt); w++ ) z[w] = x[w] & ~y[w];
  return z;
}

static inline SET_(t) *
SET_(complement)( SET_(t) * z, SET_(t) const * x ) {
  for( ulong w = 0UL; w < (ulong)SET_(word_cnt); w++ ) z[w] = ~x[w] & SET_(private_word_mask)( w );
  return z;
}

#undef SET_
#undef SET_MAX
#undef SET_NAME
