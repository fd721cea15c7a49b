/* The CPU-set header and its template compiled as strict C11. */
#include "util/tile/qz_cpuset.h"

int
qz_test_cpuset_from_c( void ) {
  QZ_CPUSET_DECL( set );
  qz_cpuset_insert( set, 5UL );
  qz_cpuset_insert( set, 700UL );
  return qz_cpuset_cnt( set )==2UL && qz_cpuset_first( set )==5UL && qz_cpuset_test( set, 700UL );
}
