#ifndef HEADER_qz_src_util_tile_qz_tile_private_h
#define HEADER_qz_src_util_tile_qz_tile_private_h

/* Inside the tile group: the tile record, the start arguments of a tile
   thread, the saved priority, the CPU list parser, the hyperthread sibling
   lookup, the group's boot and halt and the tile stacks.  These are
   reached through qz_boot and qz_halt; they are exported for hosts that
   boot the group themselves and for tests. */

#include "qz_tile.h"

/* The CPU entry of a floating tile in a tile-to-CPU table. */
#define QZ_TILE_PRIVATE_CPU_FLOAT (65535)

/* The tile record: a local of the tile's manager, on the tile's own stack,
   from the thread's start until the manager returns.  A tile's exec handle
   is the address of its record.  Tile 0 has none. */
struct QZ_ALIGNED(128) qz_tile_private {
  ulong          id;     /* the tile's thread id: the group's id0 plus idx */
  ulong          idx;    /* the tile index, 1 to cnt-1 */
  int            state;  /* boot, idle, exec or halt */
  int            argc;   /* the current task's arguments */
  char **        argv;
  qz_tile_task_t task;   /* the current task */
  char const *   fail;   /* failure text of the last task; NULL for none */
  int            ret;    /* result of the last task */
};
typedef struct qz_tile_private qz_tile_private_t;

/* The start arguments of a tile thread, filled by boot in its own frame and
   reused for every tile: the new thread publishes its record in `tile`
   once it is set up, and never touches the arguments after that. */
struct qz_tile_private_manager_args {
  ulong               id;        /* the tile's thread id */
  ulong               idx;       /* the tile index */
  ulong               cpu_idx;   /* its CPU, QZ_TILE_PRIVATE_CPU_FLOAT for floating */
  void *              stack;     /* from qz_tile_private_stack_new, NULL when the thread library made it */
  ulong               stack_sz;  /* the stack size the thread's attributes report */
  qz_tile_private_t * tile;      /* NULL until the new thread publishes its record */
};
typedef struct qz_tile_private_manager_args qz_tile_private_manager_args_t;

/* What a tile's priority change left to restore: the former nice value,
   INT_MIN for nothing. */
struct qz_tile_private_cpu_config {
  int prio;
};
typedef struct qz_tile_private_cpu_config qz_tile_private_cpu_config_t;

QZ_PROTOTYPES_BEGIN

/* The calling thread's stack as the address range [stack0, stack1), both 0
   when it could not be found.  Set on every tile by boot. */
extern QZ_TL ulong qz_tile_private_stack0;
extern QZ_TL ulong qz_tile_private_stack1;

/* qz_tile_private_sibling_idx: the hyperthread sibling of CPU cpu_idx
   (below 1024) as /sys/devices/system/cpu/cpu<cpu_idx>/topology/
   thread_siblings_list lists it, or ULONG_MAX when the file names no pair
   (one CPU, or a range such as "0-1").  A pair is exactly a number, a
   comma, a number and a newline.  Ends the process (ERR) when the file
   cannot be opened, read or closed, is 1024 bytes or longer, does not parse
   or lists a pair without cpu_idx. */
ulong
qz_tile_private_sibling_idx( ulong cpu_idx );

/* qz_tile_private_cpus_parse: turns a tile CPU list into the tile-to-CPU
   table tile_to_cpu (QZ_TILE_MAX entries, filled from entry 0; each a CPU
   or QZ_TILE_PRIVATE_CPU_FLOAT) and returns the number of tiles: 0 for
   NULL, empty or blank text.  The list is comma-separated items, white
   space allowed around every item, number and separator, one trailing
   comma allowed:

     N          a tile pinned to CPU N
     N-M        tiles pinned to N, N+1, ..., M
     N-M/S      tiles pinned to N, N+S, N+2S, ... up to M (also N-M:S)
     Nh         a tile pinned to N and, when N has a hyperthread sibling,
                one pinned to it (N the lower CPU of the pair)
     f, fK      one floating tile, K floating tiles

   Numbers start with a decimal digit and read in base 0 (010 is 8, 08 is
   0, 0x10 is malformed).  Pinned CPUs are below 1024 and appear once; at
   most QZ_TILE_MAX tiles.  Every malformed list ends the process (ERR
   "qz_tile: malformed --tile-cpus (...)" or "qz_tile: too many
   --tile-cpus"), so a caller never sees a partial table. */
ulong
qz_tile_private_cpus_parse( char const * cstr, ushort * tile_to_cpu );

/* qz_tile_private_boot: takes --tile-cpus (else the environment variable
   QZ_TILE_CPUS) out of the command line and boots the group from it. */
void
qz_tile_private_boot( int * pargc, char *** pargv );

/* qz_tile_private_boot_str: boots the group from a CPU list; NULL, empty or
   blank: one floating tile. */
void
qz_tile_private_boot_str( char const * cpus );

/* qz_tile_private_map_boot: boots a group of tile_cnt (1 to QZ_TILE_MAX)
   tiles, tile i on CPU tile_to_cpu[i] (below 1024, or
   QZ_TILE_PRIVATE_CPU_FLOAT); the calling thread becomes tile 0.  The
   calling thread must be the one that most recently took a log thread id,
   and no other thread may take one while the group boots: tile i checks
   that its id is the caller's plus i.  Failures that leave the group
   unusable end the process; degraded set-ups (no affinity, no huge pages,
   no guard page, no priority change) are warnings. */
void
qz_tile_private_map_boot( ushort * tile_to_cpu, ulong tile_cnt );

/* qz_tile_private_halt: closes dispatch (waiting until every outstanding
   exec has been deleted and every tile is idle), stops and joins tiles 1
   and up, frees their stacks, restores the priority that boot changed on
   tile 0 and clears the group.  Called on the thread that booted it; with
   no group booted it changes nothing. */
void
qz_tile_private_halt( void );

/* qz_tile_private_stack_new: a tile stack: QZ_TILE_PRIVATE_STACK_SZ bytes
   at the returned address S, with an inaccessible 4 KiB guard page below S
   and one at S + QZ_TILE_PRIVATE_STACK_SZ.  optimize nonzero asks for 2 MiB
   pages locked on the NUMA node of cpu_idx, falling back to normal pages
   (with a warning per node).  NULL when no memory could be mapped.  A
   guard that cannot be placed is a warning only.  Called by boot. */
void *
qz_tile_private_stack_new( int optimize, ulong cpu_idx );

QZ_PROTOTYPES_END

#endif /* HEADER_qz_src_util_tile_qz_tile_private_h */
