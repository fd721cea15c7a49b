#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "qz_tile_private.h"
#include "../cstr/qz_cstr.h"
#include "../io/qz_io.h"
#include "../log/qz_log.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

/* The hyperthread sibling of a CPU, from the kernel's topology in sysfs.
   Runs only while the tile CPU list is parsed at boot. */

extern "C" {

ulong
qz_tile_private_sibling_idx( ulong cpu_idx ) {
  char path[ PATH_MAX ];
  QZ_TEST( qz_cstr_printf_check( path, PATH_MAX, NULL,
                                 "/sys/devices/system/cpu/cpu%lu/topology/thread_siblings_list", cpu_idx ) );

  int fd = open( path, O_RDONLY | O_CLOEXEC );
  if( QZ_UNLIKELY( fd<0 ) ) QZ_LOG_ERR(( "open( \"%s\" ) failed (%i-%s)", path, errno, qz_io_strerror( errno ) ));

  /* One read of at most 1023 bytes of text; a file that fills the whole
     buffer is refused rather than parsed cut. */
  char text[ 1024 ];
  qz_memset( text, 0, sizeof text );
  long rsz = (long)read( fd, text, sizeof text );
  if( QZ_UNLIKELY( rsz<0L ) ) QZ_LOG_ERR(( "read( \"%s\" ) failed (%i-%s)", path, errno, qz_io_strerror( errno ) ));
  if( QZ_UNLIKELY( rsz==(long)sizeof text ) ) QZ_LOG_ERR(( "read( \"%s\" ) failed: buffer too small", path ));

  if( QZ_UNLIKELY( close( fd ) ) ) QZ_LOG_ERR(( "close( \"%s\" ) failed (%i-%s)", path, errno, qz_io_strerror( errno ) ));

  /* A pair reads "a,b\n"; a single CPU ("5\n") or a range ("0-1\n") has no
     comma and no sibling in this form. */
  char * comma = strchr( text, ',' );
  if( !comma ) return ULONG_MAX;
  *comma = '\0';

  char * lo_txt = text;
  char * end;
  errno = 0;
  ulong lo = strtoul( lo_txt, &end, 10 );
  if( QZ_UNLIKELY( end!=comma || errno==EINVAL || errno==ERANGE ) )
    QZ_LOG_ERR(( "failed to parse cpu siblings list of cpu%lu `%s`", cpu_idx, lo_txt ));

  char * hi_txt = comma + 1;
  errno = 0;
  ulong hi = strtoul( hi_txt, &end, 10 );
  if( QZ_UNLIKELY( *end!='\n' || errno==EINVAL || errno==ERANGE ) )
    QZ_LOG_ERR(( "failed to parse cpu siblings list of cpu%lu `%s`", cpu_idx, hi_txt ));

  if( cpu_idx==lo ) return hi;
  if( cpu_idx==hi ) return lo;
  QZ_LOG_ERR(( "failed to find sibling of cpu%lu", cpu_idx ));
}

}
