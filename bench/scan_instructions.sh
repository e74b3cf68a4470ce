#!/usr/bin/env bash
# Instructions per process of one scan (as the store makes it, CPU order) and of the floor
# (stat and statm read, nothing else), counted by callgrind: unlike times, the counts do not
# depend on what else the machine runs. Only user-space instructions are counted; the
# system calls per process are counted beside them by strace.
#   bench/scan_instructions.sh BUILD_DIR PROCESSES
# Prints: processes,scan_ir_per_process,floor_ir_per_process,ratio,scan_syscalls,floor_syscalls
set -euo pipefail
build="$(cd "${1:?build directory}" && pwd)"
target=${2:?processes}
bench="$build/bench/processes_scan"
tmp="$(mktemp -d)"
sleepers=()
cleanup() {
  for p in "${sleepers[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
present=$(ls -d /proc/[0-9]* | wc -l)
for _ in $(seq $((target - present))); do
  sleep 100000 &
  sleepers+=($!)
done

# Instructions inside the measured function over its three calls in the benchmark loop.
instructions() {  # FILTER FUNCTION
  valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.$1" --collect-atstart=no \
    --toggle-collect="$2" "$bench" --benchmark_filter="^$1\$" >/dev/null 2>&1
  callgrind_annotate "$tmp/cg.$1" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1; exit }'
}
# System calls of the whole run (the program's start is a few hundred of them).
syscalls() {  # FILTER
  strace -c -o "$tmp/st.$1" "$bench" --benchmark_filter="^$1\$" >/dev/null 2>&1
  awk '$NF == "total" { print $(NF-2); exit }' "$tmp/st.$1"
}
n=$(ls -d /proc/[0-9]* | wc -l)
scan=$(instructions ScanOnce '*scanOnce*')
floor=$(instructions FloorOnce '*floorPass*')
scan_calls=$(syscalls ScanOnce)
floor_calls=$(syscalls FloorOnce)
# Instructions: three measured scans and three floor passes. System calls: the scan's run
# reads the table five times (a first scan of two reads, then three), the floor's three.
awk -v n="$n" -v s="$scan" -v f="$floor" -v sc="$scan_calls" -v fc="$floor_calls" 'BEGIN {
  printf "%d,%.0f,%.0f,%.2f,%.1f,%.1f\n", n, s / 3 / n, f / 3 / n, s / f, sc / 5 / n, fc / 3 / n }'
