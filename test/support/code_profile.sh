#!/usr/bin/env bash
# code_profile.sh REGEX FILE...: one line "NAME SHUFFLES BRANCHES" for every
# function in the FILEs (objects or libraries) whose name matches REGEX, in
# the order of the disassembly: its byte shuffles (two per table multiply
# of the GF(2^8) arithmetic) and its branches, calls and loops.  The checks
# of generated straight-line code compare these with the counts they want.
set -euo pipefail
re=$1
shift
objdump -d --no-show-raw-insn "$@" | awk -v re="^($re)\$" '
  /^[0-9a-f]+ <[^>]+>:$/ { name = substr( $2, 2, length( $2 ) - 3 ); if( name !~ re ) name = ""; else names[++cnt] = name; next }
  /^$/ { name = ""; next }
  name != "" && $2 ~ /^vpshufb/ { shuf[name]++ }
  name != "" && $2 ~ /^(j[a-z]+|call|loop[a-z]*)$/ { branch[name]++ }
  END { for( i = 1; i <= cnt; i++ ) printf "%s %d %d\n", names[i], shuf[names[i]], branch[names[i]] }'
