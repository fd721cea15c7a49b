#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "qz_io.h"
#include "../bits/qz_bits.h"

#include <errno.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

/* The largest count read(), write() and lseek() can report. */
#define IO_STEP_MAX ( (ulong)LONG_MAX )

/* The result of a call that failed: errno, or EPROTO where errno says
   nothing. */
static inline int
io_err( void ) {
  return errno ? errno : EPROTO;
}

/* The blocking loop shared by qz_io_read and qz_io_write: calls xfer on
   fd for everything still wanted until at least min bytes moved.  A read
   of 0 bytes is end of file; a write of 0 bytes is a failure. */
template< typename Buf, typename Xfer >
static inline int
io_xfer( int fd, Buf buf, ulong min, ulong max, ulong * _sz, int is_read, Xfer xfer ) {
  if( !max ) { *_sz = 0UL; return 0; }
  ulong cnt = 0UL;
  for(;;) {
    ulong want = qz_ulong_min( max - cnt, IO_STEP_MAX );
    errno = 0;
    long  n    = (long)xfer( fd, buf + cnt, want );
    if( QZ_LIKELY( n > 0L && (ulong)n <= want ) ) {
      cnt += (ulong)n;
      if( cnt >= min ) break;
      continue;
    }
    if( !n && is_read ) { *_sz = cnt; return -1; }
    /* Failed, wrote nothing, or an impossible count. */
    if( cnt < min && n < 0L && errno==EAGAIN ) continue;
    *_sz = 0UL;
    return io_err();
  }
  *_sz = cnt;
  return 0;
}

extern "C" {

int
qz_io_read( int fd, void * _dst, ulong dst_min, ulong dst_max, ulong * _dst_sz ) {
  return io_xfer( fd, (uchar *)_dst, dst_min, dst_max, _dst_sz, 1, read );
}

int
qz_io_write( int fd, void const * _src, ulong src_min, ulong src_max, ulong * _src_sz ) {
  return io_xfer( fd, (uchar const *)_src, src_min, src_max, _src_sz, 0, write );
}

int
qz_io_sz( int fd, ulong * _sz ) {
  struct stat st;
  errno = 0;
  if( QZ_UNLIKELY( fstat( fd, &st ) || st.st_size < 0 ) ) { *_sz = 0UL; return io_err(); }
  *_sz = (ulong)st.st_size;
  return 0;
}

int
qz_io_truncate( int fd, ulong sz ) {
  if( QZ_UNLIKELY( sz > IO_STEP_MAX ) ) return EINVAL;
  errno = 0;
  if( QZ_UNLIKELY( ftruncate( fd, (off_t)sz ) ) ) return io_err();
  return 0;
}

int
qz_io_seek( int fd, long rel_off, int type, ulong * _idx ) {
  static int const whence[3] = { SEEK_SET, SEEK_CUR, SEEK_END };
  if( QZ_UNLIKELY( (uint)type > 2U ) ) { *_idx = 0UL; return EINVAL; }
  errno = 0;
  off_t idx = lseek( fd, (off_t)rel_off, whence[ type ] );
  if( QZ_UNLIKELY( idx < 0 ) ) { *_idx = 0UL; return io_err(); }
  *_idx = (ulong)idx;
  return 0;
}

int
qz_io_buffered_read( int fd, void * _dst, ulong dst_sz,
                     void * _rbuf, ulong rbuf_sz, ulong * _rbuf_lo, ulong * _rbuf_ready ) {
  if( !dst_sz ) return 0;
  uchar * dst  = (uchar *)_dst;
  uchar * rbuf = (uchar *)_rbuf;
  ulong   r    = dst_sz;

  /* Buffered bytes first. */
  ulong ready = *_rbuf_ready;
  if( ready ) {
    ulong c = qz_ulong_min( r, ready );
    qz_memcpy( dst, rbuf + *_rbuf_lo, c );
    if( c==r ) { *_rbuf_lo += c; *_rbuf_ready = ready - c; return 0; }
    dst += c;
    r   -= c;
  }

  ulong got;
  int   err;
  /* Whole buffers straight into the destination. */
  if( r >= rbuf_sz ) {
    ulong b = rbuf_sz * ( r / rbuf_sz );
    err = qz_io_read( fd, dst, b, b, &got );
    if( QZ_UNLIKELY( err ) ) goto fail;
    dst += b;
    r   -= b;
    if( !r ) { *_rbuf_lo = 0UL; *_rbuf_ready = 0UL; return 0; }
  }

  /* The tail through the buffer, reading ahead as far as it holds. */
  err = qz_io_read( fd, rbuf, r, rbuf_sz, &got );
  if( QZ_UNLIKELY( err ) ) goto fail;
  qz_memcpy( dst, rbuf, r );
  *_rbuf_lo    = r;
  *_rbuf_ready = got - r;
  return 0;

fail:
  *_rbuf_lo    = 0UL;
  *_rbuf_ready = 0UL;
  return err;
}

int
qz_io_buffered_skip( int fd, ulong skip_sz,
                     void * rbuf, ulong rbuf_sz, ulong * _rbuf_lo, ulong * _rbuf_ready ) {
  ulong ready = *_rbuf_ready;
  if( skip_sz <= ready ) {
    *_rbuf_lo    += skip_sz;
    *_rbuf_ready  = ready - skip_sz;
    return 0;
  }

  int   err = 0;
  ulong r   = skip_sz - ready;
  while( r ) {
    ulong step = qz_ulong_min( r, IO_STEP_MAX );
    errno = 0;
    if( QZ_LIKELY( lseek( fd, (off_t)step, SEEK_CUR ) >= 0 ) ) { r -= step; continue; }
    if( errno!=ESPIPE ) { err = io_err(); goto done; }

    /* Not seekable: read and discard. */
    while( r ) {
      ulong want = qz_ulong_min( r, rbuf_sz );
      ulong got;
      err = qz_io_read( fd, rbuf, want, want, &got );
      if( err==EAGAIN ) continue;
      if( QZ_UNLIKELY( err ) ) goto done;
      r -= got;
    }
  }

done:
  *_rbuf_lo    = 0UL;
  *_rbuf_ready = 0UL;
  return err;
}

int
qz_io_buffered_write( int fd, void const * _src, ulong src_sz,
                      void * _wbuf, ulong wbuf_sz, ulong * _wbuf_used ) {
  if( !src_sz ) return 0;
  uchar const * src  = (uchar const *)_src;
  uchar       * wbuf = (uchar *)_wbuf;
  ulong         r    = src_sz;
  ulong         used = *_wbuf_used;
  ulong         put;
  int           err;

  /* Top up the pending bytes; write the buffer out once it is full. */
  if( used ) {
    ulong c = qz_ulong_min( wbuf_sz - used, r );
    qz_memcpy( wbuf + used, src, c );
    used += c;
    src  += c;
    r    -= c;
    if( used==wbuf_sz ) {
      err = qz_io_write( fd, wbuf, wbuf_sz, wbuf_sz, &put );
      if( QZ_UNLIKELY( err ) ) goto fail;
      used = 0UL;
    }
    if( !r ) { *_wbuf_used = used; return 0; }
  }

  /* Empty buffer: whole buffers straight from the source, the rest kept. */
  if( r >= wbuf_sz ) {
    ulong b = wbuf_sz * ( r / wbuf_sz );
    err = qz_io_write( fd, src, b, b, &put );
    if( QZ_UNLIKELY( err ) ) goto fail;
    src += b;
    r   -= b;
  }
  qz_memcpy( wbuf, src, r );
  *_wbuf_used = r;
  return 0;

fail:
  *_wbuf_used = 0UL;
  return err;
}

int
qz_io_mmio_init( int fd, int mode, void * _mmio, ulong * _mmio_sz ) {
  void ** mmio = (void **)_mmio;
  *mmio     = NULL;
  *_mmio_sz = 0UL;
  if( QZ_UNLIKELY( (uint)mode > 1U ) ) return EINVAL;

  ulong sz;
  int   err = qz_io_sz( fd, &sz );
  if( QZ_UNLIKELY( err ) ) return err;
  if( !sz ) return 0;

  int prot = mode==QZ_IO_MMIO_MODE_READ_WRITE ? ( PROT_READ | PROT_WRITE ) : PROT_READ;
  errno = 0;
  void * p = mmap( NULL, sz, prot, MAP_SHARED, fd, 0 );
  if( QZ_UNLIKELY( p==MAP_FAILED ) ) return io_err();
  if( QZ_UNLIKELY( !p ) ) {
    /* Mapped at address 0, which reads as "nothing": do not keep it. */
    munmap( p, sz );
    return EPROTO;
  }
  *mmio     = p;
  *_mmio_sz = sz;
  return 0;
}

void
qz_io_mmio_fini( void const * mmio, ulong mmio_sz ) {
  if( !mmio || !mmio_sz ) return;
  munmap( (void *)mmio, mmio_sz );
}

}
