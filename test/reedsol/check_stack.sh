#!/usr/bin/env bash
# check_stack.sh OBJECTS FN=BYTES... [-CALLEE...]: the deepest stack that
# each function FN can use, its own frame plus the deepest chain of calls
# below it, is at most BYTES.  A call to a CALLEE named with a leading '-'
# is left out of every sum, the caller answering for it (a callee with a
# budget of its own, a call that ends the process, a system library leaf).
# OBJECTS is a ';'-separated list of object files; the
# compiler's call-graph files (-fcallgraph-info=su, X.o -> X.ci) beside them
# give every frame (return address included) and every call; a frame that
# grows by a bounded amount (the arguments a call pushes) counts with its
# bound.  A call to a function whose frame is unknown, a frame of unbounded
# dynamic size, recursion, or a function defined in two call-graph files
# fails the check.  The calls that hardening flags add are read for what
# they are: the stack protector's failure call never returns and is left
# out, and a fortified string function is the function it checks
# (__memset_chk is memset).
set -euo pipefail
objs=$1
shift
ci=()
IFS=';' read -ra list <<<"$objs"
for o in "${list[@]}"; do
  c=${o%.o}.ci
  [ -f "$c" ] || continue
  # A call-graph file written well before its object is left over from a
  # build with other flags: the object was rebuilt since without writing it.
  [ $(( $(stat -c %Y "$o") - $(stat -c %Y "$c") )) -le 5 ] && ci+=("$c")
done
[ ${#ci[@]} -gt 0 ] || { echo "no call-graph files beside the objects"; exit 1; }

awk -v budgets="$*" '
function field(line, key,    s) {
  s = substr(line, index(line, key ": \"") + length(key) + 3)
  return substr(s, 1, index(s, "\"") - 1)
}
/^node:/ {
  t = field($0, "title")
  if (match($0, /[0-9]+ bytes \([a-z,]+\)/)) {
    if ((t in file) && file[t] != FILENAME) twice[t] = file[t] " and " FILENAME
    file[t] = FILENAME
    split(substr($0, RSTART, RLENGTH), w, " ")
    frame[t] = w[1]
    if (w[3] != "(static)" && w[3] != "(dynamic,bounded)") dynamic[t] = w[3]
  }
}
/^edge:/ {
  s = field($0, "sourcename")
  t = field($0, "targetname")
  if (t == "__stack_chk_fail") next
  if (t ~ /^__[a-z0-9]+_chk$/) t = substr(t, 3, length(t) - 6)
  callees[s] = callees[s] SUBSEP t
}
# Deepest stack below and including f; path[f] spells it out.
function depth(f,    n, c, i, best, d, bestp) {
  if (f in memo) return memo[f]
  if (f in active) { err = err "recursion through " f "\n"; return 0 }
  if (!(f in frame)) { err = err "stack of " f " unknown\n"; return 0 }
  if (f in twice) err = err f " is defined in " twice[f] "\n"
  if (f in dynamic) err = err f " has a frame of " dynamic[f] " size\n"
  active[f] = 1
  best = 0; bestp = ""
  n = split(callees[f], c, SUBSEP)
  for (i = 2; i <= n; i++) {
    if (c[i] in skip) continue
    d = depth(c[i])
    if (d > best) { best = d; bestp = path[c[i]] }
  }
  delete active[f]
  memo[f] = frame[f] + best
  path[f] = f " " frame[f] (bestp == "" ? "" : " + " bestp)
  return memo[f]
}
END {
  fail = 0
  n = split(budgets, b, " ")
  for (i = 1; i <= n; i++) if (substr(b[i], 1, 1) == "-") skip[substr(b[i], 2)] = 1
  for (i = 1; i <= n; i++) {
    if (substr(b[i], 1, 1) == "-") continue
    split(b[i], kv, "=")
    err = ""
    d = depth(kv[1])
    if (err != "") { printf "%s: %s", kv[1], err; fail = 1; continue }
    printf "%s: %d bytes of %d (%s)\n", kv[1], d, kv[2], path[kv[1]]
    if (d > kv[2] + 0) { print "  over budget"; fail = 1 }
  }
  exit fail
}
' "${ci[@]}"
