#!/usr/bin/env bash
# check_binding.sh LIB: the library binds every symbol when it is loaded
# (BIND_NOW in FLAGS, or NOW in FLAGS_1), so no call runs the dynamic
# linker's resolver, and has a GNU_RELRO segment, which the loader makes
# read-only once it has relocated the library, the GOT included.
set -euo pipefail
lib=$1
fail=0
readelf -dW "$lib" | grep -qE '\(FLAGS\) .*\bBIND_NOW\b|\(FLAGS_1\) .*\bNOW\b' ||
  { echo "symbols are bound lazily (no BIND_NOW)"; fail=1; }
readelf -lW "$lib" | grep -qE '^ *GNU_RELRO ' || { echo "no GNU_RELRO segment"; fail=1; }
[ $fail = 0 ] && echo "binding ok"
exit $fail
