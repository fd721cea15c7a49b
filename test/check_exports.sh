#!/usr/bin/env bash
# check_exports.sh LIB: the library's dynamic symbols are the C interface
# only, the multiplication table among them with a size word of 16384.
set -euo pipefail
lib=$1
syms=$(nm -D --defined-only "$lib")
fail=0
for s in qz_reedsol_arith_consts_avx_mul qz_reedsol_arith_consts_avx_mul_sz _qz_tickcount qz_yield qz_syscall_poll; do
  grep -qE " $s\$" <<<"$syms" || { echo "missing export: $s"; fail=1; }
done
# Nothing but qz_*, clay_* and _qz_tickcount (C linkage) leaves the library.
bad=$(awk '{print $3}' <<<"$syms" | grep -vE '^(qz_|clay_|_qz_tickcount$)' | grep -vE '^(_init|_fini)$' || true)
[ -z "$bad" ] || { echo "unexpected exports:"; echo "$bad"; fail=1; }
# The table's size word, read from the symbol's bytes, is 16384.
size=$(nm -D -S --defined-only "$lib" | awk '$4=="qz_reedsol_arith_consts_avx_mul"{print $2}')
[ "$((16#$size))" = 16384 ] || { echo "table size $size"; fail=1; }
[ $fail = 0 ] && echo "exports ok"
exit $fail
