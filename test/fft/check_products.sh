#!/usr/bin/env bash
# check_products.sh COUNT OBJECTS: every probe_* function (see
# probe_kernels.cpp) and every out-of-line kernel qz_reedsol_fft_* and
# qz_reedsol_ifft_* in OBJECTS (a ';'-separated list) is straight-line
# code with two byte shuffles per full product: FFT(n, b) and IFFT(n, b)
# have (n/2) log2 n products, n-1 fewer at shift 0 (constant 0);
# FDERIV(n) has 2n-4 (four constants are 1).  There must be COUNT such
# functions.
set -euo pipefail
want_cnt=$1
IFS=';' read -ra objs <<<"$2"
"$(dirname "$0")/../support/code_profile.sh" '(probe|qz_reedsol)_i?(fft|fderiv)_[0-9_]+' "${objs[@]}" |
awk -v want_cnt="$want_cnt" '
  { f = $1; shuf = $2; branch = $3; cnt++
    g = f; sub( /^(probe|qz_reedsol)_/, "", g ); split( g, p, "_" )
    if( p[1] == "fderiv" ) { n = p[2]; want = 2 * ( 2 * n - 4 ) }
    else { n = p[2]; b = p[3]; k = log( n ) / log( 2 ); want = 2 * ( n / 2 * k - ( b == 0 ? n - 1 : 0 ) ) }
    if( shuf != want ) { printf "%s: %d shuffles, want %d\n", f, shuf, want; fail = 1 }
    if( branch )       { printf "%s: %d branches or calls\n", f, branch; fail = 1 }
  }
  END {
    if( cnt != want_cnt ) { printf "found %d functions, want %d\n", cnt, want_cnt; fail = 1 }
    if( !fail ) print "products ok"
    exit fail
  }'
