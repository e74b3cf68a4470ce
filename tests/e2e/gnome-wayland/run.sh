#!/usr/bin/env bash
# Zorvik in GNOME Shell's own Wayland session (headless, one virtual monitor) with our shell
# extension, in two ways: as a Wayland client and as an X11 client of the shell's Xwayland.
# Each way: the title shows in the top bar (read from the shell's screenshot), a left click on
# it opens the panel under it and a second click closes it (window geometry from the shell),
# and the title's menu opens the about window. Clicks go through a virtual pointer of the
# shell's own input stack; the readbacks use the shell's Eval and Screenshot calls, which a
# test-only extension opens (the shell's unsafe mode) on this private bus. Then, with the
# AppIndicator extension alone, the item's menu entry "Открыть панель" opens the panel under it
# (Zorvik through Xwayland).
# Usage: tests/e2e/gnome-wayland/run.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../../.." && pwd)"
build="$(cd "${1:?build directory}" && pwd)"
zorvik="$build/src/zorvik"
uuid=zorvik@example.zorvik
helper="zorvik-e2e-unsafe@example.zorvik"
shots="${ZORVIK_E2E_SHOTS:-}"   # a directory to keep the panel pictures in (docs/ to refresh)
# shellcheck source=../common.sh
. "$here/../common.sh"
# shellcheck source=../gnome-shell.sh
. "$here/../gnome-shell.sh"

for tool in gnome-shell Xwayland dbus-daemon gdbus gsettings convert; do
  command -v "$tool" >/dev/null ||
    { echo "FAIL: $tool is not installed (scripts/deps.sh e2e-gnome-wayland installs it)"; exit 1; }
done
[ -x "$zorvik" ] || { echo "no $zorvik"; exit 1; }

E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-gnome-wayland.XXXXXX")
trap e2e_cleanup EXIT
W=$E2E_DIR
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

export HOME=$W/home XDG_RUNTIME_DIR=$W/run
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
mkdir -p "$HOME" "$W/shots" && mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY SESSION_MANAGER
export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME NO_AT_BRIDGE=1 LIBGL_ALWAYS_SOFTWARE=1
export GSETTINGS_BACKEND=dconf
export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/sysbus
e2e_start bus dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS"
# The shell's login manager code exits without a system bus: a second private daemon serves.
e2e_start sysbus dbus-daemon --config-file=/usr/share/dbus-1/session.conf --nofork \
  --address="$DBUS_SYSTEM_BUS_ADDRESS"
e2e_wait 10 test -S "$XDG_RUNTIME_DIR/bus" -a -S "$XDG_RUNTIME_DIR/sysbus" ||
  { echo "the buses did not start"; exit 1; }

# Our extension, and the test's helper: the shell's unsafe mode lets this bus's callers use
# Eval and Screenshot.
"$repo/scripts/install-gnome-extension.sh" "$build" >/dev/null
gnome_unsafe_helper "$helper"
gsettings set org.gnome.shell enabled-extensions "['$uuid', '$helper']"
gsettings set org.gnome.shell welcome-dialog-last-shown-version '999'

width=1280 height=800
e2e_start shell gnome-shell --wayland --headless --virtual-monitor "${width}x${height}" --sm-disable

unsafe() { [ "$(shell_eval 'global.context.unsafe_mode')" = true ]; }
if ! e2e_wait 90 unsafe; then
  echo "the shell did not come up:"; tail -n 20 "$W/shell.log"; exit 1
fi
ok "GNOME Shell runs as a headless Wayland compositor ($(grep -o 'using mutter [0-9.]*' "$W/shell.log" || true))"
extension_state() {
  gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.gnome.Shell.Extensions.GetExtensionInfo "$uuid" | grep -o "'state': <[0-9.]*>" || true
}
# Once, on a loaded machine, the shell reported our extension in error just after starting up
# and showed its title moments later: the state is read until it is active, for up to 20 s.
extension_active() { [[ "$(extension_state)" == *"<1"* ]]; }
e2e_wait 20 extension_active && ok "our extension is enabled" ||
  fail "our extension is not enabled: $(extension_state)"
# Out of the overview the shell shows once started up, no notices over the screen.
out_of_overview() {
  [ "$(shell_eval 'Main.messageTray.bannerBlocked = true; const up = !Main.layoutManager._startingUp;
    if (up) Main.overview.hide(); up && !Main.overview.visible')" = true ]
}
e2e_wait 20 out_of_overview || fail "the shell stays in the overview"
sleep 1

shot() {
  gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell/Screenshot \
    --method org.gnome.Shell.Screenshot.Screenshot false false "$1" >/dev/null
}
# The pointer: a virtual device of the shell's seat, as remote desktop input is.
shell_eval 'const {Clutter} = imports.gi; globalThis.zorvikE2ePointer = Clutter.get_default_backend()
  .get_default_seat().create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE); true' >/dev/null
# click BUTTON X Y: BUTTON 1 is the left, 3 the right one.
click() {
  shell_eval "const {Clutter, GLib} = imports.gi; const p = globalThis.zorvikE2ePointer;
    p.notify_absolute_motion(GLib.get_monotonic_time(), $(($2 - 1)), $3);
    p.notify_absolute_motion(GLib.get_monotonic_time(), $2, $3); true" >/dev/null
  sleep 0.1
  shell_eval "const {Clutter, GLib} = imports.gi; const p = globalThis.zorvikE2ePointer;
    p.notify_button(GLib.get_monotonic_time(), $1, Clutter.ButtonState.PRESSED); true" >/dev/null
  sleep 0.1
  shell_eval "const {Clutter, GLib} = imports.gi; const p = globalThis.zorvikE2ePointer;
    p.notify_button(GLib.get_monotonic_time(), $1, Clutter.ButtonState.RELEASED); true" >/dev/null
}
# window TITLE: the shown window with that title, as "wayland|x11 X Y WIDTH HEIGHT".
window() {
  local found
  found=$(shell_eval "const {Meta} = imports.gi; global.get_window_actors()
    .map(a => a.meta_window).filter(w => w.get_title() === '$1' && w.showing_on_its_workspace())
    .map(w => { const r = w.get_frame_rect();
      return [w.get_client_type() === Meta.WindowClientType.WAYLAND ? 'wayland' : 'x11',
              r.x, r.y, r.width, r.height].join(' '); }).join(',')") || return 1
  found=${found//\"/}
  [ -n "$found" ] && echo "$found"
}
no_window() { ! window "$1"; }
zorvik_up() {
  gdbus call --session --dest example.zorvik.Zorvik --object-path /example/zorvik/Zorvik \
    --method example.zorvik.Zorvik1.GetTitle
}
# The title's place in the top bar, as the shell lays it out: "X Y WIDTH HEIGHT".
title_box() {
  local box
  box=$(shell_eval 'const b = Main.panel.statusArea.zorvik; b && b.visible && b.get_stage()
    ? [...b.get_transformed_position(), ...b.get_transformed_size()].map(Math.round).join(" ") : ""')
  box=${box//\"/}
  [ -n "$box" ] && echo "$box"
}

bar=$(shell_eval 'Main.panel.height')
# The shell's Wayland display, and its Xwayland display for the X11 way.
wdisplay=""
for socket in "$XDG_RUNTIME_DIR"/wayland-*; do
  [ -S "$socket" ] && { wdisplay=${socket##*/}; break; }
done
xdisplay=$(grep -o 'Using public X11 display :[0-9]*' "$W/shell.log" | grep -o ':[0-9]*$' || true)
xauth=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1 || true)

# check NAME ENV...: Zorvik started with ENV added; its title, panel and menu.
check() {
  local name=$1; shift
  echo "-- $name"
  shot "$W/shots/$name-before.png"
  e2e_start "zorvik_$name" env "$@" "$zorvik"
  if ! e2e_wait 20 zorvik_up || ! e2e_wait 10 title_box; then
    fail "$name: no title in the top bar"; cat "$W/zorvik_$name.log"; e2e_stop "zorvik_$name"; return
  fi
  sleep 1.5
  shot "$W/shots/$name.png"
  local tx ty tw th changed
  read -r tx ty tw th <<<"$(title_box)"
  # What the screenshot shows changed in the top bar right of the clock: the title, where the
  # shell says it is.
  local from=$((width / 2 + 80))
  changed=$(convert "$W/shots/$name-before.png" "$W/shots/$name.png" \
    -crop "$((width - from))x${bar}+${from}+0" +repage -compose difference -composite \
    -threshold 8% -format '%@' info: 2>/dev/null || true)
  local cw cx0
  if [[ "$changed" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]]; then
    cw=${BASH_REMATCH[1]} cx0=$((BASH_REMATCH[3] + from))
    if [ "$cw" -gt 150 ] && [ "$cx0" -ge "$tx" ] && [ $((cx0 + cw)) -le $((tx + tw)) ]; then
      ok "$name: the title shows in the top bar (${cw} px wide at x=$cx0, in the title's box ${tw}x${th}+${tx}+${ty})"
    else
      fail "$name: the top bar changed at ${changed}, not in the title's box ${tw}x${th}+${tx}+${ty}"
    fi
  else
    fail "$name: nothing of the title shows in the top bar"
  fi

  local cx=$((tx + tw / 2)) cy=$((bar / 2)) panel kind px py pw ph
  click 1 "$cx" "$cy"
  if e2e_wait 10 window Zorvik; then
    sleep 1
    panel=$(window Zorvik) || panel=""
    read -r kind px py pw ph <<<"${panel:-none 0 0 0 0}"
    [ -z "$shots" ] || shot "$W/shots/$name-panel.png"
    # Under the title: just below the bar, centred on the title, inside the screen.
    if [ "$pw" = 400 ] && [ "$ph" = 580 ] && [ "$py" -ge "$bar" ] && [ "$py" -le $((bar + 8)) ] &&
      [ $(((px + pw / 2) - cx)) -ge -2 ] && [ $(((px + pw / 2) - cx)) -le 2 ] &&
      [ $((px + pw)) -le "$width" ]; then
      ok "$name: a click on the title opens the panel under it ($panel, title centre x=$cx)"
    else
      fail "$name: the panel is not under the title: \"$panel\" (title ${tw}x${th}+${tx}+${ty}, bar $bar px)"
    fi
    [ "$kind" = "$name" ] || fail "$name: the panel is a window of the $kind kind"
  else
    fail "$name: a click on the title did not open the panel"
  fi
  sleep 0.5
  click 1 "$cx" "$cy"
  if e2e_wait 5 no_window Zorvik; then ok "$name: a second click closes it"
  else fail "$name: a second click left the panel open"; fi

  # The title's menu: "Настройки…", "О Zorvik", separator, "Выход"; the second opens the
  # about window.
  sleep 0.5
  click 3 "$cx" "$cy"
  local entry ex ey ew eh
  entry=$(shell_eval 'const menu = Main.panel.statusArea.zorvik.menu, item = menu._getMenuItems()[1];
    menu.isOpen && item && item.label.text === "О Zorvik" ? [...item.get_transformed_position(),
    ...item.get_transformed_size()].map(Math.round).join(" ") : ""' || true)
  read -r ex ey ew eh <<<"${entry//\"/}"
  if [ -n "$eh" ]; then
    click 1 $((ex + ew / 2)) $((ey + eh / 2))
    if e2e_wait 10 window "О Zorvik"; then
      ok "$name: the menu's \"О Zorvik\" opens the about window ($(window "О Zorvik"))"
    else
      fail "$name: the menu's \"О Zorvik\" opened no about window"
    fi
  else
    fail "$name: the title's menu did not open with \"О Zorvik\" second"
  fi
  e2e_stop "zorvik_$name"
  e2e_wait 5 no_window "О Zorvik" || true
}

check wayland QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$wdisplay"
if [ -n "$xdisplay" ] && [ -n "$xauth" ]; then
  check x11 DISPLAY="$xdisplay" XAUTHORITY="$xauth" WAYLAND_DISPLAY="$wdisplay"
else
  fail "the shell started no Xwayland: $(grep -i xwayland "$W/shell.log" | head -n 2)"
fi

# ---- The AppIndicator extension alone, Zorvik through Xwayland (its default here) ----------
# Its menu's "Открыть панель" opens the panel under the top bar at the item's side, whole: the
# host tells no place, and through Xwayland the pointer over the shell's own bar is not known.
indicators=ubuntu-appindicators@ubuntu.com
e2e_stop shell
gsettings set org.gnome.shell enabled-extensions "['$indicators', '$helper']"
e2e_start shell gnome-shell --wayland --headless --virtual-monitor "${width}x${height}" --sm-disable
if ! e2e_wait 90 unsafe; then
  fail "the shell with the AppIndicator extension did not come up"; tail -n 20 "$W/shell.log"
else
  e2e_wait 20 out_of_overview || fail "the shell stays in the overview"
  shell_eval 'const {Clutter} = imports.gi; globalThis.zorvikE2ePointer = Clutter.get_default_backend()
    .get_default_seat().create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE); true' >/dev/null
  xdisplay=$(grep -o 'Using public X11 display :[0-9]*' "$W/shell.log" | grep -o ':[0-9]*$' || true)
  xauth=$(ls -t "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1 || true)
  wdisplay=""
  for socket in "$XDG_RUNTIME_DIR"/wayland-*; do
    [ -S "$socket" ] && { wdisplay=${socket##*/}; break; }
  done
  indicator_box() {
    local box
    box=$(shell_eval 'const k = Object.keys(Main.panel.statusArea).find(k => /appindicator/i.test(k));
      const b = k && Main.panel.statusArea[k]; b && b.visible && b.get_stage()
      ? [...b.get_transformed_position(), ...b.get_transformed_size()].map(Math.round).join(" ") : ""')
    box=${box//\"/}
    [ -n "$box" ] && echo "$box"
  }
  e2e_start zorvik_indicator env DISPLAY="$xdisplay" XAUTHORITY="$xauth" WAYLAND_DISPLAY="$wdisplay" "$zorvik"
  if e2e_wait 20 zorvik_up && e2e_wait 15 indicator_box; then
    sleep 2
    shot "$W/shots/indicator.png"
    read -r ix iy iw ih <<<"$(indicator_box)"
    ok "the AppIndicator item is in the top bar: ${iw}x${ih}+${ix}+${iy}"
    click 1 $((ix + iw / 2)) $((bar / 2))
    sleep 1
    entry=$(shell_eval 'const k = Object.keys(Main.panel.statusArea).find(k => /appindicator/i.test(k));
      const menu = Main.panel.statusArea[k].menu;
      const item = menu._getMenuItems().find(i => i.label && i.label.text === "Открыть панель");
      menu.isOpen && item ? [...item.get_transformed_position(), ...item.get_transformed_size()]
        .map(Math.round).join(" ") : ""' || true)
    read -r ex ey ew eh <<<"${entry//\"/}"
    if [ -n "${eh:-}" ]; then
      # The pointer goes down into the menu, over the shell's own surfaces.
      click 1 $((ex + ew / 2)) $((ey + eh / 2))
      if e2e_wait 10 window Zorvik; then
        sleep 1
        panel=$(window Zorvik) || panel=""
        read -r kind px py pw ph <<<"${panel:-none 0 0 0 0}"
        [ -z "$shots" ] || shot "$W/shots/indicator-panel.png"
        if [ "$kind" = x11 ] && [ "$ph" = 580 ] && [ "$py" -ge "$bar" ] && [ "$py" -le $((bar + 8)) ] &&
          [ "$px" -le $((ix + iw)) ] && [ $((px + pw)) -ge "$ix" ] && [ $((px + pw)) -le "$width" ]; then
          ok "\"Открыть панель\" opens the panel under the item ($panel, item x=$ix..$((ix + iw)))"
        else
          fail "\"Открыть панель\": the panel is not under the item: \"$panel\" (item ${iw}x${ih}+${ix}+${iy}, bar $bar px)"
        fi
      else
        fail "\"Открыть панель\" opened no panel"
      fi
    else
      fail "the AppIndicator item's menu did not open with \"Открыть панель\""
    fi
  else
    fail "no AppIndicator item in the top bar: $(shell_eval 'Object.keys(Main.panel.statusArea).join(" ")')"
  fi
  e2e_stop zorvik_indicator
fi

if [ -n "$shots" ]; then
  mkdir -p "$shots"
  [ -f "$W/shots/wayland-panel.png" ] &&
    convert "$W/shots/wayland-panel.png" -crop 640x640+640+0 +repage -resize 75% \
      "$shots/gnome-wayland-panel.png"
  [ -f "$W/shots/indicator-panel.png" ] &&
    convert "$W/shots/indicator-panel.png" -crop 640x640+640+0 +repage -resize 75% \
      "$shots/gnome-appindicator-panel.png"
fi
[ "$failures" = 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all GNOME Wayland checks passed"
