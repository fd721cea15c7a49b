/* Signal reports, each in a forked child that the signal ends, and the
   backtrace lines. */

#include "log_test.h"
#include "util/io/qz_io.h"

#include <dlfcn.h>
#include <link.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace qz_log_test;

namespace {

using SignalTest = LogTest;

std::vector<std::string>
lines( std::string const & text ) {
  std::vector<std::string> out;
  std::istringstream in( text );
  for( std::string l; std::getline( in, l ); ) out.push_back( l );
  return out;
}

/* The report's ERR line on standard error, as the test identity and clock
   make it; the log source's file and line are left open. */
std::regex
report_line( int sig ) {
  return std::regex( "^" + literal( "ERR     " + time_short( kT0 ) + " 77     c3   main " ) +
                     "[^ ]*/src/util/log/qz_log_signal\\.cpp\\([0-9]+\\): " +
                     literal( std::string( "Received signal " ) + qz_io_strsignal( sig ) ) + "$" );
}

/* One backtrace line in any of its forms. */
std::regex const kFrame( "[^ ]+\\([A-Za-z0-9_.@]*[+-]0x[0-9a-f]+\\) \\[0x[0-9a-f]+\\]|[^ ]+\\(\\) \\[0x[0-9a-f]+\\]|0x[0-9a-f]+" );

/* Checks the lines of a report from `from` on: the ERR line, then the
   frames up to the next line that is not one; returns the index after
   them. */
size_t
check_report( std::vector<std::string> const & l, size_t from, int sig ) {
  EXPECT_LT( from, l.size() );
  if( from >= l.size() ) return from;
  EXPECT_TRUE( std::regex_match( l[ from ], report_line( sig ) ) ) << l[ from ];
  size_t i = from + 1;
  while( i < l.size() && std::regex_match( l[i], kFrame ) ) i++;
  /* The handler's frame lies inside the library (the first one, unless a
     sanitizer's own backtrace comes before it). */
  EXPECT_GE( i - from - 1, 3UL );
  bool in_lib = false;
  for( size_t j = from + 1; j < i && j < from + 3; j++ ) in_lib |= l[j].find( "libqz.so" ) != std::string::npos;
  EXPECT_TRUE( in_lib );
  return i;
}

/* A store through a null pointer, which neither sanitizer may catch
   first. */
__attribute__((noinline, no_sanitize("address", "undefined"))) void
fault() {
  volatile int * volatile p = nullptr;
  *p = 1;
}

TEST_F( SignalTest, FaultIsReportedThenEndsTheProcess ) {
  std::string path = tmp_path( "signal_segv" );
  unlink( path.c_str() );
  Child c = in_child( [&] {
      qz_log_enable_signal_handler();
      boot( 1, 2, 3, 5, -1, path.c_str() );
      fault();
      qz_log_private_fprintf_0( 2, "survived\n" );
    } );
  ASSERT_TRUE( WIFSIGNALED( c.status ) ) << c.err;
  EXPECT_EQ( WTERMSIG( c.status ), SIGSEGV );
  std::vector<std::string> l = lines( c.err );
  ASSERT_GE( l.size(), 2UL );
  EXPECT_EQ( l[0], "Log at \"" + path + "\"" );
  EXPECT_EQ( check_report( l, 1, SIGSEGV ), l.size() ) << c.err;

  /* The log file names the handler. */
  std::string file = read_file( path );
  EXPECT_NE( file.find( "[qz_log_private_sig_abort]: Received signal SIGSEGV-" ), std::string::npos ) << file;
  unlink( path.c_str() );
}

TEST_F( SignalTest, SignalFromOutsideIsReportedOnce ) {
  Child c = in_child( [] {
      qz_log_enable_signal_handler();
      boot( 1, 2, 3, 5, -1, "" );
      raise( SIGUSR1 );
      qz_log_private_fprintf_0( 2, "continued\n" );
      raise( SIGUSR1 );
      qz_log_private_fprintf_0( 2, "survived\n" );
    } );
  ASSERT_TRUE( WIFSIGNALED( c.status ) ) << c.err;
  EXPECT_EQ( WTERMSIG( c.status ), SIGUSR1 );
  std::vector<std::string> l = lines( c.err );
  ASSERT_GE( l.size(), 2UL );
  EXPECT_EQ( l[0], "No log" );
  size_t end = check_report( l, 1, SIGUSR1 );
  ASSERT_EQ( end + 1, l.size() ) << c.err;
  EXPECT_EQ( l[ end ], "continued" );
}

int const kErrLine = __LINE__; void log_err() { QZ_LOG_ERR(( "boom" )); }

TEST_F( SignalTest, AbortingFatalLineIsReportedToo ) {
  Child c = in_child( [] {
      qz_log_enable_signal_handler();
      boot( 1, 2, 3, 4, -1, "" );
      log_err();
    } );
  ASSERT_TRUE( WIFSIGNALED( c.status ) ) << c.err;
  EXPECT_EQ( WTERMSIG( c.status ), SIGABRT );
  std::vector<std::string> l = lines( c.err );
  ASSERT_GE( l.size(), 3UL );
  EXPECT_EQ( l[0], "No log" );
  EXPECT_EQ( l[1] + "\n", short_line( "ERR    ", time_short( kT0 ).c_str(), 77UL, "c3", "main", __FILE__, kErrLine, "boom" ) );
  EXPECT_EQ( check_report( l, 2, SIGABRT ), l.size() ) << c.err;
}

/* The object that holds addr, as the dynamic loader lists it: its name
   (the program's own has none) and its load bias. */
struct Object { std::string name; ulong bias; bool found; };

Object
object_of( void const * addr ) {
  struct Find { ulong addr; Object obj; } f = { (ulong)addr, { "", 0UL, false } };
  dl_iterate_phdr( []( struct dl_phdr_info * info, size_t, void * arg ) -> int {
      Find * f = (Find *)arg;
      for( int i = 0; i < info->dlpi_phnum; i++ ) {
        ElfW(Phdr) const & ph = info->dlpi_phdr[i];
        ulong lo = info->dlpi_addr + ph.p_vaddr;
        if( ph.p_type == PT_LOAD && f->addr >= lo && f->addr < lo + ph.p_memsz ) {
          f->obj = { info->dlpi_name, info->dlpi_addr, true };
          return 1;
        }
      }
      return 0;
    }, &f );
  return f.obj;
}

/* A function of this program, which exports no symbols. */
__attribute__((noinline)) int
local_function( int x ) {
  return 3 * x + 1;
}

std::string
ptr( void const * p ) {
  char buf[ 32 ];
  snprintf( buf, sizeof( buf ), "%p", p );
  return buf;
}

TEST_F( SignalTest, BacktraceLines ) {
  /* 31 bytes into an exported function of the library. */
  void * in_lib = (void *)( (uchar *)(void *)&qz_log_private_1 + 31 );
  Object lib = object_of( in_lib );
  ASSERT_TRUE( lib.found );
  ASSERT_NE( lib.name.find( "libqz.so" ), std::string::npos ) << lib.name;

  /* 5 bytes into a function of the program: no symbol, so the offset from
     the program's load bias; the program is named by its invocation. */
  void * in_exe = (void *)( (uchar *)(void *)&local_function + 5 );
  Object exe = object_of( in_exe );
  ASSERT_TRUE( exe.found );
  ASSERT_EQ( exe.name, "" );
  ASSERT_NE( exe.bias, 0UL ) << "a program loaded at its link address";
  char off[ 32 ];
  snprintf( off, sizeof( off ), "%#lx", (ulong)in_exe - exe.bias );

  void * addrs[] = { in_lib, (void *)0x10, in_exe };
  qz_backtrace_log( addrs, 3UL );
  EXPECT_EQ( err->take(),
             lib.name + "(qz_log_private_1+0x1f) [" + ptr( in_lib ) + "]\n" +
             "0x10\n" +
             program_invocation_name + "(+" + off + ") [" + ptr( in_exe ) + "]\n" );

  qz_backtrace_log( addrs, 0UL );
  EXPECT_EQ( err->take(), "" );
  EXPECT_EQ( local_function( 1 ), 4 );
}

} // namespace
