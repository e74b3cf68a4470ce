#!/usr/bin/env bash
# The panel on plain X11 (Xvfb, no window manager): opened from the title strip (no tray at
# all) and from an XEmbed tray icon (trayer). Each time it must open attached below the item
# and never over it, a click on the item must close it again, and with the pointer held
# still over the list exactly the row under the pointer shows its red kill button while the
# list refreshes. The strip's menu must open under the strip's left edge.
# Usage: tests/e2e/x11/run.sh BUILD_DIR   (ZORVIK_SHOTS=DIR keeps the screenshots there)
set -euo pipefail
build="$(cd "${1:?build directory}" && pwd)"
zorvik="$build/src/zorvik"
[ -x "$zorvik" ] || { echo "no $zorvik"; exit 1; }

here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=../common.sh
. "$here/../common.sh"
fail() { e2e_fail "$@"; }
note() { e2e_note "$@"; }

# A display and a private session bus without a StatusNotifier watcher.
e2e_session 1280x800x24
work="$E2E_DIR"

# Geometry of a window as "X Y W H" (absolute).
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}
# The visible top-level windows of Zorvik with a given width ("*" for any), one id a line.
zorvik_windows() {
  local id g
  for id in $(xdotool search --onlyvisible --pid "$zpid" 2>/dev/null); do
    g=($(geometry "$id"))
    if [ "$1" = "*" ] || [ "${g[2]}" = "$1" ]; then echo "$id"; fi
  done
}
wait_for() {  # wait_for SECONDS COMMAND...: until the command prints something
  local end=$((SECONDS + $1)) out
  shift
  while [ $SECONDS -lt $end ]; do
    out="$("$@" || true)"
    [ -n "$out" ] && { echo "$out"; return 0; }
    sleep 0.2
  done
  return 1
}
panel_window() { zorvik_windows 400 | head -n1; }
panel_closed() { [ -z "$(zorvik_windows 400)" ] && echo closed; }

start_zorvik() {
  e2e_start zorvik "$zorvik"
  zpid=$E2E_PID_zorvik
}
stop_zorvik() { e2e_stop zorvik || true; }

# A, B as "X Y W H": do they share a pixel?
overlap() {
  local a=($1) b=($2)
  [ $((a[0])) -lt $((b[0] + b[2])) ] && [ $((b[0])) -lt $((a[0] + a[2])) ] &&
    [ $((a[1])) -lt $((b[1] + b[3])) ] && [ $((b[1])) -lt $((a[1] + a[3])) ]
}

# Checks that the panel opened by a click on ITEM ("X Y W H") is attached below it, on the
# screen, and not over it; prints the panel's geometry.
check_attached_below() {
  local item=($1) id panel
  id="$(wait_for 10 panel_window)" || fail "the panel did not open"
  panel=($(geometry "$id"))
  note "item ${item[*]} -> panel ${panel[*]}"
  overlap "${item[*]}" "${panel[*]}" && fail "the panel covers the item"
  [ "${panel[1]}" -ge $((item[1] + item[3])) ] || fail "the panel is not below the item"
  [ "${panel[0]}" -ge 0 ] && [ $((panel[0] + panel[2])) -le 1280 ] &&
    [ $((panel[1] + panel[3])) -le 800 ] || fail "the panel is off the screen"
  PANEL="${panel[*]}"
}

# The red kill buttons (only the hovered row's is red) in a screenshot of the panel at PANEL:
# the y of each red mark's centre in the kill-button column, one a line.
red_kill_buttons() {
  local p=($PANEL)
  # The kill column: rows sit 6 px in from the panel's sides and keep 8 px inside; the
  # button is the last 16 px.
  convert "$1" -crop "16x$((p[3]))+$((p[0] + 400 - 6 - 8 - 16))+$((p[1]))" +repage -depth 8 txt:- |
    awk -F'[ ,:()]+' 'NR > 1 && $3 > 200 && $4 < 120 && $5 < 120 { red[$2] = 1 }
      END { start = -1
        for (y = 0; y <= 2000; y++) {
          if (y in red) { if (start < 0) start = y; last = y }
          else if (start >= 0 && y > last + 3) { print int((start + last) / 2); start = -1 } } }'
}

# Holds the pointer over the list for several refreshes: every frame shows exactly one red
# kill button, on the row under the pointer (rows are 30 px high).
check_hover_held() {
  local p=($PANEL) y=$((p[1] + 260)) frame marks mark
  xdotool mousemove $((p[0] + 200)) "$y"
  for frame in 1 2 3 4; do
    sleep 2.1  # one process refresh
    e2e_shot "$work/hover.png"
    marks=($(red_kill_buttons "$work/hover.png"))
    [ -n "${ZORVIK_SHOTS:-}" ] && cp "$work/hover.png" "$ZORVIK_SHOTS/hover-$frame.png"
    [ ${#marks[@]} -eq 1 ] || fail "frame $frame: ${#marks[@]} red kill buttons (at ${marks[*]:-none})"
    mark=$((p[1] + marks[0]))
    [ $((y - mark)) -ge -15 ] && [ $((y - mark)) -le 15 ] ||
      fail "frame $frame: the red kill button (y $mark) is not on the row under the pointer (y $y)"
  done
  note "pointer held at y $y: one red kill button, on its row, in 4 of 4 frames"
}

shot() {  # shot NAME: the top right of the screen with the item and the panel
  [ -n "${ZORVIK_SHOTS:-}" ] || return 0
  local p=($PANEL)
  mkdir -p "$ZORVIK_SHOTS"
  e2e_shot "$work/full.png"
  convert "$work/full.png" -crop "$((1280 - p[0] + 20))x$((p[1] + p[3] + 16))+$((p[0] - 20))+0" \
    +repage "$ZORVIK_SHOTS/$1.png"
}

# The list shows only active processes; a quiet machine may have only two or three, fewer
# than reach the pointer. Eight idle shells holding about 20 MB each (the list shows any process
# from 8 MB; the shell must outlive its sleep) give it rows enough to hover over.
for i in $(seq 8); do
  e2e_start "holder$i" bash -c 'held=$(head -c 10000000 /dev/zero | tr "\0" x); sleep 600; true'
done

# ---- 1. No tray: the title strip -------------------------------------------------------
echo "title strip"
start_zorvik
strip_id="$(wait_for 15 zorvik_windows '*')" || fail "no strip window"
strip_id="$(echo "$strip_id" | head -n1)"
strip=($(geometry "$strip_id"))
note "strip at ${strip[*]}"
[ "${strip[1]}" -lt 100 ] || fail "the strip is not at the top"
cx=$((strip[0] + strip[2] / 2)) cy=$((strip[1] + strip[3] / 2))
xdotool mousemove "$cx" "$cy" click 1
check_attached_below "${strip[*]}"
sleep 2.5
shot panel-from-strip
check_hover_held
# A click on the strip closes the panel; one more (after the guard) opens it again.
xdotool mousemove "$cx" "$cy" click 1
wait_for 5 panel_closed >/dev/null || fail "a click on the strip did not close the panel"
sleep 0.5
xdotool click 1
check_attached_below "${strip[*]}"
xdotool key Escape
wait_for 5 panel_closed >/dev/null || fail "Escape did not close the panel"
# The menu: under the strip's left edge.
sleep 0.5
xdotool click 3
menu_window() { zorvik_windows '*' | grep -vx "$strip_id" | head -n1; }
menu_id="$(wait_for 5 menu_window)" || fail "the strip's menu did not open"
menu=($(geometry "$menu_id"))
# The strip's width follows its text: where its left edge is now.
strip=($(geometry "$strip_id"))
note "menu at ${menu[*]}, strip at ${strip[*]}"
# At the strip's left edge; Qt may move it in a little when its first size estimate would
# reach past the screen's edge.
[ "${menu[0]}" -le "${strip[0]}" ] && [ "${menu[0]}" -ge $((strip[0] - 40)) ] ||
  fail "the menu is not at the strip's left edge"
[ "${menu[1]}" -eq $((strip[1] + strip[3] + 4)) ] || fail "the menu is not just under the strip"
xdotool key Escape
# A second start (from the desktop's menu, say) opens the running one's panel and exits 0.
sleep 0.5
timeout 10 "$zorvik" >"$work/second.log" 2>&1 || fail "the second start exited with $?"
wait_for 5 panel_window >/dev/null || fail "the second start did not open the panel"
note "a second start opened the running Zorvik's panel and exited 0"
xdotool key Escape
stop_zorvik

# ---- 2. An XEmbed tray: trayer at the top right ---------------------------------------
echo "XEmbed tray (trayer)"
e2e_start trayer trayer --edge top --align right --widthtype request --height 24
sleep 1
start_zorvik
icon_id=""
for _ in $(seq 75); do
  for id in $(xdotool search --onlyvisible --pid "$zpid" 2>/dev/null); do
    g=($(geometry "$id"))
    [ "${g[2]}" -le 32 ] && [ "${g[3]}" -le 32 ] && icon_id="$id"
  done
  [ -n "$icon_id" ] && break
  sleep 0.2
done
[ -n "$icon_id" ] || fail "no tray icon"
icon=($(geometry "$icon_id"))
note "tray icon at ${icon[*]}"
cx=$((icon[0] + icon[2] / 2)) cy=$((icon[1] + icon[3] / 2))
xdotool mousemove "$cx" "$cy" click 1
check_attached_below "${icon[*]}"
sleep 2.5
shot panel-from-tray
check_hover_held
xdotool mousemove "$cx" "$cy" click 1
wait_for 5 panel_closed >/dev/null || fail "a click on the tray icon did not close the panel"
stop_zorvik

# ---- 3. No session bus: none is started for Zorvik -------------------------------------
echo "no session bus"
mkdir -m 700 "$work/nobus"
e2e_start lonely env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$work/nobus" "$zorvik"
sleep 4
kill -0 "$E2E_PID_lonely" 2>/dev/null || fail "Zorvik did not keep running without a bus"
e2e_stop lonely || true
for pid in $(pgrep -x dbus-daemon; pgrep -x dbus-launch); do
  [[ " ${E2E_PIDS[*]} " == *" $pid "* ]] && continue  # this test's own session bus
  if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY"; then
    fail "a bus was started for Zorvik (pid $pid)"
  fi
done
note "no dbus-daemon or dbus-launch of this display is left"
echo "x11: all checks passed"
