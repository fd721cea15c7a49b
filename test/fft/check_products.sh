#!/usr/bin/env bash
# check_products.sh OBJECT: every probe_* function in OBJECT (see
# probe_kernels.cpp) is straight-line code with two byte shuffles per full
# product: FFT(n, b) and IFFT(n, b) have (n/2) log2 n products, n-1 fewer at
# shift 0 (constant 0); FDERIV(n) has 2n-4 (four constants are 1).
set -euo pipefail
obj=$1
"$(dirname "$0")/../support/code_profile.sh" 'probe_[a-z0-9_]+' "$obj" | awk '
  { f = $1; shuf = $2; branch = $3; cnt++
    split( f, p, "_" )
    if( p[2] == "fderiv" ) { n = p[3]; want = 2 * ( 2 * n - 4 ) }
    else { n = p[3]; b = p[4]; k = log( n ) / log( 2 ); want = 2 * ( n / 2 * k - ( b == 0 ? n - 1 : 0 ) ) }
    if( shuf != want ) { printf "%s: %d shuffles, want %d\n", f, shuf, want; fail = 1 }
    if( branch )       { printf "%s: %d branches or calls\n", f, branch; fail = 1 }
  }
  END {
    if( cnt != 31 ) { printf "found %d probe functions, want 31\n", cnt; fail = 1 }
    if( !fail ) print "products ok"
    exit fail
  }'
