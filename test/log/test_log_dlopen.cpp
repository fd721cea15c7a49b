/* The library loads at run time with dlopen: its per-thread log state (two
   128 KiB buffers' worth with the message buffer) must not demand the
   static thread-local block, which a library loaded late cannot have. */

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <thread>

namespace {

char const * g_lib;

TEST( LogDlopen, LoadsAndFormatsOnEveryThread ) {
  void * lib = dlopen( g_lib, RTLD_NOW | RTLD_LOCAL );
  ASSERT_NE( lib, nullptr ) << dlerror();
  typedef char const * (*fmt_fn)( char const *, ... );
  fmt_fn fmt = (fmt_fn)dlsym( lib, "qz_log_private_0" );
  ASSERT_NE( fmt, nullptr );
  EXPECT_STREQ( fmt( "%s %d", "main", 1 ), "main 1" );
  std::string other;
  std::thread( [&] { other = fmt( "%s %d", "thread", 2 ); } ).join();
  EXPECT_EQ( other, "thread 2" );
}

} // namespace

int
main( int argc, char ** argv ) {
  ::testing::InitGoogleTest( &argc, argv );
  if( argc != 2 ) {
    fprintf( stderr, "usage: %s LIBRARY\n", argv[0] );
    return 2;
  }
  g_lib = argv[1];
  return RUN_ALL_TESTS();
}
