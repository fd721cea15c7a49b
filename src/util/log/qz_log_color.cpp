#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "qz_log_private.h"
#include "../bits/qz_bits.h"
#include "../cstr/qz_cstr.h"
#include "../env/qz_env.h"

#include <stdio.h>
#include <unistd.h>

/* Magic numbers of the compiled terminal description: numbers stored as
   16-bit or as 32-bit values. */
#define TERMINFO_MAGIC_16 0x11A
#define TERMINFO_MAGIC_32 0x21E

/* Index of the maximum colour count among the numbers of an entry. */
#define TERMINFO_MAX_COLORS 13

#define PATH_BUF_SZ 4096UL

/* An environment variable's text, NULL when it is not set. */
static inline char const *
_log_env( char const * name ) {
  return qz_env_strip_cmdline_cstr( NULL, NULL, NULL, name, NULL );
}

static inline ulong
_log_le16( uchar const * p ) {
  return (ulong)p[0] | ( (ulong)p[1] << 8 );
}

/* Whether the compiled entry in f declares a positive colour count.  Any
   entry that cannot be read to that number gives 0. */
static int
_log_entry_has_colors( FILE * f ) {
  uchar hdr[ 12 ];
  if( fread( hdr, 2UL, 6UL, f ) < 6UL ) return 0;

  ulong magic     = _log_le16( hdr + 0 );
  ulong names_sz  = _log_le16( hdr + 2 );
  ulong bool_cnt  = _log_le16( hdr + 4 );
  ulong num_cnt   = _log_le16( hdr + 6 );
  ulong num_width;
  if(      magic == TERMINFO_MAGIC_16 ) num_width = 2UL;
  else if( magic == TERMINFO_MAGIC_32 ) num_width = 4UL;
  else return 0;
  if( num_cnt <= TERMINFO_MAX_COLORS ) return 0;

  /* The numbers start on an even offset after the names and booleans. */
  ulong skip = qz_ulong_align_up( names_sz + bool_cnt, 2UL ) + TERMINFO_MAX_COLORS * num_width;
  if( fseek( f, (long)skip, SEEK_CUR ) ) return 0;

  uchar num[ 4 ];
  if( fread( num, num_width, 1UL, f ) < 1UL ) return 0;
  long colors = num_width == 2UL
              ? (long)(short)(ushort)_log_le16( num )
              : (long)(int)(uint)( _log_le16( num ) | ( _log_le16( num + 2 ) << 16 ) );
  return colors > 0L;
}

extern "C" {

int
qz_log_should_colorize( void ) {
  char const * no_color = _log_env( "NO_COLOR" );
  if( no_color && no_color[0] ) return 0;

  if( !isatty( 2 ) ) return 0;

  /* A TERM holding '/' would name a file outside the terminfo trees. */
  char const * term = _log_env( "TERM" );
  if( !term || !term[0] || !strcmp( term, "dumb" ) || strchr( term, '/' ) ) return 0;

  char home_dir[ PATH_BUF_SZ ];
  char const * home = _log_env( "HOME" );
  int home_ok = home && qz_cstr_printf_check( home_dir, PATH_BUF_SZ, NULL, "%s/.terminfo", home );

  char const * dirs[ 5 ] = {
    _log_env( "TERMINFO" ),
    home_ok ? home_dir : NULL,
    "/usr/share/terminfo",
    "/usr/lib/terminfo",
    "/etc/terminfo"
  };

  for( ulong d = 0UL; d < 5UL; d++ ) {
    if( !dirs[d] ) continue;
    /* Entries lie under a subdirectory named by the first character of
       the terminal's name, or by its hexadecimal code. */
    char path[ PATH_BUF_SZ ];
    FILE * f = NULL;
    if( qz_cstr_printf_check( path, PATH_BUF_SZ, NULL, "%s/%c/%s", dirs[d], term[0], term ) )
      f = fopen( path, "rbe" );
    if( !f && qz_cstr_printf_check( path, PATH_BUF_SZ, NULL, "%s/%02x/%s", dirs[d], (uint)(uchar)term[0], term ) )
      f = fopen( path, "rbe" );
    if( !f ) continue;

    /* The first entry found decides, whatever it holds. */
    int colors = _log_entry_has_colors( f );
    fclose( f );
    return colors;
  }
  return 0;
}

}
