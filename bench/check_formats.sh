#!/usr/bin/env bash
# check_formats.sh BENCH: the benchmark program writes its results as
# console text, as JSON and as CSV, each benchmark run for about a
# millisecond.  Each format exits 0 and lists the same results, none of
# them an error, and every CSV row has the fields of the CSV header.
set -euo pipefail
bench=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for f in console json csv; do
  if ! "$bench" --benchmark_min_time=0.001 --benchmark_format=$f --benchmark_color=false \
       >"$tmp/out.$f" 2>"$tmp/err.$f"; then
    echo "--benchmark_format=$f failed:"
    tail -n 5 "$tmp/err.$f"
    exit 1
  fi
done
fail=0
console=$(grep -c '^BM_' "$tmp/out.console" || true)
json=$(grep -c '^ *"name": "BM_' "$tmp/out.json" || true)
csv=$(grep -c '^"BM_' "$tmp/out.csv" || true)
echo "results: $console console, $json JSON, $csv CSV"
[ "$console" -gt 0 ] && [ "$json" = "$console" ] && [ "$csv" = "$console" ] ||
  { echo "the formats list different results"; fail=1; }
if grep -q 'ERROR OCCURRED' "$tmp/out.console" || grep -q '"error_occurred": true' "$tmp/out.json"; then
  echo "a benchmark reported an error:"
  grep -h 'ERROR OCCURRED\|"error_message"' "$tmp/out.console" "$tmp/out.json" | head -n 5
  fail=1
fi
awk -F, 'NR == 1 { nf = NF; next }
         NF != nf { printf "CSV row %d has %d fields, the header %d\n", NR, NF, nf; bad = 1 }
         END { exit bad }' "$tmp/out.csv" || fail=1
[ $fail = 0 ] && echo "formats ok"
exit $fail
