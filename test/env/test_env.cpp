/*
 * Checks routines that look up an option key in a caller's argc and argv, take its value out of
 * the array in place, and fall back to an environment variable and then to a default. Cmdline
 * builds a fresh argument array; the tests pass copies of its count and pointer, then store the
 * new count back so that left() lists what remains. The tests share the process environment
 * through kEnv, so those that set it unset it before they end.
 */
#include <gtest/gtest.h>

#include "util/env/qz_env.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Defined in a C source, so C linkage is needed for the names to match at link time.
extern "C" int qz_test_env_from_c( int * pargc, char *** pargv );

namespace {

char const * const kEnv = "QZ_TEST_ENV_X";

/* A command line as a program gets it: texts, a pointer array ending in
   NULL, and a count.  The slot after the NULL holds a marker so that a
   write past the end shows. */
struct Cmdline {
  // Owns the characters argv points into. A copied Cmdline would still point at the strings of the
  // object it was copied from.
  std::vector<std::string> text;
  std::vector<char *>      argv;
  int                      argc;
  char                     marker[1] = { 0 };
  // The strings are copied first, so argv gets writable pointers into this object's own text. {
  // "prog", "--x", "1" } gives three pointers, NULL, marker, and argc 3.
  explicit Cmdline( std::vector<std::string> const & args ) : text( args ) {
    for( std::string & s : text ) argv.push_back( s.data() );
    argv.push_back( nullptr );
    argv.push_back( marker );
    argc = (int)args.size();
  }
  // Goes by argc and not by the NULL, so a test must store the stripped count back before calling
  // it.
  std::vector<std::string> left() const {
    std::vector<std::string> v;
    for( int i = 0; i < argc; i++ ) v.push_back( argv[i] );
    return v;
  }
};

// NULL and "" are different states: NULL removes the variable, while "" leaves it set to an empty
// value, which still beats the default.
void
set_env( char const * v ) {
  if( v ) setenv( kEnv, v, 1 );
  else    unsetenv( kEnv );
}

// The test fixes the key "--x" and the default "def", so a want of "def" means that neither the
// command line nor the environment gave a value.
struct StripCase {
  char const *             what;
  std::vector<std::string> args;
  char const *             env;    /* nullptr: unset */
  char const *             want;   /* the result's text */
  std::vector<std::string> left;
};
// A key takes the next argument whatever it looks like, and the scan goes on after the pair. In
// "--x --x 5" the second --x is the value of the first, so 5 stays behind as a plain argument.
const StripCase kStrip[] = {
  { "last occurrence wins, every one removed",
    { "prog", "--x", "1", "a", "--x", "2" }, nullptr, "2", { "prog", "a" } },
  { "the command line wins over the environment",
    { "prog", "--x", "1" }, "7", "1", { "prog" } },
  { "key without a value, no environment: the default",
    { "prog", "a", "--x" }, nullptr, "def", { "prog", "a" } },
  { "key without a value: the environment",
    { "prog", "a", "--x" }, "env", "env", { "prog", "a" } },
  { "a trailing bare key keeps the earlier value",
    { "prog", "--x", "1", "b", "--x" }, nullptr, "1", { "prog", "b" } },
  { "the value may be the key itself",
    { "prog", "--x", "--x", "5" }, nullptr, "--x", { "prog", "5" } },
  { "the value may look like another option",
    { "prog", "--x", "--y", "c" }, nullptr, "--y", { "prog", "c" } },
  { "an empty value",
    { "prog", "--x", "" }, "env", "", { "prog" } },
  { "a joined key is not the key",
    { "prog", "--x=5" }, nullptr, "def", { "prog", "--x=5" } },
  { "keys are case-sensitive and not abbreviated",
    { "prog", "--X", "1", "--", "2", "-x", "3", "--xy", "4" }, nullptr, "def",
    { "prog", "--X", "1", "--", "2", "-x", "3", "--xy", "4" } },
  { "the program name is not protected",
    { "--x", "3", "a" }, nullptr, "3", { "a" } },
  { "the environment alone",
    { "prog", "a" }, "env", "env", { "prog", "a" } },
  { "the environment set to the empty text",
    { "prog" }, "", "", { "prog" } },
  { "nothing at all",
    { "prog" }, nullptr, "def", { "prog" } },
  { "an empty command line",
    {}, nullptr, "def", {} },
};

TEST( Env, StripCstr ) {
  for( StripCase const & c : kStrip ) {
    SCOPED_TRACE( c.what );
    // Done for every row, so no row depends on the environment left by the one before.
    set_env( c.env );
    Cmdline cl( c.args );
    int     argc = cl.argc;
    char ** argv = cl.argv.data();
    char const * got = qz_env_strip_cmdline_cstr( &argc, &argv, "--x", kEnv, "def" );
    cl.argc = argc;
    ASSERT_NE( got, nullptr );
    EXPECT_STREQ( got, c.want );
    EXPECT_EQ( argv, cl.argv.data() );   /* the array itself stays */
    EXPECT_EQ( cl.left(), c.left );
    // The shortened array must end in NULL at its new count: in the first row argc falls from 6 to
    // 2, so argv[2] is checked.
    EXPECT_EQ( argv[ argc ], nullptr );
    // Indexed by the original count, one past the old NULL: slot 7 for the six arguments of the
    // first row.
    EXPECT_EQ( cl.argv[ c.args.size() + 1 ], cl.marker );
    /* The argument texts are untouched. */
    for( size_t i = 0; i < c.args.size(); i++ ) EXPECT_EQ( cl.text[i], c.args[i] );
  }
  unsetenv( kEnv );
}

// These comparisons are of addresses, not text: the result points into the argument, the default
// or the environment itself, and so lives only as long as that storage.
TEST( Env, StripReturnsExistingStorage ) {
  Cmdline cl( { "prog", "--x", "val" } );
  char * val = cl.argv[2];
  int argc = cl.argc;
  char ** argv = cl.argv.data();
  EXPECT_EQ( qz_env_strip_cmdline_cstr( &argc, &argv, "--x", nullptr, "def" ), val );

  // A named array has one address; two equal string literals need not share theirs.
  static char const def[] = "def";
  unsetenv( kEnv );
  EXPECT_EQ( qz_env_strip_cmdline_cstr( nullptr, nullptr, nullptr, kEnv, def ), def );
  setenv( kEnv, "from-env", 1 );
  EXPECT_EQ( qz_env_strip_cmdline_cstr( nullptr, nullptr, nullptr, kEnv, def ), getenv( kEnv ) );
  unsetenv( kEnv );
}

// A NULL count, array or key skips the command line altogether, even though "--x 1" is present,
// and the lookup moves on to the environment and then the default.
TEST( Env, NullArgumentsLeaveTheCommandLine ) {
  setenv( kEnv, "env", 1 );
  std::vector<std::string> args = { "prog", "--x", "1" };
  struct Way { char const * what; bool argc, argv, key, env_key; char const * want; };
  static const Way ways[] = {
    { "no count",    false, true,  true,  true,  "env" },
    { "no array",    true,  false, true,  true,  "env" },
    { "no key",      true,  true,  false, true,  "env" },
    { "no key and no env key", true, true, false, false, "def" },
  };
  for( Way const & w : ways ) {
    SCOPED_TRACE( w.what );
    Cmdline cl( args );
    int     argc = cl.argc;
    char ** argv = cl.argv.data();
    EXPECT_STREQ( qz_env_strip_cmdline_cstr( w.argc ? &argc : nullptr, w.argv ? &argv : nullptr,
                                             w.key ? "--x" : nullptr, w.env_key ? kEnv : nullptr,
                                             "def" ), w.want );
    EXPECT_EQ( argc, 3 );
    cl.argc = argc;
    EXPECT_EQ( cl.left(), args );
  }
  /* No environment key: the environment is not consulted. */
  Cmdline cl( { "prog" } );
  // kEnv is still set to "env" here, so getting "def" shows that the variable was passed over, not
  // that it was missing.
  int     argc = cl.argc;
  char ** argv = cl.argv.data();
  EXPECT_STREQ( qz_env_strip_cmdline_cstr( &argc, &argv, "--x", nullptr, "def" ), "def" );
  unsetenv( kEnv );
}

// A count of zero or less is stored back as 0 and slot 0 becomes NULL, so even an empty array
// needs room for one pointer.
TEST( Env, EmptyOrNegativeCount ) {
  for( int n : { 0, -1, -100 } ) {
    SCOPED_TRACE( n );
    char   marker[] = "m";
    char * slots[2] = { marker, marker };
    char ** argv = slots;
    int     argc = n;
    EXPECT_EQ( qz_env_strip_cmdline_int( &argc, &argv, "--x", nullptr, 5 ), 5 );
    EXPECT_EQ( argc, 0 );
    EXPECT_EQ( slots[0], nullptr );
    EXPECT_EQ( slots[1], marker );
  }
}

/* Every typed routine converts with its own conversion, from the command
   line and from the environment alike. */
TEST( Env, StripTyped ) {
  // The trailing "z" shows that exactly the key and its value go. v has the routine's own return
  // type, so the checks see the value after narrowing.
  auto strip = []( char const * arg, auto def, auto fn ) {
    Cmdline cl( { "prog", "--n", arg, "z" } );
    int     argc = cl.argc;
    char ** argv = cl.argv.data();
    auto v = fn( &argc, &argv, "--n", nullptr, def );
    cl.argc = argc;
    EXPECT_EQ( cl.left(), ( std::vector<std::string>{ "prog", "z" } ) );
    return v;
  };
  EXPECT_EQ( strip( "010",        0,          qz_env_strip_cmdline_int    ), 8 );   /* base 0 */
  EXPECT_EQ( strip( "0b101",      0,          qz_env_strip_cmdline_int    ), 5 );
  EXPECT_EQ( strip( "-3",         0,          qz_env_strip_cmdline_int    ), -3 );
  // The default 5 is not used: a key with a value counts as found even when the text holds no
  // number.
  EXPECT_EQ( strip( "abc",        5,          qz_env_strip_cmdline_int    ), 0 );   /* no number */
  EXPECT_EQ( strip( "0x10",       0UL,        qz_env_strip_cmdline_ulong  ), 16UL );
  EXPECT_EQ( strip( "-1",         0UL,        qz_env_strip_cmdline_ulong  ), ~0UL );
  // Out-of-range values wrap and are not clamped: 4294967296 is 2^32, whose low 32 bits are 0.
  // Likewise 65537 - 65536 = 1 for short and 200 - 256 = -56 for schar.
  EXPECT_EQ( strip( "4294967296", 7U,         qz_env_strip_cmdline_uint   ), 0U );
  EXPECT_EQ( strip( "-2",         0L,         qz_env_strip_cmdline_long   ), -2L );
  EXPECT_EQ( strip( "65537",      (short)0,   qz_env_strip_cmdline_short  ), (short)1 );
  EXPECT_EQ( strip( "65535",      (ushort)0,  qz_env_strip_cmdline_ushort ), (ushort)65535 );
  EXPECT_EQ( strip( "200",        (schar)0,   qz_env_strip_cmdline_schar  ), (schar)-56 );
  EXPECT_EQ( strip( "0x1ff",      (uchar)0,   qz_env_strip_cmdline_uchar  ), (uchar)255 );
  // The char routine takes the first character and parses no number; for the empty text that is
  // the terminating 0.
  EXPECT_EQ( strip( "abc",        'q',        qz_env_strip_cmdline_char   ), 'a' );
  EXPECT_EQ( strip( "",           'q',        qz_env_strip_cmdline_char   ), 0 );
  EXPECT_EQ( strip( "2.5",        0.0f,       qz_env_strip_cmdline_float  ), 2.5f );
  EXPECT_EQ( strip( "-1e3",       0.0,        qz_env_strip_cmdline_double ), -1000.0 );

  /* The environment's text converts the same way; the empty text is 0. */
  struct EnvCase { char const * env; int want; };
  static const EnvCase envs[] = { { "0x20", 32 }, { " 12 ", 12 }, { "", 0 }, { "x", 0 } };
  for( EnvCase const & c : envs ) {
    SCOPED_TRACE( c.env );
    setenv( kEnv, c.env, 1 );
    EXPECT_EQ( qz_env_strip_cmdline_int( nullptr, nullptr, "--n", kEnv, 99 ), c.want );
  }
  // A variable set to the empty text still counts as present, so 9.0 and 'q' are not returned.
  setenv( kEnv, "", 1 );
  EXPECT_EQ( qz_env_strip_cmdline_double( nullptr, nullptr, nullptr, kEnv, 9.0 ), 0.0 );
  EXPECT_EQ( qz_env_strip_cmdline_char( nullptr, nullptr, nullptr, kEnv, 'q' ), 0 );
  unsetenv( kEnv );
  EXPECT_EQ( qz_env_strip_cmdline_int( nullptr, nullptr, "--n", kEnv, 99 ), 99 );
}

TEST( Env, FromC ) {
  Cmdline cl( { "prog", "--c-opt", "0x11", "a" } );
  int     argc = cl.argc;
  char ** argv = cl.argv.data();
  EXPECT_EQ( qz_test_env_from_c( &argc, &argv ), 17 );
  cl.argc = argc;
  EXPECT_EQ( cl.left(), ( std::vector<std::string>{ "prog", "a" } ) );
}

// The result says whether the flag was present, not how often: three -v still give 1. Only exact
// matches go, so -vv stays.
TEST( Env, StripFlag ) {
  struct FlagCase { std::vector<std::string> args; int ret; std::vector<std::string> left; };
  static const FlagCase cases[] = {
    { { "prog", "-v", "a", "-v" }, 1, { "prog", "a" } },
    { { "prog", "-v", "-v", "-v" }, 1, { "prog" } },
    { { "-v" },                    1, {} },
    { { "prog", "a", "-vv" },      0, { "prog", "a", "-vv" } },
    { {},                          0, {} },
  };
  for( FlagCase const & c : cases ) {
    Cmdline cl( c.args );
    /* The slot after the last argument is rewritten to NULL even when
       nothing is removed. */
    char marker[] = "m";
    // Overwrites the terminating NULL, so the later check of argv[ argc ] passes only if the call
    // wrote a NULL itself.
    cl.argv[ c.args.size() ] = marker;
    int     argc = cl.argc;
    char ** argv = cl.argv.data();
    EXPECT_EQ( qz_env_strip_cmdline_contains( &argc, &argv, "-v" ), c.ret );
    cl.argc = argc;
    EXPECT_EQ( cl.left(), c.left );
    EXPECT_EQ( argv[ argc ], nullptr );
  }
  /* NULL arguments: 0, nothing changed. */
  Cmdline cl( { "prog", "-v" } );
  // One command line serves all three calls, so the checks at the end cover each of them.
  int     argc = cl.argc;
  char ** argv = cl.argv.data();
  EXPECT_EQ( qz_env_strip_cmdline_contains( nullptr, &argv, "-v" ), 0 );
  EXPECT_EQ( qz_env_strip_cmdline_contains( &argc, nullptr, "-v" ), 0 );
  EXPECT_EQ( qz_env_strip_cmdline_contains( &argc, &argv, nullptr ), 0 );
  EXPECT_EQ( argc, 2 );
  EXPECT_STREQ( argv[1], "-v" );
}

}
