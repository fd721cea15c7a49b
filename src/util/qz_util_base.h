#ifndef HEADER_qz_src_util_qz_util_base_h
#define HEADER_qz_src_util_qz_util_base_h

/* Base layer of the library: short type names, build flags, the file import
   facility, compiler and concurrency macros and the once-per-process block.
   Everything here is a macro or a static inline function; this header is
   valid C (C11 with GNU extensions) and C++. */

#include <stddef.h>
#include <string.h>

/* Build flags: the library targets x86-64 with AVX2 and BMI2 and never
   probes the processor at run time. */
#define QZ_HAS_HOSTED   1
#define QZ_HAS_THREADS  1
#define QZ_HAS_ATOMIC   1
#define QZ_HAS_INT128   1
#define QZ_HAS_DOUBLE   1
#define QZ_HAS_ALLOCA   1
#define QZ_HAS_X86      1
#define QZ_HAS_SSE      1
#define QZ_HAS_AVX      1
#define QZ_HAS_AVX512   0
#define QZ_HAS_SHANI    0
#define QZ_HAS_GFNI     0
#define QZ_HAS_AESNI    0
#define QZ_HAS_ARM      0
#define QZ_HAS_LZ4      0
#define QZ_HAS_ZSTD     0
#define QZ_HAS_COVERAGE 0
#define QZ_HAS_ASAN     0
#define QZ_HAS_UBSAN    0
#define QZ_HAS_DEEPASAN 0

#define QZ_USE_ARCH_MEMCPY  0
#define QZ_USE_ARCH_MEMSET  0
#define QZ_TICKCOUNT_STYLE  1

/* Type names used in every interface. */
typedef unsigned char  uchar;
typedef signed char    schar;
typedef unsigned short ushort;
typedef unsigned int   uint;
typedef unsigned long  ulong;

/* Clock callback: one opaque read-only argument, a signed 64-bit time. */
typedef long (*qz_clock_func_t)( void const * args );

#ifdef __cplusplus
#define QZ_PROTOTYPES_BEGIN extern "C" {
#define QZ_PROTOTYPES_END   }
#else
#define QZ_PROTOTYPES_BEGIN
#define QZ_PROTOTYPES_END
#endif

#ifdef __cplusplus
#define QZ_STATIC_ASSERT( c, err ) static_assert( c, #err )
#else
#define QZ_STATIC_ASSERT( c, err ) _Static_assert( c, #err )
#endif

#define QZ_STRINGIFY( x )     #x
#define QZ_CONCAT2( a, b )          a##b
#define QZ_CONCAT3( a, b, c )       a##b##c
#define QZ_CONCAT4( a, b, c, d )    a##b##c##d
#define QZ_EXPAND_THEN_STRINGIFY( x )          QZ_STRINGIFY( x )
#define QZ_EXPAND_THEN_CONCAT2( a, b )         QZ_CONCAT2( a, b )
#define QZ_EXPAND_THEN_CONCAT3( a, b, c )      QZ_CONCAT3( a, b, c )
#define QZ_EXPAND_THEN_CONCAT4( a, b, c, d )   QZ_CONCAT4( a, b, c, d )

#define QZ_LIKELY( c )   __builtin_expect( !!(c), 1 )
#define QZ_UNLIKELY( c ) __builtin_expect( !!(c), 0 )

#define QZ_FN_CONST       __attribute__((const))
#define QZ_FN_PURE        __attribute__((pure))
#define QZ_FN_UNUSED      __attribute__((unused))
#define QZ_FN_NORETURN    __attribute__((noreturn))
#define QZ_FN_UNSANITIZED __attribute__((no_sanitize("address", "undefined")))
#define QZ_ALIGNED( a )   __attribute__((aligned(a)))
#define QZ_EXPORT         __attribute__((visibility("default")))

/* File import: places the bytes of the file at `path` (read when the library
   is built) in read-only data as the exported object `name`, aligned to
   2^lg_align bytes and followed by the `footer` bytes, and defines the
   exported 8-byte-aligned ulong `name##_sz` holding the total size. */
#define QZ_IMPORT( name, path, type, lg_align, footer )                        \
  __asm__( ".section .rodata." #name ",\"a\",@progbits\n"                      \
           ".globl " #name "\n"                                                \
           ".type " #name ",@object\n"                                         \
           ".balign " QZ_STRINGIFY( 1 << lg_align ) "\n"                       \
           #name ":\n"                                                         \
           ".incbin \"" path "\"\n"                                            \
           footer "\n"                                                         \
           ".L_" #name "_end:\n"                                               \
           ".size " #name ", .L_" #name "_end - " #name "\n"                   \
           ".globl " #name "_sz\n"                                             \
           ".type " #name "_sz,@object\n"                                      \
           ".balign 8\n"                                                       \
           #name "_sz:\n"                                                      \
           ".quad .L_" #name "_end - " #name "\n"                              \
           ".size " #name "_sz, 8\n"                                           \
           ".previous\n" );                                                    \
  QZ_PROTOTYPES_BEGIN                                                          \
  extern type const name[] __attribute__((aligned(1 << lg_align)));            \
  extern ulong const name##_sz;                                                \
  QZ_PROTOTYPES_END

#define QZ_IMPORT_BINARY( name, path ) QZ_IMPORT( name, path, uchar, 7, ""         )
#define QZ_IMPORT_CSTR(   name, path ) QZ_IMPORT( name, path, char,  1, ".byte 0" )

/* Memory copy and fill: the system library's. */
static inline void *
qz_memcpy( void * __restrict d, void const * __restrict s, ulong sz ) {
  return memcpy( d, s, sz );
}

static inline void *
qz_memset( void * d, int c, ulong sz ) {
  return memset( d, c, sz );
}

/* qz_type_pun: returns p unchanged and hides where it came from, so the
   compiler makes no type-based aliasing assumption across it. */
static inline void *
qz_type_pun( void * p ) {
  __asm__( "# qz_type_pun @0" : "+r" (p) :: "memory" );
  return p;
}

static inline void const *
qz_type_pun_const( void const * p ) {
  __asm__( "# qz_type_pun_const @0" : "+r" (p) :: "memory" );
  return p;
}

/* Time-stamp counter, read without any ordering instruction around it. */
#define qz_tickcount() ((long)__builtin_ia32_rdtsc())

/* Concurrency primitives. */
#define QZ_TL thread_local_qz
#ifdef __cplusplus
#define thread_local_qz thread_local
#else
#define thread_local_qz _Thread_local
#endif

#define QZ_ATOMIC_FETCH_AND_ADD( p, v ) __sync_fetch_and_add( (p), (v) )
#define QZ_ATOMIC_CAS( p, c, s )        __sync_val_compare_and_swap( (p), (c), (s) )
#define QZ_COMPILER_MFENCE()            __asm__ __volatile__( "" ::: "memory" )
#define QZ_VOLATILE_CONST( x )          (*((volatile const __typeof__((x)) *)&(x)))
#define QZ_VOLATILE( x )                (*((volatile __typeof__((x)) *)&(x)))
#define QZ_SPIN_PAUSE()                 __builtin_ia32_pause()
#define QZ_YIELD()                      qz_yield()

/* Once-per-process block: state 0 not yet run, -1 running, 1 done.  A late
   arrival yields until the first thread has finished the body. */
#define QZ_ONCE_BEGIN do {                                                     \
    static int _qz_once_state = 0;                                             \
    QZ_COMPILER_MFENCE();                                                      \
    for(;;) {                                                                  \
      int _qz_once_cur = QZ_VOLATILE_CONST( _qz_once_state );                  \
      if( QZ_LIKELY( _qz_once_cur > 0 ) ) break;                               \
      if( !_qz_once_cur && !QZ_ATOMIC_CAS( &_qz_once_state, 0, -1 ) ) {

#define QZ_ONCE_END                                                            \
        QZ_COMPILER_MFENCE();                                                  \
        QZ_VOLATILE( _qz_once_state ) = 1;                                     \
        break;                                                                 \
      }                                                                        \
      QZ_YIELD();                                                              \
    }                                                                          \
  } while(0)

QZ_PROTOTYPES_BEGIN

/* Gives the processor to other runnable threads (sched_yield). */
void qz_yield( void );

QZ_PROTOTYPES_END

#endif /* HEADER_qz_src_util_qz_util_base_h */
