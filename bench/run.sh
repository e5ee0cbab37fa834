#!/usr/bin/env bash
# Benchmark: ordplan against dd writing the same number of bytes in 1 MiB blocks.
#
# Usage: bench/run.sh [INPUT...]      (default: bench/inputs/jobs9.txt jobs10.txt wide10.txt)
# Environment: RUNS (timed runs of each, default 6), BENCH_DIR (where the reports are
# written, default bench/work; dd writes into the same directory).
#
# Builds a Release binary, then for each input alternates program and dd runs, each after a
# sync, and prints the median wall times and their ratio, the fastest of each and their ratio,
# the program's peak resident memory and the report size. The big files are deleted as soon as
# they are measured.
#
# Where valgrind is installed it first prints the program's instructions per block at 9 jobs,
# a figure that does not depend on the machine's noise: the instructions callgrind counts in a
# run over bench/inputs/jobs9.txt, divided by its 362,881 blocks (the given order's and the
# 9! permutations').
#
# On a virtual machine whose host takes back the guest's free memory (free page reporting),
# a run during which the host takes memory back pays for every page it then touches again,
# and such runs take two to ten times as long. Where the guest shows how much it has handed
# back (/sys/module/page_reporting/parameters/reported_kib), each run's share is printed after
# its time ("+350M"), and the medians are also given over the runs the host left alone. An
# untimed dd of the same size goes first, so that no timed run starts from memory the host has
# taken back while the machine was idle. The runs go in the order program, dd, dd, program, ...
# so that both get the same share of early and late turns.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
runs=${RUNS:-6}
work=${BENCH_DIR:-$here/work}
. "$here/timing.sh"
build=$root/build-bench

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORDPLAN_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target ordplan >/dev/null
program=$build/ordplan

mkdir -p "$work"
trap 'rm -f "$work/ordplan.prn" "$work/dd.out"' EXIT

if command -v valgrind >/dev/null; then
  cp "$here/inputs/jobs9.txt" "$work/ordplan.txt"
  instructions=$( cd "$work" && valgrind --tool=callgrind --callgrind-out-file=/dev/null \
    "$program" 2>&1 | awk '/Collected :/ {print $NF}' )
  rm -f "$work/ordplan.prn" "$work/ordplan.txt"
  awk -v i="$instructions" 'BEGIN {
    printf "instructions per block at 9 jobs (callgrind): %.0f (%d in all)\n", i / 362881, i }'
fi

inputs=("$@")
[ ${#inputs[@]} -gt 0 ] || inputs=("$here/inputs/jobs9.txt" "$here/inputs/jobs10.txt" "$here/inputs/wide10.txt")

printf '%-12s %10s %8s %7s %10s %8s %7s %9s %14s\n' input program_s dd_s ratio \
  best_prog best_dd ratio peak_MiB report_bytes
for input in "${inputs[@]}"; do
  cp "$input" "$work/ordplan.txt"
  program_times=() dd_times=() program_quiet=() dd_quiet=() peak=0 size=0
  program_log="" dd_log=""
  # Each timed run starts after a sync, so that no run writes back another's pages.
  time_program() {
    sync
    timed "$program"
    program_times+=("$elapsed")
    (( taken == 0 )) && program_quiet+=("$elapsed")
    program_log+=" $mark"
    (( kb > peak )) && peak=$kb
    size=$(stat -c %s "$work/ordplan.prn")
    rm -f "$work/ordplan.prn"
  }
  time_dd() {
    sync
    timed dd if=/dev/zero of="$work/dd.out" bs=1M iflag=count_bytes count="$size" status=none
    dd_times+=("$elapsed")
    (( taken == 0 )) && dd_quiet+=("$elapsed")
    dd_log+=" $mark"
    rm -f "$work/dd.out"
  }
  # The report's size for the untimed warm-up write.
  ( cd "$work" && "$program" >/dev/null ) && size=$(stat -c %s "$work/ordplan.prn")
  rm -f "$work/ordplan.prn"
  dd if=/dev/zero of="$work/dd.out" bs=1M iflag=count_bytes count="$size" status=none
  rm -f "$work/dd.out"
  for ((i = 0; i < runs; i++)); do
    if (( i % 2 == 0 )); then time_program; time_dd; else time_dd; time_program; fi
  done
  p=$(printf '%s\n' "${program_times[@]}" | median)
  d=$(printf '%s\n' "${dd_times[@]}" | median)
  bp=$(printf '%s\n' "${program_times[@]}" | fastest)
  bd=$(printf '%s\n' "${dd_times[@]}" | fastest)
  printf '%-12s %10.3f %8.3f %7.2f %10.3f %8.3f %7.2f %9.1f %14d\n' "$(basename "$input")" \
    "$p" "$d" "$(ratio "$p" "$d")" "$bp" "$bd" "$(ratio "$bp" "$bd")" \
    "$(awk -v k="$peak" 'BEGIN {print k / 1024}')" "$size"
  echo "  program:$program_log   dd:$dd_log"
  if [ -r "$reported" ] && (( ${#program_quiet[@]} > 0 && ${#dd_quiet[@]} > 0 )); then
    qp=$(printf '%s\n' "${program_quiet[@]}" | median)
    qd=$(printf '%s\n' "${dd_quiet[@]}" | median)
    printf '  runs the host left alone (%d and %d): median %.3f and %.3f, ratio %.2f\n' \
      "${#program_quiet[@]}" "${#dd_quiet[@]}" "$qp" "$qd" "$(ratio "$qp" "$qd")"
  fi
done
rm -f "$work/ordplan.txt"
