#!/usr/bin/env bash
# Zorvik as people use it who cannot see the screen, who use no mouse, or a dark desktop,
# on Xvfb with a window manager (xfwm4) and the real accessibility bus:
#  - light and dark: with the real xdg-desktop-portal and its GTK backend on the private bus,
#    GNOME's color-scheme "prefer-dark" gives a dark panel (sampled from a screenshot), and a
#    switch to "default" while it is open makes it light again;
#  - screen readers: the open panel's tree read over AT-SPI (tiles with their figures, three
#    sort chips with one checked, rows with names, PIDs and a kill button each); a process of
#    the test's own killed by AT-SPI actions alone, and the status message read from the tree;
#  - the keyboard only (xdotool key): a second `zorvik` start opens the panel, Tab and the
#    arrows reach the row of another process of the test's own, Delete then Enter kill it
#    (read back from the focused object and the process table), Escape closes the panel;
#  - a second start opens the panel below the title strip, never over it; a click on the
#    strip opens it with the focus event on a row; the focused row's name stays through 10 s
#    of scans; after the wheel took the selected row out of view, Delete asks on the row
#    scrolled back into view; every opening starts at the list's top;
#  - high contrast: GNOME's a11y high-contrast switch, relayed by the portal, makes every PID
#    line and tile detail reach 7:1 against the panel, measured from a screenshot, in the
#    light look and in the dark.
# Usage: tests/e2e/a11y/run.sh BUILD_DIR   (ZORVIK_SHOTS=DIR keeps the screenshots there)
set -euo pipefail
build="$(cd "${1:?build directory}" && pwd)"
zorvik="$build/src/zorvik"
[ -x "$zorvik" ] || { echo "no $zorvik"; exit 1; }
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=../common.sh
. "$here/../common.sh"
fail() { e2e_fail "$@"; }
note() { e2e_note "$@"; }
for tool in Xvfb xfwm4 dbus-daemon xdotool xwininfo import convert gsettings gdbus; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh e2e-a11y)"
done
launcher=/usr/libexec/at-spi-bus-launcher
portal=/usr/libexec/xdg-desktop-portal
[ -x "$launcher" ] || fail "at-spi2-core is missing"
[ -x "$portal" ] && [ -x /usr/libexec/xdg-desktop-portal-gtk ] || fail "xdg-desktop-portal(-gtk) is missing"
/usr/bin/python3 -c 'import pyatspi' || fail "python3-pyatspi is missing"
tree() { /usr/bin/python3 "$here/tree.py" "$@"; }

e2e_session 1280x800x24
work="$E2E_DIR"
# The portal picks its GNOME backend for a GNOME desktop; only the bus's activations see it.
gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
  -m org.freedesktop.DBus.UpdateActivationEnvironment "{'XDG_CURRENT_DESKTOP': 'GNOME'}" >/dev/null
e2e_start wm xfwm4 --compositor=off
e2e_start a11ybus "$launcher" --launch-immediately
e2e_wait 10 gdbus call --session -d org.a11y.Bus -o /org/a11y/bus -m org.a11y.Bus.GetAddress ||
  fail "the accessibility bus did not start"
gsettings set org.gnome.desktop.interface color-scheme prefer-dark
scheme() {
  gdbus call --session -d org.freedesktop.portal.Desktop -o /org/freedesktop/portal/desktop \
    -m org.freedesktop.portal.Settings.Read org.freedesktop.appearance color-scheme
}
prefers_dark() { scheme | grep -q 'uint32 1'; }
e2e_wait 30 prefers_dark ||
  fail "the portal does not report prefer-dark: $(scheme 2>&1)"
note "portal: $(scheme)"

# The test's own processes, each named by itself and holding 1.5 GB, so that sorted by memory
# they are among the first rows whatever else runs.
victim() {
  ln -sf /usr/bin/python3 "$work/$1"
  e2e_start "$1" "$work/$1" -c 'import time; x = b"z" * 1500000000; time.sleep(600)'
}
victim zvictima
victim zvictimb
pid_a=$E2E_PID_zvictima pid_b=$E2E_PID_zvictimb
# A process whose own executable (a copy of the interpreter, not a link to it) has a Cyrillic
# name longer than the kernel's 15 bytes: its row reads that name whole.
cyrillic="очень-длинное-имя-интерпретатора"
cp /usr/bin/python3 "$work/$cyrillic"
e2e_start cyrillic "$work/$cyrillic" -c 'import time; x = b"z" * 1500000000; time.sleep(600)'
pid_c=$E2E_PID_cyrillic

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
e2e_start zorvik "$zorvik"
zpid=$E2E_PID_zorvik
e2e_wait 15 bash -c "xdotool search --onlyvisible --pid $zpid" || fail "Zorvik shows no title strip"
sleep 1
open_panel() { "$zorvik" || fail "a second zorvik start failed"; }
panel_window() { e2e_window_of_width "$zpid" 400; }
panel_closed() { ! panel_window; }
strip_window() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$zpid" 2>/dev/null); do
    [ "$(xwininfo -id "$id" | awk '/Width:/{print $NF}')" != 400 ] && { echo "$id"; return 0; }
  done
  return 1
}
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}
# The panel's background: the mean lightness (0–255) of a strip along its left edge, inside
# its border and left of every row and tile.
background() {
  local g=($(geometry "$1"))
  e2e_shot "$work/screen.png"
  convert "$work/screen.png" -crop "3x200+$((g[0] + 2))+$((g[1] + 150))" +repage \
    -colorspace Gray -format '%[fx:int(mean*255)]' info:
}
shot() {  # shot NAME WINDOW: the panel, when ZORVIK_SHOTS names a directory
  [ -n "${ZORVIK_SHOTS:-}" ] || return 0
  local g=($(geometry "$2"))
  mkdir -p "$ZORVIK_SHOTS"
  e2e_shot "$work/full.png"
  convert "$work/full.png" -crop "$((g[2]))x$((g[3]))+$((g[0]))+$((g[1]))" +repage \
    "$ZORVIK_SHOTS/$1.png"
}

# ---- 1. Dark, then light while open ----------------------------------------------------
echo "light and dark"
open_panel
id="$(e2e_wait 10 panel_window && panel_window)" || fail "a second start did not open the panel"
sleep 1.5
strip=$(strip_window) || fail "no title strip"
sg=($(geometry "$strip")) pg=($(geometry "$id"))
note "strip at ${sg[*]}, panel at ${pg[*]}"
[ "${pg[1]}" -gt $((sg[1] + sg[3] - 1)) ] || fail "a second start opened the panel over the strip"
dark=$(background "$id")
note "prefer-dark: panel background lightness $dark"
[ "$dark" -lt 80 ] || fail "with prefer-dark the panel is not dark (lightness $dark)"
shot panel-dark "$id"
gsettings set org.gnome.desktop.interface color-scheme default
light_enough() { [ "$(background "$id")" -gt 180 ]; }
e2e_wait 10 light_enough || fail "after the switch to default the panel is not light ($(background "$id"))"
note "default: panel background lightness $(background "$id")"

# ---- 2. The screen reader's view, and a kill by its actions ----------------------------
echo "screen reader"
tree sort Память
tree panel
tree row-name "$pid_c" "$cyrillic"
tree kill "$pid_a"
e2e_wait 10 bash -c "! kill -0 $pid_a 2>/dev/null" || fail "the AT-SPI kill left $pid_a running"
note "process $pid_a is gone"
tree toast
xdotool key Escape
e2e_wait 5 panel_closed ||
  fail "Escape did not close the panel"

# ---- 3. The keyboard only --------------------------------------------------------------
echo "keyboard"
sleep 0.5
open_panel
id="$(e2e_wait 10 panel_window && panel_window)" || fail "a second start did not open the panel"
sleep 1
focused=$(tree focused)
note "on opening: $focused"
[[ $focused == "list item "* ]] || fail "the panel did not take the focus to its list"
# Back to the checked chip, one to the right (Диск), back left (Память): sorted by memory.
xdotool key shift+Tab
focused=$(tree focused)
note "shift+Tab: $focused"
[[ $focused == "radio button «Память» "*checked* ]] || fail "Shift+Tab did not reach the checked chip"
xdotool key Right
sleep 0.5
focused=$(tree focused)
note "Right: $focused"
[[ $focused == "radio button «Диск» "*checked* ]] || fail "Right did not check the next chip"
xdotool key Left
sleep 0.5
xdotool key Tab Home
found=""
for _ in $(seq 40); do
  sleep 0.3
  focused=$(tree focused)
  if [[ $focused == "list item «"*", PID $pid_b»"* ]]; then found=1; break; fi
  xdotool key Down
done
[ -n "$found" ] || fail "the arrows did not reach the row of $pid_b (last: $focused)"
note "arrows: $focused"
shot focus-ring "$id"
xdotool key Delete
sleep 0.5
focused=$(tree focused)
note "Delete: $focused"
[[ $focused == "list item «Завершить «"*"»?»"* ]] || fail "Delete did not ask the confirmation"
xdotool key Return
e2e_wait 10 bash -c "! kill -0 $pid_b 2>/dev/null" || fail "Enter did not kill $pid_b"
note "process $pid_b is gone"
sleep 1
xdotool key Escape
e2e_wait 5 panel_closed ||
  fail "Escape did not close the panel"
note "Escape closed the panel"

# ---- 4. A click, the wheel, the next opening -------------------------------------------
echo "click and wheel"
# The busiest by memory: a process of the test's own, so the first row stays while others
# come and go.
ln -sf /usr/bin/python3 "$work/zvictimc"
e2e_start zvictimc "$work/zvictimc" -c 'import time; x = b"z" * 2500000000; time.sleep(600)'
# Enough rows to scroll on a quiet machine too (a row is listed for its memory from 8 MiB).
for i in $(seq 1 24); do
  e2e_start "filler$i" /usr/bin/python3 -c 'import time; x = b"f" * 20000000; time.sleep(600)'
done
sleep 4
sg=($(geometry "$(strip_window)"))
tree focus-on-click $((sg[0] + sg[2] / 2)) $((sg[1] + sg[3] / 2))
id="$(e2e_wait 10 panel_window && panel_window)" || fail "a click on the strip did not open the panel"
note "opened by a click: $(tree focused)"
tree stable-name 10
pg=($(geometry "$id"))
xdotool mousemove $((pg[0] + 200)) $((pg[1] + 420))
xdotool click --repeat 6 --delay 50 5
sleep 0.5
tree in-view no
xdotool key Delete
sleep 0.5
tree in-view
focused=$(tree focused)
note "wheel, then Delete: $focused"
[[ $focused == "list item «Завершить «"*"»?»"* ]] || fail "Delete did not ask the confirmation"
xdotool key Escape Escape
e2e_wait 5 panel_closed || fail "Escape did not close the panel"
sleep 0.5
xdotool mousemove $((sg[0] + sg[2] / 2)) $((sg[1] + sg[3] / 2)) click 1
e2e_wait 10 panel_window || fail "a click on the strip did not open the panel again"
sleep 1
tree at-top
xdotool key Escape
e2e_wait 5 panel_closed || fail "Escape did not close the panel"

# ---- 5. High contrast ------------------------------------------------------------------
echo "high contrast"
# Switched on while the panel is open: it follows at once. (A request to open the panel within
# a quarter second of its close is taken as the click that closed it, and ignored: a person's
# next request comes later than the test's would.)
sleep 0.5
open_panel
id="$(e2e_wait 10 panel_window && panel_window)" || fail "a second start did not open the panel"
gsettings set org.gnome.desktop.a11y.interface high-contrast true
relayed() {
  gdbus call --session -d org.freedesktop.portal.Desktop -o /org/freedesktop/portal/desktop \
    -m org.freedesktop.portal.Settings.Read org.gnome.desktop.a11y.interface high-contrast |
    grep -q true
}
e2e_wait 10 relayed || fail "the portal does not relay GNOME's high-contrast switch"
# contrast L1 L2: the ratio of two grey levels (0–255), as the web guidelines count it.
contrast() {
  /usr/bin/python3 -c '
import sys
def lum(v):
    c = float(v) / 255
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
a, b = sorted((lum(sys.argv[1]) + 0.05, lum(sys.argv[2]) + 0.05))
print(f"{b / a:.2f}")' "$1" "$2"
}
measure() {  # measure NAME: every PID line and tile detail against the panel's background
  local id ground ink worst=99 kind x y w h c
  id=$(panel_window)
  ground=$(background "$id")
  e2e_shot "$work/screen.png"
  while read -r kind x y w h; do
    if [ "$ground" -gt 128 ]; then
      ink=$(convert "$work/screen.png" -crop "${w}x${h}+${x}+${y}" +repage -colorspace Gray \
        -format '%[fx:int(minima*255)]' info:)
    else
      ink=$(convert "$work/screen.png" -crop "${w}x${h}+${x}+${y}" +repage -colorspace Gray \
        -format '%[fx:int(maxima*255)]' info:)
    fi
    c=$(contrast "$ink" "$ground")
    /usr/bin/python3 -c "import sys; sys.exit(0 if float('$c') >= 7 else 1)" ||
      fail "$1: a $kind at ${x},${y} reaches only $c:1 (ink $ink on $ground)"
    worst=$(/usr/bin/python3 -c "print(min($worst, $c))")
  done < <(tree regions)
  note "$1: every PID line and tile detail at $worst:1 or more (background $ground)"
}
sleep 2
measure "high contrast, light"
shot panel-high-contrast "$id"
gsettings set org.gnome.desktop.interface color-scheme prefer-dark
dark_enough() { [ "$(background "$id")" -lt 80 ]; }
e2e_wait 10 dark_enough || fail "prefer-dark did not make the panel dark"
sleep 1
measure "high contrast, dark"
shot panel-high-contrast-dark "$id"
gsettings set org.gnome.desktop.a11y.interface high-contrast false
gsettings set org.gnome.desktop.interface color-scheme default
xdotool key Escape
e2e_wait 5 panel_closed || fail "Escape did not close the panel"
echo "a11y: all checks passed"
