#!/usr/bin/env bash
# Runs every fuzz harness for a bounded time, starting from the fixtures and the seeds here.
# Usage: tests/fuzz/run.sh BUILD_DIR [SECONDS_EACH (10)]
# A crash, a sanitizer report or a broken invariant fails the run; the input that did it is
# kept under BUILD_DIR/fuzz-artifacts/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build directory}" && pwd)"
seconds="${2:-10}"
fixtures="$here/../fixtures"
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Seeds per harness: the fixture files of the same kind, and hand-made ones in seeds/NAME.
seeds_for() {
  case "$1" in
    fuzz_cpu_stat) echo "$fixtures/metrics/stat" ;;
    fuzz_meminfo) echo "$fixtures/metrics/meminfo" ;;
    fuzz_diskstats) echo "$fixtures/metrics/diskstats" ;;
    fuzz_ps_output) echo "$fixtures/ps" ;;
  esac
  [ -d "$here/seeds/$1" ] && echo "$here/seeds/$1"
  return 0
}

failed=()
for harness in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$harness" ] || continue
  name="$(basename "$harness")"
  corpus="$work/$name"
  mkdir -p "$corpus"
  for seed in $(seeds_for "$name"); do
    if [ -d "$seed" ]; then cp "$seed"/* "$corpus"/; else cp "$seed" "$corpus"/; fi
  done
  if "$harness" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 \
      -artifact_prefix="$artifacts/$name-" "$corpus" >"$work/$name.log" 2>&1; then
    runs="$(grep -o 'number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$' || true)"
    echo "fuzz: $name: ${runs:-?} inputs, no fault"
  else
    echo "fuzz: $name FAILED"
    tail -n 40 "$work/$name.log"
    failed+=("$name")
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "fuzz failures: ${failed[*]} (inputs in $artifacts)"; exit 1; }
