#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "qz_cstr.h"
#include "../bits/qz_bits.h"

#include <errno.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <strings.h>

/* Integer reading.  strtol and strtoul give base 0 with the "0x" and octal
   prefixes; whether they also take "0b" depends on the C library's version,
   so a binary prefix is read here and everything else is left to them. */

/* If the text at s (after white space and an optional sign, as strtol
   takes them) starts with "0b" or "0B" and a binary digit, returns the
   first digit and sets *neg for a '-'; else NULL. */
static char const *
binary_digits( char const * s, int * neg ) {
  while( qz_isspace( (uchar)*s ) ) s++;
  *neg = 0;
  if( *s=='+' || *s=='-' ) { *neg = ( *s=='-' ); s++; }
  if( s[0]=='0' && ( s[1]=='b' || s[1]=='B' ) && ( s[2]=='0' || s[2]=='1' ) ) return s + 2;
  return NULL;
}

/* Reads binary digits from d on: the magnitude, *ovf set when it exceeds
   2^64-1, and *end after the last digit. */
static ulong
binary_magnitude( char const * d, int * ovf, char const ** end ) {
  ulong v = 0UL;
  *ovf = 0;
  for( ; *d=='0' || *d=='1'; d++ ) {
    if( v >> 63 ) *ovf = 1;
    v = ( v << 1 ) | (ulong)( *d - '0' );
  }
  *end = d;
  return v;
}

/* strtoul( s, end, 0 ) that also reads a binary prefix.  *end is s when no
   number was read. */
static ulong
read_ulong( char const * s, char const ** end ) {
  int neg;
  char const * d = binary_digits( s, &neg );
  if( !d ) {
    char * e;
    ulong v = strtoul( s, &e, 0 );
    *end = e;
    return v;
  }
  int ovf;
  ulong v = binary_magnitude( d, &ovf, end );
  if( ovf ) { errno = ERANGE; return ULONG_MAX; }
  return neg ? 0UL - v : v;
}

/* strtol( s, NULL, 0 ) that also reads a binary prefix. */
static long
read_long( char const * s ) {
  int neg;
  char const * d = binary_digits( s, &neg );
  if( !d ) return strtol( s, NULL, 0 );
  int ovf;
  char const * end;
  ulong v = binary_magnitude( d, &ovf, &end );
  ulong lim = neg ? (ulong)LONG_MAX + 1UL : (ulong)LONG_MAX;
  if( ovf || v > lim ) { errno = ERANGE; return neg ? LONG_MIN : LONG_MAX; }
  return neg ? (long)( 0UL - v ) : (long)v;
}

static char const *
skip_space( char const * s ) {
  while( qz_isspace( (uchar)*s ) ) s++;
  return s;
}

/* Reads a number of a sequence item at s: returns 1 and sets *v and *end, or
   0 when there is none. */
static int
seq_number( char const * s, ulong * v, char const ** end ) {
  *v = read_ulong( s, end );
  return *end != s;
}

extern "C" {

char const * qz_cstr_to_cstr( char const * cstr ) { return cstr; }
char         qz_cstr_to_char( char const * cstr ) { return cstr[0]; }

schar  qz_cstr_to_schar ( char const * cstr ) { return (schar) read_long ( cstr ); }
short  qz_cstr_to_short ( char const * cstr ) { return (short) read_long ( cstr ); }
int    qz_cstr_to_int   ( char const * cstr ) { return (int)   read_long ( cstr ); }
long   qz_cstr_to_long  ( char const * cstr ) { return         read_long ( cstr ); }

uchar  qz_cstr_to_uchar ( char const * cstr ) { char const * e; return (uchar) read_ulong( cstr, &e ); }
ushort qz_cstr_to_ushort( char const * cstr ) { char const * e; return (ushort)read_ulong( cstr, &e ); }
uint   qz_cstr_to_uint  ( char const * cstr ) { char const * e; return (uint)  read_ulong( cstr, &e ); }
ulong  qz_cstr_to_ulong ( char const * cstr ) { char const * e; return         read_ulong( cstr, &e ); }

float  qz_cstr_to_float ( char const * cstr ) { return strtof( cstr, NULL ); }
double qz_cstr_to_double( char const * cstr ) { return strtod( cstr, NULL ); }

ulong  qz_cstr_to_ulong_octal( char const * cstr ) { return strtoul( cstr, NULL, 8 ); }

ulong
qz_cstr_to_ulong_seq( char const * cstr, ulong * seq, ulong seq_max ) {
  if( !cstr ) return 0UL;
  ulong seq_cnt = 0UL;
  char const * p = cstr;
  for(;;) {
    p = skip_space( p );
    if( !*p ) return seq_cnt;

    ulong lo, hi, stride = 1UL;
    if( !seq_number( p, &lo, &p ) ) return 0UL;
    hi = lo;
    p = skip_space( p );
    if( *p=='-' ) {
      if( !seq_number( p+1, &hi, &p ) ) return 0UL;
      p = skip_space( p );
      if( *p==':' || *p=='/' ) {
        if( !seq_number( p+1, &stride, &p ) ) return 0UL;
        p = skip_space( p );
      }
    }
    if( ( *p && *p!=',' ) || hi < lo || !stride ) return 0UL;

    /* The item gives lo, lo+stride, ..., lo+span*stride <= hi: none of
       them wraps.  A total beyond 2^64-1 (only ranges as wide as the whole
       number line get there) saturates instead of wrapping to a small or
       zero count. */
    ulong span = ( hi - lo ) / stride;
    ulong room = seq_cnt < seq_max ? seq_max - seq_cnt : 0UL;
    for( ulong i = 0UL; i < room && i <= span; i++ ) seq[ seq_cnt + i ] = lo + i*stride;
    seq_cnt = span >= ULONG_MAX - seq_cnt ? ULONG_MAX : seq_cnt + span + 1UL;

    if( *p==',' ) p++;
  }
}

int
qz_cstr_casecmp( char const * a, char const * b ) {
  return strcasecmp( a, b );
}

ulong
qz_cstr_nlen( char const * s, ulong m ) {
  return (ulong)strnlen( s, m );
}

char *
qz_cstr_ncpy( char * d, char const * s, ulong m ) {
  if( !m ) return d;
  if( !s || m==1UL ) { qz_memset( d, 0, m ); return d; }
  for( ulong i = 0UL; i < m-1UL; i++ ) {
    if( !s[i] ) { qz_memset( d+i, 0, m-i ); return d; }
    d[i] = s[i];
  }
  d[ m-1UL ] = '\0';
  return d;
}

/* Formats into buf of sz bytes, cut and terminated; the length kept goes to
   *opt_len.  Returns 1 when the whole text fit without an error. */
static int
vprintf_clamped( char * buf, ulong sz, ulong * opt_len, char const * fmt, va_list ap ) {
  if( !buf || !sz ) {
    if( opt_len ) *opt_len = 0UL;
    return 0;
  }
  int   ret = vsnprintf( buf, sz, fmt, ap );
  ulong len = ret < 0 ? 0UL : qz_ulong_min( (ulong)ret, sz-1UL );
  buf[ len ] = '\0';
  if( opt_len ) *opt_len = len;
  return ret >= 0 && (ulong)ret==len;
}

char *
qz_cstr_printf( char * buf, ulong sz, ulong * opt_len, char const * fmt, ... ) {
  va_list ap;
  va_start( ap, fmt );
  vprintf_clamped( buf, sz, opt_len, fmt, ap );
  va_end( ap );
  return buf;
}

int
qz_cstr_printf_check( char * buf, ulong sz, ulong * opt_len, char const * fmt, ... ) {
  va_list ap;
  va_start( ap, fmt );
  int ok = vprintf_clamped( buf, sz, opt_len, fmt, ap );
  va_end( ap );
  return ok;
}

char *
qz_cstr_append_printf( char * buf, char const * fmt, ... ) {
  if( !buf ) return NULL;
  va_list ap;
  va_start( ap, fmt );
  int ret = vsprintf( buf, fmt, ap );
  va_end( ap );
  return ret < 0 ? buf : buf + ret;
}

ulong
qz_cstr_tokenize( char ** tok, ulong tok_max, char * p, char delim ) {
  if( !p ) return 0UL;
  ulong tok_cnt = 0UL;
  for(;;) {
    while( qz_isspace( (uchar)*p ) ) p++;
    if( !*p ) return tok_cnt;
    if( tok_cnt < tok_max ) tok[ tok_cnt ] = p;
    while( *p && *p!=delim ) p++;
    if( !*p ) return tok_cnt + 1UL;
    *p++ = '\0';
    tok_cnt++;
  }
}

}
