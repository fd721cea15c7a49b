#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "qz_tile_private.h"
#include "../cstr/qz_cstr.h"
#include "../env/qz_env.h"
#include "../io/qz_io.h"
#include "../log/qz_log.h"
#include "../shmem/qz_shmem.h"

#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>

/* The tile thread group: the slot table through which tiles are found and
   locked, dispatch and collection, the manager loop that every tile 1 and
   up runs, the priority that pinned tiles give themselves, the tile stacks,
   and the group's boot and halt.

   Every hand-off between threads is a busy wait on one word, written after
   its payload (release) and read before it (acquire):
   - dispatch: the holder of a slot's lock stores argc, argv and task, then
     state = EXEC; the manager reads state, then the payload;
   - completion: the manager stores ret and fail, then state = IDLE; the
     collector reads state, then ret and fail, then gives the lock back;
   - publication at boot: the manager stores state = IDLE, then its
     record's address into the start arguments, which boot polls.
   A slot's lock word is taken only by compare-and-swap, so one thread at a
   time holds a tile. */

#define QZ_TILE_PRIVATE_STATE_BOOT (0)
#define QZ_TILE_PRIVATE_STATE_IDLE (1)
#define QZ_TILE_PRIVATE_STATE_EXEC (2)
#define QZ_TILE_PRIVATE_STATE_HALT (3)

#define HUGE_PAGE_SZ (2UL<<20)
#define GUARD_SZ     (4096UL)

/* One slot per tile index.  `tile` is the record the tile published at boot
   (NULL for tile 0), `pthread` its thread (for tile 0 the booting thread).
   `lock` equals `tile` while the tile is free to take a task and is NULL
   while a dispatcher or halt holds it; it is NULL too in every slot that
   does not hold a booted tile 1 to cnt-1, so such a slot is never taken. */
struct QZ_ALIGNED(128) qz_tile_private_slot {
  qz_tile_private_t * lock;
  qz_tile_private_t * tile;
  pthread_t           pthread;
};

static struct qz_tile_private_slot qz_tile_private[ QZ_TILE_MAX ];

/* The group, written only by boot and halt; all 0 when no group is
   booted. */
static ulong  qz_tile_private_id0;
static ulong  qz_tile_private_id1;
static ulong  qz_tile_private_cnt;
static ushort qz_tile_private_cpu_id[ QZ_TILE_MAX ];

/* Tile 0's priority to restore at halt: nothing (INT_MIN) unless a boot
   changed it, so that a halt without a booted group leaves the priority
   alone. */
static qz_tile_private_cpu_config_t qz_tile_private_cpu_config_save = { INT_MIN };

/* The calling thread's tile thread id and index (0 outside the group). */
static QZ_TL ulong qz_tile_private_id;
static QZ_TL ulong qz_tile_private_idx;

extern "C" {

QZ_TL ulong qz_tile_private_stack0;
QZ_TL ulong qz_tile_private_stack1;

}

/* Lock operations on slot tile_idx. */

static inline qz_tile_private_t *
qz_tile_private_trylock( ulong tile_idx ) {
  qz_tile_private_t ** lock = &qz_tile_private[ tile_idx ].lock;
  qz_tile_private_t *  tile = __atomic_load_n( lock, __ATOMIC_ACQUIRE );
  if( !tile ) return NULL;
  if( QZ_ATOMIC_CAS( lock, tile, (qz_tile_private_t *)NULL )!=tile ) return NULL;
  return tile;
}

static inline qz_tile_private_t *
qz_tile_private_lock( ulong tile_idx ) {
  qz_tile_private_t ** lock = &qz_tile_private[ tile_idx ].lock;
  for(;;) {
    qz_tile_private_t * tile = __atomic_load_n( lock, __ATOMIC_ACQUIRE );
    if( tile && QZ_ATOMIC_CAS( lock, tile, (qz_tile_private_t *)NULL )==tile ) return tile;
    QZ_SPIN_PAUSE();
  }
}

/* Stores tile into the lock word after every earlier access of the caller
   to the record: the record frees the tile, NULL keeps it closed. */
static inline void
qz_tile_private_unlock( ulong tile_idx, qz_tile_private_t * tile ) {
  __atomic_store_n( &qz_tile_private[ tile_idx ].lock, tile, __ATOMIC_RELEASE );
}

static inline int
qz_tile_private_state( qz_tile_private_t const * tile ) {
  return __atomic_load_n( &tile->state, __ATOMIC_ACQUIRE );
}

static inline void
qz_tile_private_state_set( qz_tile_private_t * tile, int state ) {
  __atomic_store_n( &tile->state, state, __ATOMIC_RELEASE );
}

/* The tile count as a dispatcher on another thread sees it (boot and halt
   store it the same way). */
static inline ulong
qz_tile_private_cnt_now( void ) {
  return __atomic_load_n( &qz_tile_private_cnt, __ATOMIC_RELAXED );
}

/* Priority.  A pinned tile raises its own priority to nice -19 where the
   system allows it (on Linux the nice value is the calling thread's alone)
   and records in save what to put back; a floating one changes nothing. */

static void
qz_tile_private_cpu_config( qz_tile_private_cpu_config_t * save, ulong cpu_idx ) {
  save->prio = INT_MIN;
  if( cpu_idx==QZ_TILE_PRIVATE_CPU_FLOAT ) return;

  errno = 0;
  int prio = getpriority( PRIO_PROCESS, 0 );
  if( prio==-1 && errno ) {
    QZ_LOG_WARNING(( "qz_tile: getpriority failed (%i-%s)\n\t"
                     "Unable to determine initial tile priority so not configuring the tile\n\t"
                     "for high scheduler priority.  Attempting to continue but this thread\n\t"
                     "group's performance and stability might be compromised.  Probably should\n\t"
                     "configure 'ulimit -e 39' (or 40 and this might require adjusting\n\t"
                     "/etc/security/limits.conf as superuser to nice -19 or -20 for this user)\n\t"
                     "to eliminate this warning.  Also consider starting this thread group\n\t"
                     "with 'nice --19'.", errno, qz_io_strerror( errno ) ));
    return;
  }

  if( prio==-19 ) { save->prio = -19; return; }

  if( setpriority( PRIO_PROCESS, 0, -19 ) ) {
    QZ_LOG_WARNING(( "qz_tile: setpriority failed (%i-%s)\n\t"
                     "Unable to configure this tile for high scheduler priority.  Attempting\n\t"
                     "to continue but this thread group's performance and stability might be\n\t"
                     "compromised.  Probably should configure 'ulimit -e 39' (or 40 and this\n\t"
                     "might require adjusting /etc/security/limits.conf to nice -19 or -20\n\t"
                     "for this user) to eliminate this warning.  Also consider starting this\n\t"
                     "thread group with 'nice --19'.", errno, qz_io_strerror( errno ) ));
    return;
  }
  save->prio = prio;
}

/* Puts back the priority that qz_tile_private_cpu_config recorded
   (nothing for INT_MIN, and nothing when it was already -19). */
static inline void
qz_tile_private_cpu_restore( qz_tile_private_cpu_config_t * save ) {
  int prio = save->prio;
  if( prio==INT_MIN || prio==-19 ) return;
  if( setpriority( PRIO_PROCESS, 0, prio ) )
    QZ_LOG_WARNING(( "qz_tile: setpriority failed (%i-%s); attempting to continue", errno, qz_io_strerror( errno ) ));
}

/* The manager: the entry point of tiles 1 and up.  Sets the thread up,
   publishes its record, then runs tasks until halt; its result is the
   stack it was given, which halt frees after the join. */

static void *
qz_tile_private_manager( void * _args ) {
  qz_tile_private_manager_args_t * args = (qz_tile_private_manager_args_t *)_args;
  ulong  id       = args->id;
  ulong  idx      = args->idx;
  ulong  cpu_idx  = args->cpu_idx;
  void * stack    = args->stack;
  ulong  stack_sz = args->stack_sz;

  char name[ 20 ];
  QZ_TEST( qz_cstr_printf_check( name, 20UL, NULL, "tile:%lu", idx ) );
  if( QZ_UNLIKELY( prctl( PR_SET_NAME, name, 0, 0, 0 ) ) )
    QZ_LOG_ERR(( "prctl(PR_SET_NAME) failed (%i-%s)", errno, qz_io_strerror( errno ) ));

  /* This is the thread's first request for a log thread id: boot starts
     the tiles one at a time, so tile i draws id0 + i. */
  ulong id0 = qz_tile_private_id0;
  ulong id1 = qz_tile_private_id1;
  ulong cnt = qz_tile_private_cnt;
  if( QZ_UNLIKELY( !( id0<id && id<id1 && id1-id0==cnt && id-id0==idx && qz_log_thread_id()==id ) ) )
    QZ_LOG_ERR(( "qz_tile: internal error (unexpected thread identifiers)" ));

  qz_tile_private_t tile;
  tile.id    = id;
  tile.idx   = idx;
  tile.state = QZ_TILE_PRIVATE_STATE_BOOT;
  tile.argc  = 0;
  tile.argv  = NULL;
  tile.task  = NULL;
  tile.fail  = NULL;
  tile.ret   = 0;
  qz_tile_private_id  = id;
  qz_tile_private_idx = idx;

  if( stack ) {
    qz_tile_private_stack0 = (ulong)stack;
    qz_tile_private_stack1 = (ulong)stack + stack_sz;
    if( QZ_UNLIKELY( madvise( stack, QZ_TILE_PRIVATE_STACK_SZ, MADV_DONTFORK ) ) )
      QZ_LOG_ERR(( "madvise(stack,MADV_DONTFORK) failed (%i-%s)", errno, qz_io_strerror( errno ) ));
  } else {
    qz_log_private_stack_discover( stack_sz, &qz_tile_private_stack0, &qz_tile_private_stack1 );
    if( !qz_tile_private_stack0 ) QZ_LOG_WARNING(( "stack diagnostics not available on this tile; attempting to continue" ));
  }

  /* The tile's priority ends with its thread: nothing to restore. */
  qz_tile_private_cpu_config_t cpu_config;
  qz_tile_private_cpu_config( &cpu_config, cpu_idx );

  ulong app_id = qz_log_app_id();
  QZ_LOG_INFO(( "qz_tile: boot tile %lu success (thread %lu:%lu in thread group %lu:%lu/%lu)",
                idx, app_id, id, app_id, id0, cnt ));

  qz_tile_private_state_set( &tile, QZ_TILE_PRIVATE_STATE_IDLE );
  __atomic_store_n( &args->tile, &tile, __ATOMIC_RELEASE );   /* args belong to boot from here on */

  for(;;) {
    int state = qz_tile_private_state( &tile );
    if( QZ_LIKELY( state==QZ_TILE_PRIVATE_STATE_IDLE ) ) {
      QZ_SPIN_PAUSE();
    } else if( state==QZ_TILE_PRIVATE_STATE_EXEC ) {
      tile.ret  = tile.task( tile.argc, tile.argv );
      tile.fail = NULL;
      qz_tile_private_state_set( &tile, QZ_TILE_PRIVATE_STATE_IDLE );
    } else {
      break;
    }
  }

  QZ_LOG_INFO(( "qz_tile: halting tile %lu", idx ));
  qz_tile_private_state_set( &tile, QZ_TILE_PRIVATE_STATE_BOOT );
  return stack;
}

/* Tile stacks.

   Guards that qz_tile_private_stack_new could not place (another mapping
   took the address first) are remembered here, so that
   qz_tile_private_stack_delete leaves that memory to its owner.  Boot and
   halt, the only callers, run on one thread. */

static ulong qz_tile_private_guard_miss[ QZ_TILE_MAX ];
static ulong qz_tile_private_guard_miss_cnt;

/* Maps the inaccessible page at addr, at exactly that address and never
   over another mapping.  Returns 1 when it is in place. */
static int
qz_tile_private_guard_new( ulong addr ) {
  void * guard = mmap( (void *)addr, GUARD_SZ, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0 );
  if( guard==(void *)addr ) return 1;
  int err = errno;
  if( guard!=MAP_FAILED ) {
    /* A kernel that does not know the flag takes the address as a hint. */
    munmap( guard, GUARD_SZ );
    err = EEXIST;
  }
  if( qz_tile_private_guard_miss_cnt<QZ_TILE_MAX ) qz_tile_private_guard_miss[ qz_tile_private_guard_miss_cnt++ ] = addr;
  errno = err;
  return 0;
}

/* Unmaps the guard page at addr unless it was never placed. */
static void
qz_tile_private_guard_delete( ulong addr ) {
  for( ulong i = 0UL; i < qz_tile_private_guard_miss_cnt; i++ ) {
    if( qz_tile_private_guard_miss[ i ]==addr ) {
      qz_tile_private_guard_miss[ i ] = qz_tile_private_guard_miss[ --qz_tile_private_guard_miss_cnt ];
      return;
    }
  }
  if( munmap( (void *)addr, GUARD_SZ ) )
    QZ_LOG_WARNING(( "qz_tile: munmap failed (%i-%s); attempting to continue", errno, qz_io_strerror( errno ) ));
}

/* Frees a stack of qz_tile_private_stack_new with both guards; NULL does
   nothing.  The same calls serve the huge-page and the normal-page stack. */
static void
qz_tile_private_stack_delete( void * stack ) {
  if( !stack ) return;
  ulong s = (ulong)stack;
  qz_tile_private_guard_delete( s + QZ_TILE_PRIVATE_STACK_SZ );
  qz_tile_private_guard_delete( s - GUARD_SZ );
  if( munmap( stack, QZ_TILE_PRIVATE_STACK_SZ ) )
    QZ_LOG_WARNING(( "qz_tile: munmap failed (%i-%s); attempting to continue", errno, qz_io_strerror( errno ) ));
}

extern "C" {

void *
qz_tile_private_stack_new( int optimize, ulong cpu_idx ) {
  static ulong warn;   /* bit n%64: the huge-page warning was given for node n */

  ulong s = 0UL;

  if( optimize ) {
    /* Six huge pages for a stack of four: the outer two are given back and
       the guards go into their address ranges. */
    uchar * mem = (uchar *)qz_shmem_acquire( HUGE_PAGE_SZ, 6UL, cpu_idx );
    if( mem ) {
      qz_shmem_release( mem,                      HUGE_PAGE_SZ, 1UL );
      qz_shmem_release( mem + 5UL*HUGE_PAGE_SZ, HUGE_PAGE_SZ, 1UL );
      s = (ulong)mem + HUGE_PAGE_SZ;
    } else {
      ulong node = qz_shmem_numa_idx( cpu_idx );
      ulong bit  = 1UL << ( node & 63UL );
      if( !( warn & bit ) ) {
        QZ_LOG_WARNING(( "qz_tile: qz_shmem_acquire failed\n\t"
                         "There are probably not enough huge pages allocated by the OS on numa\n\t"
                         "node %lu.  Falling back on normal page backed stack for tile on cpu %lu\n\t"
                         "and attempting to continue.  Run:\n\t"
                         "\techo [CNT] > /sys/devices/system/node/node%lu/hugepages/hugepages-2048kB/nr_hugepages\n\t"
                         "(probably as superuser) or equivalent where [CNT] is a sufficient number\n\t"
                         "huge pages to reserve on this numa node system wide and/or adjust\n\t"
                         "/etc/security/limits.conf to permit this user to lock a sufficient\n\t"
                         "amount of memory to eliminate this warning.", node, cpu_idx, node ));
        warn |= bit;
      }
    }
  }

  if( !s ) {
    ulong sz = QZ_TILE_PRIVATE_STACK_SZ + 2UL*GUARD_SZ;
    void * mem = mmap( NULL, sz, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0 );
    if( mem==MAP_FAILED ) {
      QZ_LOG_WARNING(( "qz_tile: mmap(NULL,%lu KiB,PROT_READ|PROT_WRITE,MAP_PRIVATE|MAP_ANONYMOUS,-1,0) failed (%i-%s)\n\t"
                       "Falling back on pthreads created stack and attempting to continue.",
                       sz >> 10, errno, qz_io_strerror( errno ) ));
      return NULL;
    }
    if( munmap( mem, GUARD_SZ ) )
      QZ_LOG_WARNING(( "qz_tile: munmap failed (%i-%s); attempting to continue", errno, qz_io_strerror( errno ) ));
    if( munmap( (uchar *)mem + sz - GUARD_SZ, GUARD_SZ ) )
      QZ_LOG_WARNING(( "qz_tile: munmap failed (%i-%s); attempting to continue", errno, qz_io_strerror( errno ) ));
    s = (ulong)mem + GUARD_SZ;
  }

  if( !qz_tile_private_guard_new( s - GUARD_SZ ) )
    QZ_LOG_WARNING(( "qz_tile: mmap failed (%i-%s)\n\tAttempting to continue without stack guard lo.", errno, qz_io_strerror( errno ) ));
  if( !qz_tile_private_guard_new( s + QZ_TILE_PRIVATE_STACK_SZ ) )
    QZ_LOG_WARNING(( "qz_tile: mmap failed (%i-%s)\n\tAttempting to continue without stack guard hi.", errno, qz_io_strerror( errno ) ));

  return (void *)s;
}

/* Accessors. */

ulong qz_tile_id0( void ) { return qz_tile_private_id0; }
ulong qz_tile_id1( void ) { return qz_tile_private_id1; }
ulong qz_tile_cnt( void ) { return qz_tile_private_cnt; }
ulong qz_tile_id ( void ) { return qz_tile_private_id;  }
ulong qz_tile_idx( void ) { return qz_tile_private_idx; }

ulong
qz_tile_cpu_id( ulong tile_idx ) {
  if( tile_idx>=qz_tile_private_cnt ) return ULONG_MAX;
  ulong cpu = (ulong)qz_tile_private_cpu_id[ tile_idx ];
  return cpu==QZ_TILE_PRIVATE_CPU_FLOAT ? ULONG_MAX-1UL : cpu;
}

qz_tile_exec_t *
qz_tile_exec( ulong tile_idx ) {
  if( tile_idx>=QZ_TILE_MAX || tile_idx>=qz_tile_private_cnt_now() ) return NULL;
  return (qz_tile_exec_t *)QZ_VOLATILE_CONST( qz_tile_private[ tile_idx ].tile );
}

ulong          qz_tile_exec_id  ( qz_tile_exec_t const * exec ) { return ( (qz_tile_private_t const *)exec )->id;   }
ulong          qz_tile_exec_idx ( qz_tile_exec_t const * exec ) { return ( (qz_tile_private_t const *)exec )->idx;  }
qz_tile_task_t qz_tile_exec_task( qz_tile_exec_t const * exec ) { return QZ_VOLATILE_CONST( ( (qz_tile_private_t const *)exec )->task ); }
int            qz_tile_exec_argc( qz_tile_exec_t const * exec ) { return QZ_VOLATILE_CONST( ( (qz_tile_private_t const *)exec )->argc ); }
char **        qz_tile_exec_argv( qz_tile_exec_t const * exec ) { return QZ_VOLATILE_CONST( ( (qz_tile_private_t const *)exec )->argv ); }

int
qz_tile_exec_done( qz_tile_exec_t const * exec ) {
  return qz_tile_private_state( (qz_tile_private_t const *)exec )==QZ_TILE_PRIVATE_STATE_IDLE;
}

/* Dispatch and collection. */

qz_tile_exec_t *
qz_tile_exec_new( ulong idx, qz_tile_task_t task, int argc, char ** argv ) {
  /* Tile 0 never takes tasks, a tile cannot dispatch to itself, and an
     index outside the group finds no slot. */
  if( !idx || idx==qz_tile_private_idx ) return NULL;
  if( idx>=QZ_TILE_MAX || idx>=qz_tile_private_cnt_now() ) return NULL;

  qz_tile_private_t * tile = qz_tile_private_trylock( idx );
  if( !tile ) return NULL;

  tile->argc = argc;
  tile->argv = argv;
  tile->task = task;
  qz_tile_private_state_set( tile, QZ_TILE_PRIVATE_STATE_EXEC );
  return (qz_tile_exec_t *)tile;
}

char const *
qz_tile_exec_delete( qz_tile_exec_t * exec, int * opt_ret ) {
  qz_tile_private_t * tile = (qz_tile_private_t *)exec;
  ulong idx = tile->idx;
  while( qz_tile_private_state( tile )!=QZ_TILE_PRIVATE_STATE_IDLE ) QZ_SPIN_PAUSE();
  char const * fail = tile->fail;
  if( !fail && opt_ret ) *opt_ret = tile->ret;
  qz_tile_private_unlock( idx, tile );
  return fail;
}

/* Boot and halt. */

void
qz_tile_private_boot( int * pargc, char *** pargv ) {
  char const * cpus = qz_env_strip_cmdline_cstr( pargc, pargv, "--tile-cpus", "QZ_TILE_CPUS", NULL );
  if( !cpus ) QZ_LOG_INFO(( "qz_tile: --tile-cpus not specified" ));
  else        QZ_LOG_INFO(( "qz_tile: --tile-cpus \"%s\"", cpus ));
  qz_tile_private_boot_str( cpus );
}

void
qz_tile_private_boot_str( char const * cpus ) {
  ushort tile_to_cpu[ QZ_TILE_MAX ];
  ulong cnt = qz_tile_private_cpus_parse( cpus, tile_to_cpu );
  if( !cnt ) {
    QZ_LOG_INFO(( "qz_tile: no cpus specified; treating thread group as single tile running on O/S assigned cpu(s)" ));
    tile_to_cpu[ 0 ] = (ushort)QZ_TILE_PRIVATE_CPU_FLOAT;
    cnt = 1UL;
  }
  qz_tile_private_map_boot( tile_to_cpu, cnt );
}

void
qz_tile_private_map_boot( ushort * tile_to_cpu, ulong tile_cnt ) {
  if( QZ_UNLIKELY( !tile_to_cpu ) ) QZ_LOG_ERR(( "qz_tile: NULL tile_to_cpu" ));
  if( QZ_UNLIKELY( !tile_cnt || tile_cnt>QZ_TILE_MAX ) )
    QZ_LOG_ERR(( "qz_tile: unexpected tile_cnt %lu (expected in [1,%lu])", tile_cnt, QZ_TILE_MAX ));
  for( ulong i = 0UL; i < tile_cnt; i++ ) {
    ulong cpu = (ulong)tile_to_cpu[ i ];
    if( QZ_UNLIKELY( cpu>=QZ_TILE_MAX && cpu!=QZ_TILE_PRIVATE_CPU_FLOAT ) )
      QZ_LOG_ERR(( "qz_tile: unexpected cpu %lu for tile %lu (expected in [0,%lu) or float)", cpu, i, QZ_TILE_MAX ));
  }

  ulong id0 = qz_log_thread_id();
  qz_tile_private_id0 = id0;
  __atomic_store_n( &qz_tile_private_cnt, tile_cnt, __ATOMIC_RELAXED );
  qz_tile_private_id1 = id0 + tile_cnt;
  ulong app_id  = qz_log_app_id();
  ulong host_id = qz_log_host_id();

  QZ_LOG_INFO(( "qz_tile: booting thread group %lu:%lu/%lu", app_id, id0, tile_cnt ));

  qz_tile_private_manager_args_t args;

  for( ulong i = 1UL; i < tile_cnt; i++ ) {
    ulong cpu    = (ulong)tile_to_cpu[ i ];
    int   pinned = cpu!=QZ_TILE_PRIVATE_CPU_FLOAT;

    if( pinned ) QZ_LOG_INFO(( "qz tile: booting tile %lu on cpu %lu:%lu", i, host_id, cpu ));
    else         QZ_LOG_INFO(( "qz tile: booting tile %lu on cpu %lu:float", i, host_id ));

    pthread_attr_t attr[1];
    int err = pthread_attr_init( attr );
    if( QZ_UNLIKELY( err ) ) QZ_LOG_ERR(( "qz_tile: pthread_attr_init failed (%i-%s) for tile %lu.\n\t", err, qz_io_strerror( err ), i ));

    if( pinned ) {
      QZ_CPUSET_DECL( cpu_set );
      qz_cpuset_insert( cpu_set, cpu );
      err = pthread_attr_setaffinity_np( attr, (size_t)qz_cpuset_footprint(), (cpu_set_t const *)qz_type_pun_const( cpu_set ) );
      if( QZ_UNLIKELY( err ) )
        QZ_LOG_WARNING(( "qz_tile: pthread_attr_setaffinity_failed (%i-%s)\n\t"
                         "Unable to set the thread affinity for tile %lu on cpu %lu.  Attempting to\n\t"
                         "continue without explicitly specifying this cpu's thread affinity but it\n\t"
                         "is likely this thread group's performance and stability are compromised\n\t"
                         "(possibly catastrophically so).  Update --tile-cpus to specify a set of\n\t"
                         "allowed cpus that have been reserved for this thread group on this host\n\t"
                         "to eliminate this warning.", err, qz_io_strerror( err ), i, cpu ));
    }

    void * stack = qz_tile_private_stack_new( pinned, cpu );
    if( stack ) {
      err = pthread_attr_setstack( attr, stack, QZ_TILE_PRIVATE_STACK_SZ );
      if( QZ_UNLIKELY( err ) ) {
        QZ_LOG_WARNING(( "qz_tile: pthread_attr_setstack failed (%i-%s)\n\t", err, qz_io_strerror( err ) ));
        qz_tile_private_stack_delete( stack );
        stack = NULL;
      }
    }
    if( !stack )
      QZ_LOG_WARNING(( "qz_tile: Unable to create a stack for tile %lu.\n\t"
                       "Attempting to continue with the default stack but it is likely this\n\t"
                       "thread group's performance and stability is compromised (possibly\n\t"
                       "catastrophically so).", i ));

    size_t stack_sz;
    err = pthread_attr_getstacksize( attr, &stack_sz );
    if( QZ_UNLIKELY( err ) ) QZ_LOG_ERR(( "qz_tile: pthread_attr_getstacksize failed (%i-%s) for tile %lu.\n\t", err, qz_io_strerror( err ), i ));

    qz_tile_private_unlock( i, NULL );

    args.id       = id0 + i;
    args.idx      = i;
    args.cpu_idx  = cpu;
    args.stack    = stack;
    args.stack_sz = (ulong)stack_sz;
    args.tile     = NULL;

    err = pthread_create( &qz_tile_private[ i ].pthread, attr, qz_tile_private_manager, &args );
    if( QZ_UNLIKELY( err ) ) {
      if( pinned )
        QZ_LOG_ERR(( "qz_tile: pthread_create failed (%i-%s)\n\t"
                     "Unable to start up the tile %lu on cpu %lu.  Likely causes for this include\n\t"
                     "this cpu is restricted from the user or does not exist on this host.\n\t"
                     "Update --tile-cpus to specify a set of allowed cpus that have been reserved\n\t"
                     "for this thread group on this host.", err, qz_io_strerror( err ), i, cpu ));
      QZ_LOG_ERR(( "qz_tile: pthread_create failed (%i-%s)\n\tUnable to start up the tile %lu (floating).", err, qz_io_strerror( err ), i ));
    }

    qz_tile_private_t * tile;
    while( !( tile = __atomic_load_n( &args.tile, __ATOMIC_ACQUIRE ) ) ) qz_yield();

    /* The slot's tile before its lock: from the lock's store on, the tile
       takes tasks. */
    QZ_VOLATILE( qz_tile_private[ i ].tile ) = tile;
    qz_tile_private_unlock( i, tile );

    err = pthread_attr_destroy( attr );
    if( QZ_UNLIKELY( err ) )
      QZ_LOG_WARNING(( "qz_tile: pthread_attr_destroy failed (%i-%s) for tile %lu; attempting to continue", err, qz_io_strerror( err ), i ));
  }

  /* Tile 0: the calling thread. */
  ulong cpu    = (ulong)tile_to_cpu[ 0 ];
  int   pinned = cpu!=QZ_TILE_PRIVATE_CPU_FLOAT;
  if( pinned ) {
    QZ_LOG_INFO(( "qz tile: booting tile %lu on cpu %lu:%lu", 0UL, host_id, cpu ));

    QZ_CPUSET_DECL( cpu_set );
    int match;
    if( QZ_UNLIKELY( qz_cpuset_getaffinity( 0UL, cpu_set ) ) ) {
      QZ_LOG_WARNING(( "qz_tile: qz_cpuset_getaffinity failed (%i-%s) for tile 0 on cpu %lu", errno, qz_io_strerror( errno ), cpu ));
      match = 0;
    } else {
      match = qz_cpuset_cnt( cpu_set )==1UL && qz_cpuset_first( cpu_set )==cpu;
    }

    if( !match ) {
      QZ_LOG_WARNING(( "qz_tile: --tile-cpus for tile 0 may not match initial kernel affinity\n\t"
                       "Tile 0 might not be fully optimized because of kernel first touch.\n\t"
                       "Overriding qz_log_cpu_id(), qz_log_cpu(), qz_log_thread() on tile 0 to\n\t"
                       "match --tile-cpus and attempting to continue.  Launch this thread\n\t"
                       "group via 'taskset -c %lu' or equivalent to eliminate this warning.", cpu ));
      qz_cpuset_null( cpu_set );
      qz_cpuset_insert( cpu_set, cpu );
      if( QZ_UNLIKELY( qz_cpuset_setaffinity( 0UL, cpu_set ) ) )
        QZ_LOG_WARNING(( "qz_tile: qz_cpuset_setaffinity_failed (%i-%s)\n\t"
                         "Unable to set the thread affinity for tile 0 on cpu %lu.  Attempting to\n\t"
                         "continue without explicitly specifying this cpu's thread affinity but it\n\t"
                         "is likely this thread group's performance and stability are compromised\n\t"
                         "(possibly catastrophically so).  Update --tile-cpus to specify a set of\n\t"
                         "allowed cpus that have been reserved for this thread group on this host\n\t"
                         "to eliminate this warning.", errno, qz_io_strerror( errno ), cpu ));
      qz_log_private_cpu_id_set( cpu );
      qz_log_cpu_set( NULL );
      qz_log_thread_set( NULL );
    }
  } else {
    QZ_LOG_INFO(( "qz tile: booting tile %lu on cpu %lu:float", 0UL, host_id ));
  }

  qz_tile_private[ 0 ].pthread = pthread_self();
  qz_tile_private_id  = id0;
  qz_tile_private_idx = 0UL;
  qz_log_private_stack_discover( qz_log_private_main_stack_sz(), &qz_tile_private_stack0, &qz_tile_private_stack1 );
  if( !qz_tile_private_stack0 ) QZ_LOG_WARNING(( "stack diagnostics not available on this tile; attempting to continue" ));
  if( pinned ) qz_tile_private_cpu_config( &qz_tile_private_cpu_config_save, cpu );
  else         qz_tile_private_cpu_config_save.prio = INT_MIN;
  qz_tile_private_unlock( 0UL, NULL );
  QZ_VOLATILE( qz_tile_private[ 0 ].tile ) = NULL;

  QZ_LOG_INFO(( "qz_tile: boot tile %lu success (thread %lu:%lu in thread group %lu:%lu/%lu)",
                0UL, app_id, id0, app_id, id0, tile_cnt ));

  for( ulong i = 0UL; i < tile_cnt; i++ ) qz_tile_private_cpu_id[ i ] = tile_to_cpu[ i ];

  QZ_LOG_INFO(( "qz_tile: boot success" ));
}

void
qz_tile_private_halt( void ) {
  ulong cnt = qz_tile_private_cnt;

  QZ_LOG_INFO(( "qz_tile: halt" ));
  for( ulong i = 0UL; i < cnt; i++ ) qz_tile_private_cpu_id[ i ] = (ushort)0;

  /* Taking each lock waits until any exec outstanding on the tile has been
     deleted; from then on every dispatch to it gets NULL. */
  QZ_LOG_INFO(( "qz_tile: disabling dispatch" ));
  qz_tile_private_t * tile[ QZ_TILE_MAX ];
  for( ulong i = 1UL; i < cnt; i++ ) tile[ i ] = qz_tile_private_lock( i );

  QZ_LOG_INFO(( "qz_tile: waiting for all tasks to complete" ));
  for( ulong i = 1UL; i < cnt; i++ )
    while( qz_tile_private_state( tile[ i ] )!=QZ_TILE_PRIVATE_STATE_IDLE ) qz_yield();

  QZ_LOG_INFO(( "qz_tile: signaling all tiles to halt" ));
  for( ulong i = 1UL; i < cnt; i++ ) qz_tile_private_state_set( tile[ i ], QZ_TILE_PRIVATE_STATE_HALT );

  /* A record lives on its tile's stack: nothing touches it after the
     join. */
  QZ_LOG_INFO(( "qz_tile: waiting for all tiles to halt" ));
  for( ulong i = 1UL; i < cnt; i++ ) {
    void * stack;
    int err = pthread_join( qz_tile_private[ i ].pthread, &stack );
    if( QZ_UNLIKELY( err ) ) QZ_LOG_ERR(( "qz_tile: pthread_join failed (%i-%s)", err, qz_io_strerror( err ) ));
    qz_tile_private_stack_delete( stack );
    QZ_LOG_INFO(( "qz_tile: halt tile %lu success", i ));
  }

  qz_tile_private_cpu_restore( &qz_tile_private_cpu_config_save );
  QZ_LOG_INFO(( "qz_tile: halt tile 0 success" ));

  QZ_LOG_INFO(( "qz_tile: cleaning up" ));
  for( ulong i = 1UL; i < cnt; i++ ) qz_tile_private_unlock( i, NULL );
  qz_tile_private_cpu_config_save.prio = INT_MIN;
  qz_tile_private_stack1 = 0UL;
  qz_tile_private_stack0 = 0UL;
  qz_tile_private_idx    = 0UL;
  qz_tile_private_id     = 0UL;
  __atomic_store_n( &qz_tile_private_cnt, 0UL, __ATOMIC_RELAXED );
  qz_tile_private_id1    = 0UL;
  qz_tile_private_id0    = 0UL;

  QZ_LOG_INFO(( "qz_tile: halt success" ));
}

}
