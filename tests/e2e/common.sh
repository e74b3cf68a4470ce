# Shell helpers the end-to-end tests share (sourced). Each test gets its own directory with
# HOME, XDG_RUNTIME_DIR (mode 700), a free X display and a private session bus; everything
# started through e2e_start is stopped on exit, and nothing else.

E2E_PIDS=()

# A test that stops on a failed command (set -e) says which one, and where: without this it
# would end with no word on what went wrong.
set -E
# (Command substitutions are left out: their failures are the caller's to handle.)
trap 'e2e_status=$?; [ "$BASH_SUBSHELL" = 0 ] && [[ $- == *e* ]] &&
  echo "FAIL: line $LINENO (${FUNCNAME[0]:-main}): \"$BASH_COMMAND\" exited with $e2e_status" >&2' ERR

e2e_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

e2e_note() { echo "-- $*"; }

# Stops what this test started (each in its own process group, so helpers it spawned go too).
e2e_cleanup() {
  local status=$? i
  set +e
  trap - ERR
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
    kill -TERM -- "-${E2E_PIDS[i]}" 2>/dev/null || kill -TERM "${E2E_PIDS[i]}" 2>/dev/null
  done
  sleep 0.3
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
    kill -KILL -- "-${E2E_PIDS[i]}" 2>/dev/null
  done
  [ -n "${E2E_KEEP:-}" ] || rm -rf "${E2E_DIR:?}"
  exit "$status"
}

# e2e_session [WIDTHxHEIGHTxDEPTH]: the private session; sets E2E_DIR, HOME, DISPLAY, buses.
e2e_session() {
  E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-e2e.XXXXXX")
  trap e2e_cleanup EXIT
  export HOME=$E2E_DIR/home XDG_RUNTIME_DIR=$E2E_DIR/run
  export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
  unset WAYLAND_DISPLAY SESSION_MANAGER
  export XDG_SESSION_TYPE=x11 NO_AT_BRIDGE=1 LIBGL_ALWAYS_SOFTWARE=1 GTK_A11Y=none
  local fifo=$E2E_DIR/displayfd
  mkfifo "$fifo"
  setsid Xvfb -displayfd 3 -screen 0 "${1:-1280x800x24}" -nolisten tcp 3>"$fifo" \
    >"$E2E_DIR/xvfb.log" 2>&1 &
  E2E_PIDS+=($!)
  local number
  read -r -t 20 number <"$fifo" || e2e_fail "Xvfb did not start"
  export DISPLAY=:$number
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
  setsid dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" \
    >"$E2E_DIR/bus.log" 2>&1 &
  E2E_PIDS+=($!)
  e2e_wait 10 test -S "$XDG_RUNTIME_DIR/bus" || e2e_fail "the session bus did not start"
}

# e2e_start NAME COMMAND...: runs COMMAND in the background (log: $E2E_DIR/NAME.log); its pid
# is in E2E_PID_<NAME>.
e2e_start() {
  local name=$1
  shift
  setsid "$@" >"$E2E_DIR/$name.log" 2>&1 &
  E2E_PIDS+=($!)
  printf -v "E2E_PID_$name" %s "$!"
}

# e2e_stop NAME: stops what e2e_start NAME started and waits for it to go.
e2e_stop() {
  local pid_var="E2E_PID_$1" pid
  pid=${!pid_var:-}
  [ -n "$pid" ] || return 0
  kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null
  e2e_wait 5 bash -c "! kill -0 $pid 2>/dev/null" || kill -KILL -- "-$pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true
  printf -v "$pid_var" %s ""
}

# e2e_wait SECONDS COMMAND...: polls COMMAND every 0.1 s until it succeeds; 1 on timeout.
e2e_wait() {
  local until_ns=$(($(date +%s%N) + $(awk -v s="$1" 'BEGIN { printf "%.0f", s * 1e9 }')))
  shift
  while :; do
    "$@" >/dev/null 2>&1 && return 0
    [ "$(date +%s%N)" -lt "$until_ns" ] || return 1
    sleep 0.1
  done
}

# e2e_elapsed_since NANOSECONDS: milliseconds since a `date +%s%N` reading.
e2e_elapsed_since() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }

# e2e_node_exporter NAME ADDRESS: Debian's node exporter on ADDRESS (host:port), with the
# collectors Zorvik's remote figures read, started as e2e_start NAME.
e2e_node_exporter() {
  e2e_start "$1" prometheus-node-exporter --web.listen-address="$2" \
    --collector.disable-defaults --collector.cpu --collector.meminfo --collector.filesystem \
    --collector.diskstats --collector.uname
}

# e2e_free_ports COUNT: COUNT free loopback ports, chosen by the kernel, on one line.
e2e_free_ports() {
  python3 -c '
import socket, sys
s = [socket.socket() for _ in range(int(sys.argv[1]))]
for x in s: x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))' "$1"
}

# e2e_window_of_width PID WIDTH: a visible window of the process PID that is WIDTH wide.
e2e_window_of_width() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    [ "$(xwininfo -id "$id" | awk '/Width:/{print $NF}')" = "$2" ] && { echo "$id"; return 0; }
  done
  return 1
}

# e2e_shot FILE: the whole screen.
e2e_shot() { import -display "$DISPLAY" -window root "$1"; }

# e2e_coloured_box FILE GEOMETRY: the bounding box (WxH+X+Y, screen coordinates) of strongly
# coloured pixels within GEOMETRY of a screenshot; fails when there are none. Greys, black and
# white never count.
e2e_coloured_box() {
  local box w h x y base_x base_y
  box=$(convert "$1" -crop "$2" +repage -colorspace HSL -channel G -separate +channel \
    -threshold 45% -bordercolor black -border 1 -format '%@' info: 2>/dev/null) || return 1
  IFS=x+ read -r w h x y <<<"$box"
  [ -n "$y" ] && [ "$w" -gt 1 ] && [ "$h" -gt 1 ] || return 1
  IFS=x+ read -r _ _ base_x base_y <<<"$2"
  echo "${w}x${h}+$((base_x + x - 1))+$((base_y + y - 1))"
}

# e2e_ink_box FILE GEOMETRY: the bounding box (WxH+X+Y, screen coordinates) of whatever differs
# from the background (the colour at the area's corners) within GEOMETRY; fails on a blank area.
e2e_ink_box() {
  local box w h x y base_x base_y
  box=$(convert "$1" -crop "$2" +repage -fuzz 20% -format '%@' info: 2>/dev/null) || return 1
  IFS=x+ read -r w h x y <<<"$box"
  [ -n "$y" ] && [ "$w" -gt 1 ] && [ "$h" -gt 1 ] || return 1
  IFS=x+ read -r _ _ base_x base_y <<<"$2"
  echo "${w}x${h}+$((base_x + x))+$((base_y + y))"
}
