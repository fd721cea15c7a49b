#include <gtest/gtest.h>

#include "util/io/qz_io.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

/* A pipe, both ends close-on-exec, closed when it goes. */
struct Pipe {
  int r = -1, w = -1;
  explicit Pipe( int flags = 0 ) {
    int fd[2];
    if( pipe2( fd, O_CLOEXEC | flags ) ) throw std::runtime_error( "pipe2" );
    r = fd[0]; w = fd[1];
  }
  void close_w() { if( w >= 0 ) ::close( w ); w = -1; }
  void close_r() { if( r >= 0 ) ::close( r ); r = -1; }
  ~Pipe() { close_r(); close_w(); }
};

/* An unlinked temporary file open for reading and writing. */
struct TempFile {
  int fd = -1;
  std::string path;
  TempFile() {
    char tmpl[] = "/tmp/qz_test_io_XXXXXX";
    fd = mkostemp( tmpl, O_CLOEXEC );
    if( fd < 0 ) throw std::runtime_error( "mkostemp" );
    path = tmpl;
  }
  ~TempFile() { ::close( fd ); ::unlink( path.c_str() ); }
};

std::vector<uchar>
random_bytes( ulong n, uint seed ) {
  std::mt19937 rng( seed );
  std::vector<uchar> v( n );
  for( uchar & b : v ) b = (uchar)rng();
  return v;
}

void
put( int fd, void const * p, ulong n ) {
  ASSERT_EQ( write( fd, p, n ), (long)n );
}

ulong
file_size( int fd ) {
  struct stat st;
  fstat( fd, &st );
  return (ulong)st.st_size;
}

ulong
position( int fd ) {
  return (ulong)lseek( fd, 0, SEEK_CUR );
}

std::vector<uchar>
file_bytes( int fd ) {
  std::vector<uchar> v( file_size( fd ) );
  if( !v.empty() ) pread( fd, v.data(), v.size(), 0 );
  return v;
}

/* Runs f on a thread after a short pause, so that the caller's call blocks
   (or spins) first. */
std::thread
later( std::function<void()> f ) {
  return std::thread( [f] { std::this_thread::sleep_for( std::chrono::milliseconds( 20 ) ); f(); } );
}

TEST( Io, ReadCountsAndEndOfFile ) {
  char  buf[32];
  ulong sz = 99;

  /* A maximum of 0 makes no call at all: even a bad descriptor succeeds. */
  EXPECT_EQ( qz_io_read( -1, buf, 0, 0, &sz ), 0 );
  EXPECT_EQ( sz, 0UL );

  {
    /* Minimum 0 with data: one read of what is there. */
    Pipe p;
    put( p.w, "abc", 3 );
    EXPECT_EQ( qz_io_read( p.r, buf, 0, sizeof buf, &sz ), 0 );
    EXPECT_EQ( sz, 3UL );
    EXPECT_EQ( std::memcmp( buf, "abc", 3 ), 0 );
    /* Minimum 0 at end of file. */
    p.close_w();
    sz = 99;
    EXPECT_EQ( qz_io_read( p.r, buf, 0, sizeof buf, &sz ), -1 );
    EXPECT_EQ( sz, 0UL );
  }
  {
    /* 4 bytes, then the writer goes: end of file with the 4 bytes. */
    Pipe p;
    put( p.w, "wxyz", 4 );
    p.close_w();
    EXPECT_EQ( qz_io_read( p.r, buf, 10, 20, &sz ), -1 );
    EXPECT_EQ( sz, 4UL );
    EXPECT_EQ( std::memcmp( buf, "wxyz", 4 ), 0 );
  }
  {
    /* Short reads are collected up to the minimum. */
    Pipe p;
    put( p.w, "012", 3 );
    std::thread t = later( [&] { put( p.w, "3456789", 7 ); } );
    EXPECT_EQ( qz_io_read( p.r, buf, 10, 10, &sz ), 0 );
    t.join();
    EXPECT_EQ( sz, 10UL );
    EXPECT_EQ( std::memcmp( buf, "0123456789", 10 ), 0 );
    /* The maximum bounds what is asked: the rest stays in the pipe. */
    put( p.w, "abcdef", 6 );
    EXPECT_EQ( qz_io_read( p.r, buf, 1, 4, &sz ), 0 );
    EXPECT_EQ( sz, 4UL );
    EXPECT_EQ( qz_io_read( p.r, buf, 1, 4, &sz ), 0 );
    EXPECT_EQ( sz, 2UL );
    EXPECT_EQ( std::memcmp( buf, "ef", 2 ), 0 );
  }
  {
    /* A regular file gives everything up to its end at once. */
    TempFile f;
    std::vector<uchar> data = random_bytes( 100, 1 );
    put( f.fd, data.data(), data.size() );
    lseek( f.fd, 0, SEEK_SET );
    std::vector<uchar> got( 1000 );
    EXPECT_EQ( qz_io_read( f.fd, got.data(), 10, got.size(), &sz ), 0 );
    EXPECT_EQ( sz, 100UL );
    EXPECT_EQ( std::memcmp( got.data(), data.data(), 100 ), 0 );
    EXPECT_EQ( qz_io_read( f.fd, got.data(), 1, got.size(), &sz ), -1 );
    EXPECT_EQ( sz, 0UL );
  }

  sz = 99;
  EXPECT_EQ( qz_io_read( -1, buf, 1, 1, &sz ), EBADF );
  EXPECT_EQ( sz, 0UL );
}

void on_signal( int ) {}

/* Sends SIGUSR1 to `target` until `done`, without SA_RESTART, so that a
   blocked read returns EINTR however the two threads interleave. */
struct Interrupter {
  std::atomic<bool> done{ false };
  std::thread t;
  struct sigaction old;
  explicit Interrupter( pthread_t target ) {
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sigemptyset( &sa.sa_mask );
    sa.sa_flags = 0;
    sigaction( SIGUSR1, &sa, &old );
    t = std::thread( [this, target] {
      while( !done ) {
        pthread_kill( target, SIGUSR1 );
        std::this_thread::sleep_for( std::chrono::milliseconds( 5 ) );
      }
    } );
  }
  ~Interrupter() { done = true; t.join(); sigaction( SIGUSR1, &old, nullptr ); }
};

TEST( Io, InterruptedReadIsNotRetried ) {
  char  buf[8];
  ulong sz = 99;
  Pipe  p;
  {
    Interrupter irq( pthread_self() );
    EXPECT_EQ( qz_io_read( p.r, buf, 1, sizeof buf, &sz ), EINTR );
    EXPECT_EQ( sz, 0UL );
  }
  /* Bytes taken before the interruption are not counted. */
  put( p.w, "ab", 2 );
  {
    Interrupter irq( pthread_self() );
    sz = 99;
    EXPECT_EQ( qz_io_read( p.r, buf, 5, sizeof buf, &sz ), EINTR );
    EXPECT_EQ( sz, 0UL );
  }
  EXPECT_EQ( std::memcmp( buf, "ab", 2 ), 0 );
}

TEST( Io, NonBlockingPipe ) {
  Pipe  p( O_NONBLOCK );
  char  buf[8];
  ulong sz = 99;

  /* Nothing to read: EAGAIN with minimum 0 ... */
  EXPECT_EQ( qz_io_read( p.r, buf, 0, sizeof buf, &sz ), EAGAIN );
  EXPECT_EQ( sz, 0UL );
  /* ... and a spin until data comes with a positive minimum. */
  std::thread t = later( [&] { put( p.w, "wxyz", 4 ); } );
  EXPECT_EQ( qz_io_read( p.r, buf, 4, sizeof buf, &sz ), 0 );
  t.join();
  EXPECT_EQ( sz, 4UL );
  EXPECT_EQ( std::memcmp( buf, "wxyz", 4 ), 0 );

  /* Writes: one call with minimum 0 takes what fits, a full pipe gives
     EAGAIN, and a positive minimum spins while a reader drains. */
  int cap = fcntl( p.w, F_SETPIPE_SZ, 4096 );
  ASSERT_GT( cap, 0 );
  std::vector<uchar> big = random_bytes( 3UL * (ulong)cap, 2 );
  EXPECT_EQ( qz_io_write( p.w, big.data(), 0, big.size(), &sz ), 0 );
  EXPECT_EQ( sz, (ulong)cap );
  sz = 99;
  EXPECT_EQ( qz_io_write( p.w, big.data() + cap, 0, 1, &sz ), EAGAIN );
  EXPECT_EQ( sz, 0UL );

  std::vector<uchar> drained;
  std::atomic<bool>  stop{ false };
  std::thread reader( [&] {
    uchar chunk[512];
    while( drained.size() < big.size() && !stop ) {
      long n = read( p.r, chunk, sizeof chunk );
      if( n > 0 ) drained.insert( drained.end(), chunk, chunk + n );
    }
  } );
  ulong rest = big.size() - (ulong)cap;
  int   err  = qz_io_write( p.w, big.data() + cap, rest, rest, &sz );
  if( err ) stop = true;
  EXPECT_EQ( err, 0 );
  EXPECT_EQ( sz, rest );
  reader.join();
  EXPECT_EQ( drained, big );
}

TEST( Io, WriteCountsAndErrors ) {
  ulong sz = 99;
  EXPECT_EQ( qz_io_write( -1, "x", 0, 0, &sz ), 0 );
  EXPECT_EQ( sz, 0UL );
  sz = 99;
  EXPECT_EQ( qz_io_write( -1, "x", 1, 1, &sz ), EBADF );
  EXPECT_EQ( sz, 0UL );

  Pipe p;
  EXPECT_EQ( qz_io_write( p.w, "hello", 5, 5, &sz ), 0 );
  EXPECT_EQ( sz, 5UL );
  char buf[8];
  EXPECT_EQ( read( p.r, buf, sizeof buf ), 5 );

  struct sigaction ign = {}, old;
  ign.sa_handler = SIG_IGN;
  sigaction( SIGPIPE, &ign, &old );
  p.close_r();
  sz = 99;
  EXPECT_EQ( qz_io_write( p.w, "hello", 1, 5, &sz ), EPIPE );
  EXPECT_EQ( sz, 0UL );
  sigaction( SIGPIPE, &old, nullptr );
}

TEST( Io, SizeTruncateSeek ) {
  TempFile f;
  std::vector<uchar> data = random_bytes( 100, 3 );
  put( f.fd, data.data(), data.size() );
  ulong sz = 99;
  EXPECT_EQ( qz_io_sz( f.fd, &sz ), 0 );
  EXPECT_EQ( sz, 100UL );

  EXPECT_EQ( qz_io_truncate( f.fd, 50 ), 0 );
  EXPECT_EQ( file_size( f.fd ), 50UL );
  EXPECT_EQ( qz_io_truncate( f.fd, 1UL << 63 ), EINVAL );
  EXPECT_EQ( qz_io_truncate( f.fd, ~0UL ), EINVAL );
  EXPECT_EQ( file_size( f.fd ), 50UL );
  EXPECT_EQ( qz_io_truncate( f.fd, 0 ), 0 );
  EXPECT_EQ( file_size( f.fd ), 0UL );
  EXPECT_EQ( qz_io_truncate( f.fd, 4096 ), 0 );
  EXPECT_EQ( file_size( f.fd ), 4096UL );

  struct Seek { long off; int type; int ret; ulong idx; };
  static const Seek seeks[] = {
    { 10,  QZ_IO_SEEK_TYPE_SET, 0,      10 },
    { 5,   QZ_IO_SEEK_TYPE_CUR, 0,      15 },
    { -5,  QZ_IO_SEEK_TYPE_END, 0,      4091 },
    { 100, QZ_IO_SEEK_TYPE_END, 0,      4196 },   /* past the end is a position */
    { -1,  QZ_IO_SEEK_TYPE_SET, EINVAL, 0 },
    { 0,   3,                   EINVAL, 0 },
    { 0,   -1,                  EINVAL, 0 },
    { 0,   QZ_IO_SEEK_TYPE_CUR, 0,      4196 },   /* failures left the position */
  };
  for( Seek const & s : seeks ) {
    SCOPED_TRACE( std::to_string( s.off ) + "/" + std::to_string( s.type ) );
    ulong idx = 99;
    EXPECT_EQ( qz_io_seek( f.fd, s.off, s.type, &idx ), s.ret );
    EXPECT_EQ( idx, s.idx );
  }

  Pipe p;
  ulong idx = 99;
  EXPECT_EQ( qz_io_seek( p.r, 0, QZ_IO_SEEK_TYPE_CUR, &idx ), ESPIPE );
  EXPECT_EQ( idx, 0UL );
  sz = 99;
  EXPECT_EQ( qz_io_sz( -1, &sz ), EBADF );
  EXPECT_EQ( sz, 0UL );
  EXPECT_EQ( qz_io_truncate( -1, 0 ), EBADF );
  EXPECT_EQ( qz_io_truncate( p.w, 0 ), EINVAL );
}

TEST( Io, BufferedReadWholeBuffersGoStraight ) {
  std::vector<uchar> data = random_bytes( 200, 4 );
  uchar rbuf[64];
  uchar dst[100];
  {
    /* A file: 64 bytes straight in, then the buffer filled from 36 on. */
    TempFile f;
    put( f.fd, data.data(), data.size() );
    lseek( f.fd, 0, SEEK_SET );
    ulong lo = 0, ready = 0;
    EXPECT_EQ( qz_io_buffered_read( f.fd, dst, 100, rbuf, sizeof rbuf, &lo, &ready ), 0 );
    EXPECT_EQ( std::memcmp( dst, data.data(), 100 ), 0 );
    EXPECT_EQ( lo, 36UL );
    EXPECT_EQ( ready, 28UL );
    EXPECT_EQ( position( f.fd ), 128UL );   /* ready bytes ahead of the stream */
    EXPECT_EQ( std::memcmp( rbuf + lo, data.data() + 100, ready ), 0 );
  }
  {
    /* A pipe holding exactly 100 bytes: the buffer read takes the 36 left. */
    Pipe p;
    put( p.w, data.data(), 100 );
    ulong lo = 0, ready = 0;
    EXPECT_EQ( qz_io_buffered_read( p.r, dst, 100, rbuf, sizeof rbuf, &lo, &ready ), 0 );
    EXPECT_EQ( std::memcmp( dst, data.data(), 100 ), 0 );
    EXPECT_EQ( lo, 36UL );
    EXPECT_EQ( ready, 0UL );
    /* A multiple of the buffer after draining it leaves both cursors 0. */
    put( p.w, data.data(), 128 );
    EXPECT_EQ( qz_io_buffered_read( p.r, dst, 64, rbuf, sizeof rbuf, &lo, &ready ), 0 );
    EXPECT_EQ( lo, 0UL );
    EXPECT_EQ( ready, 0UL );
    EXPECT_EQ( std::memcmp( dst, data.data(), 64 ), 0 );
  }
  /* Served from the buffer alone: no call (a bad descriptor is fine). */
  ulong lo = 3, ready = 10;
  std::memcpy( rbuf, data.data(), 13 );
  EXPECT_EQ( qz_io_buffered_read( -1, dst, 10, rbuf, sizeof rbuf, &lo, &ready ), 0 );
  EXPECT_EQ( lo, 13UL );
  EXPECT_EQ( ready, 0UL );
  EXPECT_EQ( std::memcmp( dst, data.data() + 3, 10 ), 0 );
  EXPECT_EQ( qz_io_buffered_read( -1, dst, 0, rbuf, sizeof rbuf, &lo, &ready ), 0 );
  EXPECT_EQ( lo, 13UL );
  /* A failure drops the cursors. */
  lo = 0; ready = 5;
  EXPECT_EQ( qz_io_buffered_read( -1, dst, 10, rbuf, sizeof rbuf, &lo, &ready ), EBADF );
  EXPECT_EQ( lo, 0UL );
  EXPECT_EQ( ready, 0UL );
}

/* Random reads and skips over a file and over a pipe fed in random pieces,
   against the bytes of the stream, for several buffer sizes; the stream
   ends with -1 and both cursors 0. */
TEST( Io, BufferedReadSkipStream ) {
  struct sigaction ign = {}, old;
  ign.sa_handler = SIG_IGN;
  sigaction( SIGPIPE, &ign, &old );
  std::vector<uchar> data = random_bytes( 200000, 5 );
  for( ulong rbuf_sz : { 1UL, 7UL, 64UL, 4096UL } ) {
    for( int use_pipe = 0; use_pipe < 2; use_pipe++ ) {
      SCOPED_TRACE( std::to_string( rbuf_sz ) + ( use_pipe ? " pipe" : " file" ) );
      std::mt19937 rng( (uint)( rbuf_sz * 2 + (ulong)use_pipe ) );
      TempFile f;
      Pipe     p;
      std::thread writer;
      int fd;
      if( use_pipe ) {
        fd = p.r;
        writer = std::thread( [&] {
          std::mt19937 wr( 99 );
          for( ulong off = 0; off < data.size(); ) {
            ulong n = std::min( (ulong)( wr() % 700 + 1 ), data.size() - off );
            if( write( p.w, data.data() + off, n ) != (long)n ) break;
            off += n;
          }
          p.close_w();
        } );
      } else {
        fd = f.fd;
        put( fd, data.data(), data.size() );
        lseek( fd, 0, SEEK_SET );
      }
      /* Whatever happens below, the writer is let go and joined. */
      struct Joiner {
        Pipe & p; std::thread & t;
        ~Joiner() { p.close_r(); if( t.joinable() ) t.join(); }
      } joiner{ p, writer };

      std::vector<uchar> rbuf( rbuf_sz ), dst( 9000 );
      ulong lo = 0, ready = 0, pos = 0;
      int   err = 0;
      for( int op = 0; op < 100000 && !err; op++ ) {
        ulong n = rng() % 8 ? rng() % 100 : rng() % 5000;
        bool  skip = rng() % 3 == 0;
        if( skip ) err = qz_io_buffered_skip( fd, n, rbuf.data(), rbuf_sz, &lo, &ready );
        else       err = qz_io_buffered_read( fd, dst.data(), n, rbuf.data(), rbuf_sz, &lo, &ready );
        bool past_end = n && pos + n > data.size();
        if( err ) {
          /* Only the end of the stream fails, and only a read, or a skip
             that must read (a pipe). */
          EXPECT_EQ( err, -1 );
          EXPECT_TRUE( past_end );
          EXPECT_TRUE( !skip || use_pipe );
          EXPECT_EQ( lo, 0UL );
          EXPECT_EQ( ready, 0UL );
          break;
        }
        ASSERT_TRUE( !past_end || ( skip && !use_pipe ) ) << "op " << op;
        if( !skip ) { ASSERT_EQ( std::memcmp( dst.data(), data.data() + pos, n ), 0 ) << "op " << op; }
        pos += n;
        ASSERT_LE( lo + ready, rbuf_sz );
        if( !use_pipe ) { ASSERT_EQ( position( fd ), pos + ready ); }
      }
      EXPECT_EQ( err, -1 );
    }
  }
  sigaction( SIGPIPE, &old, nullptr );
}

TEST( Io, BufferedSkip ) {
  std::vector<uchar> data = random_bytes( 1000, 6 );
  uchar rbuf[16];
  /* Within the buffer: no call. */
  ulong lo = 2, ready = 10;
  EXPECT_EQ( qz_io_buffered_skip( -1, 10, rbuf, sizeof rbuf, &lo, &ready ), 0 );
  EXPECT_EQ( lo, 12UL );
  EXPECT_EQ( ready, 0UL );
  EXPECT_EQ( qz_io_buffered_skip( -1, 0, rbuf, sizeof rbuf, &lo, &ready ), 0 );
  EXPECT_EQ( lo, 12UL );
  /* A failed seek other than on a pipe: its error, cursors 0. */
  lo = 2; ready = 10;
  EXPECT_EQ( qz_io_buffered_skip( -1, 11, rbuf, sizeof rbuf, &lo, &ready ), EBADF );
  EXPECT_EQ( lo, 0UL );
  EXPECT_EQ( ready, 0UL );

  {
    /* A file seeks: the buffer is left alone, and a skip past the end
       succeeds while the next read finds the end. */
    TempFile f;
    put( f.fd, data.data(), data.size() );
    lseek( f.fd, 0, SEEK_SET );
    std::memset( rbuf, 0xAA, sizeof rbuf );
    lo = 0; ready = 0;
    EXPECT_EQ( qz_io_buffered_skip( f.fd, 900, rbuf, sizeof rbuf, &lo, &ready ), 0 );
    EXPECT_EQ( position( f.fd ), 900UL );
    for( uchar b : rbuf ) EXPECT_EQ( b, 0xAA );
    EXPECT_EQ( qz_io_buffered_skip( f.fd, 1UL << 40, rbuf, sizeof rbuf, &lo, &ready ), 0 );
    EXPECT_EQ( position( f.fd ), 900UL + ( 1UL << 40 ) );
    uchar dst[4];
    EXPECT_EQ( qz_io_buffered_read( f.fd, dst, 4, rbuf, sizeof rbuf, &lo, &ready ), -1 );
    EXPECT_EQ( file_size( f.fd ), 1000UL );
    /* A seek the file refuses is an error, not a reason to read. */
    lo = 1; ready = 2;
    EXPECT_EQ( qz_io_buffered_skip( f.fd, ~0UL, rbuf, sizeof rbuf, &lo, &ready ), EINVAL );
    EXPECT_EQ( lo, 0UL );
    EXPECT_EQ( ready, 0UL );
  }
  {
    /* A pipe reads and discards through the buffer. */
    Pipe p;
    put( p.w, data.data(), 100 );
    lo = 0; ready = 0;
    EXPECT_EQ( qz_io_buffered_skip( p.r, 30, rbuf, sizeof rbuf, &lo, &ready ), 0 );
    EXPECT_EQ( lo, 0UL );
    EXPECT_EQ( ready, 0UL );
    uchar dst[10];
    EXPECT_EQ( qz_io_buffered_read( p.r, dst, 10, rbuf, sizeof rbuf, &lo, &ready ), 0 );
    EXPECT_EQ( std::memcmp( dst, data.data() + 30, 10 ), 0 );
    /* Past the end of the pipe: -1, cursors 0. */
    p.close_w();
    EXPECT_EQ( qz_io_buffered_skip( p.r, 1000, rbuf, sizeof rbuf, &lo, &ready ), -1 );
    EXPECT_EQ( lo, 0UL );
    EXPECT_EQ( ready, 0UL );
  }
}

TEST( Io, BufferedWrite ) {
  std::vector<uchar> src = random_bytes( 400, 7 );
  uchar wbuf[64];
  {
    TempFile f;
    ulong used = 0;
    /* 10 bytes into an empty buffer: nothing written. */
    EXPECT_EQ( qz_io_buffered_write( f.fd, src.data(), 10, wbuf, sizeof wbuf, &used ), 0 );
    EXPECT_EQ( used, 10UL );
    EXPECT_EQ( file_size( f.fd ), 0UL );
    /* 200 more: 54 fill the buffer, 64 go out, 128 straight, 18 pending. */
    EXPECT_EQ( qz_io_buffered_write( f.fd, src.data() + 10, 200, wbuf, sizeof wbuf, &used ), 0 );
    EXPECT_EQ( used, 18UL );
    EXPECT_EQ( file_bytes( f.fd ), std::vector<uchar>( src.begin(), src.begin() + 192 ) );
    EXPECT_EQ( std::memcmp( wbuf, src.data() + 192, 18 ), 0 );
    /* The caller's flush. */
    ulong sz;
    EXPECT_EQ( qz_io_write( f.fd, wbuf, used, used, &sz ), 0 );
    used = 0;
    EXPECT_EQ( file_bytes( f.fd ), std::vector<uchar>( src.begin(), src.begin() + 210 ) );

    /* A buffer that came in full: 0 bytes write nothing, 1 byte writes it
       out first. */
    std::memcpy( wbuf, src.data() + 210, 64 );
    used = 64;
    EXPECT_EQ( qz_io_buffered_write( -1, src.data(), 0, wbuf, sizeof wbuf, &used ), 0 );
    EXPECT_EQ( used, 64UL );
    EXPECT_EQ( qz_io_buffered_write( f.fd, src.data() + 274, 1, wbuf, sizeof wbuf, &used ), 0 );
    EXPECT_EQ( used, 1UL );
    EXPECT_EQ( file_size( f.fd ), 274UL );
  }
  /* A failed write drops the pending bytes. */
  ulong used = 60;
  EXPECT_EQ( qz_io_buffered_write( -1, src.data(), 10, wbuf, sizeof wbuf, &used ), EBADF );
  EXPECT_EQ( used, 0UL );
  used = 0;
  EXPECT_EQ( qz_io_buffered_write( -1, src.data(), 64, wbuf, sizeof wbuf, &used ), EBADF );
  EXPECT_EQ( used, 0UL );
}

/* Random-sized buffered writes: after every call the file holds exactly
   the accepted bytes less the pending ones, and the buffer never fills. */
TEST( Io, BufferedWriteStream ) {
  std::vector<uchar> src = random_bytes( 30000, 8 );
  for( ulong wbuf_sz : { 1UL, 7UL, 64UL, 4096UL } ) {
    SCOPED_TRACE( wbuf_sz );
    std::mt19937 rng( (uint)wbuf_sz );
    TempFile f;
    std::vector<uchar> wbuf( wbuf_sz );
    ulong used = 0, off = 0;
    while( off < src.size() ) {
      ulong n = std::min( (ulong)( rng() % 3 ? rng() % 200 : rng() % 9000 ), src.size() - off );
      ASSERT_EQ( qz_io_buffered_write( f.fd, src.data() + off, n, wbuf.data(), wbuf_sz, &used ), 0 );
      off += n;
      ASSERT_LT( used, wbuf_sz );
      ASSERT_EQ( file_size( f.fd ), off - used );
    }
    ulong sz;
    ASSERT_EQ( qz_io_write( f.fd, wbuf.data(), used, used, &sz ), 0 );
    EXPECT_EQ( file_bytes( f.fd ), src );
  }
}

TEST( Io, MappedFiles ) {
  int   dummy;
  void * m  = &dummy;
  ulong sz = 99;

  TempFile f;
  /* An empty file maps nothing. */
  EXPECT_EQ( qz_io_mmio_init( f.fd, QZ_IO_MMIO_MODE_READ_ONLY, &m, &sz ), 0 );
  EXPECT_EQ( m, nullptr );
  EXPECT_EQ( sz, 0UL );
  qz_io_mmio_fini( m, sz );

  std::vector<uchar> data = random_bytes( 10000, 9 );
  put( f.fd, data.data(), data.size() );
  for( int mode : { 2, -1, 1000 } ) {
    m = &dummy; sz = 99;
    EXPECT_EQ( qz_io_mmio_init( f.fd, mode, &m, &sz ), EINVAL ) << mode;
    EXPECT_EQ( m, nullptr );
    EXPECT_EQ( sz, 0UL );
  }

  /* Read-only: the file's bytes. */
  EXPECT_EQ( qz_io_mmio_init( f.fd, QZ_IO_MMIO_MODE_READ_ONLY, &m, &sz ), 0 );
  ASSERT_NE( m, nullptr );
  EXPECT_EQ( sz, data.size() );
  EXPECT_EQ( std::memcmp( m, data.data(), sz ), 0 );
  qz_io_mmio_fini( m, sz );

  /* Read-write and shared: stores reach the file, also after close. */
  int fd2 = open( f.path.c_str(), O_RDWR | O_CLOEXEC );
  ASSERT_GE( fd2, 0 );
  EXPECT_EQ( qz_io_mmio_init( fd2, QZ_IO_MMIO_MODE_READ_WRITE, &m, &sz ), 0 );
  close( fd2 );
  ASSERT_NE( m, nullptr );
  ((uchar *)m)[ 5000 ] = (uchar)~data[ 5000 ];
  qz_io_mmio_fini( m, sz );
  EXPECT_EQ( file_bytes( f.fd )[ 5000 ], (uchar)~data[ 5000 ] );

  /* Write access through a read-only descriptor is refused. */
  int ro = open( f.path.c_str(), O_RDONLY | O_CLOEXEC );
  ASSERT_GE( ro, 0 );
  m = &dummy; sz = 99;
  EXPECT_EQ( qz_io_mmio_init( ro, QZ_IO_MMIO_MODE_READ_WRITE, &m, &sz ), EACCES );
  EXPECT_EQ( m, nullptr );
  EXPECT_EQ( sz, 0UL );
  close( ro );

  m = &dummy; sz = 99;
  EXPECT_EQ( qz_io_mmio_init( -1, QZ_IO_MMIO_MODE_READ_ONLY, &m, &sz ), EBADF );
  EXPECT_EQ( m, nullptr );
  EXPECT_EQ( sz, 0UL );
  qz_io_mmio_fini( nullptr, 100 );
}

}
