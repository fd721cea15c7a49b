#!/usr/bin/env bash
# check_code.sh FILE...: the machine code of every member of the erasure-
# locator weights, qz_reedsol_private_gen_pi_<n> for n = 16, 32, 64, 128
# and 256, is straight line (no branch, no call, no loop): its cost does
# not depend on the mask, and every constant it multiplies by was worked
# out by the compiler, not left to run at each call.
set -euo pipefail
"$(dirname "$0")/../support/code_profile.sh" 'qz_reedsol_private_gen_pi_[0-9]+' "$@" | awk '
  { seen[$1]++; cnt++
    if( $3 ) { printf "%s: %d branches or calls\n", $1, $3; fail = 1 }
  }
  END {
    for( n = 16; n <= 256; n *= 2 ) {
      f = "qz_reedsol_private_gen_pi_" n
      if( seen[f] != 1 ) { printf "%s found %d times, want once\n", f, seen[f]; fail = 1 }
    }
    if( !fail ) printf "%d members ok\n", cnt
    exit fail
  }'
