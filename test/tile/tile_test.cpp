/*
 * Probes the host's CPU affinity and priority rights, and prepares death tests and stderr checks.
 * StderrCapture swaps descriptor 2 on construction and restores it on destruction, so captures
 * must nest. Probes that would alter a thread run on a throwaway one.
 */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "tile_test.h"

#include "util/log/qz_log.h"

#include <sched.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <thread>

namespace qz_tile_test {

std::vector<unsigned long>
allowed_cpus() {
  cpu_set_t sys;
  CPU_ZERO( &sys );
  if( sched_getaffinity( 0, sizeof sys, &sys ) ) return {};
  std::vector<unsigned long> cpus;
  for( unsigned long i = 0; i < CPU_SETSIZE; i++ ) if( CPU_ISSET( i, &sys ) ) cpus.push_back( i );
  return cpus;
}

std::string
re( std::string const & s ) {
  std::string out;
  for( char c : s ) {
    if( std::string( "\\^$.|?*+()[]{}" ).find( c ) != std::string::npos ) out += '\\';
    out += c;
  }
  return out;
}

void
quiet_deaths() {
  struct rlimit none = { 0, 0 };
  setrlimit( RLIMIT_CORE, &none );
  qz_log_level_core_set( QZ_LOG_LEVEL_EMERG + 1 );
}

StderrCapture::StderrCapture() {
  // Text already buffered must reach the old stderr, not the capture.
  fflush( stderr );
  fd    = memfd_create( "qz_tile_test_capture", MFD_CLOEXEC );
  saved = dup( 2 );
  dup2( fd, 2 );
}

StderrCapture::~StderrCapture() {
  dup2( saved, 2 );
  close( saved );
  close( fd );
}

std::string
StderrCapture::take() {
  std::string out;
  char buf[ 4096 ];
  ssize_t n;
  lseek( fd, 0, SEEK_SET );
  while( ( n = read( fd, buf, sizeof buf ) ) > 0 ) out.append( buf, (size_t)n );
  if( ftruncate( fd, 0 ) ) {}
  // Descriptor 2 shares this offset through dup2, and truncating does not move it; without the
  // rewind the next write would leave a gap of zero bytes.
  lseek( fd, 0, SEEK_SET );
  return out;
}

size_t
count( std::string const & text, std::string const & needle ) {
  size_t n = 0;
  // Matches do not overlap: "aa" occurs once in "aaa". The needle must not be empty.
  for( size_t at = text.find( needle ); at != std::string::npos; at = text.find( needle, at + needle.size() ) ) n++;
  return n;
}

void
on_new_thread( std::function<void()> const & body ) {
  std::thread t( body );
  t.join();
}

bool
can_raise_priority() {
  bool ok = false;
  // On Linux this changes only the calling thread, so the caller keeps its nice value.
  on_new_thread( [&] { ok = !setpriority( PRIO_PROCESS, 0, -19 ); } );
  return ok;
}

} // namespace qz_tile_test
