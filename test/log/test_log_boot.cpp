/* The command-line boot: every logging option from the command line and
   from the environment, its removal from the argument vector, the report of
   the settings, the log notices and the at-exit cleanup. */

#include "log_test.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace qz_log_test;

namespace {

std::vector<char const *> const kVars = {
  "QZ_LOG_APP_ID", "QZ_LOG_APP", "QZ_LOG_THREAD_ID", "QZ_LOG_THREAD", "QZ_LOG_HOST_ID", "QZ_LOG_HOST",
  "QZ_LOG_CPU_ID", "QZ_LOG_CPU", "QZ_LOG_GROUP_ID", "QZ_LOG_GROUP", "QZ_LOG_TID", "QZ_LOG_USER_ID",
  "QZ_LOG_USER", "QZ_LOG_DEDUP", "QZ_LOG_COLORIZE", "QZ_LOG_LEVEL_LOGFILE", "QZ_LOG_LEVEL_STDERR",
  "QZ_LOG_LEVEL_FLUSH", "QZ_LOG_LEVEL_CORE", "QZ_LOG_BACKTRACE", "QZ_LOG_PATH",
  "LOGNAME", "NO_COLOR", "TERM", "TERMINFO", "HOME" };

/* The argument vector of a boot, owned by the test. */
struct Args {
  std::vector<std::string> text;
  std::vector<char *>      ptr;
  int                      argc;
  char **                  argv;
  explicit Args( std::vector<std::string> const & args ) : text( args ) {
    for( std::string & s : text ) ptr.push_back( s.data() );
    ptr.push_back( nullptr );
    argc = (int)text.size();
    argv = ptr.data();
  }
  std::vector<std::string> left() const {
    std::vector<std::string> out;
    for( int i = 0; i < argc; i++ ) out.push_back( argv[i] );
    return out;
  }
};

/* Boots in this process from a command line whose signal reports are off
   and whose log goes to the file at QZ_LOG_PATH unless the arguments or
   the test's variables say otherwise. */
class BootTest : public LogTest {
protected:
  EnvGuard    guard{ kVars };
  std::string path = tmp_path( "boot_log" );

  void SetUp() override {
    LogTest::SetUp();
    setenv( "QZ_LOG_BACKTRACE", "0", 1 );
    setenv( "QZ_LOG_PATH", path.c_str(), 1 );
  }

  /* Boots, checks that the arguments left are `left` followed by NULL, and
   returns the log file's text. */
  std::string boot_with( std::vector<std::string> const & args, std::vector<std::string> const & left ) {
    unlink( path.c_str() );
    Args a( args );
    qz_log_private_boot( &a.argc, &a.argv );
    EXPECT_EQ( a.left(), left );
    EXPECT_EQ( a.argv[ a.argc ], nullptr );
    return read_file( path );
  }

  /* Returns the logger to its state before boot and closes the log file
   the boot opened. */
  void unboot() {
    int fd = qz_log_private_logfile_fd();
    reset();
    if( fd > 2 ) close( fd );
    err->take();
    unlink( path.c_str() );
    set_thread_identity();
    qz_log_wallclock_set( clock, &now );
  }

  void TearDown() override {
    unboot();
    LogTest::TearDown();
  }
};

std::string
num( ulong v ) {
  return std::to_string( v );
}

/* The line of the boot's report that shows `key`. */
std::string
report_value( std::string const & file, std::string const & key ) {
  for( Msg const & m : messages( file ) )
    if( m.text.rfind( "qz_log: " + key + " ", 0 ) == 0 ) return m.text.substr( m.text.find_first_not_of( ' ', 8 + key.size() ) );
  return "(none)";
}

TEST_F( BootTest, EachOptionFromTheCommandLineOrTheEnvironment ) {
  /* Each option once on the command line, once as its variable, and once
     both ways with another value in the variable: the command line wins.
     The value shown is the getter's, or the boot report's where there is
     no getter. */
  using Get = std::function<std::string( std::string const & file )>;
  std::string path2 = tmp_path( "boot_other" );
  std::string sys_cpu_id = num( qz_log_private_cpu_id_default() );
  std::string sys_pid    = num( (ulong)getpid() );
  std::string sys_tid    = num( (ulong)syscall( SYS_gettid ) );
  std::string sys_uid    = num( (ulong)getuid() );
  struct Case { char const * key, * var, * value, * other; Get get; std::string want; };
  std::vector<Case> const cases = {
    { "--log-app-id",        "QZ_LOG_APP_ID",        "0x10",   "3",  []( auto & ) { return num( qz_log_app_id() ); },     "16"   },
    { "--log-app",           "QZ_LOG_APP",           "myapp",  "x",  []( auto & ) { return std::string( qz_log_app() ); }, "myapp" },
    { "--log-thread-id",     "QZ_LOG_THREAD_ID",     "100",    "5",  []( auto & ) { return num( qz_log_thread_id() ); },  "100"  },
    { "--log-thread",        "QZ_LOG_THREAD",        "worker", "x",  []( auto & ) { return std::string( qz_log_thread() ); }, "worker" },
    { "--log-host-id",       "QZ_LOG_HOST_ID",       "010",    "3",  []( auto & ) { return num( qz_log_host_id() ); },    "8"    },
    { "--log-host",          "QZ_LOG_HOST",          "hh",     "x",  []( auto & ) { return std::string( qz_log_host() ); }, "hh" },
    { "--log-cpu-id",        "QZ_LOG_CPU_ID",        "7",      "9",  []( auto & ) { return num( qz_log_cpu_id() ); },     sys_cpu_id },
    { "--log-cpu",           "QZ_LOG_CPU",           "cc",     "x",  []( auto & ) { return std::string( qz_log_cpu() ); }, "cc" },
    { "--log-group-id",      "QZ_LOG_GROUP_ID",      "9",      "3",  []( auto & ) { return num( qz_log_group_id() ); },   sys_pid },
    { "--log-group",         "QZ_LOG_GROUP",         "gg",     "x",  []( auto & ) { return std::string( qz_log_group() ); }, "gg" },
    { "--log-tid",           "QZ_LOG_TID",           "3",      "4",  []( auto & ) { return num( qz_log_tid() ); },        sys_tid },
    { "--log-user-id",       "QZ_LOG_USER_ID",       "4",      "5",  []( auto & ) { return num( qz_log_user_id() ); },    sys_uid },
    { "--log-user",          "QZ_LOG_USER",          "uu",     "x",  []( auto & ) { return std::string( qz_log_user() ); }, "uu" },
    { "--log-dedup",         "QZ_LOG_DEDUP",         "0",      "1",  []( auto & f ) { return report_value( f, "--log-dedup" ); }, "0" },
    { "--log-colorize",      "QZ_LOG_COLORIZE",      "0x1",    "0",  []( auto & ) { return num( (ulong)qz_log_colorize() ); }, "1" },
    { "--log-level-logfile", "QZ_LOG_LEVEL_LOGFILE", "0",      "3",  []( auto & ) { return num( (ulong)qz_log_level_logfile() ); }, "0" },
    { "--log-level-stderr",  "QZ_LOG_LEVEL_STDERR",  "7",      "3",  []( auto & ) { return num( (ulong)qz_log_level_stderr() ); }, "7" },
    { "--log-level-flush",   "QZ_LOG_LEVEL_FLUSH",   "6",      "3",  []( auto & ) { return num( (ulong)qz_log_level_flush() ); }, "6" },
    { "--log-level-core",    "QZ_LOG_LEVEL_CORE",    "4",      "6",  []( auto & ) { return num( (ulong)qz_log_level_core() ); }, "4" },
    { "--log-path",          "QZ_LOG_PATH",          path2.c_str(), "", []( auto & ) { return std::string( qz_log_private_path ); }, path2 },
  };
  for( Case const & c : cases ) {
    SCOPED_TRACE( c.key );
    std::string file = boot_with( { "prog", "a", c.key, c.value, "b" }, { "prog", "a", "b" } );
    EXPECT_EQ( c.get( file ), c.want ) << "command line";
    unboot();

    setenv( c.var, c.value, 1 );
    file = boot_with( { "prog", "a", "b" }, { "prog", "a", "b" } );
    EXPECT_EQ( c.get( file ), c.want ) << "environment";
    unboot();

    setenv( c.var, c.other, 1 );
    file = boot_with( { "prog", c.key, c.value, "a" }, { "prog", "a" } );
    EXPECT_EQ( c.get( file ), c.want ) << "both";
    unboot();

    unsetenv( c.var );
    setenv( "QZ_LOG_PATH", path.c_str(), 1 );
    unlink( path2.c_str() );
  }
}

TEST_F( BootTest, ReportShowsTheSettingsInEffect ) {
  std::string file = boot_with(
    { "prog", "--log-app-id", "1", "--log-app", "app", "--log-thread-id", "41", "--log-host-id", "2",
      "--log-host", "h", "--log-cpu", "c", "--log-group", "g", "--log-user", "u", "--log-dedup", "0x1",
      "--log-colorize", "0", "--log-level-logfile", "1", "--log-level-stderr", "6", "--log-level-flush", "2",
      "--log-level-core", "6", "--log-backtrace", "0", "--log-path", path, "host-arg" },
    { "prog", "host-arg" } );
  expect_report( file, "qz_log_private_boot",
                 { path, 1, 0, 1, 6, 2, 6, 1UL, "app", 41UL, "41", 2UL, "h", qz_log_private_cpu_id_default(), "c",
                   (ulong)getpid(), "g", (ulong)syscall( SYS_gettid ), (ulong)getuid(), "u" } );
  EXPECT_EQ( err->take(), "Log at \"" + path + "\"\n" );

  /* The next thread to take a log thread id gets the one after the
     booting thread's. */
  ulong next = 0UL;
  std::thread( [&] { next = qz_log_thread_id(); } ).join();
  EXPECT_EQ( next, 42UL );
}

TEST_F( BootTest, NamesWhenNoneIsGiven ) {
  /* No name options: the host's own name, the program's invocation name,
     LOGNAME, the thread id, the affinity's cpu name; "[app]" for the
     application. */
  char host[ 64 ] = "";
  ASSERT_EQ( gethostname( host, sizeof( host ) ), 0 );
  host[ QZ_LOG_NAME_MAX - 1 ] = '\0';
  setenv( "LOGNAME", "tester", 1 );
  std::string cpu = [] { qz_log_cpu_set( NULL ); return std::string( qz_log_cpu() ); }();
  boot_with( { "prog", "--log-thread-id", "3" }, { "prog" } );
  EXPECT_STREQ( qz_log_host(), host );
  EXPECT_STREQ( qz_log_group(), program_invocation_short_name );
  EXPECT_STREQ( qz_log_user(), "tester" );
  EXPECT_STREQ( qz_log_thread(), "3" );
  EXPECT_EQ( qz_log_cpu(), cpu );
  EXPECT_STREQ( qz_log_app(), "[app]" );
}

TEST_F( BootTest, LogDestinations ) {
  struct Case { char const * value; std::string notice; int fd; };
  std::vector<Case> const cases = {
    { "",   "--log-path \"\"\nNo log\n",          -1 },
    { "-",  "--log-path \"-\"\nLog to stdout\n",   1 },
  };
  for( Case const & c : cases ) {
    SCOPED_TRACE( c.value );
    FdCapture out( 1 );
    boot_with( { "prog", "--log-path", c.value }, { "prog" } );
    EXPECT_EQ( err->take(), c.notice );
    EXPECT_EQ( qz_log_private_logfile_fd(), c.fd );
    EXPECT_STREQ( qz_log_private_path, c.value );
    std::vector<Msg> lines = messages( out.take() );
    EXPECT_EQ( lines.size(), c.fd == 1 ? 22UL : 0UL );
    unboot();
  }

  /* With the standard-error level at 0 from the environment, the report
     reaches standard error too; the option wins over the variable. */
  setenv( "QZ_LOG_LEVEL_STDERR", "0", 1 );
  boot_with( { "prog", "--log-path", "" }, { "prog" } );
  EXPECT_NE( err->take().find( "qz_log: boot success" ), std::string::npos );
  unboot();
  boot_with( { "prog", "--log-path", "", "--log-level-stderr", "2" }, { "prog" } );
  EXPECT_EQ( err->take(), "--log-path \"\"\nNo log\n" );
}

TEST_F( BootTest, NullCommandLine ) {
  /* Only the environment counts. */
  setenv( "QZ_LOG_APP", "from-env", 1 );
  qz_log_private_boot( NULL, NULL );
  EXPECT_STREQ( qz_log_app(), "from-env" );
  EXPECT_EQ( qz_log_level_core(), 5 );
}

TEST_F( BootTest, ColourFromTheTerminal ) {
  /* Without --log-colorize, the terminal decides. */
  int tty = open_tty();
  if( tty == -1 ) GTEST_SKIP() << "no pseudo-terminal";
  std::filesystem::path dir = tmp_path( "boot_terminfo" );
  std::filesystem::create_directories( dir / "q" );
  std::string entry( 40, '\0' );
  entry[0] = 0x1a; entry[1] = 0x01;            /* 16-bit numbers */
  entry[6] = 14;                               /* 14 numbers, no names or booleans */
  entry[12 + 26] = 8;                          /* number 13: 8 colours */
  {
    FILE * f = fopen( ( dir / "q" / "qzterm-boot" ).c_str(), "wb" );
    ASSERT_NE( f, nullptr );
    fwrite( entry.data(), 1, entry.size(), f );
    fclose( f );
  }
  setenv( "TERMINFO", dir.c_str(), 1 );
  setenv( "TERM", "qzterm-boot", 1 );
  int saved = dup( 2 );
  dup2( tty, 2 );
  Args a( { "prog", "--log-path", "" } );
  qz_log_private_boot( &a.argc, &a.argv );
  dup2( saved, 2 );
  close( saved );
  close( tty );
  EXPECT_EQ( qz_log_colorize(), 1 );
  unboot();

  /* Standard error is no terminal now. */
  boot_with( { "prog", "--log-path", "" }, { "prog" } );
  EXPECT_EQ( qz_log_colorize(), 0 );
  std::filesystem::remove_all( dir );
}

/* Counts the logging signals whose handler is one and the same one-shot
   three-argument handler. */
int
traps_installed() {
  static int const sigs[] = { SIGABRT, SIGALRM, SIGFPE, SIGHUP, SIGILL, SIGQUIT, SIGPIPE, SIGSEGV, SIGUSR1,
                              SIGUSR2, SIGBUS, SIGPOLL, SIGPROF, SIGSYS, SIGTRAP, SIGVTALRM, SIGXCPU, SIGXFSZ };
  int cnt = 0;
  void * handler = nullptr;
  for( int sig : sigs ) {
    struct sigaction act;
    sigaction( sig, nullptr, &act );
    if( ( act.sa_flags & SA_SIGINFO ) && ( act.sa_flags & SA_RESETHAND ) &&
        ( !handler || handler == (void *)act.sa_sigaction ) ) {
      handler = (void *)act.sa_sigaction;
      cnt++;
    }
  }
  return cnt;
}

TEST_F( BootTest, SignalReportSwitches ) {
  struct Case { char const * what; bool flag; char const * backtrace; int traps; };
  static Case const kCases[] = {
    { "reports off",                   false, "0", 0  },
    { "reports on",                    false, "7", 18 },
    { "reports asked for by the host", true,  "0", 18 },
  };
  for( Case const & k : kCases ) {
    SCOPED_TRACE( k.what );
    Child c = in_child( [&] {
        if( k.flag ) qz_log_enable_signal_handler();
        Args a( { "prog", "--log-backtrace", k.backtrace, "--log-path", "" } );
        qz_log_private_boot( &a.argc, &a.argv );
        qz_log_private_fprintf_0( 2, "traps %d\n", traps_installed() );
      } );
    EXPECT_TRUE( WIFEXITED( c.status ) && !WEXITSTATUS( c.status ) );
    EXPECT_EQ( c.err, "--log-path \"\"\nNo log\ntraps " + std::to_string( k.traps ) + "\n" );
  }

  /* The custom boot installs them only when the host asked first. */
  for( bool flag : { false, true } ) {
    Child c = in_child( [&] {
        if( flag ) qz_log_enable_signal_handler();
        boot( 1, 2, 3, 5, -1, "" );
        qz_log_private_fprintf_0( 2, "traps %d\n", traps_installed() );
      } );
    EXPECT_EQ( c.err, "No log\ntraps " + std::to_string( flag ? 18 : 0 ) + "\n" );
  }
}

/* The exit cleanup runs once per process: each case below runs in a
   process of its own and ends it with exit(), which runs the cleanup. */
class BootExitTest : public FreshProcessTest {
protected:
  EnvGuard guard{ kVars };
};

/* Boots with nothing given, prints the settings and what the report says
   of the defaults that depend on this process, and exits. */
void
boot_defaults_and_exit() {
  Args a( { "prog" } );
  qz_log_private_boot( &a.argc, &a.argv );
  std::string file = read_file( qz_log_private_path );
  unlink( qz_log_private_path );
  std::string pid = num( (ulong)getpid() );
  qz_log_private_fprintf_0( 2, "levels %d %d %d %d colour %d traps %d\n", qz_log_level_logfile(),
                            qz_log_level_stderr(), qz_log_level_flush(), qz_log_level_core(),
                            qz_log_colorize(), traps_installed() );
  qz_log_private_fprintf_0( 2, "dedup %s app %s thread %s:%s group %s pid %s tid %s path %s\n",
                            report_value( file, "--log-dedup" ).c_str(), report_value( file, "--log-app" ).c_str(),
                            report_value( file, "--log-thread-id" ).c_str(), report_value( file, "--log-thread" ).c_str(),
                            report_value( file, "--log-group" ).c_str(),
                            report_value( file, "--log-group-id" ) == pid ? "ok" : "wrong",
                            report_value( file, "--log-tid" ) == pid ? "ok" : "wrong",
                            strstr( qz_log_private_path, ( "_" + pid + "_" ).c_str() ) ? "ok" : "wrong" );
  exit( 0 );
}

TEST_F( BootExitTest, DefaultsWithNothingGiven ) {
  /* The generated name: versions, process id, user, host, the edited time;
     said once at boot and once more at exit. */
  setenv( "LOGNAME", "tester", 1 );
  char host[ 64 ] = "";
  gethostname( host, sizeof( host ) );
  host[ QZ_LOG_NAME_MAX - 1 ] = '\0';
  for( char * p = host; *p; p++ ) if( *p == '/' ) *p = '_';
  std::string path = literal( "/tmp/qz-0.0.0_" ) + "[0-9]+" +
                     literal( std::string( "_tester_" ) + host + "_2023_11_14_22_13_20_123456789_GMT+00" );
  EXPECT_EXIT( boot_defaults_and_exit(), ::testing::ExitedWithCode( 0 ),
               "^" + literal( "--log-path not specified; using autogenerated path\nLog at \"" ) + path + "\"\n" +
               literal( "levels 1 2 3 5 colour 0 traps 18\n"
                        "dedup 1 app [app] thread 0:0 group " + std::string( program_invocation_short_name ) +
                        " pid ok tid ok path ok\nLog at \"" ) + path + "\"\n$" );
}

void
boot_and_exit( bool unclean, bool halt, std::string const & path ) {
  if( unclean ) qz_log_enable_unclean_exit();
  if( path == "-" ) dup2( open( "/dev/null", O_WRONLY | O_CLOEXEC ), 1 );   /* the report goes there */
  Args a( { "prog", "--log-backtrace", "0", "--log-path", path } );
  qz_log_private_boot( &a.argc, &a.argv );
  if( halt ) qz_log_private_halt();
  exit( 0 );
}

TEST_F( BootExitTest, CleanupOnceAtHaltOrExit ) {
  /* Boot, halt, exit: "Log at" once by the halt, nothing at exit. */
  EXPECT_EXIT( boot_and_exit( false, true, "" ), ::testing::ExitedWithCode( 0 ),
               exactly( "--log-path \"\"\nNo log\nNo log\n" ) );
  EXPECT_EXIT( boot_and_exit( false, false, "" ), ::testing::ExitedWithCode( 0 ),
               exactly( "--log-path \"\"\nNo log\nNo log\n" ) );
  EXPECT_EXIT( boot_and_exit( false, false, "-" ), ::testing::ExitedWithCode( 0 ),
               "^--log-path \"-\"\nLog to stdout\nLog to stdout\n$" );
  /* Unclean exit enabled before boot: no cleanup is registered. */
  EXPECT_EXIT( boot_and_exit( true, false, "" ), ::testing::ExitedWithCode( 0 ),
               exactly( "--log-path \"\"\nNo log\n" ) );

  std::string path = shared_path( "boot_halt" );
  unlink( path.c_str() );
  EXPECT_EXIT( boot_and_exit( false, true, path ), ::testing::ExitedWithCode( 0 ),
               exactly( "Log at \"" + path + "\"\nLog at \"" + path + "\"\n" ) );
  EXPECT_NE( read_file( path ).find( "[qz_log_private_halt]: qz_log: halting\n" ), std::string::npos );
  unlink( path.c_str() );
}

} // namespace
