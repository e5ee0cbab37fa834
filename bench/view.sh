#!/usr/bin/env bash
# Benchmark: ordplan-view on a report in the page cache against `wc -l` on the same file.
#
# Usage: bench/view.sh [INPUT]      (default: bench/inputs/jobs10.txt, a 2.87 GB report)
# Environment: RUNS (timed runs of each, default 6), BENCH_DIR (where the report and the page
# are written, default bench/work).
#
# Builds a Release ordplan and ordplan-view (in build-bench), writes the input's report once,
# reads it once untimed so that it is in the page cache, then alternates ordplan-view (writing
# its page) and `wc -l` over it: view, wc, wc, view, ... It prints the median and the fastest
# wall time of each, their ratios, the view's peak resident memory and the page's size; the
# view must stay within twice wc's time and 64 MiB. Where the guest shows how much memory the
# host took back (/sys/module/page_reporting/parameters/reported_kib), runs during which it
# did are marked ("+350M") and the medians are also given over the runs it left alone.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
runs=${RUNS:-6}
input=${1:-$here/inputs/jobs10.txt}
work=${BENCH_DIR:-$here/work}
. "$here/timing.sh"
build=$root/build-bench

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORDPLAN_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target ordplan ordplan-view >/dev/null

mkdir -p "$work"
trap 'rm -f "$work/ordplan.prn" "$work/ordplan.html" "$work/ordplan.txt"' EXIT
cp "$input" "$work/ordplan.txt"
(cd "$work" && "$build/ordplan")
cat "$work/ordplan.prn" >/dev/null

view_times=() wc_times=() view_quiet=() wc_quiet=() view_log="" wc_log="" peak=0
time_view() {
  timed "$build/ordplan-view"
  view_times+=("$elapsed")
  if (( taken == 0 )); then view_quiet+=("$elapsed"); fi
  view_log+=" $mark"
  if (( kb > peak )); then peak=$kb; fi
}
time_wc() {
  timed wc -l ordplan.prn
  wc_times+=("$elapsed")
  if (( taken == 0 )); then wc_quiet+=("$elapsed"); fi
  wc_log+=" $mark"
}
for ((i = 0; i < runs; i++)); do
  if (( i % 2 == 0 )); then time_view; time_wc; else time_wc; time_view; fi
done
v=$(printf '%s\n' "${view_times[@]}" | median)
w=$(printf '%s\n' "${wc_times[@]}" | median)
bv=$(printf '%s\n' "${view_times[@]}" | fastest)
bw=$(printf '%s\n' "${wc_times[@]}" | fastest)
printf '%-12s %8s %8s %7s %9s %9s %7s %9s %11s %12s\n' input view_s wc_s ratio best_view \
  best_wc ratio peak_MiB page_bytes report_bytes
printf '%-12s %8.3f %8.3f %7.2f %9.3f %9.3f %7.2f %9.1f %11d %12d\n' "$(basename "$input")" \
  "$v" "$w" "$(ratio "$v" "$w")" "$bv" "$bw" "$(ratio "$bv" "$bw")" \
  "$(awk -v k="$peak" 'BEGIN {print k / 1024}')" "$(stat -c %s "$work/ordplan.html")" \
  "$(stat -c %s "$work/ordplan.prn")"
echo "  view:$view_log   wc:$wc_log"
if [ -r "$reported" ] && (( ${#view_quiet[@]} > 0 && ${#wc_quiet[@]} > 0 )); then
  qv=$(printf '%s\n' "${view_quiet[@]}" | median)
  qw=$(printf '%s\n' "${wc_quiet[@]}" | median)
  printf '  runs the host left alone (%d and %d): median %.3f and %.3f, ratio %.2f\n' \
    "${#view_quiet[@]}" "${#wc_quiet[@]}" "$qv" "$qw" "$(ratio "$qv" "$qw")"
fi
