/*
 * Computes SHA-256 digests, either step by step in a caller-supplied object or in one call on the
 * stack. Memory is formatted by new and checked by join; then init, a run of appends and fini give
 * one digest, and another init starts the next. Append compresses whole blocks straight from the
 * input and keeps a remainder of fewer than 64 bytes in the object, which fini pads. The one-call
 * hash shares that padding step, while the repeated 32-byte hash lays out its fixed padding
 * itself.
 */
#include "qz_sha256.h"
#include "../util/log/qz_log.h"

/* The compression function in use: 0 is the scalar one below. */
#ifndef QZ_SHA256_CORE_IMPL
#define QZ_SHA256_CORE_IMPL 0
#endif

/* Round constants K: the first 32 bits of the fractional parts of the cube
   roots of the first 64 primes. */
static uint const qz_sha256_K[ 64 ] = {
  0x428a2f98U, 0x71374491U, 0xb5c0fbcfU, 0xe9b5dba5U, 0x3956c25bU, 0x59f111f1U, 0x923f82a4U, 0xab1c5ed5U,
  0xd807aa98U, 0x12835b01U, 0x243185beU, 0x550c7dc3U, 0x72be5d74U, 0x80deb1feU, 0x9bdc06a7U, 0xc19bf174U,
  0xe49b69c1U, 0xefbe4786U, 0x0fc19dc6U, 0x240ca1ccU, 0x2de92c6fU, 0x4a7484aaU, 0x5cb0a9dcU, 0x76f988daU,
  0x983e5152U, 0xa831c66dU, 0xb00327c8U, 0xbf597fc7U, 0xc6e00bf3U, 0xd5a79147U, 0x06ca6351U, 0x14292967U,
  0x27b70a85U, 0x2e1b2138U, 0x4d2c6dfcU, 0x53380d13U, 0x650a7354U, 0x766a0abbU, 0x81c2c92eU, 0x92722c85U,
  0xa2bfe8a1U, 0xa81a664bU, 0xc24b8b70U, 0xc76c51a3U, 0xd192e819U, 0xd6990624U, 0xf40e3585U, 0x106aa070U,
  0x19a4c116U, 0x1e376c08U, 0x2748774cU, 0x34b0bcb5U, 0x391c0cb3U, 0x4ed8aa4aU, 0x5b9cca4fU, 0x682e6ff3U,
  0x748f82eeU, 0x78a5636fU, 0x84c87814U, 0x8cc70208U, 0x90befffaU, 0xa4506cebU, 0xbef9a3f7U, 0xc67178f2U,
};

// The format reads words big-endian, so the swap suits a little-endian host: bytes 01 02 03 04
// load as 0x04030201 and become 0x01020304. Copying instead of dereferencing a uint pointer allows
// p any alignment, which matters because append passes caller data directly.
static inline uint
_sha256_load_be( uchar const * p ) {
  uint w;
  qz_memcpy( &w, p, 4UL );
  return qz_uint_bswap( w );
}

// Mirror of the load; the copy again permits an unaligned destination such as the caller's hash
// buffer.
static inline void
_sha256_store_be( uchar * p, uint w ) {
  w = qz_uint_bswap( w );
  qz_memcpy( p, &w, 4UL );
}

/* The message schedule in a rolling window of its last 16 words: slot i
   (0 to 15) holds W[t-16] and becomes
   W[t] = sigma1(W[t-2]) + W[t-7] + sigma0(W[t-15]) + W[t-16]. */
#define _SHA256_SCHED( w, i ) do {                                             \
    uint _w15 = (w)[ ( (i) +  1 ) & 15 ];                                      \
    uint _w2  = (w)[ ( (i) + 14 ) & 15 ];                                      \
    (w)[ (i) & 15 ] += ( qz_uint_rotate_right( _w2, 17 ) ^ qz_uint_rotate_right( _w2, 19 ) ^ ( _w2 >> 10 ) ) \
                     + (w)[ ( (i) + 9 ) & 15 ]                                 \
                     + ( qz_uint_rotate_right( _w15, 7 ) ^ qz_uint_rotate_right( _w15, 18 ) ^ ( _w15 >> 3 ) ); \
  } while(0)

/* One round on the working variables named in rotated order, so that no
   variable moves: d and h are the only ones written.  Ch is split into its
   two disjoint halves, (e AND f) + (NOT e AND g), which shortens the chain
   through e.  Maj(a,b,c) = b XOR ((a XOR b) AND (b XOR c)), and this
   round's a XOR b is the next round's b XOR c, carried in bc. */
#define _SHA256_ROUND( a, b, c, d, e, f, g, h, wk ) do {                       \
    uint _t1 = h + ( qz_uint_rotate_right( e, 6 ) ^ qz_uint_rotate_right( e, 11 ) ^ qz_uint_rotate_right( e, 25 ) ) \
                 + ( e & f ) + ( ~e & g ) + (wk);                              \
    uint _ab = a ^ b;                                                          \
    uint _t2 = ( qz_uint_rotate_right( a, 2 ) ^ qz_uint_rotate_right( a, 13 ) ^ qz_uint_rotate_right( a, 22 ) ) \
                 + ( b ^ ( _ab & bc ) );                                       \
    bc = _ab;                                                                  \
    d += _t1;                                                                  \
    h  = _t1 + _t2;                                                            \
  } while(0)

/* Eight rounds starting at round r (a multiple of 8), window word j first. */
#define _SHA256_ROUNDS8( w, r, j )                                             \
  _SHA256_ROUND( a, b, c, d, e, f, g, h, (w)[ (j)+0 ] + qz_sha256_K[ (r)+0 ] ); \
  _SHA256_ROUND( h, a, b, c, d, e, f, g, (w)[ (j)+1 ] + qz_sha256_K[ (r)+1 ] ); \
  _SHA256_ROUND( g, h, a, b, c, d, e, f, (w)[ (j)+2 ] + qz_sha256_K[ (r)+2 ] ); \
  _SHA256_ROUND( f, g, h, a, b, c, d, e, (w)[ (j)+3 ] + qz_sha256_K[ (r)+3 ] ); \
  _SHA256_ROUND( e, f, g, h, a, b, c, d, (w)[ (j)+4 ] + qz_sha256_K[ (r)+4 ] ); \
  _SHA256_ROUND( d, e, f, g, h, a, b, c, (w)[ (j)+5 ] + qz_sha256_K[ (r)+5 ] ); \
  _SHA256_ROUND( c, d, e, f, g, h, a, b, (w)[ (j)+6 ] + qz_sha256_K[ (r)+6 ] ); \
  _SHA256_ROUND( b, c, d, e, f, g, h, a, (w)[ (j)+7 ] + qz_sha256_K[ (r)+7 ] )

// Slots must advance in ascending order, because slot j+2 already reads the new value of slot j.
// With j = 0 after round 15, slot 0 turns from W[0] into W[16] using W[14], W[9] and W[1].
#define _SHA256_SCHED8( w, j )                                                 \
  _SHA256_SCHED( w, (j)+0 ); _SHA256_SCHED( w, (j)+1 );                        \
  _SHA256_SCHED( w, (j)+2 ); _SHA256_SCHED( w, (j)+3 );                        \
  _SHA256_SCHED( w, (j)+4 ); _SHA256_SCHED( w, (j)+5 );                        \
  _SHA256_SCHED( w, (j)+6 ); _SHA256_SCHED( w, (j)+7 )

/* Compresses block_cnt (at least 1) consecutive 64-byte blocks at block
   into state. */
static void
qz_sha256_core_ref( uint *        state,
                    uchar const * block,
                    ulong         block_cnt ) {
  uint a = state[0], b = state[1], c = state[2], d = state[3];
  uint e = state[4], f = state[5], g = state[6], h = state[7];
  do {
    uint w[ 16 ];
    // The round macro expects b XOR c of the coming round here; later rounds refresh it
    // themselves, but each block has to seed it anew from its starting values.
    uint bc = b ^ c;
    for( ulong i = 0; i < 16; i++ ) w[ i ] = _sha256_load_be( block + 4UL*i );

    _SHA256_ROUNDS8( w,  0, 0 );
    _SHA256_ROUNDS8( w,  8, 8 );
    // From round 16 on, half the window is advanced just before the eight rounds that use it. The
    // other half still holds the preceding eight words, which the schedule needs, so the halves
    // must alternate.
    _SHA256_SCHED8( w, 0 ); _SHA256_ROUNDS8( w, 16, 0 );
    _SHA256_SCHED8( w, 8 ); _SHA256_ROUNDS8( w, 24, 8 );
    _SHA256_SCHED8( w, 0 ); _SHA256_ROUNDS8( w, 32, 0 );
    _SHA256_SCHED8( w, 8 ); _SHA256_ROUNDS8( w, 40, 8 );
    _SHA256_SCHED8( w, 0 ); _SHA256_ROUNDS8( w, 48, 0 );
    _SHA256_SCHED8( w, 8 ); _SHA256_ROUNDS8( w, 56, 8 );

    // Eight rounds bring the rotated names back to their start, so after 64 rounds a to h line up
    // with state[0] to state[7]. The sums also stay in the locals as the next block's starting
    // values, so state is not reloaded.
    a += state[0]; b += state[1]; c += state[2]; d += state[3];
    e += state[4]; f += state[5]; g += state[6]; h += state[7];
    state[0] = a; state[1] = b; state[2] = c; state[3] = d;
    state[4] = e; state[5] = f; state[6] = g; state[7] = h;
    block += QZ_SHA256_BLOCK_SZ;
  } while( --block_cnt );
}

#if QZ_SHA256_CORE_IMPL==0
#define qz_sha256_core qz_sha256_core_ref
#else
#error "unknown QZ_SHA256_CORE_IMPL"
#endif

static inline void
_sha256_state_init( uint * state ) {
  state[0] = QZ_SHA256_INITIAL_A; state[1] = QZ_SHA256_INITIAL_B;
  state[2] = QZ_SHA256_INITIAL_C; state[3] = QZ_SHA256_INITIAL_D;
  state[4] = QZ_SHA256_INITIAL_E; state[5] = QZ_SHA256_INITIAL_F;
  state[6] = QZ_SHA256_INITIAL_G; state[7] = QZ_SHA256_INITIAL_H;
}

/* Pads the last block: buf holds used (0 to 63) message bytes; appends
   0x80, zeros and the bit count, and compresses one or two blocks. */
static inline void
_sha256_pad( uint * state, uchar * buf, ulong used, ulong bit_cnt ) {
  buf[ used++ ] = (uchar)0x80;
  // The bit count needs bytes 56 to 63. With 55 message bytes the marker lands in byte 55 and one
  // block is enough; with 56, used becomes 57, so this block is zero-filled and compressed and the
  // count moves to a second one.
  if( used > 56UL ) {
    qz_memset( buf + used, 0, QZ_SHA256_BLOCK_SZ - used );
    qz_sha256_core( state, buf, 1UL );
    used = 0UL;
  }
  qz_memset( buf + used, 0, 56UL - used );
  // The count is stored big-endian: a 3-byte message has 24 bits, so byte 63 becomes 0x18 and
  // bytes 56 to 62 are zero.
  bit_cnt = qz_ulong_bswap( bit_cnt );
  qz_memcpy( buf + 56, &bit_cnt, 8UL );
  qz_sha256_core( state, buf, 1UL );
}

extern "C" {

ulong qz_sha256_align    ( void ) { return QZ_SHA256_ALIGN;     }
ulong qz_sha256_footprint( void ) { return QZ_SHA256_FOOTPRINT; }

void *
qz_sha256_new( void * shmem ) {
  if( QZ_UNLIKELY( !shmem ) ) {
    QZ_LOG_WARNING(( "NULL shmem" ));
    return NULL;
  }
  if( QZ_UNLIKELY( !qz_ulong_is_aligned( (ulong)shmem, qz_sha256_align() ) ) ) {
    QZ_LOG_WARNING(( "misaligned shmem" ));
    return NULL;
  }
  qz_sha256_t * sha = (qz_sha256_t *)shmem;
  // Clearing covers the whole footprint, so the magic has to be written afterwards. The chaining
  // state is still zero here, not the SHA-256 initial value, hence the need for init before the
  // first append.
  qz_memset( sha, 0, qz_sha256_footprint() );
  sha->magic = QZ_SHA256_MAGIC;
  return shmem;
}

/* The tests of join and delete, expanded in each so that a warning names
   the function that gives it: returns NULL from it unless shsha is an
   aligned, formatted object. */
#define _SHA256_CHECK_SHSHA( shsha ) do {                                      \
    if( QZ_UNLIKELY( !(shsha) ) ) {                                            \
      QZ_LOG_WARNING(( "NULL shsha" ));                                        \
      return NULL;                                                             \
    }                                                                          \
    if( QZ_UNLIKELY( !qz_ulong_is_aligned( (ulong)(shsha), qz_sha256_align() ) ) ) { \
      QZ_LOG_WARNING(( "misaligned shsha" ));                                  \
      return NULL;                                                             \
    }                                                                          \
    if( QZ_UNLIKELY( ((qz_sha256_t const *)(shsha))->magic!=QZ_SHA256_MAGIC ) ) { \
      QZ_LOG_WARNING(( "bad magic" ));                                         \
      return NULL;                                                             \
    }                                                                          \
  } while(0)

qz_sha256_t *
qz_sha256_join( void * shsha ) {
  _SHA256_CHECK_SHSHA( shsha );
  return (qz_sha256_t *)shsha;
}

// A NULL argument only causes a warning and is returned as is; the object stays formatted and can
// be joined again.
void *
qz_sha256_leave( qz_sha256_t * sha ) {
  if( QZ_UNLIKELY( !sha ) ) QZ_LOG_WARNING(( "NULL sha" ));
  return (void *)sha;
}

// Withdraws the magic, so a later join is refused until new formats the memory again. The memory
// itself goes back to the caller and is not freed.
void *
qz_sha256_delete( void * shsha ) {
  _SHA256_CHECK_SHSHA( shsha );
  ((qz_sha256_t *)shsha)->magic = 0UL;
  return shsha;
}

// Bytes left in buf from an earlier message need no clearing, since buf_used = 0 keeps them from
// being read.
qz_sha256_t *
qz_sha256_init( qz_sha256_t * sha ) {
  _sha256_state_init( sha->state );
  sha->buf_used = 0UL;
  sha->bit_cnt  = 0UL;
  return sha;
}

qz_sha256_t *
qz_sha256_append( qz_sha256_t * sha,
                  void const *  _data,
                  ulong         sz ) {
  // An empty append returns before data is touched, so its pointer may be NULL.
  if( QZ_UNLIKELY( !sz ) ) return sha;
  uchar const * data = (uchar const *)_data;
  sha->bit_cnt += sz << 3;

  ulong used = sha->buf_used;
  if( used ) {
    ulong room = QZ_SHA256_BLOCK_SZ - used;
    // Strictly less: input that exactly fills the buffer is compressed below, which keeps buf_used
    // at 63 or less, as the padding requires. With 60 bytes held and 10 arriving, room is 4, so 4
    // complete the block and 6 remain for the code below.
    if( sz < room ) {
      qz_memcpy( sha->buf + used, data, sz );
      sha->buf_used = used + sz;
      return sha;
    }
    qz_memcpy( sha->buf + used, data, room );
    qz_sha256_core( sha->state, sha->buf, 1UL );
    sha->buf_used = 0UL;
    data += room;
    sz   -= room;
  }

  ulong block_cnt = sz >> QZ_SHA256_LG_BLOCK_SZ;
  // The core tests its count only after a block, so a count of 0 would still compress one and then
  // wrap; hence the guard.
  if( block_cnt ) qz_sha256_core( sha->state, data, block_cnt );

  // Also correct when the buffered part used up all the input: tail is then 0 and the buffer is
  // left empty.
  ulong tail = sz & ( QZ_SHA256_BLOCK_SZ - 1UL );
  if( tail ) qz_memcpy( sha->buf, data + ( sz - tail ), tail );
  sha->buf_used = tail;
  return sha;
}

// Padding and the in-place swap overwrite buf and state, so the object cannot continue the same
// message and needs init before the next one. Returns _hash.
void *
qz_sha256_fini( qz_sha256_t * sha,
                void *        _hash ) {
  _sha256_pad( sha->state, sha->buf, sha->buf_used, sha->bit_cnt );
  for( ulong i = 0; i < 8; i++ ) sha->state[ i ] = qz_uint_bswap( sha->state[ i ] );
  return qz_memcpy( _hash, sha->state, QZ_SHA256_HASH_SZ );
}

// The digest is written only after all input has been read, so _hash may overlap _data. For sz = 0
// no input is read and the padding alone forms the single block.
void *
qz_sha256_hash( void const * _data,
                ulong        sz,
                void *       _hash ) {
  uchar const * data = (uchar const *)_data;
  uint  state[ 8 ];
  uchar block[ QZ_SHA256_BLOCK_SZ ];
  _sha256_state_init( state );

  ulong block_cnt = sz >> QZ_SHA256_LG_BLOCK_SZ;
  if( block_cnt ) qz_sha256_core( state, data, block_cnt );

  ulong tail = sz & ( QZ_SHA256_BLOCK_SZ - 1UL );
  // For 130 bytes, two blocks are compressed in place and the last 2 bytes are copied from offset
  // 128.
  if( tail ) qz_memcpy( block, data + ( sz - tail ), tail );
  _sha256_pad( state, block, tail, sz << 3 );

  uchar * hash = (uchar *)_hash;
  for( ulong i = 0; i < 8; i++ ) _sha256_store_be( hash + 4UL*i, state[ i ] );
  return _hash;
}

// Hashes the 32-byte input, then each digest in turn, cnt times in all; cnt = 0 copies the input
// out unchanged. Working in a local block allows _data and _hash to be the same buffer.
void *
qz_sha256_hash_32_repeated( void const * _data,
                            void *       _hash,
                            ulong        cnt ) {
  uchar block[ QZ_SHA256_BLOCK_SZ ];
  qz_memcpy( block, _data, QZ_SHA256_HASH_SZ );
  // Every message in the chain is 32 bytes long, so marker, zeros and count are laid out once and
  // stay valid. The count of 256 bits puts 0x01 in byte 62 and zero in byte 63.
  block[ 32 ] = (uchar)0x80;
  qz_memset( block + 33, 0, 23UL );
  ulong bit_cnt = qz_ulong_bswap( QZ_SHA256_HASH_SZ << 3 );
  qz_memcpy( block + 56, &bit_cnt, 8UL );

  for( ulong iter = 0; iter < cnt; iter++ ) {
    uint state[ 8 ];
    _sha256_state_init( state );
    qz_sha256_core( state, block, 1UL );
    // Only bytes 0 to 31 are replaced, which makes this digest the next message and leaves the
    // padding behind it intact.
    for( ulong i = 0; i < 8; i++ ) _sha256_store_be( block + 4UL*i, state[ i ] );
  }

  return qz_memcpy( _hash, block, QZ_SHA256_HASH_SZ );
}

} /* extern "C" */
