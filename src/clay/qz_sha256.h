#ifndef HEADER_qz_src_clay_qz_sha256_h
#define HEADER_qz_src_clay_qz_sha256_h

/* SHA-256 (FIPS 180-4): 64-byte blocks, big-endian message words, the
   standard padding with a 64-bit big-endian bit count, and a 32-byte digest
   holding the eight state words in big-endian byte order.

   Two forms:
   - a hasher object in caller memory (QZ_SHA256_FOOTPRINT bytes aligned to
     QZ_SHA256_ALIGN), formatted with qz_sha256_new, validated with
     qz_sha256_join, released with qz_sha256_leave and qz_sha256_delete, and
     fed with qz_sha256_init, any number of qz_sha256_append and
     qz_sha256_fini;
   - one-shot operations that need no object: qz_sha256_hash and
     qz_sha256_hash_32_repeated.

   Nothing here allocates, keeps global state or ends the process.  The
   object management operations log a WARNING and return NULL on bad memory;
   the hashing operations check nothing (lengths count modulo 2^64 bits).
   Data and digest buffers need no alignment.  An object belongs to one
   thread at a time; the one-shot operations may run on any number of
   threads at once. */

#include "../util/bits/qz_bits.h"
#include "qz_sha256_constants.h"

#define QZ_SHA256_ALIGN           (128UL)
#define QZ_SHA256_FOOTPRINT       (128UL)
#define QZ_SHA256_LG_HASH_SZ      (5)
#define QZ_SHA256_HASH_SZ         (32UL)
#define QZ_SHA256_LG_BLOCK_SZ     (6)
#define QZ_SHA256_BLOCK_SZ        (64UL)
#define QZ_SHA256_PRIVATE_BUF_MAX QZ_SHA256_BLOCK_SZ
#define QZ_SHA256_MAGIC           (0xC1A75A2560B7E5ECUL)

/* The hasher object.  It holds no pointers, so it may be copied or placed in
   shared memory. */
struct __attribute__((aligned(QZ_SHA256_ALIGN))) qz_sha256_private {
  uchar buf[ QZ_SHA256_PRIVATE_BUF_MAX ]; /* bytes of the incomplete block */
  uint  state[ 8 ];                       /* a..h; after fini the digest bytes */
  ulong magic;                            /* QZ_SHA256_MAGIC while formatted */
  ulong buf_used;                         /* bytes held in buf, 0..63 */
  ulong bit_cnt;                          /* message length in bits, mod 2^64 */
};

typedef struct qz_sha256_private qz_sha256_t;

QZ_STATIC_ASSERT( sizeof(qz_sha256_t)==QZ_SHA256_FOOTPRINT,     qz_sha256_footprint );
QZ_STATIC_ASSERT( __alignof__(qz_sha256_t)==QZ_SHA256_ALIGN,    qz_sha256_align     );
QZ_STATIC_ASSERT( offsetof(qz_sha256_t, state)==64UL,           qz_sha256_state_offset );
QZ_STATIC_ASSERT( offsetof(qz_sha256_t, magic)==96UL,           qz_sha256_magic_offset );
QZ_STATIC_ASSERT( offsetof(qz_sha256_t, buf_used)==104UL,       qz_sha256_buf_used_offset );
QZ_STATIC_ASSERT( offsetof(qz_sha256_t, bit_cnt)==112UL,        qz_sha256_bit_cnt_offset );

QZ_PROTOTYPES_BEGIN

/* qz_sha256_align: the alignment of a hasher object, 128 bytes. */
QZ_FN_CONST ulong qz_sha256_align( void );

/* qz_sha256_footprint: the size of a hasher object, 128 bytes. */
QZ_FN_CONST ulong qz_sha256_footprint( void );

/* qz_sha256_new: formats the qz_sha256_footprint() bytes at shmem (aligned
   to qz_sha256_align()) as a hasher object: clears them and stamps the
   magic.  The hash is not started; call qz_sha256_init before the first
   append.  Returns shmem, or NULL with a WARNING ("NULL shmem",
   "misaligned shmem") when shmem is NULL or misaligned, in which case the
   memory is left untouched.  The memory stays the caller's. */
void * qz_sha256_new( void * shmem );

/* qz_sha256_join: checks that shsha is a formatted hasher object and
   returns it as one.  Returns NULL with a WARNING when shsha is NULL
   ("NULL shsha"), misaligned ("misaligned shsha") or not formatted ("bad
   magic").  Writes nothing. */
qz_sha256_t * qz_sha256_join( void * shsha );

/* qz_sha256_leave: ends the caller's use of a joined object and returns sha
   unchanged; sha NULL gives a WARNING ("NULL sha") and NULL.  Writes
   nothing. */
void * qz_sha256_leave( qz_sha256_t * sha );

/* qz_sha256_delete: unformats the object at shsha (clears its magic; the
   other bytes keep their contents) and returns shsha, after which the
   memory is the caller's again.  The same tests and warnings as
   qz_sha256_join, each returning NULL. */
void * qz_sha256_delete( void * shsha );

/* qz_sha256_init: starts a new message on a joined object (from any state:
   not started, hashing or finished).  Returns sha. */
qz_sha256_t * qz_sha256_init( qz_sha256_t * sha );

/* qz_sha256_append: adds the sz bytes at _data to the message.  Whole blocks
   are compressed straight from _data; only a trailing partial block is
   copied into the object.  sz 0 reads and changes nothing (_data may then be
   NULL).  Splitting a message into appends of any sizes gives the same
   digest.  Returns sha. */
qz_sha256_t * qz_sha256_append( qz_sha256_t * sha, void const * _data, ulong sz );

/* qz_sha256_fini: pads the message, writes its 32-byte digest to _hash and
   returns _hash.  The object then holds the digest in its state and must be
   initialised again (qz_sha256_init) before it hashes another message. */
void * qz_sha256_fini( qz_sha256_t * sha, void * _hash );

/* qz_sha256_hash: writes the 32-byte digest of the sz bytes at _data to
   _hash and returns _hash, without an object.  The digest is written only
   after all input has been read, so _hash may overlap _data. */
void * qz_sha256_hash( void const * _data, ulong sz, void * _hash );

/* qz_sha256_hash_32_repeated: applies SHA-256 cnt times to the 32 bytes at
   _data (each round hashes the previous 32-byte digest), writes the result
   to _hash and returns _hash.  cnt 0 copies the 32 bytes; _hash may be
   _data. */
void * qz_sha256_hash_32_repeated( void const * _data, void * _hash, ulong cnt );

QZ_PROTOTYPES_END

#endif /* HEADER_qz_src_clay_qz_sha256_h */
