#!/usr/bin/env bash
# check_products.sh OBJECT: every probe_* function in OBJECT (see
# probe_kernels.cpp) is straight-line code with two byte shuffles per full
# product: FFT(n, b) and IFFT(n, b) have (n/2) log2 n products, n-1 fewer at
# shift 0 (constant 0); FDERIV(n) has 2n-4 (four constants are 1).
set -euo pipefail
obj=$1
objdump -d --no-show-raw-insn "$obj" | awk '
  /^[0-9a-f]+ <probe_[a-z0-9_]+>:$/ { name = substr( $2, 2, length( $2 ) - 3 ); names[++cnt] = name; next }
  /^$/ { name = ""; next }
  name != "" && $2 ~ /^vpshufb/ { shuf[name]++ }
  name != "" && $2 ~ /^(j[a-z]+|call|loop[a-z]*)$/ { branch[name]++ }
  END {
    fail = 0
    for( i = 1; i <= cnt; i++ ) {
      f = names[i]; split( f, p, "_" )
      if( p[2] == "fderiv" ) { n = p[3]; want = 2 * ( 2 * n - 4 ) }
      else { n = p[3]; b = p[4]; k = log( n ) / log( 2 ); want = 2 * ( n / 2 * k - ( b == 0 ? n - 1 : 0 ) ) }
      if( shuf[f] + 0 != want ) { printf "%s: %d shuffles, want %d\n", f, shuf[f], want; fail = 1 }
      if( branch[f] + 0 )       { printf "%s: %d branches or calls\n", f, branch[f]; fail = 1 }
    }
    if( cnt != 31 ) { printf "found %d probe functions, want 31\n", cnt; fail = 1 }
    if( !fail ) print "products ok"
    exit fail
  }'
