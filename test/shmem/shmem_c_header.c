/* The module's headers as a strict C program sees them. */
#include "util/shmem/qz_shmem.h"
#include "util/shmem/qz_shmem_private.h"

int
shmem_c_header_page_sz( ulong sz ) {
  qz_shmem_info_t info = { QZ_SHMEM_HUGE_PAGE_SZ, 1UL };
  (void)info;
  return qz_shmem_is_page_sz( sz );
}
