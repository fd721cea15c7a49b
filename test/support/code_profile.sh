#!/usr/bin/env bash
# code_profile.sh REGEX FILE...: one line "NAME SHUFFLES BRANCHES CALLS" for
# every function in the FILEs (objects or libraries) whose name matches
# REGEX, in the order of the disassembly: its byte shuffles (two per table
# multiply of the GF(2^8) arithmetic), its branches, calls and loops, and
# of those the calls alone (call instructions, and jumps that leave the
# function for another one).  A part that the compiler split off as
# NAME.cold counts as part of NAME.  The checks of generated straight-line
# code compare these with the counts they want.
#
# The code that hardening flags add to a function is not the function's
# own and is not counted: the stack protector's test of its canary (the
# branch right after the canary is read back) and its call of
# __stack_chk_fail, which never returns; and the stack-clash probe loop of
# a large frame, which touches each 4 KiB page of the frame once on entry.
set -euo pipefail
re=$1
shift
objdump -dr --no-show-raw-insn "$@" | awk -v re="^($re)\$" '
  /^[0-9a-f]+ <[^>]+>:$/ {
    name = substr( $2, 2, length( $2 ) - 3 ); sub( /\.cold$/, "", name )
    if( name !~ re ) name = ""; else if( !( name in seen ) ) { seen[name] = 1; names[++cnt] = name }
    p1 = p2 = p3 = a1 = a2 = a3 = ""; last_call = 0
    next
  }
  /^$/ { name = ""; next }
  name == "" { next }
  # A relocation names what the instruction above it reaches: in an object
  # file, the function that a call calls.
  $2 ~ /^R_X86_64_/ {
    if( last_call && $3 ~ /^__stack_chk_fail([-+@]|$)/ ) { branch[name]--; call[name]-- }
    last_call = 0
    next
  }
  {
    op = $2; i = 2
    while( op ~ /^(notrack|bnd|rep|repz|repnz|lock|ds|cs)$/ ) op = $(++i)
    last_call = 0
    if( op ~ /^vpshufb/ ) shuf[name]++
    if( op ~ /^(j[a-z]+|call|loop[a-z]*)$/ ) {
      target = ""
      if( match( $0, /<[^>]+>$/ ) ) { target = substr( $0, RSTART + 1, RLENGTH - 2 ); sub( /\+0x[0-9a-f]+$/, "", target ); sub( /\.cold$/, "", target ) }
      to = $(i + 1) ":"
      if( op == "call" && $0 ~ /<__stack_chk_fail[@>]/ ) hardening = 1
      else if( op != "call" && op != "jmp" && p1 ~ /(sub|xor) +%fs:0x28,/ ) hardening = 1
      else if( op == "jne" && p1 ~ /cmp +%r11,%rsp$/ && p2 ~ /orq +\$0x0,\(%rsp\)$/ && p3 ~ /sub +\$0x1000,%rsp$/ && to == a3 ) hardening = 1
      else hardening = 0
      if( !hardening ) {
        branch[name]++
        if( op == "call" || ( target != "" && target != name ) ) { call[name]++; last_call = op == "call" }
      }
    }
    p3 = p2; p2 = p1; p1 = $0; a3 = a2; a2 = a1; a1 = $1
  }
  END { for( i = 1; i <= cnt; i++ ) printf "%s %d %d %d\n", names[i], shuf[names[i]], branch[names[i]], call[names[i]] }'
