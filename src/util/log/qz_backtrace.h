#ifndef HEADER_qz_src_util_log_qz_backtrace_h
#define HEADER_qz_src_util_log_qz_backtrace_h

/* Stack backtraces, printed one frame per line. */

#include "../qz_util_base.h"

QZ_PROTOTYPES_BEGIN

/* qz_backtrace_log: writes one line per address of addrs[0..addrs_cnt) to
   descriptor 2 (the process's standard error, whatever the logger's
   standard-error descriptor), in the given order:
     "<object>(<symbol>+0x1f) [<address>]"  the address lies in a named
                                             function of a loaded object
     "<object>(+0x1234) [<address>]"         no symbol: the offset from the
                                             object's load bias ("-" when
                                             the address lies below it)
     "<object>() [<address>]"                no symbol and a load bias of 0
     "<address>"                             no loaded object holds it
   Addresses come, for instance, from backtrace().  Write errors are
   ignored.  Needs more than 128 KiB of free stack, as logging does. */
void qz_backtrace_log( void * * addrs, ulong addrs_cnt );

QZ_PROTOTYPES_END

#endif /* HEADER_qz_src_util_log_qz_backtrace_h */
