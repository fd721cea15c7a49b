#!/usr/bin/env bash
# check_encoders.sh FILE...: the 16- and 32-point encoders call no routine:
# each exported function, with everything it inlines, holds no call and no
# jump into another function, and each is found exactly once.
set -euo pipefail
"$(dirname "$0")/../support/code_profile.sh" 'qz_reedsol_private_encode_(16|32)' "$@" | awk '
  { seen[$1]++; if( $4 ) { printf "%s: %d calls\n", $1, $4; fail = 1 } }
  END {
    n = split( "qz_reedsol_private_encode_16 qz_reedsol_private_encode_32", want, " " )
    for( i = 1; i <= n; i++ )
      if( seen[want[i]] != 1 ) { printf "%s found %d times, want once\n", want[i], seen[want[i]]; fail = 1 }
    if( !fail ) print "the 16- and 32-point encoders call nothing"
    exit fail
  }'
