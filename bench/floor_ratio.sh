#!/usr/bin/env bash
# Zorvik with its panel open against the least a process panel must do, side by side in one
# run: sleeping processes are added up to PROCESSES in all; each given Zorvik runs in a
# session of its own with its panel open (the list refreshed every 2 s) while the floor
# (bench/open_floor: every 2 s each process's stat read once, every 15 s one ps as the panel
# runs it) runs beside them; then the processor time of each (its own and that of the ps runs
# it waited for) is read over the same SECONDS.
#   bench/floor_ratio.sh BUILD_DIR PROCESSES [SECONDS (40)]
# ZORVIK="PATH..." measures these programs instead of BUILD_DIR's (say a build of the old
# code beside the new), one after the other, each beside the same floor; ROUNDS=N (1) repeats
# that, alternating them. ps runs every 15 s in both, a large share of either's time: a window
# of a few runs holds one run more or less by chance (about ±10 % of the ratio at 40 s), so
# longer windows and several rounds give steadier figures. Prints a row per program and round:
#   program,round,processes,seconds,percent_of_a_core,floor_percent_of_a_core,ratio
# then each program's median ratio. Needs Xvfb, dbus-daemon, xdotool, xwininfo.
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
# one display, its panel opened over its bus, measured alone beside the floor: two open panels
# on one display close each other (a panel closes when another window takes the focus). With
# several programs the rounds alternate them.
"$floor" &
floor_pid=$!
pids+=("$floor_pid")
hz=$(getconf CLK_TCK)
rows="$tmp/rows"
: >"$rows"
echo "program,round,processes,seconds,percent_of_a_core,floor_percent_of_a_core,ratio"
for round in $(seq "${ROUNDS:-1}"); do
  for i in "${!apps[@]}"; do
    run="$tmp/run$round.$i"
    mkdir -m 700 "$run"
    dbus-daemon --session --nofork --print-address=4 4>"$tmp/bus$round.$i" 2>/dev/null &
    bus_pid=$!
    pids+=("$bus_pid")
    for _ in $(seq 100); do [ -s "$tmp/bus$round.$i" ] && break; sleep 0.1; done
    bus="$(head -n1 "$tmp/bus$round.$i")"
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
    sleep 5  # the first scans, the first ps
    app_before=$(ticks "$app")
    floor_before=$(ticks "$floor_pid")
    sleep "$seconds"
    app_ticks=$(($(ticks "$app") - app_before))
    floor_ticks=$(($(ticks "$floor_pid") - floor_before))
    panel_open "$app" || { echo "the panel of ${apps[$i]} closed during the run" >&2; exit 1; }
    kill "$app" "$bus_pid" 2>/dev/null || true
    wait "$app" "$bus_pid" 2>/dev/null || true
    awk -v p="${apps[$i]}" -v r="$round" -v n="$(process_count)" -v s="$seconds" -v t="$app_ticks" \
      -v f="$floor_ticks" -v hz="$hz" \
      'BEGIN { printf "%s,%d,%d,%d,%.1f,%.1f,%.2f\n", p, r, n, s, t / hz / s * 100, f / hz / s * 100, (f > 0 ? t / f : 0) }' |
      tee -a "$rows"
  done
done
# The median ratio of each program over its rounds.
for app in "${apps[@]}"; do
  grep -F "$app," "$rows" | cut -d, -f7 | sort -n |
    awk -v p="$app" '{ r[NR] = $1 } END { m = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2; printf "median,%s,%d rounds,%.2f\n", p, NR, m }'
done
