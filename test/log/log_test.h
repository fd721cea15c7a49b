#ifndef HEADER_qz_test_log_log_test_h
#define HEADER_qz_test_log_log_test_h

/* Helpers of the logger tests: a settable clock, a capture of standard
   error, the expected line formats and a fixture that returns the logger to
   its state before boot after every test. */

#include <gtest/gtest.h>

#include "util/log/qz_log.h"

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace qz_log_test {

/* 2023-11-14 22:13:20.123456789 UTC. */
constexpr long kT0 = 1700000000123456789L;

/* The test clock: reads `now`. */
extern long now;
long clock( void const * args );

/* The wall-clock texts of t in UTC, made with the system library: the full
   36 characters and the short form's 21. */
std::string time_long( long t );
std::string time_short( long t );

/* An anonymous file to serve as the log file; clear() empties it. */
int  mem_file();
void clear( int fd );

/* "/tmp/qz_log_test_<name>_<process id>". */
std::string tmp_path( char const * name );

/* Reads the whole file behind fd (from offset 0). */
std::string read_fd( int fd );

/* Reads a whole file by name ("" if it cannot be opened). */
std::string read_file( std::string const & path );

/* Descriptor `target` (standard error by default) redirected into an
   anonymous file while the object lives. */
struct FdCapture {
  int target;
  int saved = -1;
  int fd    = -1;
  explicit FdCapture( int target = 2 );
  ~FdCapture();
  std::string take();   /* the text so far; empties the capture */
};

/* The messages of the INFO lines in a log file, with the function that
   wrote them; continuation lines of a message are appended to it. */
struct Msg { std::string func, text; };
std::vector<Msg> messages( std::string const & file );

/* The settings that a boot reports, and a check that the log file's INFO
   messages are that report, written by func: the build information, the
   20 settings in their order, "qz_log: boot success". */
struct Report {
  std::string path;
  int dedup, colorize, level_logfile, level_stderr, level_flush, level_core;
  ulong app_id;    std::string app;
  ulong thread_id; std::string thread;
  ulong host_id;   std::string host;
  ulong cpu_id;    std::string cpu;
  ulong group_id;  std::string group;
  ulong tid, user_id; std::string user;
};
void expect_report( std::string const & file, char const * func, Report const & r );

/* Runs body in a forked child whose standard error is captured, and waits
   for it; when body returns the child ends with status 0 at once, without
   running the at-exit handlers (whose log cleanup may or may not have run
   before in this process). */
struct Child { pid_t pid; int status; std::string err; };
Child in_child( std::function<void()> const & body );

/* Environment variables unset while the object lives, then put back as
   they were. */
struct EnvGuard {
  explicit EnvGuard( std::vector<char const *> const & names );
  ~EnvGuard();
private:
  struct Saved { char const * name; std::string value; bool set; };
  std::vector<Saved> saved;
};

/* The pseudo-terminal side of a fresh terminal pair (close-on-exec; the
   other side stays open for the life of the process), or -1 when there is
   none. */
int open_tty();

/* The expected standard-error and log-file lines. */
std::string short_line( char const * level, char const * time_short, ulong tid, char const * cpu,
                        char const * thread, char const * file, int line, char const * msg );
std::string long_line( char const * level, char const * time_long, ulong group_id, ulong tid,
                       char const * user, char const * host, char const * cpu, char const * app,
                       char const * group, char const * thread, char const * file, int line,
                       char const * func, char const * msg );

/* Escapes s for a POSIX extended regular expression; exactly() anchors it
   at both ends, so that a death test can demand exactly s. */
std::string literal( std::string const & s );
std::string exactly( std::string const & s );

/* Boots the logger with fixed identities (tid 77, cpu "c3", thread "main",
   group id 4242, user "user", host "host", app "app", group "group"), the
   given levels and log descriptor, repeat suppression `dedup`, colour off,
   and the test clock at kT0.  log_fd -1 opens log_path. */
void boot( int level_logfile, int level_stderr, int level_flush, int level_core,
           int log_fd, char const * log_path = "", int dedup = 0, int colorize = 0 );

/* Returns the logger to its state before boot: no log file, levels 0. */
void reset();

/* Sets the calling thread's identity as boot() does, without booting. */
void set_thread_identity();

/* Fixture: UTC time zone, standard error captured, core dumps off, and
   the logger reset when the test ends. */
class LogTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  FdCapture * err = nullptr;
};

/* Fixture for cases that need a process of their own, where the exit
   cleanup has not run yet: each death test runs in a freshly started copy
   of the test program (the threadsafe style).  UTC time zone and the test
   clock at kT0; standard error is left alone, for the death test to read. */
class FreshProcessTest : public ::testing::Test {
protected:
  void SetUp() override;
  /* A path under /tmp named after name that the test and its re-started
     copies agree on. */
  static std::string shared_path( char const * name );
};

} // namespace qz_log_test

#endif /* HEADER_qz_test_log_log_test_h */
