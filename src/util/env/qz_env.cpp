/*
 * Reads one option at a time from the command line, the environment or a default. Each typed
 * function, stamped out by one macro, passes the argument vector to strip, which closes the gaps
 * in the caller's own array, then converts the text it gets back. The flag test uses the same
 * strip and keeps only whether it found anything.
 */
#include "qz_env.h"

#include <stdlib.h>
#include <string.h>

/* Removes every occurrence of key, and the argument after each, from the
   command line; returns the text of the last value argument, or NULL when
   no occurrence had one.  With drop_value 0 only the keys go and the
   result is key when there was one. */
static char const *
strip( int * pargc, char *** pargv, char const * key, int drop_value ) {
  char ** argv = *pargv;
  int     argc = *pargc;
  int     put  = 0;
  char const * val = NULL;
  for( int i = 0; i < argc; i++ ) {
    // put never passes i, so the copy overwrites only slots already read. For "prog --x --x 5" and
    // key "--x", the second "--x" is taken as the value and "5" moves to slot 1.
    if( strcmp( argv[i], key ) ) { argv[ put++ ] = argv[i]; continue; }
    if( !drop_value )     val = key;
    else if( i+1 < argc ) val = argv[ ++i ];
  }
  *pargc       = put;
  // With nothing removed this writes slot argc, so the array needs room for that terminator.
  argv[ put ]  = NULL;
  return val;
}

// The environment is converted first so that a command-line value can overwrite it.
#define QZ_ENV_STRIP_CMDLINE_IMPL( T, what )                                   \
  T qz_env_strip_cmdline_##what( int * pargc, char *** pargv,                  \
                                 char const * key, char const * env_key,       \
                                 T def ) {                                     \
    T val = def;                                                               \
    char const * env = env_key ? getenv( env_key ) : NULL;                     \
    if( env ) val = qz_cstr_to_##what( env );                                  \
    if( key && pargc && pargv ) {                                              \
      char const * arg = strip( pargc, pargv, key, 1 );                        \
      if( arg ) val = qz_cstr_to_##what( arg );                                \
    }                                                                          \
    return val;                                                                \
  }

extern "C" {

QZ_ENV_STRIP_CMDLINE_IMPL( char const *, cstr   )
QZ_ENV_STRIP_CMDLINE_IMPL( char,         char   )
QZ_ENV_STRIP_CMDLINE_IMPL( schar,        schar  )
QZ_ENV_STRIP_CMDLINE_IMPL( short,        short  )
QZ_ENV_STRIP_CMDLINE_IMPL( int,          int    )
QZ_ENV_STRIP_CMDLINE_IMPL( long,         long   )
QZ_ENV_STRIP_CMDLINE_IMPL( uchar,        uchar  )
QZ_ENV_STRIP_CMDLINE_IMPL( ushort,       ushort )
QZ_ENV_STRIP_CMDLINE_IMPL( uint,         uint   )
QZ_ENV_STRIP_CMDLINE_IMPL( ulong,        ulong  )
QZ_ENV_STRIP_CMDLINE_IMPL( float,        float  )
QZ_ENV_STRIP_CMDLINE_IMPL( double,       double )

int
qz_env_strip_cmdline_contains( int * pargc, char *** pargv, char const * key ) {
  // strip dereferences all three pointers unchecked.
  if( !pargc || !pargv || !key ) return 0;
  return !!strip( pargc, pargv, key, 0 );
}

}
