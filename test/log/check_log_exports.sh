#!/usr/bin/env bash
# check_log_exports.sh LIB: the logger's exported data is there, and the
# state its sources share among themselves is not.
set -euo pipefail
syms=$(nm -D --defined-only "$1" | awk '{print $3}')
fail=0
for s in qz_log_private_path qz_log_private_restore_stderr qz_log_build_info qz_log_build_info_sz \
         qz_log_private_0 qz_log_private_1 qz_log_private_2 qz_log_private_boot_custom qz_log_private_halt \
         qz_log_should_colorize qz_log_private_main_stack_sz qz_log_private_stack_discover \
         qz_log_private_boot qz_log_enable_signal_handler qz_backtrace_log; do
  grep -qx "$s" <<<"$syms" || { echo "missing export: $s"; fail=1; }
done
for s in qz_log_private_dedup qz_log_private_fileno qz_log_private_unclean_exit \
         qz_log_private_thread_id_ctr qz_log_private_identity_reset \
         qz_log_private_signal_handler qz_log_private_sig_install qz_log_private_sig_abort qz_log_private_sig_trap; do
  if grep -qx "$s" <<<"$syms"; then echo "internal name exported: $s"; fail=1; fi
done
[ $fail = 0 ] && echo "log exports ok"
exit $fail
