/*
 * Turns raw code addresses into readable lines by asking the dynamic linker which object and
 * symbol hold each one. Every line goes straight to descriptor 2 through the logger's formatted
 * write, so level gates and repeat suppression never apply.
 */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "qz_backtrace.h"
#include "qz_log.h"

#include <dlfcn.h>
#include <link.h>

extern "C" {

void
qz_backtrace_log( void * * addrs, ulong addrs_cnt ) {
  for( ulong i = 0UL; i < addrs_cnt; i++ ) {
    void *             addr = addrs[i];
    Dl_info            info;
    struct link_map *  map  = NULL;
    if( !dladdr1( addr, &info, (void **)&map, RTLD_DL_LINKMAP ) || !info.dli_fname || !info.dli_fname[0] ) {
      qz_log_private_fprintf_0( 2, "%p\n", addr );
      continue;
    }

    /* The offset is taken from the symbol when there is one, else from
       where the object was loaded. */
    ulong        ref  = info.dli_sname ? (ulong)info.dli_saddr : ( map ? (ulong)map->l_addr : 0UL );
    char const * name = info.dli_sname ? info.dli_sname : "";
    if( !info.dli_sname && !ref ) {
      qz_log_private_fprintf_0( 2, "%s(%s) [%p]\n", info.dli_fname, name, addr );
      continue;
    }
    // Subtracting the smaller value keeps the unsigned offset from wrapping: 0x1010 against 0x1000
    // prints "+0x10".
    ulong a     = (ulong)addr;
    int   above = a >= ref;
    qz_log_private_fprintf_0( 2, "%s(%s%c%#lx) [%p]\n", info.dli_fname, name, above ? '+' : '-',
                              above ? a - ref : ref - a, addr );
  }
}

}
