/*
 * Supplies the logger tests with a fixed time and identity, captured output and the expected text
 * to compare it with. The shared variable `now` drives time: the fixtures and boot() register
 * clock() with its address, so a test moves time by assigning to it. Output goes to anonymous
 * memory files, which read_fd() reads back and messages() splits into records for expect_report().
 * LogTest halts the logger in TearDown before it gives standard error back, while FreshProcessTest
 * neither captures nor resets.
 */
#include "log_test.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace qz_log_test {

long now = kT0;

long
clock( void const * args ) {
  return *(long const *)args;
}

std::string
time_long( long t ) {
  long s = t / 1000000000L, ns = t % 1000000000L;
  // Division truncates toward zero, so a time before 1970 leaves a negative remainder. For t = -1
  // this turns s = 0, ns = -1 into s = -1, ns = 999999999, which prints as 23:59:59.999999999 on
  // 1969-12-31.
  if( ns < 0 ) { ns += 1000000000L; s--; }
  time_t tt = (time_t)s;
  struct tm tm;
  gmtime_r( &tt, &tm );
  char buf[ 64 ];
  snprintf( buf, sizeof( buf ), "%04d-%02d-%02d %02d:%02d:%02d.%09ld GMT+00", tm.tm_year + 1900,
            tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ns );
  return buf;
}

std::string
time_short( long t ) {
  // Skips the year and its dash, then cuts the nanoseconds to microseconds without rounding: kT0
  // gives "11-14 22:13:20.123456".
  return time_long( t ).substr( 5, 21 );
}

int
mem_file() {
  return memfd_create( "qz_log_test_file", MFD_CLOEXEC );
}

void
clear( int fd ) {
  if( ftruncate( fd, 0 ) ) {}
  // Truncating does not move the file offset. Without the rewind the next write would land at the
  // old position and leave zero bytes in front of it.
  lseek( fd, 0, SEEK_SET );
}

std::string
tmp_path( char const * name ) {
  return std::string( "/tmp/qz_log_test_" ) + name + "_" + std::to_string( getpid() );
}

// Reads with pread, which leaves the offset alone, so a writer sharing the descriptor carries on
// where it was. A file of 70000 bytes arrives as 65536, then 4464, and the next read returns 0 and
// ends the loop.
std::string
read_fd( int fd ) {
  std::string out;
  char buf[ 65536 ];
  for( off_t off = 0;; ) {
    ssize_t n = pread( fd, buf, sizeof( buf ), off );
    if( n <= 0 ) break;
    out.append( buf, (size_t)n );
    off += n;
  }
  return out;
}

std::string
read_file( std::string const & path ) {
  std::ifstream in( path, std::ios::binary );
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Flushing first sends text already buffered by stdio to the old target. The duplicate in `saved`
// must be made before dup2 replaces the target, or there would be nothing to restore.
FdCapture::FdCapture( int target_ ) : target( target_ ) {
  fflush( stdout );
  fflush( stderr );
  fd    = memfd_create( "qz_log_test_capture", MFD_CLOEXEC );
  saved = dup( target );
  dup2( fd, target );
}

// Flushes while the target is still redirected, so buffered text ends in the capture and not in
// the restored output. Text not taken by then is lost.
FdCapture::~FdCapture() {
  fflush( stdout );
  fflush( stderr );
  dup2( saved, target );
  close( saved );
  close( fd );
}

std::string
FdCapture::take() {
  std::string s = read_fd( fd );
  // `fd` and the target share one file offset after dup2, so the rewind in clear() also makes the
  // target write from 0 again.
  clear( fd );
  return s;
}

std::vector<Msg>
messages( std::string const & file ) {
  std::vector<Msg> out;
  std::istringstream in( file );
  std::string line;
  while( std::getline( in, line ) ) {
    // For "INFO    x a.c(12)[f]: hi", open is 16 and close is 19, so the function is the one
    // character at 18 and the text starts at 22.
    size_t open = line.find( ")[" ), close = line.find( "]: " );
    if( line.rfind( "INFO    ", 0 ) == 0 && open != std::string::npos && close != std::string::npos ) {
      out.push_back( { line.substr( open + 2, close - open - 2 ), line.substr( close + 3 ) } );
    } else if( !out.empty() ) {
      // Any line that does not parse as an INFO record lands here, including lines of other
      // levels; those before the first record are dropped.
      out.back().text += "\n" + line;
    }
  }
  return out;
}

void
expect_report( std::string const & file, char const * func, Report const & r ) {
  auto n = []( ulong v ) { return std::to_string( v ); };
  std::vector<std::string> want = {
    "qz_log: build info:\n" + std::string( qz_log_build_info ),
    "qz_log: --log-path          " + r.path,
    "qz_log: --log-dedup         " + n( (ulong)r.dedup ),
    "qz_log: --log-colorize      " + n( (ulong)r.colorize ),
    "qz_log: --log-level-logfile " + n( (ulong)r.level_logfile ),
    "qz_log: --log-level-stderr  " + n( (ulong)r.level_stderr ),
    "qz_log: --log-level-flush   " + n( (ulong)r.level_flush ),
    "qz_log: --log-level-core    " + n( (ulong)r.level_core ),
    "qz_log: --log-app-id        " + n( r.app_id ),
    "qz_log: --log-app           " + r.app,
    "qz_log: --log-thread-id     " + n( r.thread_id ),
    "qz_log: --log-thread        " + r.thread,
    "qz_log: --log-host-id       " + n( r.host_id ),
    "qz_log: --log-host          " + r.host,
    "qz_log: --log-cpu-id        " + n( r.cpu_id ),
    "qz_log: --log-cpu           " + r.cpu,
    "qz_log: --log-group-id      " + n( r.group_id ),
    "qz_log: --log-group         " + r.group,
    "qz_log: --log-tid           " + n( r.tid ),
    "qz_log: --log-user-id       " + n( r.user_id ),
    "qz_log: --log-user          " + r.user,
    "qz_log: boot success",
  };
  std::vector<Msg> got = messages( file );
  // Stops before the loop can index past a shorter `got`. ASSERT returns from this helper only, so
  // the calling test goes on.
  ASSERT_EQ( got.size(), want.size() ) << file;
  for( size_t i = 0; i < want.size(); i++ ) {
    EXPECT_EQ( got[i].func, func );
    EXPECT_EQ( got[i].text, want[i] );
  }
}

// Flushes before the fork so that the child does not inherit pending stdio text. Parent and child
// share the memory file, and waiting before reading ensures that the child's output is complete.
// The status is the raw waitpid value, to be decoded with WIFEXITED and its kin.
Child
in_child( std::function<void()> const & body ) {
  fflush( stdout );
  fflush( stderr );
  int   fd  = memfd_create( "qz_log_test_child", MFD_CLOEXEC );
  pid_t pid = fork();
  if( !pid ) {
    dup2( fd, 2 );
    body();
    _exit( 0 );
  }
  int status = -1;
  waitpid( pid, &status, 0 );
  std::string err = read_fd( fd );
  close( fd );
  return { pid, status, err };
}

// Keeps the name pointers but copies the values, so the names must outlive the guard. List each
// name once: a repeat would be recorded as unset and removed at the end.
EnvGuard::EnvGuard( std::vector<char const *> const & names ) {
  for( char const * v : names ) {
    char const * s = getenv( v );
    saved.push_back( { v, s ? std::string( s ) : std::string(), s != nullptr } );
    unsetenv( v );
  }
}

EnvGuard::~EnvGuard() {
  for( Saved const & s : saved ) {
    if( s.set ) setenv( s.name, s.value.c_str(), 1 );
    else        unsetenv( s.name );
  }
}

int
open_tty() {
  int m = posix_openpt( O_RDWR | O_NOCTTY | O_CLOEXEC );
  if( m == -1 || grantpt( m ) || unlockpt( m ) ) return -1;
  return open( ptsname( m ), O_RDWR | O_NOCTTY | O_CLOEXEC );
}

// Lets the compiler check arguments against the format. It is a separate declaration because GCC
// rejects an attribute in this position on a definition.
static std::string
format( char const * fmt, ... ) __attribute__((format(printf,1,2)));

static std::string
format( char const * fmt, ... ) {
  va_list ap;
  va_start( ap, fmt );
  char * s = nullptr;
  int n = vasprintf( &s, fmt, ap );
  va_end( ap );
  std::string out( s, n < 0 ? 0 : (size_t)n );
  free( s );
  return out;
}

std::string
short_line( char const * level, char const * time_short, ulong tid, char const * cpu,
            char const * thread, char const * file, int line, char const * msg ) {
  return format( "%s %s %-6lu %-4s %-4s %s(%i): %s\n", level, time_short, tid, cpu, thread, file, line, msg );
}

std::string
long_line( char const * level, char const * time_long, ulong group_id, ulong tid,
           char const * user, char const * host, char const * cpu, char const * app,
           char const * group, char const * thread, char const * file, int line,
           char const * func, char const * msg ) {
  return format( "%s %s %6lu:%-6lu %s:%s:%-4s %s:%s:%-4s %s(%i)[%s]: %s\n", level, time_long, group_id, tid,
                 user, host, cpu, app, group, thread, file, line, func, msg );
}

// Turns "a.c(5)" into "a\.c\(5\)", so that the dot and brackets match only themselves.
std::string
literal( std::string const & s ) {
  std::string out;
  for( char c : s ) {
    if( std::string( "\\^$.|?*+()[]{}" ).find( c ) != std::string::npos ) out += '\\';
    out += c;
  }
  return out;
}

std::string
exactly( std::string const & s ) {
  return "^" + literal( s ) + "$";
}

// These values must stay equal to the ones boot() passes, so that expected lines agree with or
// without a boot.
void
set_thread_identity() {
  qz_log_private_tid_set( 77UL );
  qz_log_cpu_set( "c3" );
  qz_log_thread_set( "main" );
}

void
boot( int level_logfile, int level_stderr, int level_flush, int level_core,
      int log_fd, char const * log_path, int dedup, int colorize ) {
  qz_log_private_boot_custom( 1UL, "app", 7UL, "main", 2UL, "host", 3UL, "c3", 4242UL, "group", 77UL,
                              1000UL, "user", dedup, colorize,
                              level_logfile, level_stderr, level_flush, level_core, log_fd, log_path );
  // Puts time back to kT0, so a test that wants another time must set `now` after calling boot().
  now = kT0;
  qz_log_wallclock_set( clock, &now );
}

void
reset() {
  /* A boot without a log file, then the halt: every setting back to 0 and
     no log descriptor left behind. */
  qz_log_private_boot_custom( 0UL, "", 0UL, "", 0UL, "", 0UL, "", 0UL, "", 0UL, 0UL, "",
                              0, 0, 7, 7, 7, 7, -1, "" );
  qz_log_private_halt();
}

void
LogTest::SetUp() {
  setenv( "TZ", "UTC0", 1 );
  tzset();
  /* Leave whatever minute this thread has cached, so the zone applies. */
  char buf[ QZ_LOG_WALLCLOCK_CSTR_BUF_SZ ];
  qz_log_wallclock_cstr( 0L, buf );
  // If minute 0 was already cached, the first call may reuse it; this time is an hour later, so it
  // is a different minute in any case.
  qz_log_wallclock_cstr( 3600000000000L, buf );
  struct rlimit rl = { 0, 0 };
  setrlimit( RLIMIT_CORE, &rl );
  ::testing::FLAGS_gtest_death_test_style = "fast";
  err = new FdCapture();
  now = kT0;
  qz_log_wallclock_set( clock, &now );
  set_thread_identity();
}

void
LogTest::TearDown() {
  // Must come before the capture is deleted, so that anything the logger writes to standard error
  // while halting stays out of the real one.
  reset();
  delete err;
  err = nullptr;
}

void
FreshProcessTest::SetUp() {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  setenv( "TZ", "UTC0", 1 );
  tzset();
  now = kT0;
  qz_log_wallclock_set( clock, &now );
}

// The first call stores its path in the environment, which a re-started copy inherits. If process
// 100 stores a path ending in _100, its copy 101 finds that path and does not build one from its
// own id.
std::string
FreshProcessTest::shared_path( char const * name ) {
  std::string var = std::string( "QZ_LOG_TEST_PATH_" ) + name;
  if( !getenv( var.c_str() ) )
    setenv( var.c_str(), tmp_path( name ).c_str(), 1 );
  return getenv( var.c_str() );
}

} // namespace qz_log_test
