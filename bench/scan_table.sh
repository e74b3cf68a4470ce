#!/usr/bin/env bash
# The scan table, side by side in one run: for each process count (sleeping processes are
# added up to it), every given build's scan beside the floor (a loop that reads only each
# process's stat and statm, one read each) and one ps run as Zorvik starts it.
#   bench/scan_table.sh BUILD_DIR_OR_PROCESSES_SCAN... (COUNTS="200 1000 5000 10000 20000")
# Per process: user-space instructions of one scan and of the floor, counted by callgrind
# (unlike times, they do not depend on what else the machine runs), their ratio; the
# thread's CPU time of the scan (CPU order; the disk order's beside it) and of the floor,
# their ratio; system calls. Per run: the scan's CPU milliseconds, ps's wall and CPU
# milliseconds. The count each row shows is the processes present.
# The stat floor (a loop that reads only each process's stat, the least that gives every
# process's CPU time) is beside them, and from it the least an open panel can cost: that
# loop every 2 s and one ps every 15 s, in percent of a core ("open_floor_pct").
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR_OR_PROCESSES_SCAN..." >&2; exit 2; }
counts=${COUNTS:-200 1000 5000 10000 20000}
programs=()
for given in "$@"; do
  if [ -d "$given" ]; then given="$given/bench/processes_scan"; fi
  [ -x "$given" ] || { echo "no $given" >&2; exit 2; }
  programs+=("$(cd "$(dirname "$given")" && pwd)/$(basename "$given")")
done
tmp="$(mktemp -d)"
sleepers=()  # bench/sleepers.py runs
cleanup() {
  for p in "${sleepers[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${sleepers[@]}"; do wait "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
source "$(dirname "$0")/common.sh"

largest=0
for n in $counts; do [ "$n" -gt "$largest" ] && largest=$n; done
pid_max=$(cat /proc/sys/kernel/pid_max)
if [ "$largest" -gt $((pid_max - 1000)) ]; then
  echo "pid_max ($pid_max) is too low for $largest processes: sysctl kernel.pid_max=$((largest * 2))" >&2
  exit 2
fi
[ "$(ulimit -u)" = unlimited ] || [ "$(ulimit -u)" -gt "$largest" ] || ulimit -u $((largest + 1000))

# Instructions inside the measured function over its three calls in the benchmark loop.
instructions() {  # PROGRAM FILTER FUNCTION
  valgrind --tool=callgrind --callgrind-out-file="$tmp/cg" --collect-atstart=no \
    --toggle-collect="$3" "$1" --benchmark_filter="^$2(/|\$)" >/dev/null 2>&1
  callgrind_annotate "$tmp/cg" 2>/dev/null | awk '/PROGRAM TOTALS/ && !done { gsub(",", "", $1); print $1; done = 1 }'
}
# System calls of the whole run (the program's start is a few hundred of them).
syscalls() {  # PROGRAM FILTER
  strace -c -o "$tmp/st" "$1" --benchmark_filter="^$2(/|\$)" >/dev/null 2>&1
  awk '$NF == "total" { print $4; exit }' "$tmp/st"
}
# The CPU-time counters of ScanAgainstFloor at this count.
cpu_counters() {  # PROGRAM COUNT
  "$1" --benchmark_filter="^ScanAgainstFloor/$2/" --benchmark_format=json 2>/dev/null |
    python3 -c '
import json, sys
b = json.load(sys.stdin)["benchmarks"]
if not b or b[0].get("error_occurred"):
    sys.exit("ScanAgainstFloor: " + (b[0].get("error_message", "") if b else "not run"))
c = b[0]
print(",".join("%.2f" % c[k] for k in ("scan_us", "floor_us", "ratio", "disk_scan_us", "scan_ms", "ps_ms", "ps_cpu_ms", "stat_floor_us")))'
}

echo "build,processes,scan_ir,floor_ir,ir_ratio,scan_us,floor_us,cpu_ratio,disk_scan_us,scan_ms,ps_ms,ps_cpu_ms,scan_syscalls,floor_syscalls,stat_floor_us,open_floor_pct"
for target in $counts; do
  present=$(process_count)
  add_sleepers $((target - present))
  for program in "${programs[@]}"; do
    label=$(basename "$(dirname "$(dirname "$program")")")/$(basename "$(dirname "$program")")
    n=$(process_count)
    scan=$(instructions "$program" ScanOnce '*scanOnce*')
    floor=$(instructions "$program" FloorOnce '*floorPass*')
    scan_calls=$(syscalls "$program" ScanOnce)
    floor_calls=$(syscalls "$program" FloorOnce)
    cpu=$(cpu_counters "$program" "$target")
    # Instructions: three measured scans and three floor passes. System calls: the scan's run
    # reads the table five times (a first scan of two reads, then three), the floor's three.
    awk -v l="$label" -v n="$n" -v s="$scan" -v f="$floor" -v sc="$scan_calls" -v fc="$floor_calls" -v cpu="$cpu" 'BEGIN {
      split(cpu, c, ",")
      printf "%s,%d,%.0f,%.0f,%.2f,%.1f,%.1f,%.2f,%.1f,%.1f,%.0f,%.0f,%.1f,%.1f,%.1f,%.1f\n", l, n, s / 3 / n, f / 3 / n, s / f,
        c[1], c[2], c[3], c[4], c[5], c[6], c[7], sc / 5 / n, fc / 3 / n,
        c[8], (c[8] * n / 2e6 + c[7] / 15e3) * 100 }'
  done
done
