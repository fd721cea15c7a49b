/*
 * Stands between the library and its own qz_numa_* wrappers, so that a test can make a chosen call
 * fail or read back what was asked for. A test adds plans through fail(), runs the code and then
 * looks at the counters and records; reset() starts the numbering again. This is plain global
 * state without a lock, so concurrent callers must be serialised elsewhere.
 */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "numa_fault.h"

#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>

namespace numa_fault {

ulong calls[ CALL_CNT ];
bool  status_forced = false;
int   status_force  = 0;
void *             first_lock = nullptr;
std::vector<ulong> query_cnts;

struct Plan { Call call; ulong nth; int err; };
static std::vector<Plan> plans;

void
fail( Call call, ulong nth, int err ) {
  plans.push_back( Plan{ call, nth, err } );
}

void
reset() {
  for( ulong & c : calls ) c = 0UL;
  plans.clear();
  status_forced = false;
  first_lock    = nullptr;
  query_cnts.clear();
}

/* Counts the call; true when it is the one to fail (errno then set). */
static bool
failing( Call call ) {
  // The number is taken before the increment and so starts at 0: with a plan { MBIND, 2, EIO }
  // calls 0 and 1 pass and the third one fails.
  ulong n = calls[ call ]++;
  for( Plan const & p : plans ) {
    if( p.call!=call || p.nth!=n ) continue;
    errno = p.err;
    return true;
  }
  return false;
}

/* The library's own definition of a wrapper. */
template< typename F >
static F
next( char const * name ) {
  // RTLD_NEXT searches the objects after this one; an ordinary lookup could find the wrapper
  // defined here and recurse without end.
  void * f = dlsym( RTLD_NEXT, name );
  if( !f ) abort();
  return (F)f;
}

} // namespace numa_fault

using namespace numa_fault;

extern "C" {

int
qz_numa_mlock( void const * addr, ulong len ) {
  static auto real = next< int (*)( void const *, ulong ) >( "qz_numa_mlock" );
  if( !first_lock ) first_lock = (void *)addr;
  return failing( MLOCK ) ? -1 : real( addr, len );
}

long
qz_numa_get_mempolicy( int * mode, ulong * nodemask, ulong maxnode, void * addr, uint flags ) {
  static auto real = next< long (*)( int *, ulong *, ulong, void *, uint ) >( "qz_numa_get_mempolicy" );
  return failing( GET_MEMPOLICY ) ? -1L : real( mode, nodemask, maxnode, addr, flags );
}

long
qz_numa_set_mempolicy( int mode, ulong const * nodemask, ulong maxnode ) {
  static auto real = next< long (*)( int, ulong const *, ulong ) >( "qz_numa_set_mempolicy" );
  return failing( SET_MEMPOLICY ) ? -1L : real( mode, nodemask, maxnode );
}

long
qz_numa_mbind( void * addr, ulong len, int mode, ulong const * nodemask, ulong maxnode, uint flags ) {
  static auto real = next< long (*)( void *, ulong, int, ulong const *, ulong, uint ) >( "qz_numa_mbind" );
  return failing( MBIND ) ? -1L : real( addr, len, mode, nodemask, maxnode, flags );
}

long
qz_numa_move_pages( int pid, ulong count, void ** pages, int const * nodes, int * status, int flags ) {
  static auto real = next< long (*)( int, ulong, void **, int const *, int *, int ) >( "qz_numa_move_pages" );
  // Recorded before the failure check, so a query that is made to fail leaves its count too.
  query_cnts.push_back( count );
  if( failing( MOVE_PAGES ) ) return -1L;
  long r = real( pid, count, pages, nodes, status, flags );
  if( !r && status_forced ) for( ulong i=0UL; i<count; i++ ) status[ i ] = status_force;
  return r;
}

}
