#ifndef HEADER_qz_src_clay_clay_pmap_h
#define HEADER_qz_src_clay_clay_pmap_h

/* The repair plan record: which chunks help rebuild the target, and how
   many layers each of them sends (those in which the target is red). */

#include "clay_private.h"

#define CLAY_PLAN_FOOTPRINT (128UL)

struct clay_plan {
  clay_params_t params;                /* copy taken at init */
  ulong         target_chunk;          /* chunk to rebuild, below n */
  ulong         selected_helpers_mask; /* d helpers: the group mates, then others */
  uint          num_included_z;        /* repair layers: alpha/q */
};

QZ_STATIC_ASSERT( sizeof(struct clay_plan)<=CLAY_PLAN_FOOTPRINT, clay_plan_footprint );
QZ_STATIC_ASSERT( __alignof__(struct clay_plan)<=8UL, clay_plan_align );

#endif /* HEADER_qz_src_clay_clay_pmap_h */
