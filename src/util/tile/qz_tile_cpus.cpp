#include "qz_tile_private.h"
#include "../cstr/qz_cstr.h"
#include "../log/qz_log.h"

#include <limits.h>

/* The tile CPU list: the text of --tile-cpus turned into the tile-to-CPU
   table.  It runs once, on the booting thread, and every malformed list
   ends the process. */

#define MALFORMED( what ) QZ_LOG_ERR(( "qz_tile: malformed --tile-cpus (" what ")" ))

static char const *
skip_space( char const * p ) {
  while( qz_isspace( (uchar)*p ) ) p++;
  return p;
}

/* The number at p (which starts with a decimal digit), read in base 0, and
   in *end the character after the run of decimal digits that starts at p:
   "010" reads 8, "08" reads 0 and steps over both digits, "0x10" reads 16
   and stops at the x. */
static ulong
read_number( char const * p, char const ** end ) {
  ulong v = qz_cstr_to_ulong( p );
  while( qz_isdigit( (uchar)*p ) ) p++;
  *end = p;
  return v;
}

/* A pinned CPU must lie inside the 1024-CPU sets (a number too big for 64
   bits reads as ULONG_MAX and is refused here too).  The test is made
   where a CPU is first used, once the item has passed the checks of its
   form, so that a malformed item gets the message of its form. */
static void
check_cpu( ulong cpu ) {
  if( QZ_UNLIKELY( cpu>=QZ_TILE_MAX ) ) MALFORMED( "cpu out of range" );
}

extern "C" {

ulong
qz_tile_private_cpus_parse( char const * cstr, ushort * tile_to_cpu ) {
  if( !cstr ) return 0UL;

  QZ_CPUSET_DECL( assigned_set );
  ulong cnt = 0UL;
  char const * p = cstr;

  for(;;) {
    p = skip_space( p );

    if( *p=='\0' ) return cnt;

    if( *p=='f' ) {
      p = skip_space( p+1 );
      ulong float_cnt;
      if( *p==',' || *p=='\0' ) {
        float_cnt = 1UL;
      } else {
        if( !qz_isdigit( (uchar)*p ) ) MALFORMED( "malformed count" );
        float_cnt = read_number( p, &p );
        if( !float_cnt ) MALFORMED( "bad count" );
        p = skip_space( p );
        if( *p!=',' && *p!='\0' ) MALFORMED( "bad count delimiter" );
      }
      if( *p==',' ) p++;
      for( ulong i = 0UL; i < float_cnt; i++ ) {
        if( cnt==QZ_TILE_MAX ) QZ_LOG_ERR(( "qz_tile: too many --tile-cpus" ));
        tile_to_cpu[ cnt++ ] = (ushort)QZ_TILE_PRIVATE_CPU_FLOAT;
      }
      continue;
    }

    if( !qz_isdigit( (uchar)*p ) ) MALFORMED( "range lo not a cpu" );

    ulong cpu0 = read_number( p, &p );
    ulong cpu1;
    ulong stride;
    p = skip_space( p );
    if( *p=='-' ) {
      p = skip_space( p+1 );
      if( !qz_isdigit( (uchar)*p ) ) MALFORMED( "range hi not a cpu" );
      cpu1 = read_number( p, &p );
      p = skip_space( p );
      if( *p=='/' || *p==':' ) {
        p = skip_space( p+1 );
        if( !qz_isdigit( (uchar)*p ) ) MALFORMED( "stride not an int" );
        stride = read_number( p, &p );
      } else {
        stride = 1UL;
      }
    } else if( *p=='h' ) {
      p++;
      /* The sibling lookup is the first use of the CPU, and takes CPUs of
         the sets only. */
      check_cpu( cpu0 );
      ulong sib = qz_tile_private_sibling_idx( cpu0 );
      if( sib==ULONG_MAX ) {
        cpu1   = cpu0;
        stride = 1UL;
      } else {
        cpu1   = sib;
        stride = sib - cpu0;
      }
    } else {
      cpu1   = cpu0;
      stride = 1UL;
    }

    p = skip_space( p );
    if( *p!=',' && *p!='\0' ) MALFORMED( "bad range delimiter" );
    if( *p==',' ) p++;

    if( cpu0>cpu1 ) MALFORMED( "invalid range" );
    if( !stride   ) MALFORMED( "invalid stride" );

    /* The item is well formed; cpu0 is at most cpu1, so this covers every
       CPU of the range, before the count limit and the assigned set. */
    check_cpu( cpu1 );

    /* cpu1 is below 1024, so the loop ends; a stride that would step past
       the end of 64 bits ends the range instead of wrapping round. */
    for( ulong cpu = cpu0;; ) {
      if( cnt==QZ_TILE_MAX ) QZ_LOG_ERR(( "qz_tile: too many --tile-cpus" ));
      if( qz_cpuset_test( assigned_set, cpu ) ) MALFORMED( "repeated cpu" );
      qz_cpuset_insert( assigned_set, cpu );
      tile_to_cpu[ cnt++ ] = (ushort)cpu;
      if( stride > cpu1 - cpu ) break;
      cpu += stride;
    }
  }
}

}
