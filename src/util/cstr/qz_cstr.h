#ifndef HEADER_qz_src_util_cstr_qz_cstr_h
#define HEADER_qz_src_util_cstr_qz_cstr_h

/* Strings of the runtime: option texts to numbers and number lists, bounded
   copies and formatting, an in-place tokenizer, and header-only append
   operations that build fixed-width texts without a formatter.

   Strings are byte strings ended by a zero byte.  Nothing here allocates,
   logs or keeps state; every operation is reentrant.  The conversions, the
   character classes and qz_cstr_casecmp follow the calling thread's locale.

   Append operations work on a cursor: the char * where the next character
   goes.  A string under construction is not terminated until qz_cstr_fini
   writes the zero byte at the cursor, and every append returns the advanced
   cursor, so calls nest:

     char buf[ 16 ];
     qz_cstr_fini( qz_cstr_append_uint_as_text(
       qz_cstr_append_char( qz_cstr_init( buf ), 'T' ), '0', 0, 7U, 2UL ) );
     -> "T07"

   No append checks the room left: the caller sizes the buffer for the
   longest text it builds. */

#include "../qz_util_base.h"

#include <ctype.h>

/* Character classes: the system library's classification of c (an unsigned
   char value or EOF), normalised to 0 or 1.  White space in this module
   means qz_isspace. */
#define QZ_CSTR_CTYPE( name ) \
  static inline int qz_##name( int c ) { return !!name( c ); }
QZ_CSTR_CTYPE( isalnum  )
QZ_CSTR_CTYPE( isalpha  )
QZ_CSTR_CTYPE( iscntrl  )
QZ_CSTR_CTYPE( isdigit  )
QZ_CSTR_CTYPE( isgraph  )
QZ_CSTR_CTYPE( islower  )
QZ_CSTR_CTYPE( isprint  )
QZ_CSTR_CTYPE( ispunct  )
QZ_CSTR_CTYPE( isspace  )
QZ_CSTR_CTYPE( isupper  )
QZ_CSTR_CTYPE( isxdigit )
QZ_CSTR_CTYPE( isblank  )
#undef QZ_CSTR_CTYPE

/* The system library's isascii, spelled out so that strict C builds, which
   do not declare it, can use this header. */
static inline int qz_isascii( int c ) { return !( c & ~0x7F ); }

QZ_PROTOTYPES_BEGIN

/* Conversions of a terminated text (never NULL, except for qz_cstr_to_cstr)
   to a number.  None reports an error.

   The integer forms read like strtol / strtoul in base 0: leading white
   space, an optional '+' or '-', then a prefix picks the base ("0x" or "0X"
   hexadecimal, "0b" or "0B" binary, any other leading 0 octal, else
   decimal); reading stops at the first character that is not part of the
   number, and a text without a number gives 0.  The signed form saturates at
   the 64-bit signed limits; the unsigned form negates modulo 2^64 after a
   '-' ("-1" gives all ones) and saturates at 2^64-1.  The narrower types
   keep the low bits of that 64-bit value without a range check, so
   qz_cstr_to_uint( "4294967296" ) is 0.  "012abc" is 10.

   qz_cstr_to_cstr returns its argument (no copy); qz_cstr_to_char the first
   byte (0 for the empty text); qz_cstr_to_float and qz_cstr_to_double are
   strtof and strtod; qz_cstr_to_ulong_octal reads base 8 with the unsigned
   rules. */
char const * qz_cstr_to_cstr  ( char const * cstr );
char         qz_cstr_to_char  ( char const * cstr );
schar        qz_cstr_to_schar ( char const * cstr );
short        qz_cstr_to_short ( char const * cstr );
int          qz_cstr_to_int   ( char const * cstr );
long         qz_cstr_to_long  ( char const * cstr );
uchar        qz_cstr_to_uchar ( char const * cstr );
ushort       qz_cstr_to_ushort( char const * cstr );
uint         qz_cstr_to_uint  ( char const * cstr );
ulong        qz_cstr_to_ulong ( char const * cstr );
float        qz_cstr_to_float ( char const * cstr );
double       qz_cstr_to_double( char const * cstr );
ulong        qz_cstr_to_ulong_octal( char const * cstr );

/* qz_cstr_to_ulong_seq: parses a comma-separated list of items, each a
   number ("5"), a range with both ends included ("3-5") or a range with a
   stride ("8-20/5" or "8-20:5": 8 13 18; the upper end is produced only
   when the stride reaches it).  Numbers read as qz_cstr_to_ulong reads them;
   white space may stand around every number and separator; items are
   separated by exactly one comma and a trailing comma ends the list.
   Returns the number of integers in the list (ULONG_MAX if that does not
   fit) and stores the first seq_max of them from seq[0] on (seq may be NULL
   when seq_max is 0).  Returns 0 for NULL, empty or all-white text and for
   every malformed text ("1 2", "1,,2", ",1", "1-", "7-3", "0-4/0"); a
   malformed text leaves in seq what the items before the fault stored. */
ulong qz_cstr_to_ulong_seq( char const * cstr, ulong * seq, ulong seq_max );

/* qz_cstr_casecmp: strcasecmp( a, b ): negative, 0 or positive as a sorts
   before, equal to or after b, ignoring case. */
int qz_cstr_casecmp( char const * a, char const * b );

/* qz_cstr_nlen: strnlen( s, m ): the length of s but at most m; no byte past
   the first m is read. */
ulong qz_cstr_nlen( char const * s, ulong m );

/* qz_cstr_ncpy: copies s into the m bytes at d, cut to at most m-1
   characters, and sets every byte after the terminator up to d[m-1] to 0.
   A NULL s gives m zero bytes; m 0 writes nothing.  Returns d. */
char * qz_cstr_ncpy( char * d, char const * s, ulong m );

/* qz_cstr_printf: formats into the sz bytes at buf with vsnprintf, cutting
   the text to fit and always terminating it (a formatting error leaves the
   empty text).  Stores the length kept in *opt_len when opt_len is not
   NULL.  buf NULL or sz 0: writes nothing and the length is 0.  Returns
   buf. */
char *
qz_cstr_printf( char * buf, ulong sz, ulong * opt_len, char const * fmt, ... )
  __attribute__((format(printf,4,5)));

/* qz_cstr_printf_check: qz_cstr_printf that returns 1 when the whole text
   fit without a formatting error, else 0 (buf NULL or sz 0 included). */
int
qz_cstr_printf_check( char * buf, ulong sz, ulong * opt_len, char const * fmt, ... )
  __attribute__((format(printf,4,5)));

/* qz_cstr_append_printf: formats at the cursor buf with vsprintf, without a
   bound (the caller provides the room) and terminates the text.  Returns
   the cursor at the new terminator, buf itself on a formatting error, NULL
   for a NULL buf. */
char *
qz_cstr_append_printf( char * buf, char const * fmt, ... )
  __attribute__((format(printf,2,3)));

/* qz_cstr_tokenize: cuts the text at p in place into tokens separated by
   delim: every delim in the text is overwritten by a zero byte.  White space
   before a token is skipped (white space after it stays), two adjacent
   delims make an empty token, and a delim at the very end adds none; when
   delim is itself white space, a run of it is one separator.  Stores the
   start of the first tok_max tokens in tok and returns the number of tokens,
   counting those not stored.  A NULL p gives 0.  With ',' the text
   " a , b,,c," gives "a ", "b", "" and "c". */
ulong qz_cstr_tokenize( char ** tok, ulong tok_max, char * p, char delim );

QZ_PROTOTYPES_END

/* qz_cstr_init: starts an empty string at buf; returns buf as the cursor. */
static inline char *
qz_cstr_init( char * buf ) {
  return buf;
}

/* qz_cstr_fini: terminates the string at the cursor p. */
static inline void
qz_cstr_fini( char * p ) {
  *p = '\0';
}

/* qz_cstr_append_char: writes c at the cursor; returns p+1. */
static inline char *
qz_cstr_append_char( char * p, char c ) {
  *p = c;
  return p + 1;
}

/* qz_cstr_append_text: copies exactly n bytes of t (which need not be
   terminated); returns p+n. */
static inline char *
qz_cstr_append_text( char * p, char const * t, ulong n ) {
  qz_memcpy( p, t, n );
  return p + n;
}

/* qz_cstr_append_cstr_safe: copies the first min( strlen( s ), n ) bytes of
   the terminated text s (nothing for a NULL s); returns the cursor after
   them. */
static inline char *
qz_cstr_append_cstr_safe( char * p, char const * s, ulong n ) {
  if( !s ) return p;
  ulong len = 0UL;
  while( len < n && s[ len ] ) len++;
  qz_memcpy( p, s, len );
  return p + len;
}

/* qz_cstr_append_uint_as_text: writes x in decimal (at least one digit) in a
   field of exactly n characters, right-aligned; a nonzero pm is written
   just before the digits, and every position further left is ws.  The
   digits and pm must fit in n.  Returns p+n.  Of 7 with ws '0' and n 2:
   "07". */
static inline char *
qz_cstr_append_uint_as_text( char * p, char ws, char pm, uint x, ulong n ) {
  char * q = p + n;
  do { *--q = (char)( '0' + (int)( x % 10U ) ); x /= 10U; } while( x );
  if( pm ) *--q = pm;
  qz_memset( p, ws, (ulong)( q - p ) );
  return p + n;
}

/* qz_cstr_append_fxp10_as_text: writes the fixed-point value x / 10^f in a
   field of exactly n characters: the whole part (at least one digit), '.',
   then the f lowest decimal digits of x with leading zeros, right-aligned; a
   nonzero pm is written just before the whole part, and every position
   further left is ws.  Everything must fit in n.  Returns p+n.  Of
   5000000123 with ws '0', f 9 and n 12: "05.000000123". */
static inline char *
qz_cstr_append_fxp10_as_text( char * p, char ws, char pm, ulong f, ulong x, ulong n ) {
  char * q = p + n;
  for( ulong i = 0UL; i < f; i++ ) { *--q = (char)( '0' + (int)( x % 10UL ) ); x /= 10UL; }
  *--q = '.';
  do { *--q = (char)( '0' + (int)( x % 10UL ) ); x /= 10UL; } while( x );
  if( pm ) *--q = pm;
  qz_memset( p, ws, (ulong)( q - p ) );
  return p + n;
}

/* qz_cstr_hash_append: folds the bytes of key (as unsigned values, up to its
   terminator) into hash: hash = hash*33 ^ byte, modulo 2^64.  A NULL key
   leaves hash unchanged.  Returns the new hash. */
static inline ulong
qz_cstr_hash_append( ulong hash, char const * key ) {
  if( key ) for( uchar const * b = (uchar const *)key; *b; b++ ) hash = ( hash * 33UL ) ^ (ulong)*b;
  return hash;
}

#endif /* HEADER_qz_src_util_cstr_qz_cstr_h */
