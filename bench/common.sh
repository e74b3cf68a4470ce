# Shared by the benchmark scripts (sourced). The caller sets `tmp` (a directory of its own) and
# the arrays `pids` (helpers to stop on exit) and `sleepers` (bench/sleepers.py runs).

# A home, a display of our own (never a fixed number) and a private session bus.
start_session() {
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
}

# Adds COUNT sleeping processes (bench/sleepers.py) and waits until they are all there.
add_sleepers() {  # COUNT
  [ "$1" -gt 0 ] || return 0
  local ready="$tmp/sleepers.${#sleepers[@]}"
  python3 "$(dirname "${BASH_SOURCE[0]}")/sleepers.py" "$1" >"$ready" &
  sleepers+=($!)
  until [ -s "$ready" ]; do
    kill -0 "${sleepers[-1]}" 2>/dev/null || { echo "the sleeping processes did not start" >&2; exit 1; }
    sleep 0.2
  done
}

# Sleeping processes up to TARGET in all, within the limits on processes and pids.
grow_to() {  # TARGET
  local present
  present=$(process_count)
  if [ $(($1 - present)) -gt "$(($(cat /proc/sys/kernel/pid_max) - present - 1000))" ]; then
    echo "pid_max ($(cat /proc/sys/kernel/pid_max)) is too low for $1 processes" >&2
    exit 2
  fi
  [ "$(ulimit -u)" = unlimited ] || [ "$(ulimit -u)" -gt "$1" ] || ulimit -u "$(($1 + 1000))"
  add_sleepers $(($1 - present))
}

# The processes now present (a glob: unlike ls, it does not fail when one vanishes).
process_count() {
  local all=(/proc/[0-9]*)
  echo "${#all[@]}"
}

# Whether the application PID has its panel (a window of 400 × 580) mapped.
panel_open() {  # PID
  local w
  for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null | grep -q 'Width: 400' && return 0
  done
  return 1
}

# Stops what the benchmark started and removes its directory: `trap bench_cleanup EXIT`.
bench_cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}

# A session bus of one program's own, its address kept in FILE: sets `bus` to it.
private_bus() {  # FILE
  dbus-daemon --session --nofork --print-address=4 4>"$1" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$1" ] && break; sleep 0.1; done
  bus="$(head -n1 "$1")"
}
