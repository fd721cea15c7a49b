#include "tile_test.h"

#include "util/log/qz_log.h"

#include <sched.h>
#include <sys/resource.h>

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

} // namespace qz_tile_test
