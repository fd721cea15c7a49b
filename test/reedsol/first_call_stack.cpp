/* The stack that the first call of a codec entry point takes, measured.

   The first call of an entry point in a process is where a lazily bound
   library would run the dynamic linker's resolver, which saves the whole
   vector state on top of the caller's live frame; adding up static frames
   cannot see that.  So each row of the table below runs in a process of
   its own (this program started again with the row's name), in which a
   thread on a stack that the program mapped and painted makes the row's
   call twice: the first call of the process, then a second one.  After
   each call the thread finds the deepest byte that no longer holds the
   paint.  The C library keeps the thread's TLS (the logger's buffers among
   it) and its start-up frames at the top of a supplied stack, so a second
   thread on a painted stack of the same size makes an empty call the same
   way, and its depth is subtracted.

   Usage: reedsol_first_call_stack       every row, each in a fresh process
          reedsol_first_call_stack NAME  the row NAME in this process

   The program is linked with immediate binding, so the only binding that
   could happen during a call is inside the library. */

#include "vellum/reedsol/qz_reedsol_private.h"

#include "qz_test_gf.h"

#include <pthread.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char ** environ;

namespace {

struct row_t;

typedef void ( *encoder_t )( ulong, uchar const * const *, ulong, uchar * const *, ulong );

/* How one kind of operation is set up and made. */
struct kind_t {
  /* Before any thread starts: the shreds of the row, and whether its
     pattern reaches the member it is meant for (a message if not). */
  char const * ( *prepare )( row_t const & row );
  /* The codec object for one call, inline operations only. */
  void ( *fill )( qz_reedsol_t * rs );
  /* The entry point under measure, called straight from the measuring
     thread, so that no frame of this program's is counted with it: an
     operation of the codec object, or else the row's encoder with the
     object's fields, the arguments that the encode operation hands it. */
  int ( *call )( qz_reedsol_t * rs );
  /* After both calls: a message when the results are wrong. */
  char const * ( *verify )( int const result[ 2 ] );
};

struct row_t {
  char const *   name;    /* selects the row on the command line */
  kind_t const * kind;
  ulong          n;       /* the transform size of the member meant */
  ulong          budget;  /* bytes of stack, the entry call's return address included */
  ulong          d, p;    /* data and parity shreds */
  char const *   erased;  /* the erased shred indices: "a b-c ..." */
  encoder_t      encoder; /* the member called, for an encode row */
};

/* The operation that prepare sets up and fill hands to the codec object. */
ulong const                     kShredSz = 80; /* blocks at 0, 32 and 48 */
ulong                           op_d, op_p;
std::vector<uchar>              op_erased;
std::vector<std::vector<uchar>> op_codeword;
std::vector<std::vector<uchar>> op_shred;
qz_reedsol_t                    op_rs;

void
parse_indices( char const * s, std::vector<uchar> & mark ) {
  char * end;
  for( ;; ) {
    while( *s == ' ' ) s++;
    if( !*s ) return;
    ulong lo = std::strtoul( s, &end, 10 );
    ulong hi = lo;
    if( *end == '-' ) hi = std::strtoul( end + 1, &end, 10 );
    for( ulong i = lo; i <= hi && i < mark.size(); i++ ) mark[ i ] = 1;
    s = end;
  }
}

/* Recovery: every received shred holds the codeword, every erased shred
   stale bytes; the fini hands the call to the member whose window holds
   the received shred that completes the data count. */
char const *
recover_prepare( row_t const & row ) {
  op_d = row.d;
  op_p = row.p;
  op_erased.assign( row.d + row.p, 0 );
  parse_indices( row.erased, op_erased );
  qz_test::rng                    rng( row.n );
  std::vector<std::vector<uchar>> data( row.d, std::vector<uchar>( kShredSz ) );
  for( auto & s : data ) rng.fill( s.data(), kShredSz );
  op_codeword = qz_test::rs_codeword( data, row.p );
  op_shred    = op_codeword;

  ulong rcvd = 0, r = 0;
  for( ; r < row.d + row.p; r++ ) {
    rcvd += !op_erased[ r ];
    if( rcvd == row.d ) break;
  }
  ulong lo = row.n == 16 ? 0 : row.n / 2;
  ulong hi = row.n == 256 ? 134 : row.n;
  if( !row.d || rcvd < row.d || r < lo || r >= hi ) return "the pattern does not reach the member";
  return nullptr;
}

void
recover_fill( qz_reedsol_t * rs ) {
  qz_reedsol_recover_init( rs, kShredSz );
  for( ulong i = 0; i < op_d + op_p; i++ ) {
    if( op_erased[ i ] ) {
      std::memset( op_shred[ i ].data(), 0xEE, kShredSz );
      qz_reedsol_recover_add_erased_shred( rs, i < op_d, op_shred[ i ].data() );
    } else {
      qz_reedsol_recover_add_rcvd_shred( rs, i < op_d, op_shred[ i ].data() );
    }
  }
}

char const *
recover_verify( int const result[ 2 ] ) {
  if( result[ 0 ] != QZ_REEDSOL_SUCCESS || result[ 1 ] != QZ_REEDSOL_SUCCESS ) return "the recovery failed";
  if( op_shred != op_codeword ) return "the rebuilt shreds are wrong";
  return nullptr;
}

kind_t const kRecover = { recover_prepare, recover_fill, qz_reedsol_recover_fini, recover_verify };

/* Encoding: the data shreds of the codeword and stale parity buffers; the
   row's encoder must be the member that the encode operation picks for d. */
char const *
encode_prepare( row_t const & row ) {
  op_d = row.d;
  op_p = row.p;
  qz_test::rng                    rng( row.n + row.d );
  std::vector<std::vector<uchar>> data( row.d, std::vector<uchar>( kShredSz ) );
  for( auto & s : data ) rng.fill( s.data(), kShredSz );
  op_codeword = qz_test::rs_codeword( data, row.p );
  op_shred    = op_codeword;

  ulong lo = row.n == 16 ? 1 : row.n / 2 + 1;
  ulong hi = row.n == 128 ? QZ_REEDSOL_DATA_SHREDS_MAX : row.n;
  if( !row.encoder || row.d < lo || row.d > hi ) return "the code does not reach the member";
  return nullptr;
}

void
encode_fill( qz_reedsol_t * rs ) {
  qz_reedsol_encode_init( rs, kShredSz );
  for( ulong i = 0; i < op_d; i++ ) qz_reedsol_encode_add_data_shred( rs, op_shred[ i ].data() );
  for( ulong j = 0; j < op_p; j++ ) {
    std::memset( op_shred[ op_d + j ].data(), 0xEE, kShredSz );
    qz_reedsol_encode_add_parity_shred( rs, op_shred[ op_d + j ].data() );
  }
}

char const *
encode_verify( int const * ) {
  if( op_shred != op_codeword ) return "the parity shreds are wrong";
  return nullptr;
}

kind_t const kEncode = { encode_prepare, encode_fill, nullptr, encode_verify };

/* The frames on a call's path are fixed in size, and its deepest point (the
   weights routine or the transform kernel under the worker's frame, or the
   resolver of a lazy binding) does not depend on the shreds: every pattern
   tried for each window (every shred received, none beyond the window, the
   fewest and the most shreds, erasures below or above the completing
   shred) gave the same depth to the byte.  The patterns below are the ones
   that run every branch of their worker, so that no branch's code goes
   unmeasured: erased shreds to store, surplus received shreds to compare
   and inputs to reload in the window, and erased shreds to store and
   received shreds to compare in the further passes, with as many shreds
   as the window allows so that the most passes run. */
row_t const kRows[] = {
  /* d 12 of 79 shreds, the twelfth received shred at 13: passes 1 to 4. */
  { "recover_16", &kRecover, 16, 4608, 12, 67, "3 9 20 40 78", nullptr },
  /* d 28 of 95, the 28th received shred at 29: passes 1 and 2. */
  { "recover_32", &kRecover, 32, 8192, 28, 67, "4 17 40 70 94", nullptr },
  /* d 60 of 127, the 60th received shred at 61: pass 1 (the pass to 128
     and up needs d of 62 or more, which leaves no surplus in the window). */
  { "recover_64", &kRecover, 64, 14336, 60, 67, "5 40 64 100 126", nullptr },
  /* d 67 of 134, the 67th received shred at 77: the pass to 128-133. */
  { "recover_128", &kRecover, 128, 28672, 67, 67, "10-20 130", nullptr },
  /* d 67 of 134, the 67th received shred at 128; 131 erased. */
  { "recover_256", &kRecover, 256, 46080, 67, 67, "0-61 131", nullptr },
  /* The encoders with 67 parity shreds, so that every further block runs,
     and the data count of each member that reached deepest when every
     count was tried with 1, 16, 40 and 67 parity shreds: the 16- and
     32-point members are one frame, whose deepest slots only the body of
     15 (31) data shreds writes; the 64-point member's deepest path is that
     of 64 data shreds (the inverse transform inline, then the further
     blocks), the 128-point member's that of 65 (the largest pivot
     kernel). */
  { "encode_16",  &kEncode,  16,  1919, 15, 67, "", qz_reedsol_private_encode_16  },
  { "encode_32",  &kEncode,  32,  4207, 31, 67, "", qz_reedsol_private_encode_32  },
  { "encode_64",  &kEncode,  64, 10156, 64, 67, "", qz_reedsol_private_encode_64  },
  { "encode_128", &kEncode, 128, 13640, 65, 67, "", qz_reedsol_private_encode_128 },
};

/* What a thread measures. */
struct job_t {
  kind_t const * kind;
  encoder_t      encoder;       /* for a kind without an operation to call */
  int            call_cnt;
  uchar *        lo;            /* the painted stack's lowest byte */
  uchar *        hi;            /* one past its highest */
  int            result[ 2 ];
  ulong          depth[ 2 ];    /* hi minus the deepest byte touched, per call */
};

/* The paint, in 8-byte words of eight different bytes, so that a store
   whose lowest bytes happen to match the paint is still seen by its others. */
ulong const kPaint   = 0x8A1F3C57E2D6B94DUL;
ulong const kStackSz = 1UL << 20;
ulong const kPage    = 4096;

/* Paints the stack from lo up to a little below the frame of this
   function, which calls nothing. */
__attribute__((noinline)) void
repaint( uchar * lo ) {
  uchar *          top = (uchar *)__builtin_frame_address( 0 ) - 256;
  ulong volatile * w   = (ulong volatile *)lo;
  while( (uchar *)( w + 1 ) <= top ) *w++ = kPaint;
}

void
fill_nothing( qz_reedsol_t * ) {}

int
call_nothing( qz_reedsol_t * ) {
  return 0;
}

/* The empty call of the baseline thread touches its return address only. */
kind_t const kNothing = { nullptr, fill_nothing, call_nothing, nullptr };

/* Makes the job's calls.  The search for the deepest byte that a call
   touched runs inline, calling nothing, so that below this frame the
   baseline thread touches only the slot of the empty calls' return
   address.  Before a second call the stack below is painted again. */
void *
run_calls( void * arg ) {
  job_t * job = (job_t *)arg;
  for( int k = 0; k < job->call_cnt; k++ ) {
    if( k ) repaint( job->lo );
    job->kind->fill( &op_rs );
    if( job->kind->call ) {
      job->result[ k ] = job->kind->call( &op_rs );
    } else {
      job->encoder( op_rs.shred_sz, op_rs.encode.data_shred, op_rs.data_shred_cnt,
                    op_rs.encode.parity_shred, op_rs.parity_shred_cnt );
      job->result[ k ] = 0;
    }
    ulong volatile * w = (ulong volatile *)job->lo;
    while( (uchar *)w < job->hi && *w == kPaint ) w++;
    ulong changed = (uchar *)w < job->hi ? *w ^ kPaint : ~0UL;
    job->depth[ k ] = (ulong)( job->hi - ( (uchar *)w + __builtin_ctzl( changed ) / 8 ) );
  }
  return nullptr;
}

/* Runs the job on a thread whose stack is a fresh painted mapping with an
   inaccessible page below it. */
bool
run_thread( job_t & job ) {
  uchar * map = (uchar *)mmap( nullptr, kPage + kStackSz, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0 );
  if( map == MAP_FAILED || mprotect( map, kPage, PROT_NONE ) ) return false;
  job.lo = map + kPage;
  job.hi = job.lo + kStackSz;
  for( ulong * w = (ulong *)job.lo; w < (ulong *)job.hi; w++ ) *w = kPaint;

  pthread_attr_t attr;
  pthread_t      thread;
  bool           ok = !pthread_attr_init( &attr ) && !pthread_attr_setstack( &attr, job.lo, kStackSz ) &&
                      !pthread_create( &thread, &attr, run_calls, &job ) && !pthread_join( thread, nullptr );
  pthread_attr_destroy( &attr );
  munmap( map, kPage + kStackSz );
  return ok;
}

int
measure( row_t const & row ) {
  if( char const * why = row.kind->prepare( row ) ) {
    std::printf( "%s: %s\n", row.name, why );
    return 1;
  }
  job_t base = { &kNothing, nullptr, 1, nullptr, nullptr, {}, {} };
  job_t job  = { row.kind, row.encoder, 2, nullptr, nullptr, {}, {} };
  if( !run_thread( base ) || !run_thread( job ) ) {
    std::printf( "%s: cannot run a thread on a supplied stack\n", row.name );
    return 1;
  }
  if( char const * why = row.kind->verify( job.result ) ) {
    std::printf( "%s: %s\n", row.name, why );
    return 1;
  }
  /* The baseline's depth counts the empty call's return address, which the
     entry call's need includes. */
  ulong first  = job.depth[ 0 ] - base.depth[ 0 ] + 8;
  ulong second = job.depth[ 1 ] - base.depth[ 0 ] + 8;
  std::printf( "%s: first call %lu bytes, second call %lu bytes, of %lu\n", row.name, first, second, row.budget );
  if( first > row.budget || second > row.budget ) {
    std::printf( "  over budget\n" );
    return 1;
  }
  return 0;
}

/* Each row in a process of its own, this program started again. */
int
measure_all( void ) {
  int fail = 0;
  for( row_t const & row : kRows ) {
    char * argv[] = { (char *)"reedsol_first_call_stack", (char *)row.name, nullptr };
    pid_t  pid;
    int    status;
    std::fflush( stdout );
    if( posix_spawn( &pid, "/proc/self/exe", nullptr, nullptr, argv, environ ) ||
        waitpid( pid, &status, 0 ) != pid ) {
      std::printf( "%s: cannot start a process\n", row.name );
      fail = 1;
      continue;
    }
    if( !WIFEXITED( status ) || WEXITSTATUS( status ) ) {
      if( !WIFEXITED( status ) ) std::printf( "%s: ended by signal %d\n", row.name, WTERMSIG( status ) );
      fail = 1;
    }
  }
  return fail;
}

} // namespace

int
main( int argc, char ** argv ) {
  if( argc < 2 ) return measure_all();
  for( row_t const & row : kRows ) {
    if( !std::strcmp( argv[ 1 ], row.name ) ) return measure( row );
  }
  std::printf( "no row named %s\n", argv[ 1 ] );
  return 1;
}
