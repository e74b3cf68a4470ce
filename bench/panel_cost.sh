#!/usr/bin/env bash
# Zorvik's own CPU with its panel open (the list refreshed every 2 s) at a given number of
# processes: sleeping processes are added up to PROCESSES in all, then Zorvik's processor
# time (its threads and the ps runs it waited for) is read over SECONDS.
#   bench/panel_cost.sh BUILD_DIR PROCESSES [SECONDS (60)]
# Prints a row per program and round: program,processes,seconds,cpu_seconds,percent_of_a_core
# (Zorvik and the ps runs it waited for), own_cpu_seconds and ps_cpu_seconds apart.
# Needs Xvfb, dbus-daemon, xdotool, xwininfo. ZORVIK="PATH..." measures these programs instead,
# one after the other beside the same processes, ROUNDS times (1); PERF_DATA=PREFIX records
# each measured run with perf (PREFIX.PROGRAM.ROUND).
set -euo pipefail
build="$(cd "${1:?build directory}" && pwd)"
target=${2:?processes}
seconds=${3:-60}
read -r -a apps <<<"${ZORVIK:-$build/src/zorvik}"
for app in "${apps[@]}"; do [ -x "$app" ] || { echo "no $app" >&2; exit 2; }; done

tmp="$(mktemp -d)"
pids=()
sleepers=()  # bench/sleepers.py runs
cleanup() {
  for p in "${sleepers[@]}" "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
source "$(dirname "$0")/common.sh"

start_session

grow_to "$target"

# "own children" CPU of a process in clock ticks: utime + stime, cutime + cstime (the ps
# runs it waited for).
ticks() {  # PID
  local rest
  rest=$(cat "/proc/$1/stat")
  rest=${rest##*) }
  read -r _ _ _ _ _ _ _ _ _ _ _ utime stime cutime cstime _ <<<"$rest"
  echo "$((utime + stime)) $((cutime + cstime))"
}
# One program's CPU over SECONDS with its panel open; prints the row.
measure() {  # PROGRAM
  local app_pid before after listed
  QT_QPA_PLATFORM=xcb "$1" 2>"$tmp/app.log" &
  app_pid=$!
  sleep 3
  kill -0 "$app_pid" || { echo "the application did not start:"; cat "$tmp/app.log"; exit 1; } >&2
  dbus-send --session --print-reply --dest=example.zorvik.Zorvik /example/zorvik/Zorvik \
    example.zorvik.Zorvik1.OpenPanel int32:0 int32:0 int32:0 int32:0 >/dev/null
  for _ in $(seq 50); do panel_open "$app_pid" && break; sleep 0.2; done
  panel_open "$app_pid" || { echo "the panel did not open" >&2; exit 1; }
  sleep 5  # the first scans
  before=$(ticks "$app_pid")
  if [ -n "${PERF_DATA:-}" ]; then
    perf record -e cpu-clock -F 250 -g -o "$PERF_DATA.$(basename "$1").$round" -p "$app_pid" -- sleep "$seconds" 2>/dev/null >&2
  else
    sleep "$seconds"
  fi
  after=$(ticks "$app_pid")
  panel_open "$app_pid" || { echo "the panel closed during the run" >&2; exit 1; }
  listed=$(process_count)
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  awk -v p="$1" -v b="$before" -v a="$after" -v hz="$(getconf CLK_TCK)" -v s="$seconds" -v n="$listed" \
    'BEGIN { split(b, x, " "); split(a, y, " "); own = (y[1] - x[1]) / hz; ps = (y[2] - x[2]) / hz
             printf "%s,%d,%d,%.2f,%.1f,%.2f,%.2f\n", p, n, s, own + ps, (own + ps) / s * 100, own, ps }'
}

echo "program,processes,seconds,cpu_seconds,percent_of_a_core,own_cpu_seconds,ps_cpu_seconds"
for round in $(seq "${ROUNDS:-1}"); do
  for program in "${apps[@]}"; do measure "$program"; done
done
