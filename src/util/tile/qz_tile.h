#ifndef HEADER_qz_src_util_tile_qz_tile_h
#define HEADER_qz_src_util_tile_qz_tile_h

/* The tile thread group: qz_tile_cnt() tiles, numbered 0 to cnt-1, each
   pinned to one CPU or floating (running wherever the system puts it).

   Tile 0 is the thread that booted the group (qz_boot) and goes on running
   the host's own code.  Every other tile runs on a thread of its own, on an
   8 MiB stack with an inaccessible guard page at each end, and does
   nothing but wait for a task, run it and report its int result.  Any
   thread may hand a task to an idle tile other than tile 0 and other than
   itself, go on with its own work and later collect the result:

     qz_tile_exec_t * exec = qz_tile_exec_new( 3, my_task, argc, argv );
     if( exec ) {
       ... other work ...
       int ret;
       qz_tile_exec_delete( exec, &ret );
     }

   Every exec that qz_tile_exec_new returns must be passed to
   qz_tile_exec_delete exactly once, by any thread; until then the tile
   takes no other task, and qz_halt waits for it.  argv and what it points
   to must stay valid until the exec is deleted.  Hand-offs are busy waits
   on one word (a dispatch is one compare-and-swap and four stores, and
   makes no system call); an idle tile spins and never sleeps.

   The group accessors read process-wide values that are 0 before boot and
   after halt; none of these calls locks or waits except
   qz_tile_exec_delete. */

#include "qz_cpuset.h"

/* The size of the stack of tiles 1 and up. */
#define QZ_TILE_PRIVATE_STACK_SZ (8UL<<20)

/* A task: runs on the tile's thread and stack with the argc and argv given
   to qz_tile_exec_new and returns its result.  It may log, dispatch to
   other tiles, and so on. */
typedef int (*qz_tile_task_t)( int argc, char ** argv );

/* The handle of a dispatched task (opaque). */
struct qz_tile_exec_private;
typedef struct qz_tile_exec_private qz_tile_exec_t;

QZ_PROTOTYPES_BEGIN

/* The group: the thread id of tile 0 (the group's first log thread id;
   tile i has id0 + i), one past the last tile's thread id, and the number
   of tiles. */
ulong qz_tile_id0( void );
ulong qz_tile_id1( void );
ulong qz_tile_cnt( void );

/* The calling thread's tile thread id and tile index; both 0 on a thread
   outside the group (the index is 0 on tile 0 as well). */
ulong qz_tile_id( void );
ulong qz_tile_idx( void );

/* qz_tile_cpu_id: the CPU of tile tile_idx; ULONG_MAX-1 when the tile
   floats, ULONG_MAX when tile_idx is not below the tile count. */
ulong qz_tile_cpu_id( ulong tile_idx );

/* qz_tile_exec: the exec handle of tile tile_idx, through which the
   accessors below read what the tile runs or ran last; NULL for tile 0 and
   for an index not below the tile count.  Meaningful only between boot and
   halt. */
qz_tile_exec_t * qz_tile_exec( ulong tile_idx );

/* qz_tile_exec_new: starts task( argc, argv ) on tile idx and returns its
   exec, or NULL at once when that is not possible now: idx is 0, the
   caller's own index or not below the tile count, the tile holds an exec
   not yet deleted (even one whose task has returned), another dispatcher
   won the race for it, or the group is not booted or is halting.  Never
   waits. */
qz_tile_exec_t *
qz_tile_exec_new( ulong idx, qz_tile_task_t task, int argc, char ** argv );

/* qz_tile_exec_delete: waits until the task of exec has returned, stores
   its result in *opt_ret when opt_ret is not NULL, gives the tile back for
   the next dispatch and returns the task's failure text, which is always
   NULL: a task reports only through its result.  exec is dead afterwards.
   A task that never returns blocks this call for ever. */
char const *
qz_tile_exec_delete( qz_tile_exec_t * exec, int * opt_ret );

/* Accessors of an exec, between qz_tile_exec_new and qz_tile_exec_delete
   (or of qz_tile_exec's handle): the tile's thread id and index, the task
   and its arguments, and 1 once the task has returned (the tile is idle),
   else 0. */
ulong          qz_tile_exec_id  ( qz_tile_exec_t const * exec );
ulong          qz_tile_exec_idx ( qz_tile_exec_t const * exec );
qz_tile_task_t qz_tile_exec_task( qz_tile_exec_t const * exec );
int            qz_tile_exec_argc( qz_tile_exec_t const * exec );
char **        qz_tile_exec_argv( qz_tile_exec_t const * exec );
int            qz_tile_exec_done( qz_tile_exec_t const * exec );

QZ_PROTOTYPES_END

#endif /* HEADER_qz_src_util_tile_qz_tile_h */
