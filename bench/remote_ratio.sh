#!/usr/bin/env bash
# A Zorvik showing another machine through Prometheus against one showing this machine, side
# by side in one run: Debian's prometheus scrapes prometheus-node-exporter (which reads this
# machine) on loopback ports of the run's own every INTERVAL; in each round a local Zorvik and
# a remote one (--prometheus URL --instance the exporter) run at once, each on an X display and
# a session bus of its own (a panel closes when another window on its display takes the
# focus), both with their panels closed and then both with them open; after the remote one
# has had two scrape intervals to learn the pace, the processor time of each (its threads' own
# and that of the children it waited for) is read over the same SECONDS.
#   bench/remote_ratio.sh BUILD_DIR [SECONDS (60)]
# ZORVIK="PATH..." measures these programs instead of BUILD_DIR's (say a build of the old
# code beside the new), each as both the local and the remote one; ROUNDS=N (3) repeats that,
# alternating them; INTERVAL (15, Debian's own configuration) is the scrape interval in seconds.
# Prints a row per program, round and panel state:
#   program,round,panel,seconds,local_percent_of_a_core,remote_percent_of_a_core,ratio,
#   local_percent_by_ticks,remote_percent_by_ticks
# (the last two from stat's clock ticks, a check on the first two: coarse, but with threads
# that ended within the window) then each program's median ratio per panel state. Needs Xvfb, dbus-daemon, xdotool,
# xwininfo, prometheus, prometheus-node-exporter, curl.
set -euo pipefail
build="$(cd "${1:?build directory}" && pwd)"
seconds=${2:-60}
interval=${INTERVAL:-15}
read -r -a apps <<<"${ZORVIK:-$build/src/zorvik}"
for app in "${apps[@]}"; do [ -x "$app" ] || { echo "no $app" >&2; exit 2; }; done
for tool in Xvfb dbus-daemon xdotool xwininfo prometheus prometheus-node-exporter curl; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done

here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
pids=()
sleepers=()
source "$here/common.sh"
source "$here/../tests/e2e/common.sh"  # e2e_free_ports
trap bench_cleanup EXIT

start_session
local_display=$DISPLAY
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display2" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/display2" ] && break; sleep 0.1; done
remote_display=":$(head -n1 "$tmp/display2")"

read -r exporter server < <(e2e_free_ports 2)
instance=127.0.0.1:$exporter
url=http://127.0.0.1:$server
cat >"$tmp/prom.yml" <<YML
global: {scrape_interval: ${interval}s}
scrape_configs: [{job_name: node, static_configs: [{targets: ['$instance']}]}]
YML
prometheus-node-exporter --web.listen-address="$instance" --collector.disable-defaults \
  --collector.cpu --collector.meminfo --collector.filesystem --collector.diskstats \
  --collector.uname >"$tmp/exporter.log" 2>&1 &
pids+=($!)
prometheus --config.file="$tmp/prom.yml" --storage.tsdb.path="$tmp/tsdb" \
  --web.listen-address="127.0.0.1:$server" >"$tmp/prometheus.log" 2>&1 &
pids+=($!)
# Two scrapes in: the processors' rate can be taken.
for _ in $(seq 120); do
  curl -sf "$url/api/v1/query" --data-urlencode \
    "query=irate(node_cpu_seconds_total{instance=\"$instance\"}[5m])" | grep -q '"value"' && break
  sleep 1
done
# The learning takes two scrapes; a margin on top.
settle=$((interval * 2 + 5))

# CPU of a process in nanoseconds: each of its threads' run time (schedstat, exact where the
# clock ticks of stat are too coarse for a program that takes a thousandth of a core) and the
# children it waited for (in ticks). Prints "NANOSECONDS THREADS TICKS": the threads' ids, so
# that a thread that ended within the window, whose time is missed, shows; and the clock ticks
# of stat (coarse, but with the time of every thread that ended).
cpu_ns() {  # PID
  local rest run total=0 threads="" task
  for task in /proc/"$1"/task/*; do
    read -r run _ <"$task/schedstat" || continue
    total=$((total + run))
    threads+="${task##*/}+"
  done
  rest=$(cat "/proc/$1/stat")
  rest=${rest##*) }
  read -r _ _ _ _ _ _ _ _ _ _ _ utime stime cutime cstime _ <<<"$rest"
  echo $((total + (cutime + cstime) * 1000000000 / hz)) "$threads" $((utime + stime + cutime + cstime))
}

# Starts APP with ARGS on DISPLAY in a bus and runtime directory of its own; sets `started`
# to its pid and `bus` to its bus address.
start_zorvik() {  # NAME DISPLAY APP ARGS...
  local name=$1 display=$2 app=$3
  shift 3
  mkdir -m 700 "$tmp/run.$name"
  private_bus "$tmp/bus.$name"
  DISPLAY=$display DBUS_SESSION_BUS_ADDRESS="$bus" XDG_RUNTIME_DIR="$tmp/run.$name" \
    QT_QPA_PLATFORM=xcb "$app" "$@" 2>"$tmp/app.$name.log" &
  started=$!
  pids+=("$started")
}

open_panel() {  # PID DISPLAY BUS
  local name
  # A remote source has a bus name of its own, the local one the plain one.
  # A Zorvik slow to start on a busy machine takes its name a moment later.
  for _ in $(seq 50); do
    name=$(DBUS_SESSION_BUS_ADDRESS="$3" dbus-send --session --print-reply --dest=org.freedesktop.DBus \
      /org/freedesktop/DBus org.freedesktop.DBus.ListNames | grep -o '"example\.zorvik\.Zorvik[^"]*"' | tr -d '"' | head -n1) || true
    [ -n "$name" ] && break
    sleep 0.2
  done
  [ -n "$name" ] || { echo "$1 has no name on its bus" >&2; exit 1; }
  DBUS_SESSION_BUS_ADDRESS="$3" dbus-send --session --print-reply --dest="$name" \
    /example/zorvik/Zorvik example.zorvik.Zorvik1.OpenPanel int32:0 int32:0 int32:0 int32:0 >/dev/null
  for _ in $(seq 50); do DISPLAY=$2 panel_open "$1" && return 0; sleep 0.2; done
  echo "the panel of $1 did not open" >&2
  exit 1
}

hz=$(getconf CLK_TCK)
rows="$tmp/rows"
: >"$rows"
echo "program,round,panel,seconds,local_percent_of_a_core,remote_percent_of_a_core,ratio,local_percent_by_ticks,remote_percent_by_ticks"
for round in $(seq "${ROUNDS:-3}"); do
  for i in "${!apps[@]}"; do
    for panel in closed open; do
      key=$round.$i.$panel
      start_zorvik "local.$key" "$local_display" "${apps[$i]}"
      local_pid=$started local_bus=$bus
      start_zorvik "remote.$key" "$remote_display" "${apps[$i]}" --prometheus "$url" --instance "$instance"
      remote_pid=$started remote_bus=$bus
      sleep 3
      for p in "$local_pid" "$remote_pid"; do
        kill -0 "$p" || { echo "${apps[$i]} did not start:"; cat "$tmp"/app.*."$key".log; exit 1; } >&2
      done
      if [ "$panel" = open ]; then
        open_panel "$local_pid" "$local_display" "$local_bus"
        open_panel "$remote_pid" "$remote_display" "$remote_bus"
      fi
      sleep "$settle"
      read -r local_before local_threads local_ticks < <(cpu_ns "$local_pid")
      read -r remote_before remote_threads remote_ticks < <(cpu_ns "$remote_pid")
      sleep "$seconds"
      read -r local_after local_threads_after local_ticks_after < <(cpu_ns "$local_pid")
      read -r remote_after remote_threads_after remote_ticks_after < <(cpu_ns "$remote_pid")
      local_ns=$((local_after - local_before)) remote_ns=$((remote_after - remote_before))
      local_ticks=$((local_ticks_after - local_ticks)) remote_ticks=$((remote_ticks_after - remote_ticks))
      for pair in "$local_threads:$local_threads_after" "$remote_threads:$remote_threads_after"; do
        before=${pair%%:*}
        for t in ${before//+/ }; do
          [[ +${pair#*:} == *"+$t+"* ]] || echo "a thread ($t) ended within the window: its time is missed" >&2
        done
      done
      if [ "$panel" = open ]; then
        DISPLAY=$local_display panel_open "$local_pid" && DISPLAY=$remote_display panel_open "$remote_pid" ||
          { echo "a panel closed during the run" >&2; exit 1; }
      fi
      kill "$local_pid" "$remote_pid" 2>/dev/null || true
      wait "$local_pid" "$remote_pid" 2>/dev/null || true
      awk -v p="${apps[$i]}" -v r="$round" -v panel="$panel" -v s="$seconds" -v l="$local_ns" \
        -v m="$remote_ns" -v lt="$local_ticks" -v mt="$remote_ticks" -v hz="$hz" \
        'BEGIN { printf "%s,%d,%s,%d,%.3f,%.3f,%.2f,%.2f,%.2f\n", p, r, panel, s, l / 1e9 / s * 100, m / 1e9 / s * 100, (l > 0 ? m / l : 0), lt / hz / s * 100, mt / hz / s * 100 }' |
        tee -a "$rows"
    done
  done
done
# The median ratio of each program and panel state over its rounds.
for app in "${apps[@]}"; do
  for panel in closed open; do
    grep -F "$app,"  "$rows" | grep ",$panel," | cut -d, -f7 | sort -n |
      awk -v p="$app" -v panel="$panel" '{ r[NR] = $1 } END { m = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2; printf "median,%s,%s,%d rounds,%.2f\n", p, panel, NR, m }'
  done
done
