#!/usr/bin/env bash
# Zorvik's own widget in Plasma 6's Wayland session: kwin_wayland nested in an Xvfb window (the
# whole Wayland screen on that X display, where xdotool's input reaches KWin as a real pointer
# and keyboard), plasmashell on Wayland in it, Zorvik through Xwayland, installed as the package
# installs it (the build's `cmake --install` into a prefix that is one of the session's data
# directories and Qt 6's QML path): nothing of ours in the panel before consent; the offer's
# «Включить» on Plasma's notification, pressed as a screen reader presses it, adds the widget
# right before the tray; the title's figures and colours read back from the screen; a real click
# on the widget opens Zorvik's panel right above Plasma's panel, never over it (its place from
# Xwayland, the panel's edge from the work area KWin gives X clients); a right click gives
# Plasma's menu of the widget, whose second entry opens the about window. Then, in the same
# session, Zorvik on Qt's Wayland plugin: the title in the same widget again; the menu's entries
# open its settings and about windows, Wayland windows that KWin knows; a real click opens its
# panel where KWin puts it (read from a KWin script): right above Plasma's panel across the
# click, never over it, above Zorvik's other windows and active (the keyboard's); Escape closes
# it, and so does a click on another window; the menu's «Выход» ends Zorvik and takes the title
# out of the panel.
# Usage: tests/e2e/plasma-widget-wayland/run.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build directory}" && pwd)"
# shellcheck source=../common.sh
. "$here/../common.sh"
# shellcheck source=../figures.sh
. "$here/../figures.sh"
# shellcheck source=../widgets.sh
. "$here/../widgets.sh"
id=example.zorvik.title
launcher=/usr/libexec/at-spi-bus-launcher
for tool in kwin_wayland Xwayland plasmashell kded6 Xvfb dbus-daemon dbus-update-activation-environment \
  gdbus xdotool xwininfo xprop import convert unshare cmake; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh trixie-e2e-plasma-widget-wayland)"
done
[ -x "$launcher" ] || fail "at-spi2-core is missing"
/usr/bin/python3 -c 'import pyatspi' || fail "python3-pyatspi is missing"
atspi() { /usr/bin/python3 "$here/../plasma-widget/atspi.py" "$@"; }

# The X display KWin's window is on (1280 × 800 of Wayland screen in it, at its top left).
e2e_session 1300x830x24
W=$E2E_DIR
mkdir -p "$W/shots"
screen=$DISPLAY
export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE XDG_SESSION_DESKTOP=KDE \
  DESKTOP_SESSION=plasma KDE_FULL_SESSION=true KDE_SESSION_VERSION=6
# No GPU here: KWin composes with QPainter, Qt Quick draws in software. Qt's windows are in the
# accessibility tree.
export KWIN_COMPOSE=Q QT_QUICK_BACKEND=software QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/sysbus
e2e_start sysbus dbus-daemon --config-file=/usr/share/dbus-1/session.conf --nofork \
  --address="$DBUS_SYSTEM_BUS_ADDRESS"

cmake --install "$build" --prefix "$W/prefix" >"$W/install.log"
package="$W/prefix/share/plasma/plasmoids/$id"
qml=$(find "$W/prefix" -path '*/qt6/qml' -type d | head -n 1)
[ -n "$qml" ] && [ -f "$qml/example/zorvik/qmldir" ] && [ -f "$package/metadata.json" ] ||
  fail "cmake --install put no Plasma 6 widget (a build for Plasma 5?)"
export XDG_DATA_DIRS="$W/prefix/share:/usr/local/share:/usr/share" QML_IMPORT_PATH="$qml"
zorvik="$W/prefix/bin/zorvik"
e2e_figures_fixture "$W/fixture" || fail "cannot make the figures' fixture"

# KWin starts one program once Wayland and Xwayland are up: it writes down their displays.
cat >"$W/child.sh" <<CHILD
#!/bin/sh
echo "\$WAYLAND_DISPLAY \$DISPLAY \$\$" >"$W/kwin-displays.tmp" && mv "$W/kwin-displays.tmp" "$W/kwin-displays"
exec sleep infinity
CHILD
chmod +x "$W/child.sh"
started=$(date +%s%N)
e2e_start a11ybus "$launcher" --launch-immediately
# (KWin's scripts print into its log: where it put each window is read from there.)
e2e_start kwin env QT_LOGGING_RULES=kwin_scripting.debug=true kwin_wayland --x11-display "$screen" --xwayland --width 1280 --height 800 \
  --socket "zorvik-e2e-$$" --no-lockscreen "$W/child.sh"
e2e_wait 60 test -s "$W/kwin-displays" || fail "kwin_wayland did not come up: $(tail -n 5 "$W/kwin.log")"
read -r WAYLAND_DISPLAY xwayland child <"$W/kwin-displays"
E2E_PIDS+=("$child")
export WAYLAND_DISPLAY DISPLAY=$xwayland
# As a Plasma session does: programs the bus starts get the displays.
dbus-update-activation-environment WAYLAND_DISPLAY DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE \
  KDE_FULL_SESSION KDE_SESSION_VERSION QT_QUICK_BACKEND
e2e_start kded kded6
e2e_start plasma env QT_QPA_PLATFORM=wayland plasmashell --no-respawn

# shellcheck source=../plasma-widget/plasma.sh
. "$here/../plasma-widget/plasma.sh"
e2e_wait 60 has_tray || fail "plasmashell came up with no tray in its panel: $(tail -n 5 "$W/plasma.log")"
# The panel's top edge: where the work area KWin gives X clients ends.
workarea() { xprop -root _NET_WORKAREA | grep -oE '[0-9]+' | head -n 4 | tr '\n' ' '; }
panel_edge() { read -r _ _ _ wh <<<"$(workarea)" && [ "${wh:-800}" -lt 800 ] && echo "$wh"; }
# (Read once it holds still: the floating panel settles after it shows.)
settled() { local a; a=$(panel_edge) && sleep 1 && [ "$(panel_edge)" = "$a" ]; }
sleep 2
e2e_wait 20 settled || fail "no settled panel's edge in the work area: $(workarea)"
edge=$(panel_edge)
note "Plasma $(plasmashell --version | grep -o '[0-9.]*$') on Wayland came up in $(e2e_elapsed_since "$started") ms; its panel from y=$edge"
[ "$(ours_count)" = 0 ] || fail "our widget is in the panel before any consent"
# (With ZORVIK_E2E_SHOTS, each picture is kept there too, as plasma6-wayland-NAME.png.)
shot() {
  DISPLAY=$screen e2e_shot "$W/shots/$1.png" || return 1
  [ -z "${ZORVIK_E2E_SHOTS:-}" ] || cp "$W/shots/$1.png" "$ZORVIK_E2E_SHOTS/plasma6-wayland-$1.png"
}

# ---- The offer, answered on Plasma's notification -------------------------------------------
e2e_start zorvik "${E2E_FIGURES[@]}" env QT_QPA_PLATFORM=xcb "$zorvik"
e2e_wait 20 atspi find 'Включить' || { shot offer-missing; fail "no «Включить» within 20 s of Zorvik's start"; }
sleep 0.5
shot offer
atspi press 'Включить'
e2e_wait 10 ours_are 1 ||
  { shot enable-failed; fail "«Включить» added no widget: $(widgets | tr '\n' ' ')"; }
read -r _ ox ow <<<"$(widgets | grep "^$id ")"
read -r _ tx _ <<<"$(widgets | grep '^org.kde.plasma.systemtray ')"
[ "$ox" -lt "$tx" ] || fail "our widget (x $ox) is not before the tray (x $tx)"
ok "«Включить» on Plasma's notification added the widget at x $ox, before the tray at x $tx"

# ---- The title's figures on the screen -------------------------------------------------------
# The panel's window from a little above its edge (its floating margin) to the screen's bottom.
top=$((edge - 16))
strip="1280x$((800 - top))+0+$top"
# (Figures, not the status item's thin bars: each colour's ink as wide as "80%".)
drawn() {
  local o r
  shot widget || return 1
  o=$(colour_box "$W/shots/widget.png" "$strip" '#ff9500') && r=$(colour_box "$W/shots/widget.png" "$strip" '#ff3b30') &&
    [ "${o%%x*}" -gt 15 ] && [ "${o%%x*}" -lt 60 ] && [ "${r%%x*}" -gt 15 ] && [ "${r%%x*}" -lt 60 ]
}
e2e_wait 15 drawn || fail "no orange (GPU 80 %) and red (ОЗУ 95 %) figures in Plasma's panel"
IFS=x+ read -r obw obh obx oby <<<"$(colour_box "$W/shots/widget.png" "$strip" '#ff9500')"
IFS=x+ read -r _ _ rbx _ <<<"$(colour_box "$W/shots/widget.png" "$strip" '#ff3b30')"
[ "$rbx" -gt "$obx" ] || fail "ОЗУ's red ($rbx) is not after GPU's orange ($obx)"
ok "the title in the panel: GPU's orange figure at x $obx, ОЗУ's red one after it at x $rbx"

# ---- A real click: Zorvik's panel right above Plasma's panel ---------------------------------
cx=$((obx + obw / 2)) cy=$((top + oby + obh / 2))
DISPLAY=$screen xdotool mousemove "$cx" "$cy" click 1
e2e_wait 10 panel_at || { shot no-panel; fail "no panel after a click on the widget at $cx,$cy"; }
sleep 1
read -r zx zy <<<"$(panel_at)" || fail "the panel closed again at once"
shot panel
note "Zorvik's panel at 400x580+$zx+$zy; Plasma's panel from y=$edge"
[ $((zy + 580)) -le "$edge" ] && [ $((zy + 580)) -ge $((edge - 24)) ] ||
  fail "the panel (y $zy..$((zy + 580))) is not right above Plasma's panel at y=$edge"
[ "$zx" -le "$cx" ] && [ $((zx + 400)) -ge "$cx" ] ||
  fail "the panel (x $zx..$((zx + 400))) is not beside the widget (clicked at x $cx)"
ok "a real click opens the panel at 400x580+$zx+$zy, right above Plasma's panel"
DISPLAY=$screen xdotool key Escape
e2e_wait 5 sh -c '! xwininfo -root -tree | grep -q " 400x580+"' || true
sleep 0.5

# ---- A right click: Plasma's menu of the widget, its second entry «О Zorvik» ----------------
DISPLAY=$screen xdotool mousemove "$cx" "$cy" click 3
sleep 1.5
shot menu
DISPLAY=$screen xdotool key Down Down Return
e2e_wait 10 xdotool search --onlyvisible --name '^О Zorvik$' ||
  fail "the right-click menu's second entry opened no about window"
ok "the right-click menu's second entry, «О Zorvik», opened the about window"

# ---- Zorvik on Qt's Wayland plugin, in the same session ------------------------------------
# KWin places Wayland clients' windows: where it put them, from a script of its own. kwin_windows
# prints "PID WxH+X+Y ACTIVE STACK TYPE CAPTION" for each window (STACK its place in the stacking
# order, the topmost highest; TYPE dock, popup, normal or other).
cat >"$W/windows.js" <<'JS'
var order = workspace.stackingOrder.map(function (w) { return String(w.internalId); });
workspace.windowList().forEach(function (w) {
  var g = w.frameGeometry;
  print("WIN@TAG@ " + w.pid + " " + Math.round(g.width) + "x" + Math.round(g.height) + "+" +
    Math.round(g.x) + "+" + Math.round(g.y) + " " + (w.active ? "active" : "inactive") + " " +
    order.indexOf(String(w.internalId)) + " " + (w.dock ? "dock" : w.popupWindow ? "popup" : w.normalWindow ? "normal" : "other") +
    " " + w.caption);
});
JS
kwin_windows() {
  local tag=$RANDOM$RANDOM script id
  script="$W/windows-$tag.js"
  sed "s/@TAG@/$tag/" "$W/windows.js" >"$script"
  id=$(gdbus call --session --dest org.kde.KWin --object-path /Scripting \
    --method org.kde.kwin.Scripting.loadScript "$script" "zorvik$tag" | grep -oE '[0-9]+' | head -n 1) || return 1
  gdbus call --session --dest org.kde.KWin --object-path "/Scripting/Script$id" \
    --method org.kde.kwin.Script.run >/dev/null || return 1
  e2e_wait 5 grep -q "WIN$tag " "$W/kwin.log" || return 1
  sleep 0.2
  gdbus call --session --dest org.kde.KWin --object-path /Scripting \
    --method org.kde.kwin.Scripting.unloadScript "zorvik$tag" >/dev/null || true
  grep -o "WIN$tag .*" "$W/kwin.log" | cut -d ' ' -f 2- | sed 's/"$//'
}
# The windows of one process, and Zorvik's panel among them (its 400 × 580 window): "WxH+X+Y
# ACTIVE STACK".
windows_of() { kwin_windows | awk -v pid="$1" '$1 == pid'; }
wl_panel() { windows_of "$zpid" | awk '$2 ~ /^400x580\+/ { print $2, $3, $4; found = 1 } END { exit !found }'; }
no_title() {
  local o r
  shot untitled || return 1
  o=$(count_colour "$W/shots/untitled.png" "$strip" '#ff9500' 12%) &&
    r=$(count_colour "$W/shots/untitled.png" "$strip" '#ff3b30' 12%) && [ "$o" -lt 20 ] && [ "$r" -lt 20 ]
}

e2e_stop zorvik
e2e_wait 10 no_title || fail "the title stayed in Plasma's panel after Zorvik on Xwayland stopped"
e2e_start zorvikwl "${E2E_FIGURES[@]}" env QT_QPA_PLATFORM=wayland "$zorvik"
zpid=$E2E_PID_zorvikwl
e2e_wait 15 drawn || fail "no figures in the widget from Zorvik on the Wayland plugin"
[ "$(ours_count)" = 1 ] || fail "Zorvik on the Wayland plugin changed the panel's widgets: $(ours_count) of ours"
ok "Zorvik on the Wayland plugin: the title in the widget again, no second widget"

# The right click's menu (not in the accessibility tree: chosen from with the keys, as a person
# does), each of Zorvik's entries read back by the window it opens: Wayland windows of Zorvik's,
# none on Xwayland.
menu_shown() { windows_of "$E2E_PID_plasma" | grep -q ' popup '; }
# menu_entry N: the widget's menu opened with a right click, its Nth entry of Zorvik's chosen.
menu_entry() {
  DISPLAY=$screen xdotool mousemove "$cx" "$cy" click 3
  e2e_wait 5 menu_shown || { shot wl-menu-missing; fail "a right click on the widget opened no menu"; }
  shot wl-menu
  # (Down goes to the first entry; the separator before «Выход» is passed over.)
  local keys=() i
  for ((i = 0; i < $1; i++)); do keys+=(Down); done
  DISPLAY=$screen xdotool key "${keys[@]}" Return
}
# window_named CAPTION: Zorvik's window of that caption, as KWin has it ("WxH+X+Y ...").
window_named() { windows_of "$zpid" | awk -v c="$1" 'index($0, " " c) == length($0) - length(c) { print $2; found = 1 } END { exit !found }'; }
for entry in '1 Настройки Zorvik' '2 О Zorvik'; do
  read -r n caption <<<"$entry"
  menu_entry "$n"
  e2e_wait 10 window_named "$caption" ||
    fail "the menu's entry $n opened no «$caption» window KWin knows: $(windows_of "$zpid" | tr '\n' '|')"
  ! xwininfo -root -tree | grep -q "\"$caption\"" || fail "«$caption» is on Xwayland, not on Wayland"
  ok "the menu's entry $n opened «$caption», a Wayland window at $(window_named "$caption")"
done

# A real click on the widget: the panel where KWin puts it, right above Plasma's panel across
# the click (clear of it), above Zorvik's settings and about windows, active; Escape closes it.
read -r dock <<<"$(kwin_windows | awk '$5 == "dock" { print $2; exit }')"
[ -n "$dock" ] || fail "KWin knows no dock window (Plasma's panel): $(kwin_windows | tr '\n' '|')"
DISPLAY=$screen xdotool mousemove "$cx" "$cy" click 1
e2e_wait 10 wl_panel || { shot wl-no-panel; fail "no panel from Zorvik on Wayland after a click on the widget"; }
sleep 1
read -r geometry state stack <<<"$(wl_panel)" || fail "the panel on Wayland closed again at once"
shot wl-panel
IFS=x+ read -r _ _ px py <<<"$geometry"
IFS=x+ read -r dw dh dx dy <<<"$dock"
top_stack=$(windows_of "$zpid" | awk '{ print $4 }' | sort -n | tail -n 1)
note "KWin put Zorvik's panel at $geometry ($state, stacking $stack); Plasma's panel at $dock; the widget clicked at $cx,$cy"
[ "$px" -ge 0 ] && [ "$py" -ge 0 ] && [ $((px + 400)) -le 1280 ] && [ $((py + 580)) -le 800 ] ||
  fail "the panel ($geometry) is not on the screen"
[ $((py + 580)) -le "$dy" ] || [ "$py" -ge $((dy + dh)) ] || [ $((px + 400)) -le "$dx" ] || [ "$px" -ge $((dx + dw)) ] ||
  fail "the panel ($geometry) is over Plasma's panel ($dock)"
# (Beside the widget: right above Plasma's panel, across the click, as through Xwayland.)
[ $((py + 580)) -ge $((dy - 24)) ] && [ "$px" -le "$cx" ] && [ $((px + 400)) -ge "$cx" ] ||
  fail "the panel ($geometry) is not beside the widget (clicked at $cx,$cy; Plasma's panel at $dock)"
[ "$state" = active ] || fail "the panel ($geometry) is not the active window: no keyboard for it"
[ "$stack" = "$top_stack" ] || fail "the panel (stacking $stack) is behind another of Zorvik's windows ($top_stack)"
ok "a real click opens the panel on Wayland at $geometry, right above Plasma's panel ($dock) across the click, active, above Zorvik's other windows"
DISPLAY=$screen xdotool key Escape
gone() { ! wl_panel; }
e2e_wait 5 gone || fail "Escape left the panel on Wayland open"
kill -0 "$zpid" || fail "Zorvik on Wayland stopped when its panel closed"
ok "Escape closed the panel on Wayland"
# Opened again, it closes as a popup does when another window is chosen: a click on the about
# window.
sleep 0.5
DISPLAY=$screen xdotool mousemove "$cx" "$cy" click 1
e2e_wait 10 wl_panel || fail "no panel on Wayland after a second click on the widget"
read -r geometry _ <<<"$(wl_panel)"
[ "${geometry#400x580+}" = "$px+$py" ] ||
  fail "the panel opened again at $geometry, not at $px,$py"
IFS=x+ read -r aw ah ax ay <<<"$(window_named 'О Zorvik')"
DISPLAY=$screen xdotool mousemove $((ax + aw - 20)) $((ay + ah / 2)) click 1
e2e_wait 5 gone || { shot wl-panel-stays; fail "the panel on Wayland stayed open after a click on the about window"; }
ok "opened again at the same place, the panel on Wayland closed on a click on another window"

# The menu's third entry, «Выход»: Zorvik goes, and its title with it.
menu_entry 3
e2e_wait 10 sh -c "! kill -0 $zpid 2>/dev/null" || fail "the menu's «Выход» left Zorvik running"
e2e_wait 10 no_title || fail "the title stayed in Plasma's panel after «Выход»"
ok "the menu's «Выход» ended Zorvik on Wayland, and the title left the panel"

echo "all Plasma widget checks in the Wayland session passed in $(e2e_elapsed_since "$started") ms"
