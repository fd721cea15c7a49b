#ifndef HEADER_qz_src_util_tile_qz_tile_private_h
#define HEADER_qz_src_util_tile_qz_tile_private_h

/* Inside the tile group: the CPU list parser and the hyperthread sibling
   lookup.  These are reached through the group's boot; they are exported
   for hosts that boot the group themselves and for tests. */

#include "qz_cpuset.h"

/* The CPU entry of a floating tile in a tile-to-CPU table. */
#define QZ_TILE_PRIVATE_CPU_FLOAT (65535)

QZ_PROTOTYPES_BEGIN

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

QZ_PROTOTYPES_END

#endif /* HEADER_qz_src_util_tile_qz_tile_private_h */
