# What the benchmarks share, sourced by bench/run.sh and bench/view.sh (which set `work`, the
# directory the timed commands run in): whole-process timing that notes the memory the host
# took back during a run, and the figures over the runs.
#
# The host sometimes takes memory back from this machine, and such runs take two to ten times
# as long. Where the guest shows how much it has handed back, each run's share is noted.
reported=/sys/module/page_reporting/parameters/reported_kib
host_taken() { if [ -r "$reported" ]; then cat "$reported"; else echo 0; fi; }

# Runs `$@` in the work directory; sets `elapsed` (wall seconds, to the millisecond), `kb`
# (peak resident memory), `taken` (MiB the host took back during the run) and `mark` (the time
# as printed, with what the host took: "1.234+350M").
timed() {
  local before after start end
  before=$(host_taken)
  start=$(date +%s%N)
  kb=$( cd "$work" && /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1 )
  end=$(date +%s%N)
  after=$(host_taken)
  elapsed=$(awk -v s="$start" -v e="$end" 'BEGIN {printf "%.3f", (e - s) / 1e9}')
  taken=$(( (after - before) / 1024 ))
  mark=$elapsed
  if (( taken > 0 )); then mark+="+${taken}M"; fi
}

median() { sort -n | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
fastest() { sort -n | head -n 1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {print (b > 0 ? a / b : 0)}'; }
