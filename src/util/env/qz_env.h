#ifndef HEADER_qz_src_util_env_qz_env_h
#define HEADER_qz_src_util_env_qz_env_h

/* Options from the command line and the environment.

   An option is two arguments, a key such as "--log-path" and the value
   argument after it, with an environment variable such as QZ_LOG_PATH as
   its fallback.  Each runtime module takes its own options out of the
   command line, so that the host program gets back only its own arguments.

   T qz_env_strip_cmdline_<what>( int * pargc, char *** pargv,
                                  char const * key, char const * env_key,
                                  T def )

   returns the value of the option, converted by qz_cstr_to_<what>: the
   value argument after the last occurrence of key on the command line,
   else the text of the environment variable env_key (set to the empty
   text, it still counts: "" or 0), else def.  Every occurrence of key is
   removed from *pargv together with the argument after it, whatever that
   holds (a key in the last place goes alone and leaves the value as it
   was).  The remaining arguments keep their order, *pargc becomes their
   number, and a NULL follows the last one.  Keys are whole arguments,
   compared byte for byte: "--x=5" is not the key "--x", and the program
   name is compared like any other argument.  pargc or pargv NULL, or key
   NULL: the command line is neither read nor changed; env_key NULL: no
   environment lookup.  Nothing is reported: a value that is not a number
   converts as qz_cstr_to_<what> converts it (0 for no number).

   The cstr form returns a pointer into existing storage (the environment,
   the removed value argument, or def), never a copy.  Argument texts are
   never modified, copied or freed.  These routines take no lock: call them
   while no other thread uses the command line or changes the
   environment. */

#include "../cstr/qz_cstr.h"

#define QZ_ENV_STRIP_CMDLINE_DECL( T, what )                                   \
  T qz_env_strip_cmdline_##what( int * pargc, char *** pargv,                  \
                                 char const * key, char const * env_key,       \
                                 T def );

QZ_PROTOTYPES_BEGIN

QZ_ENV_STRIP_CMDLINE_DECL( char const *, cstr   )
QZ_ENV_STRIP_CMDLINE_DECL( char,         char   )
QZ_ENV_STRIP_CMDLINE_DECL( schar,        schar  )
QZ_ENV_STRIP_CMDLINE_DECL( short,        short  )
QZ_ENV_STRIP_CMDLINE_DECL( int,          int    )
QZ_ENV_STRIP_CMDLINE_DECL( long,         long   )
QZ_ENV_STRIP_CMDLINE_DECL( uchar,        uchar  )
QZ_ENV_STRIP_CMDLINE_DECL( ushort,       ushort )
QZ_ENV_STRIP_CMDLINE_DECL( uint,         uint   )
QZ_ENV_STRIP_CMDLINE_DECL( ulong,        ulong  )
QZ_ENV_STRIP_CMDLINE_DECL( float,        float  )
QZ_ENV_STRIP_CMDLINE_DECL( double,       double )

/* qz_env_strip_cmdline_contains: removes every argument equal to key (a bare
   flag, no value argument) as above; returns 1 if there was one, else 0.
   No environment fallback.  pargc, pargv or key NULL: returns 0 and
   changes nothing. */
int
qz_env_strip_cmdline_contains( int * pargc, char *** pargv, char const * key );

QZ_PROTOTYPES_END

#endif /* HEADER_qz_src_util_env_qz_env_h */
