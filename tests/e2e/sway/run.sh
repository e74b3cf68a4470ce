#!/usr/bin/env bash
# Zorvik in sway (headless wlroots) with waybar's tray, in two sessions: one with Xwayland
# (Zorvik takes the X11 plugin) and one Wayland only (the Wayland plugin). In each, Zorvik
# starts and stays up, its item shows in the tray (read from a grim screenshot), a click on it
# opens the panel and a second click closes it (read from sway's tree), and the tray's menu
# opens the settings and about windows and quits. Also: a session with no usable display ends
# with one line and status 2. sway refuses to run as root: as root, the sessions run as the
# user zorvik-e2e (made if missing), who must be able to read the build directory.
# Usage: tests/e2e/sway/run.sh BUILD_DIR [SESSION...]   (xwayland, strip, wayland; all by default)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build directory}" && pwd)"
shift
sessions="${*:-xwayland strip wayland}"
zorvik="$build/src/zorvik"
# shellcheck source=../common.sh
. "$here/../common.sh"
shots="${ZORVIK_E2E_SHOTS:-}"   # a directory to keep screenshots in (docs/ when refreshing)

for tool in sway swaymsg waybar grim Xwayland xdotool dbus-daemon dbus-send cc convert identify python3 \
  pkg-config; do
  command -v "$tool" >/dev/null ||
    { echo "FAIL: $tool is not installed (scripts/deps.sh e2e-sway installs it)"; exit 1; }
done
pkg-config --exists wayland-client ||
  { echo "FAIL: no wayland-client headers (scripts/deps.sh e2e-sway installs them)"; exit 1; }
[ -x "$zorvik" ] || { echo "no $zorvik"; exit 1; }

as=()
if [ "$(id -u)" = 0 ]; then
  user=zorvik-e2e
  id "$user" >/dev/null 2>&1 || useradd -m "$user"
  as=(runuser -u "$user" --)
fi
W="$(mktemp -d /tmp/zorvik-sway.XXXXXX)"
chmod 755 "$W"
[ ${#as[@]} -eq 0 ] || chown "$user" "$W"
"${as[@]}" test -x "$zorvik" || { echo "the session user cannot run $zorvik"; exit 1; }

pidfiles=()
cleanup() {
  local f
  for f in "${pidfiles[@]}"; do [ -s "$f" ] && kill "$(cat "$f")" 2>/dev/null || true; done
  sleep 0.5
  for f in "${pidfiles[@]}"; do [ -s "$f" ] && kill -9 "$(cat "$f")" 2>/dev/null || true; done
  [ -n "${E2E_KEEP:-}" ] || rm -rf "$W"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

# The pointer: a virtual pointer device driven through a pipe (a seat without one has no
# pointer at all, and clients would see no clicks).
cc -O1 -o "$W/virtual-pointer" "$here/virtual-pointer.c" $(pkg-config --cflags --libs wayland-client)
screen() { python3 "$here/screen.py" "$@"; }

# A session with no display Zorvik can use: one line, status 2.
set +e
message="$("${as[@]}" env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$W" WAYLAND_DISPLAY=wayland-none \
  "$zorvik" 2>&1 >/dev/null)"
status=$?
set -e
if [ "$status" = 2 ] && [ "$(printf '%s\n' "$message" | wc -l)" = 1 ]; then
  ok "no usable display: status 2, one line: $message"
else
  fail "no usable display: status $status, said: $message"
fi

width=1280 height=800 bar=28
S=""             # the current session's directory
session_env=()   # the current session's environment
# start NAME COMMAND...: runs in the background as the session user, in the session's
# environment, reading $input (or nothing); its pid goes to $S/NAME.pid, its output to
# $S/NAME.log.
start() {
  local name=$1; shift
  pidfiles+=("$S/$name.pid")
  "${as[@]}" sh -c 'echo $$ >"$0"; exec "$@"' "$S/$name.pid" env -i "${session_env[@]}" "$@" \
    <"${input:-/dev/null}" >"$S/$name.log" 2>&1 &
  last_start=$!
}
in_session() { "${as[@]}" env -i "${session_env[@]}" "$@"; }
tree() { in_session swaymsg -t get_tree; }
# window TITLE: sway's record of the window with that title, as "shell x y width height".
window() {
  tree | python3 -c '
import json, sys
def walk(node):
    if node.get("name") == sys.argv[1] and node.get("type") in ("con", "floating_con"):
        r = node["rect"]
        print(node.get("shell"), r["x"], r["y"], r["width"], r["height"])
        sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))
sys.exit(1)' "$1"
}
no_window() { ! window "$1"; }
point() { echo "move $1 $2" >&7; }
# click BUTTON X Y: moves there (twice, so the client sees motion, not only an entry), then
# presses and releases.
click() {
  point "$2" "$3"; point "$(($2 + 1))" "$3"; sleep 0.1
  echo "press $1" >&7; sleep 0.12; echo "release $1" >&7
}
shot() { in_session grim "$1"; }
host_registered() {
  in_session dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher \
    /StatusNotifierWatcher org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
    string:IsStatusNotifierHostRegistered | grep -q "boolean true"
}
item_registered() {
  in_session dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher \
    /StatusNotifierWatcher org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
    string:RegisteredStatusNotifierItems | grep -q "StatusNotifierItem-$1-"
}
alive() { kill -0 "$1" 2>/dev/null; }

# session NAME XWAYLAND(force|disable) [BAR(yes|no)]: sway, with waybar's tray unless BAR
# is no, on its own bus.
session() {
  local with_bar=${3:-yes}
  S="$W/$1"
  mkdir -p "$S/run" "$S/home/.config/waybar"
  chmod 700 "$S/run"
  session_env=(PATH=/usr/bin:/bin HOME="$S/home" XDG_RUNTIME_DIR="$S/run" LANG=C.UTF-8
    DBUS_SESSION_BUS_ADDRESS="unix:path=$S/run/bus" NO_AT_BRIDGE=1 XDG_SESSION_TYPE=wayland
    XDG_CURRENT_DESKTOP=sway)
  cat >"$S/sway.conf" <<EOF
xwayland $2
output HEADLESS-1 resolution ${width}x${height}
focus_follows_mouse no
EOF
  [ "$with_bar" = no ] || printf 'bar {\n  swaybar_command waybar\n}\n' >>"$S/sway.conf"
  echo "{ \"layer\": \"top\", \"position\": \"top\", \"height\": $bar, \"modules-right\": [\"tray\"],
    \"tray\": { \"icon-size\": 20, \"spacing\": 8 } }" >"$S/home/.config/waybar/config"
  # waybar's look, with its menus in one colour that the screenshots find.
  cat >"$S/home/.config/waybar/style.css" <<'EOF'
* { font-family: "DejaVu Sans", sans-serif; font-size: 13px; }
window#waybar { background-color: #2b303b; color: #ffffff; }
#tray { padding: 0 10px; }
menu { background-color: #ff00ff; }
EOF
  [ ${#as[@]} -eq 0 ] || chown -R "$user" "$S"
  start dbus dbus-daemon --session --nofork --address="unix:path=$S/run/bus"
  e2e_wait 10 test -S "$S/run/bus" || { fail "$1: no session bus"; return 1; }
  start sway env WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$S/sway.conf"
  e2e_wait 20 sh -c "ls '$S/run/' | grep -q '^sway-ipc'" || { fail "$1: sway did not start"; return 1; }
  local socket
  socket="$(ls "$S"/run/sway-ipc.*.sock)"
  session_env+=(SWAYSOCK="$socket" WAYLAND_DISPLAY="$(cd "$S/run" && ls wayland-* | grep -v lock | head -n 1)")
  if [ "$2" = force ]; then
    in_session swaymsg exec "printf %s \"\$DISPLAY\" >$S/display" >/dev/null
    e2e_wait 10 test -s "$S/display" || { fail "$1: no Xwayland display"; return 1; }
    session_env+=(DISPLAY="$(cat "$S/display")")
  fi
  if [ "$with_bar" != no ]; then
    e2e_wait 30 host_registered || { fail "$1: waybar's tray did not come up"; return 1; }
  fi
  mkfifo "$S/pointer"
  [ ${#as[@]} -eq 0 ] || chown "$user" "$S/pointer"
  input="$S/pointer" start pointer "$W/virtual-pointer" "$width" "$height"
  exec 7>"$S/pointer"
  e2e_wait 10 grep -q ready "$S/pointer.log" || { fail "$1: no virtual pointer"; return 1; }
  point $((width / 2)) $((height - 10))
}

end_session() {
  exec 7>&-
  local name
  for name in zorvik pointer sway dbus; do
    [ -s "$S/$name.pid" ] && kill "$(cat "$S/$name.pid")" 2>/dev/null || true
  done
  sleep 0.5
}

menu_shown() { shot "$S/menu.png" && screen colour "$S/menu.png" ff00ff; }
# The tray's menu: opens it on the item, finds it on the screen by its colour and picks the
# ENTRY-th of its entries (text bands, the separator left out). The pointer leaves the item at
# once: resting on it, waybar shows the item's tooltip over the open menu after a second, and
# the tooltip takes the click meant for the middle entry (it vanishes as the pointer enters it,
# the pointer is left on no surface, and the press closes the menu without choosing anything).
menu_entry() {
  local entry=$1 box bands
  click right "$cx" "$cy"
  point $((width / 2)) $((height - 10))
  e2e_wait 5 menu_shown || { fail "$S: the tray's menu did not open"; return 1; }
  box="$(screen colour "$S/menu.png" ff00ff)"
  read -r mx my mw mh <<<"$box"
  bands="$(screen rows "$S/menu.png" $((mx + 8)) $((my + 2)) $((mx + mw - 8)) $((my + mh - 2)) ff00ff |
    awk '$2 - $1 >= 5')"
  if [ "$(printf '%s\n' "$bands" | wc -l)" != 3 ]; then
    fail "$S: the tray's menu shows not three entries: $(echo $bands)"
    return 1
  fi
  read -r top bottom <<<"$(printf '%s\n' "$bands" | sed -n "${entry}p")"
  click left $((mx + mw / 2)) $(((top + bottom) / 2))
}

# check NAME SHELL: Zorvik in the running session, its windows of the expected kind.
check() {
  local name=$1 shell=$2 before="$S/before.png" now="$S/now.png" box
  point $((width / 2)) $((height - 10)); sleep 0.3
  shot "$before"
  start zorvik "$zorvik"
  local launcher=$last_start
  e2e_wait 10 test -s "$S/zorvik.pid"
  local pid
  pid="$(cat "$S/zorvik.pid")"
  if e2e_wait 15 item_registered "$pid"; then ok "$name: the item registered with waybar's tray"
  else fail "$name: the item did not register"; return 1; fi
  # The item on the screen: what changed in the bar since Zorvik started.
  box=""
  for _ in $(seq 1 20); do
    shot "$now"
    box="$(screen changed "$before" "$now" 0 0 "$width" "$bar")" && break
    sleep 0.5
  done
  [ -n "$box" ] || { fail "$name: nothing of the item shows in the tray"; return 1; }
  read -r ix iy iw ih <<<"$box"
  cx=$((ix + iw / 2)) cy=$((iy + ih / 2))
  if [ "$ix" -gt $((width / 2)) ] && [ "$iw" -le 40 ] && [ "$ih" -le "$bar" ]; then
    ok "$name: the item shows in the tray at ${iw}x${ih}+${ix}+${iy}"
  else
    fail "$name: the change in the bar is not a tray item: ${iw}x${ih}+${ix}+${iy}"
  fi

  click left "$cx" "$cy"
  local panel
  if e2e_wait 10 window Zorvik; then
    panel="$(window Zorvik)"
    read -r pshell px py pw ph <<<"$panel"
    if [ "$pshell" = "$shell" ] && [ "$pw" = 400 ] && [ "$ph" = 580 ] && [ "$py" -ge "$bar" ] &&
      [ $((px + pw)) -le "$width" ] && [ $((py + ph)) -le "$height" ]; then
      ok "$name: a click on the item opens the panel ($panel)"
    else
      fail "$name: the panel is not where it should be: $panel"
    fi
    [ -z "$shots" ] || { sleep 1; shot "$S/panel.png"; }
  else
    fail "$name: a click on the item did not open the panel"
  fi
  sleep 0.5
  click left "$cx" "$cy"
  if e2e_wait 5 no_window Zorvik; then ok "$name: a second click closes it"
  else fail "$name: a second click left the panel open"; fi

  # The tray's menu: "Настройки…", "О Zorvik", "Выход".
  local entry title
  for entry in 1 2; do
    title=$([ $entry = 1 ] && echo "Настройки Zorvik" || echo "О Zorvik")
    point $((width / 2)) $((height - 10)); sleep 0.3
    if menu_entry $entry && e2e_wait 10 window "$title"; then
      ok "$name: the menu's entry $entry opens the window \"$title\" ($(window "$title"))"
      in_session swaymsg "[title=\"^$title\$\"] kill" >/dev/null
      e2e_wait 5 no_window "$title" || fail "$name: \"$title\" did not close"
    else
      fail "$name: the menu's entry $entry did not open \"$title\""
    fi
  done
  if alive "$pid"; then ok "$name: Zorvik stays up"; else fail "$name: Zorvik is gone"; fi
  point $((width / 2)) $((height - 10)); sleep 0.3
  if menu_entry 3 && e2e_wait 10 sh -c "! kill -0 $pid 2>/dev/null"; then
    local status=0
    wait "$launcher" || status=$?
    if [ "$status" = 0 ]; then ok "$name: the menu's \"Выход\" quits (status 0)"
    else fail "$name: Zorvik ended with status $status"; fi
  else
    fail "$name: the menu's \"Выход\" did not quit"
  fi
  if [ -n "$shots" ] && [ -f "$S/panel.png" ]; then
    convert "$S/panel.png" -crop 880x720+$((width - 880))+0 +repage "$shots/sway-$name.png"
  fi
}

# x_window TITLE-PATTERN: the shown X window's "width height x y", from Xwayland.
x_window() {
  local id
  for id in $(in_session xdotool search --onlyvisible --name "^$1\$"); do
    in_session xdotool getwindowgeometry --shell "$id" |
      awk -F= '{v[$1] = $2} END {if (v["WIDTH"] > 1) {print v["WIDTH"], v["HEIGHT"], v["X"], v["Y"]; f = 1}
        exit !f}' && return 0
  done
  return 1
}
no_x_window() { ! x_window "$1"; }

# check_strip: Xwayland without a tray: the strip keeps its corner, the panel opens where
# Zorvik puts it, at the strip (sway would centre a window it places itself).
check_strip() {
  start zorvik "$zorvik"
  local strip panel
  if ! e2e_wait 15 x_window "CPU .*"; then fail "strip: no title strip"; return 1; fi
  strip="$(x_window "CPU .*")"
  read -r sw sh sx sy <<<"$strip"
  if [ $((sx + sw)) -ge $((width - 8)) ] && [ "$sy" -le 8 ]; then
    ok "strip: the title strip keeps the top-right corner (${sw}x${sh}+${sx}+${sy})"
  else
    fail "strip: the title strip is not at the top right: ${sw}x${sh}+${sx}+${sy}"
  fi
  click left $((sx + sw / 2)) $((sy + sh / 2))
  if e2e_wait 10 x_window Zorvik; then
    panel="$(x_window Zorvik)"
    read -r pw ph px py <<<"$panel"
    if [ "$pw" = 400 ] && [ "$py" -ge "$sy" ] && [ "$py" -le $((sy + sh + 8)) ] &&
      [ "$px" -lt $((sx + sw)) ] && [ $((px + pw)) -gt "$sx" ] && [ $((px + pw)) -le "$width" ]; then
      ok "strip: a click opens the panel at the strip (${pw}x${ph}+${px}+${py})"
    else
      fail "strip: the panel is not at the strip: ${pw}x${ph}+${px}+${py}"
    fi
  else
    fail "strip: a click on the strip did not open the panel"
  fi
  sleep 0.5
  click left $((sx + sw / 2)) $((sy + sh / 2))
  if e2e_wait 5 no_x_window Zorvik; then ok "strip: a second click closes it"
  else fail "strip: a second click left the panel open"; fi
}

for name in $sessions; do
  case $name in
    xwayland) echo "-- sway with Xwayland"; { session xwayland force && check xwayland xwayland; } || true ;;
    strip) echo "-- sway with Xwayland, no tray"; { session strip force no && check_strip; } || true ;;
    wayland) echo "-- sway, Wayland only"; { session wayland disable && check wayland xdg_shell; } || true ;;
    *) fail "no session \"$name\"" ;;
  esac
  end_session
done

[ "$failures" = 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all sway checks passed"
