#!/usr/bin/env bash
# huge_pages.sh reserve STATE COUNT | release STATE
#
# Adds COUNT 2 MiB pages to the system's huge-page pool for the shared-memory
# tests, writing the number actually added to STATE, and takes exactly that
# many back afterwards.  The pool is changed relative to its size at the
# time, so other users of it keep what they had.  Where the pool cannot be
# changed (not root, no hugetlb support) nothing is added and the tests that
# need huge pages skip.  Never fails: a test that needs the pages checks for
# them itself.
set -u
pool=/proc/sys/vm/nr_hugepages
case "${1:-}" in
reserve)
  state=$2 count=$3
  added=0
  if [ -w "$pool" ] && before=$(cat "$pool" 2>/dev/null); then
    if echo $((before + count)) >"$pool" 2>/dev/null; then
      after=$(cat "$pool")
      added=$((after - before))
      [ "$added" -ge 0 ] || added=0
    fi
  fi
  echo "$added" >"$state"
  echo "reserved $added huge pages for the tests"
  ;;
release)
  state=$2
  added=$(cat "$state" 2>/dev/null || echo 0)
  if [ "$added" -gt 0 ] && now=$(cat "$pool" 2>/dev/null); then
    left=$((now - added))
    [ "$left" -ge 0 ] || left=0
    echo "$left" >"$pool" 2>/dev/null || echo "could not give back $added huge pages"
  fi
  rm -f "$state"
  echo "released $added huge pages"
  ;;
*)
  echo "usage: $0 reserve STATE COUNT | release STATE" >&2
  ;;
esac
exit 0
