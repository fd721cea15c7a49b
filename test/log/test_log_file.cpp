/* The log file: explicit and generated paths, the custom boot's report,
   the exit cleanup and the halt. */

#include "log_test.h"
#include "util/io/qz_io.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

using namespace qz_log_test;

namespace {

using FileTest = LogTest;

TEST_F( FileTest, BuildInfoLayout ) {
  std::string info( qz_log_build_info );
  // The size counts the terminating NUL as well.
  EXPECT_EQ( qz_log_build_info_sz, info.size() + 1UL );
  // The source and machine values must be non-empty and free of blanks, while the extras line ends
  // right after its padding.
  EXPECT_TRUE( std::regex_match( info, std::regex( "# source   [^ \n]+\n# machine  [^ \n]+\n# extras   \n" ) ) ) << info;
}

TEST_F( FileTest, CustomBootReportsEachSettingOnceInOrder ) {
  std::string path = tmp_path( "report" );
  unlink( path.c_str() );
  // The four levels differ from one another, as do the two flags at the end, so two settings
  // swapped on their way to the report would show.
  boot( 1, 2, 3, 5, -1, path.c_str(), 1, 0 );
  EXPECT_EQ( err->take(), "Log at \"" + path + "\"\n" );

  expect_report( read_file( path ), "qz_log_private_boot_custom",
                 { path, 1, 0, 1, 2, 3, 5, 1UL, "app", 7UL, "main", 2UL, "host", 3UL, "c3", 4242UL, "group",
                   77UL, 1000UL, "user" } );

  /* The file is close-on-exec. */
  int fd = qz_log_private_logfile_fd();
  EXPECT_GT( fd, 2 );
  EXPECT_TRUE( fcntl( fd, F_GETFD ) & FD_CLOEXEC );
  // A halt with a single thread leaves the log file open, so the test notes the descriptor first
  // and closes it itself once the logger is done with it.
  reset();
  close( fd );
  unlink( path.c_str() );
}

TEST_F( FileTest, NoLogAndStandardOutput ) {
  boot( 1, 2, 3, 5, -1, "" );
  EXPECT_EQ( err->take(), "No log\n" );
  EXPECT_EQ( qz_log_private_logfile_fd(), -1 );
  EXPECT_STREQ( qz_log_private_path, "" );
  reset();
  // Drops what the reset printed, so that the notice taken below is the next boot's alone.
  err->take();

  /* Standard output is captured only while the logger writes to it, so
     that the test's own reports stay visible. */
  std::string notice, lines;
  int fd;
  {
    FdCapture out( 1 );
    boot( 1, 2, 3, 5, -1, "-" );
    notice = err->take();
    fd     = qz_log_private_logfile_fd();
    // Taken before the reset, so the halt's own output cannot be counted among the boot's lines.
    lines  = out.take();
    reset();
  }
  EXPECT_EQ( notice, "Log to stdout\n" );
  EXPECT_EQ( fd, 1 );
  std::vector<Msg> got = messages( lines );
  // One opening line, the 20 settings and the closing "boot success" make 22 messages; the
  // settings therefore start at index 1.
  ASSERT_EQ( got.size(), 22UL );
  EXPECT_EQ( got[1].text, "qz_log: --log-path          -" );
  EXPECT_EQ( got.back().text, "qz_log: boot success" );
}

TEST_F( FileTest, GivenDescriptor ) {
  int fd = mem_file();
  // A descriptor other than -1 wins over the path: "/ignored" is neither opened nor announced, and
  // the report shows an empty path.
  boot( 1, 2, 3, 5, fd, "/ignored" );
  EXPECT_EQ( err->take(), "" );
  EXPECT_EQ( qz_log_private_logfile_fd(), fd );
  std::vector<Msg> got = messages( read_fd( fd ) );
  ASSERT_EQ( got.size(), 22UL );
  EXPECT_EQ( got[1].text, "qz_log: --log-path          " );
  close( fd );
}

/* A path of exactly `len` characters naming a file in /tmp, spelled with
   "/." steps. */
std::string
path_of_length( size_t len ) {
  std::string name = "/qz_log_test_len_" + std::to_string( getpid() );
  // Each "/." step adds two characters, so the rest to fill must be even. With a five-digit pid
  // the name has 22 characters: for 1023 that leaves 997, so an "x" is added and 498 steps fill
  // the remaining 996.
  if( ( len - 4 - name.size() ) % 2 ) name += "x";
  std::string path = "/tmp";
  while( path.size() + name.size() < len ) path += "/.";
  return path + name;
}

TEST_F( FileTest, PathLengthLimit ) {
  // 1023 characters and the NUL fill 1024 bytes, the longest path accepted; one more character is
  // refused below.
  std::string ok = path_of_length( 1023 );
  ASSERT_EQ( ok.size(), 1023UL );
  boot( 1, 7, 7, 7, -1, ok.c_str() );
  EXPECT_EQ( err->take(), "Log at \"" + ok + "\"\n" );
  EXPECT_STREQ( qz_log_private_path, ok.c_str() );
  int fd = qz_log_private_logfile_fd();
  reset();
  close( fd );
  unlink( ok.c_str() );

  std::string too_long = path_of_length( 1024 );
  ASSERT_EQ( too_long.size(), 1024UL );
  EXPECT_EXIT( boot( 1, 7, 7, 7, -1, too_long.c_str() ), ::testing::ExitedWithCode( 1 ),
               exactly( "log path too long; unable to boot\n" ) );
  // The refusal must come before any file is created under the long name.
  EXPECT_NE( access( too_long.c_str(), F_OK ), 0 );
}

TEST_F( FileTest, OpenFailureEndsTheBoot ) {
  // The directory is missing, so open fails with errno 2 (ENOENT), the number and text the message
  // has to carry.
  char const * path = "/nonexistent_qz_log_test_dir/log";
  EXPECT_EXIT( boot( 1, 7, 7, 7, -1, path ), ::testing::ExitedWithCode( 1 ),
               exactly( std::string( "open failed (--log-path \"" ) + path + "\"); unable to boot (2-" +
                        qz_io_strerror( 2 ) + ")\n" ) );
}

/* Boots with a generated log path, the user and host given. */
void
boot_generated( char const * user, char const * host, ulong group_id ) {
  // A NULL path asks for a generated one, unlike "", which means no log at all.
  qz_log_private_boot_custom( 1UL, "app", 7UL, "main", 2UL, host, 3UL, "c3", group_id, "group", 77UL,
                              1000UL, user, 0, 0, 1, 7, 7, 7, -1, NULL );
}

TEST_F( FileTest, GeneratedPathStaysInTmp ) {
  /* A '/' in the user or host name becomes '_'; so does every blank, '-',
     '.' and ':' of the time, the minus of a western offset included. */
  setenv( "TZ", "EST5", 1 );
  tzset();
  char buf[ QZ_LOG_WALLCLOCK_CSTR_BUF_SZ ];
  qz_log_wallclock_cstr( 0L, buf );   /* leave the cached minute */
  // The pid sets parallel runs apart. Linux pids stay at or below 4194304, so these ids cannot
  // reach the 4100000000 where the next test's begin.
  ulong gid = 4000000000UL + (ulong)getpid();
  // Only the slashes of the user name change: "../../etc/qz/x" becomes ".._.._etc_qz_x". Its dots
  // stay, but with no separator left they cannot climb out of /tmp.
  std::string want = "/tmp/qz-0.0.0_" + std::to_string( gid ) + "_.._.._etc_qz_x_h_st_2023_11_14_17_13_20_123456789_GMT_05";
  unlink( want.c_str() );
  boot_generated( "../../etc/qz/x", "h/st", gid );
  EXPECT_EQ( err->take(), "Log at \"" + want + "\"\n" );
  EXPECT_EQ( std::string( qz_log_private_path ), want );
  struct stat st;
  // lstat looks at the name itself, so a symbolic link there would fail the regular-file check
  // where stat would look through it.
  ASSERT_EQ( lstat( want.c_str(), &st ), 0 );
  EXPECT_TRUE( S_ISREG( st.st_mode ) );
  int fd = qz_log_private_logfile_fd();
  reset();
  close( fd );
  unlink( want.c_str() );
}

TEST_F( FileTest, GeneratedPathDoesNotFollowAPlantedLink ) {
  ulong gid = 4100000000UL + (ulong)getpid();
  std::string path   = "/tmp/qz-0.0.0_" + std::to_string( gid ) + "_u_h_2023_11_14_22_13_20_123456789_GMT+00";
  std::string target = tmp_path( "link_target" );
  unlink( path.c_str() );
  unlink( target.c_str() );
  // The target does not exist yet, so a boot that followed the link would create it and the access
  // check below would find it.
  ASSERT_EQ( symlink( target.c_str(), path.c_str() ), 0 );
  // Error 40 is ELOOP, which open returns for a symbolic link it was told not to follow.
  EXPECT_EXIT( boot_generated( "u", "h", gid ), ::testing::ExitedWithCode( 1 ),
               exactly( "open failed (--log-path \"" + path + "\"); unable to boot (40-" + qz_io_strerror( 40 ) + ")\n" ) );
  EXPECT_NE( access( target.c_str(), F_OK ), 0 );
  unlink( path.c_str() );

  /* An explicit path is the host's own choice and is followed. */
  ASSERT_EQ( symlink( target.c_str(), path.c_str() ), 0 );
  boot( 1, 7, 7, 7, -1, path.c_str() );
  int fd = qz_log_private_logfile_fd();
  reset();
  close( fd );
  // The text is read through the target's own name, which proves the boot wrote through the link.
  EXPECT_NE( read_file( target ).find( "boot success" ), std::string::npos );
  unlink( path.c_str() );
  unlink( target.c_str() );
}

/* The exit cleanup runs once per process: each case below runs in a
   process of its own and ends it with status 0. */
class HaltTest : public FreshProcessTest {
protected:
  void SetUp() override {
    FreshProcessTest::SetUp();
    set_thread_identity();
  }
};

TEST_F( HaltTest, HaltSaysWhereTheLogWentOnce ) {
  // The first "No log" is the boot's, the second the first halt's. That halt resets the levels to
  // 0, so the second halt's INFO line now reaches standard error. The pattern ends there: neither
  // the second halt nor exit repeats the notice.
  EXPECT_EXIT( {
      boot( 1, 2, 3, 5, -1, "" );
      qz_log_private_halt();
      qz_log_private_halt();
      exit( 0 );
    }, ::testing::ExitedWithCode( 0 ), "^No log\nNo log\nINFO [^\n]*\\(\\w+\\): qz_log: halting\n$" );

  // The capture keeps the report, which goes to standard output, away from the test's own output;
  // only the two notices on standard error are compared.
  EXPECT_EXIT( {
      FdCapture out( 1 );
      boot( 1, 2, 3, 5, -1, "-" );
      qz_log_private_halt();
      exit( 0 );
    }, ::testing::ExitedWithCode( 0 ), exactly( "Log to stdout\nLog to stdout\n" ) );

  /* A given descriptor: no notice at boot, the empty path at the halt.
     The second halt (every level 0 now) writes only its line. */
  EXPECT_EXIT( {
      int fd = mem_file();
      dup2( fd, 5 );
      boot( 1, 2, 3, 5, 5, "" );
      qz_log_private_halt();
      qz_log_private_halt();
      exit( 0 );
    }, ::testing::ExitedWithCode( 0 ), "^Log at \"\"\nINFO [^\n]*\\(\\w+\\): qz_log: halting\n$" );
}

TEST_F( HaltTest, HaltWithOneThreadKeepsTheFileOpen ) {
  std::string path = shared_path( "halt_one" );
  unlink( path.c_str() );
  // The DEBUG line appears on standard error and in the file because the halt dropped the levels
  // to 0. Identity and clock are set again first, since the halt cleared them.
  EXPECT_EXIT( {
      boot( 1, 7, 3, 5, -1, path.c_str() );
      int fd = qz_log_private_logfile_fd();
      qz_log_private_halt();
      qz_log_private_fprintf_0( 2, "fd %s\n", qz_log_private_logfile_fd() == fd ? "kept" : "lost" );
      set_thread_identity();
      qz_log_wallclock_set( clock, &now );
      QZ_LOG_DEBUG(( "after halt" ));
      exit( 0 );
    }, ::testing::ExitedWithCode( 0 ), "^Log at \"[^\"]*\"\nLog at \"[^\"]*\"\nfd kept\nDEBUG .*after halt\n$" );
  std::string file = read_file( path );
  EXPECT_NE( file.find( "[qz_log_private_halt]: qz_log: halting\n" ), std::string::npos );
  EXPECT_NE( file.find( "]: after halt\n" ), std::string::npos );
  unlink( path.c_str() );
}

TEST_F( HaltTest, HaltWithOtherThreadsStopsFileOutput ) {
  std::string path = shared_path( "halt_many" );
  unlink( path.c_str() );
  // The threads are already joined when the halt runs, yet it still gives up the descriptor and
  // waits. The child turns the measured time into a word so that the pattern need not match a
  // varying number.
  EXPECT_EXIT( {
      boot( 1, 7, 3, 5, -1, path.c_str() );
      for( int i = 0; i < 3; i++ ) std::thread( [] { QZ_LOG_INFO(( "from a thread" )); } ).join();
      auto t0 = std::chrono::steady_clock::now();
      qz_log_private_halt();
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>( std::chrono::steady_clock::now() - t0 ).count();
      qz_log_private_fprintf_0( 2, "fd %d waited %s\n", qz_log_private_logfile_fd(), ms >= 80 ? "enough" : "too little" );
      QZ_LOG_WARNING(( "after halt" ));
      exit( 0 );
    }, ::testing::ExitedWithCode( 0 ), "\nfd -1 waited enough\nWARNING .*after halt\n$" );
  std::string file = read_file( path );
  EXPECT_NE( file.find( "]: from a thread\n" ), std::string::npos );
  EXPECT_NE( file.find( "]: qz_log: halting\n" ), std::string::npos );
  // The late WARNING reached standard error only; the file must not contain it.
  EXPECT_EQ( file.find( "after halt" ), std::string::npos );
  unlink( path.c_str() );
}

} // namespace
