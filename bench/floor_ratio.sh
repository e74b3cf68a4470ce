#!/usr/bin/env bash
# Zorvik with its panel open against the least a process panel must do, side by side in one
# run: sleeping processes are added up to PROCESSES in all; each given Zorvik runs in a
# session of its own with its panel open (the list refreshed every 2 s) while the floor
# (bench/open_floor: every 2 s each process's stat read once, every 15 s one ps as the panel
# runs it) runs beside them; then the processor time of each (its own and that of the ps runs
# it waited for) is read over the same SECONDS.
#   bench/floor_ratio.sh BUILD_DIR PROCESSES [SECONDS (40)]
# ZORVIK="PATH..." measures these programs instead of BUILD_DIR's (say a build of the old
# code beside the new), all at once. Prints a row per program:
#   program,processes,seconds,percent_of_a_core,floor_percent_of_a_core,ratio
# and the same for the floor itself (ratio 1). Needs Xvfb, dbus-daemon, xdotool, xwininfo.
set -euo pipefail
build="$(cd "${1:?build directory}" && pwd)"
target=${2:?processes}
seconds=${3:-40}
read -r -a apps <<<"${ZORVIK:-$build/src/zorvik}"
floor="$build/bench/open_floor"
for app in "${apps[@]}" "$floor"; do [ -x "$app" ] || { echo "no $app" >&2; exit 2; }; done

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

# CPU of a process and of the children it waited for, in clock ticks.
ticks() {  # PID
  local rest
  rest=$(cat "/proc/$1/stat")
  rest=${rest##*) }
  read -r _ _ _ _ _ _ _ _ _ _ _ utime stime cutime cstime _ <<<"$rest"
  echo $((utime + stime + cutime + cstime))
}

# Each Zorvik in a bus and runtime directory of its own (one instance per session), on the
# one display; its panel opened over its bus.
measured=()
for i in "${!apps[@]}"; do
  run="$tmp/run$i"
  mkdir -m 700 "$run"
  dbus-daemon --session --nofork --print-address=4 4>"$tmp/bus$i" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$tmp/bus$i" ] && break; sleep 0.1; done
  bus="$(head -n1 "$tmp/bus$i")"
  DBUS_SESSION_BUS_ADDRESS="$bus" XDG_RUNTIME_DIR="$run" QT_QPA_PLATFORM=xcb "${apps[$i]}" \
    2>"$tmp/app$i.log" &
  app=$!
  pids+=("$app")
  sleep 3
  kill -0 "$app" || { echo "${apps[$i]} did not start:"; cat "$tmp/app$i.log"; exit 1; } >&2
  DBUS_SESSION_BUS_ADDRESS="$bus" dbus-send --session --print-reply --dest=example.zorvik.Zorvik \
    /example/zorvik/Zorvik example.zorvik.Zorvik1.OpenPanel int32:0 int32:0 int32:0 int32:0 >/dev/null
  for _ in $(seq 50); do panel_open "$app" && break; sleep 0.2; done
  panel_open "$app" || { echo "the panel of ${apps[$i]} did not open" >&2; exit 1; }
  measured+=("$app")
done
"$floor" &
floor_pid=$!
pids+=("$floor_pid")
sleep 5  # the first scans, the first ps

before=()
for p in "${measured[@]}" "$floor_pid"; do before+=("$(ticks "$p")"); done
sleep "$seconds"
after=()
for p in "${measured[@]}" "$floor_pid"; do after+=("$(ticks "$p")"); done
for p in "${measured[@]}"; do
  panel_open "$p" || { echo "a panel closed during the run" >&2; exit 1; }
done

hz=$(getconf CLK_TCK)
n=$(process_count)
last=$((${#before[@]} - 1))
floor_ticks=$((after[last] - before[last]))
echo "program,processes,seconds,percent_of_a_core,floor_percent_of_a_core,ratio"
for i in $(seq 0 "$last"); do
  program=${apps[$i]:-$floor}
  awk -v p="$program" -v n="$n" -v s="$seconds" -v t=$((after[i] - before[i])) -v f="$floor_ticks" -v hz="$hz" \
    'BEGIN { printf "%s,%d,%d,%.1f,%.1f,%.2f\n", p, n, s, t / hz / s * 100, f / hz / s * 100, (f > 0 ? t / f : 0) }'
done
