#!/usr/bin/env bash
# code_profile.sh REGEX FILE...: one line "NAME SHUFFLES BRANCHES CALLS" for
# every function in the FILEs (objects or libraries) whose name matches
# REGEX, in the order of the disassembly: its byte shuffles (two per table
# multiply of the GF(2^8) arithmetic), its branches, calls and loops, and
# of those the calls alone (call instructions, and jumps that leave the
# function for another one).  A part that the compiler split off as
# NAME.cold counts as part of NAME.  The checks of generated straight-line
# code compare these with the counts they want.
set -euo pipefail
re=$1
shift
objdump -d --no-show-raw-insn "$@" | awk -v re="^($re)\$" '
  /^[0-9a-f]+ <[^>]+>:$/ {
    name = substr( $2, 2, length( $2 ) - 3 ); sub( /\.cold$/, "", name )
    if( name !~ re ) name = ""; else if( !( name in seen ) ) { seen[name] = 1; names[++cnt] = name }
    next
  }
  /^$/ { name = ""; next }
  name != "" && $2 ~ /^vpshufb/ { shuf[name]++ }
  name != "" && $2 ~ /^(j[a-z]+|call|loop[a-z]*)$/ {
    branch[name]++
    target = ""
    if( match( $0, /<[^>]+>$/ ) ) { target = substr( $0, RSTART + 1, RLENGTH - 2 ); sub( /\+0x[0-9a-f]+$/, "", target ); sub( /\.cold$/, "", target ) }
    if( $2 == "call" || ( target != "" && target != name ) ) call[name]++
  }
  END { for( i = 1; i <= cnt; i++ ) printf "%s %d %d %d\n", names[i], shuf[names[i]], branch[names[i]], call[names[i]] }'
