#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "qz_log_private.h"
#include "../io/qz_io.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <unistd.h>

#define MAPS_BUF_SZ 4096UL

/* What the region [lo,hi) that holds the caller's stack says about a stack
   of stack_sz bytes: the region itself when its size matches; on the main
   thread, whose mapping grows on demand up to the limit, the stack_sz bytes
   that end where the region ends; otherwise nothing (0, 0). */
static void
_log_stack_region( ulong lo, ulong hi, ulong stack_sz, ulong * _stack0, ulong * _stack1 ) {
  ulong sz = hi - lo;
  if( sz == stack_sz ) {
    *_stack0 = lo;
    *_stack1 = hi;
  } else if( sz < stack_sz && qz_log_group_id() == qz_log_tid() ) {
    *_stack0 = hi - stack_sz;
    *_stack1 = hi;
  } else {
    QZ_LOG_WARNING(( "unexpected caller stack memory region size (got %lu bytes, expected %lu bytes)", sz, stack_sz ));
  }
}

extern "C" {

ulong
qz_log_private_main_stack_sz( void ) {
  struct rlimit rl;
  if( getrlimit( RLIMIT_STACK, &rl ) ) {
    int err = errno;
    QZ_LOG_WARNING(( "qz_log: getrlimit failed (%i-%s)", err, qz_io_strerror( err ) ));
    return 0UL;
  }
  if( rl.rlim_cur > rl.rlim_max || rl.rlim_cur == RLIM_INFINITY ) {
    QZ_LOG_WARNING(( "qz_log: unexpected stack limits (rlim_cur %lu, rlim_max %lu)",
                     (ulong)rl.rlim_cur, (ulong)rl.rlim_max ));
    return 0UL;
  }
  return (ulong)rl.rlim_cur;
}

/* Not instrumented: the probe must be a local on the thread's own stack,
   never in a sanitizer's stand-in frame. */
QZ_FN_UNSANITIZED void
qz_log_private_stack_discover( ulong stack_sz, ulong * _stack0, ulong * _stack1 ) {
  *_stack0 = 0UL;
  *_stack1 = 0UL;
  if( !stack_sz ) return;

  volatile char probe = 0;
  ulong addr = (ulong)&probe;

  int fd = open( "/proc/self/maps", O_RDONLY | O_CLOEXEC );
  if( fd == -1 ) {
    int err = errno;
    QZ_LOG_WARNING(( "open( \"/proc/self/maps\" ) failed (%i-%s)", err, qz_io_strerror( err ) ));
    return;
  }

  /* Each line of the map starts with its region, "lo-hi" in hexadecimal.
     Lines are read in chunks; an unfinished line moves to the front of the
     buffer before the next chunk. */
  char  buf[ MAPS_BUF_SZ ];
  ulong kept = 0UL;
  for(;;) {
    ulong room = MAPS_BUF_SZ - 1UL - kept;
    long  n    = room ? (long)read( fd, buf + kept, room ) : 0L;
    if( n < 0L ) {
      int err = errno;
      QZ_LOG_WARNING(( "read( \"/proc/self/maps\" ) failed (%i-%s)", err, qz_io_strerror( err ) ));
      break;
    }
    if( !n ) break;

    char * end  = buf + kept + (ulong)n;
    char * line = buf;
    *end = '\0';
    for( char * nl; ( nl = (char *)memchr( line, '\n', (ulong)( end - line ) ) ); line = nl + 1 ) {
      *nl = '\0';
      ulong lo, hi;
      if( sscanf( line, "%lx-%lx", &lo, &hi ) == 2 && lo <= addr && addr < hi ) {
        _log_stack_region( lo, hi, stack_sz, _stack0, _stack1 );
        (void)close( fd );
        return;
      }
    }
    kept = (ulong)( end - line );
    memmove( buf, line, kept );
  }

  QZ_LOG_WARNING(( "unable to find stack size around address 0x%lx", addr ));
  (void)close( fd );
}

}
