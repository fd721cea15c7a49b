#!/usr/bin/env bash
# check_install.sh BUILD_DIR SCRATCH CONSUMER_SRC CC
set -euo pipefail
build=$1 scratch=$2 src=$3 cc=$4
rm -rf "$scratch"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(ls -d "$prefix"/lib*/ | head -n 1)
libdir=${libdir%/}

# pkg-config, plain C.
export PKG_CONFIG_PATH=$libdir/pkgconfig
"$cc" -std=c11 -Wall -Wextra -Werror -o "$scratch/consumer_pc" "$src/consumer.c" \
  $(pkg-config --cflags --libs qz)
LD_LIBRARY_PATH=$libdir "$scratch/consumer_pc"

# find_package(qz).
cmake -S "$src" -B "$scratch/cm" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" >/dev/null
cmake --build "$scratch/cm" >/dev/null
LD_LIBRARY_PATH=$libdir "$scratch/cm/consumer"
echo "install ok"
