#!/usr/bin/env bash
# Zorvik's own CPU with its panel open (the list refreshed every 2 s) at a given number of
# processes: sleeping processes are added up to PROCESSES in all, then Zorvik's processor
# time (its threads and the ps runs it waited for) is read over SECONDS.
#   bench/panel_cost.sh BUILD_DIR PROCESSES [SECONDS (60)]
# Prints: processes,seconds,cpu_seconds,percent_of_a_core. Needs Xvfb, dbus-daemon, xdotool,
# xwininfo. (ZORVIK=path overrides the program.)
set -euo pipefail
build="$(cd "${1:?build directory}" && pwd)"
target=${2:?processes}
seconds=${3:-60}
app="${ZORVIK:-$build/src/zorvik}"
[ -x "$app" ] || { echo "no $app" >&2; exit 2; }

tmp="$(mktemp -d)"
pids=()
sleepers=()
cleanup() {
  for p in "${sleepers[@]}" "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

export HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" XDG_CONFIG_HOME="$tmp/home/.config"
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$tmp/display")"
dbus-daemon --session --nofork --print-address=4 4>"$tmp/bus" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/bus" ] && break; sleep 0.1; done
export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$tmp/bus")"

# Sleeping processes up to the target.
present=$(ls -d /proc/[0-9]* | wc -l)
for _ in $(seq $((target - present))); do
  sleep 100000 &
  sleepers+=($!)
done

QT_QPA_PLATFORM=xcb "$app" 2>"$tmp/app.log" &
app_pid=$!
pids+=("$app_pid")
sleep 3
kill -0 "$app_pid" || { echo "the application did not start:"; cat "$tmp/app.log"; exit 1; } >&2
dbus-send --session --print-reply --dest=example.zorvik.Zorvik /example/zorvik/Zorvik \
  example.zorvik.Zorvik1.OpenPanel int32:0 int32:0 int32:0 int32:0 >/dev/null
panel_open() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null | grep -q 'Width: 400' && return 0
  done
  return 1
}
for _ in $(seq 50); do panel_open && break; sleep 0.2; done
panel_open || { echo "the panel did not open" >&2; exit 1; }
sleep 5  # the first scans

# utime + stime + cutime + cstime of Zorvik, in clock ticks.
ticks() {
  local rest
  rest=$(cat "/proc/$app_pid/stat")
  rest=${rest##*) }
  read -r _ _ _ _ _ _ _ _ _ _ _ utime stime cutime cstime _ <<<"$rest"
  echo $((utime + stime + cutime + cstime))
}
before=$(ticks)
sleep "$seconds"
after=$(ticks)
panel_open || { echo "the panel closed during the run" >&2; exit 1; }
listed=$(ls -d /proc/[0-9]* | wc -l)
awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$seconds" -v n="$listed" \
  'BEGIN { printf "%d,%d,%.2f,%.1f\n", n, s, t / hz, t / hz / s * 100 }'
