#ifndef HEADER_qz_src_util_io_qz_io_h
#define HEADER_qz_src_util_io_qz_io_h

/* Descriptor I/O: blocking reads and writes with a minimum and a maximum
   byte count, file size, truncation and seeking, buffered reading, skipping
   and writing through buffers that the caller owns, whole-file mapping, and
   fixed texts for errno values and signal numbers.

   Every operation that returns int returns
     0        success,
     -1       end of file: a read found the end of input before the
              operation was complete (reads and skips only),
     errno    a positive errno value of the system call that failed,
     EPROTO   a call failed, or returned an impossible byte count, while
              errno was 0.
   qz_io_strerror turns each of these into text.  Out-parameters start with
   an underscore.  Nothing here keeps state, allocates or logs, and nothing
   ends the process; the operations are reentrant (a descriptor and its
   buffer cursors belong to one thread at a time).  Bytes moved before a
   failure stay moved even though the count reported is 0. */

#include "../qz_util_base.h"

/* Seek origins of qz_io_seek. */
#define QZ_IO_SEEK_TYPE_SET (0)  /* from the start of the file */
#define QZ_IO_SEEK_TYPE_CUR (1)  /* from the current position */
#define QZ_IO_SEEK_TYPE_END (2)  /* from the end of the file */

/* Access of qz_io_mmio_init. */
#define QZ_IO_MMIO_MODE_READ_ONLY  (0)
#define QZ_IO_MMIO_MODE_READ_WRITE (1)

QZ_PROTOTYPES_BEGIN

/* qz_io_read: reads at least dst_min (<= dst_max) and at most dst_max bytes
   from fd into _dst, asking each read() for everything still wanted.  With
   dst_min 0 it makes exactly one successful read (dst_max 0: none at all).
   Below the minimum, EAGAIN is retried at once (a non-blocking descriptor
   spins until data comes); EINTR is returned like any other error.
   *_dst_sz: the bytes read on success, the bytes read so far at end of file
   (-1), 0 on an error. */
int
qz_io_read( int fd, void * _dst, ulong dst_min, ulong dst_max, ulong * _dst_sz );

/* qz_io_write: writes at least src_min (<= src_max) and at most src_max
   bytes of _src to fd, as qz_io_read reads; a write() of 0 bytes is a
   failure.  *_src_sz: the bytes written on success, 0 on an error. */
int
qz_io_write( int fd, void const * _src, ulong src_min, ulong src_max, ulong * _src_sz );

/* qz_io_sz: the size of the file at fd in *_sz (0 on an error). */
int
qz_io_sz( int fd, ulong * _sz );

/* qz_io_truncate: sets the size of the file at fd to sz; a size above
   2^63-1 gives EINVAL without touching the file. */
int
qz_io_truncate( int fd, ulong sz );

/* qz_io_seek: moves fd's position by rel_off from the origin type
   (QZ_IO_SEEK_TYPE_*; any other value gives EINVAL).  *_idx: the new
   position from the start of the file, 0 on an error. */
int
qz_io_seek( int fd, long rel_off, int type, ulong * _idx );

/* Buffered reading and skipping.  The caller owns the read buffer _rbuf of
   rbuf_sz bytes (at least 1) and keeps two cursors with it between calls:
   *_rbuf_lo, the offset of the first byte read from fd but not yet
   delivered, and *_rbuf_ready, the number of such bytes (lo + ready <=
   rbuf_sz; a new stream starts with both 0).  fd's position is always
   *_rbuf_ready bytes ahead of the stream.  Transfers of at least one buffer
   go straight between fd and the caller's memory in whole multiples of
   rbuf_sz; only the tail passes through the buffer.  On any failure, end of
   file included, both cursors become 0 (buffered bytes are dropped) and the
   destination keeps what was delivered before it. */

/* qz_io_buffered_read: delivers exactly dst_sz stream bytes to _dst. */
int
qz_io_buffered_read( int fd, void * _dst, ulong dst_sz,
                     void * _rbuf, ulong rbuf_sz, ulong * _rbuf_lo, ulong * _rbuf_ready );

/* qz_io_buffered_skip: passes over exactly skip_sz stream bytes, by seeking
   where fd can seek (a skip past the end of a regular file succeeds; the
   next read sees the end) and else by reading into rbuf (overwriting it). */
int
qz_io_buffered_skip( int fd, ulong skip_sz,
                     void * rbuf, ulong rbuf_sz, ulong * _rbuf_lo, ulong * _rbuf_ready );

/* qz_io_buffered_write: accepts all src_sz bytes of _src into the caller's
   write buffer _wbuf of wbuf_sz bytes (at least 1), writing it to fd each
   time it fills; runs of at least one buffer go straight from _src in whole
   multiples of wbuf_sz.  *_wbuf_used counts the bytes pending at the start
   of _wbuf (a new stream starts at 0); every call that accepts bytes leaves
   it below wbuf_sz.  There is no flush: the caller writes the pending bytes
   with qz_io_write and sets the cursor to 0.  src_sz 0 writes nothing.  On
   a failure *_wbuf_used becomes 0 (the pending bytes are dropped). */
int
qz_io_buffered_write( int fd, void const * _src, ulong src_sz,
                      void * _wbuf, ulong wbuf_sz, ulong * _wbuf_used );

/* qz_io_mmio_init: maps the whole file at fd, shared, read-only for
   QZ_IO_MMIO_MODE_READ_ONLY and read-write for QZ_IO_MMIO_MODE_READ_WRITE
   (any other mode: EINVAL).  _mmio is the address of a void * that receives
   the mapping, *_mmio_sz its size.  An empty file maps nothing and gives
   NULL and 0 with result 0; an error gives NULL and 0 and leaves nothing
   mapped.  The mapping stays valid after fd is closed. */
int
qz_io_mmio_init( int fd, int mode, void * _mmio, ulong * _mmio_sz );

/* qz_io_mmio_fini: removes a mapping of qz_io_mmio_init; does nothing for
   NULL or a size of 0. */
void
qz_io_mmio_fini( void const * mmio, ulong mmio_sz );

/* qz_io_strerror: a fixed text for a result of the operations above or any
   errno value: "end-of-file" for every negative value, "success" for 0,
   the symbolic name and a description for the errno values of Linux on
   x86-64 that have one ("ENOENT-no such file or directory"), "unknown" for
   every other value.  Never NULL; the text lives as long as the process.
   The texts do not depend on the locale. */
char const *
qz_io_strerror( int err );

/* qz_io_strsignal: a fixed text for a signal number: "success" for 0, the
   name and a description for signals 1 to 31 ("SIGSEGV-Segmentation
   fault"), "unknown" for every other value.  Safe in a signal handler. */
char const *
qz_io_strsignal( int sig );

QZ_PROTOTYPES_END

#endif /* HEADER_qz_src_util_io_qz_io_h */
