#!/usr/bin/env bash
# check_code.sh FILE...: the machine code of every pivot, the kernels
# qz_reedsol_ppt_<n>_<k> of the library and the probes probe_ppt_<n>_<k> of
# the forms no kernel compiles (probe_forms.cpp), is straight line (no
# branch, no call) and shuffles exactly twice per table multiply: its count
# of products by constants other than 0 and 1 is the pivot's work below.
set -euo pipefail
work="
16: 18 18 17 17 19 19 19 17 22 21 20 17 20 21 22
32: 61 59 57 53 55 55 55 49 55 55 55 53 57 59 61
64: 156 153 150 145 146 145 144 137 142 141 140 137 140 141 142 129
    142 141 140 137 140 141 142 137 144 145 146 145 150 153 156
128: 379 375 371 365"
"$(dirname "$0")/../support/code_profile.sh" '(qz_reedsol_ppt|probe_ppt)_[0-9]+_[0-9]+' "$@" | awk -v work="$work" '
  BEGIN {
    # k runs from 1 (16 points) or n/2+1 up; the 128-point list ends at 68.
    nw = split( work, w, /[ \n]+/ )
    for( i = 1; i <= nw; i++ ) {
      if( w[i] ~ /:$/ ) { n = substr( w[i], 1, length( w[i] ) - 1 ); k = n == 16 ? 1 : n / 2 + 1; continue }
      if( w[i] != "" ) { want[n "_" k] = w[i]; k++ }
    }
  }
  { f = $1; key = f; sub( /^(qz_reedsol_ppt|probe_ppt)_/, "", key ); seen[key]++; cnt++
    if( !( key in want ) ) { printf "%s: no such pivot\n", f; fail = 1; next }
    if( $2 != 2 * want[key] ) { printf "%s: %d shuffles, want %d\n", f, $2, 2 * want[key]; fail = 1 }
    if( $3 ) { printf "%s: %d branches or calls\n", f, $3; fail = 1 }
  }
  END {
    for( key in want ) if( seen[key] != 1 ) { printf "pivot %s found %d times, want once\n", key, seen[key]; fail = 1 }
    if( !fail ) printf "%d pivots ok\n", cnt
    exit fail
  }'
