#!/usr/bin/env bash
# Zorvik's own widget in a real KDE Plasma panel (plasmashell, kwin_x11, software rendering, on
# Xvfb), as a fresh user with Zorvik installed (the build's `cmake --install` into a prefix
# that is one of the session's data directories and Qt 5's QML import path): nothing of ours
# in the panel before consent; the offer's «Включить», clicked on Plasma's own notification,
# adds the widget beside the tray; the title's figures and colours read back from the panel's
# pixels; a real click opens Zorvik's panel right above the widget and not over Plasma's panel,
# and right below it with Plasma's panel moved to the top; a right click shows Plasma's menu of
# the widget, whose entries open the settings and about windows and end Zorvik; the widget shows
# nothing while Zorvik is away and the title again when it is back; the settings switch,
# clicked, takes the widget out of the panel; a widget whose files are gone leaves nothing in
# the panel (no error box).
# Usage: tests/e2e/plasma-widget/run.sh BUILD_DIR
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
shots="${ZORVIK_E2E_SHOTS:-}" # where to keep the panel's pictures (docs/ to refresh them)
launcher=/usr/libexec/at-spi-bus-launcher
# Plasma 6 (Debian 13) has kded6 where Plasma 5 (Debian 12) has kded5; its widget's plugin is in
# Qt 6's QML path.
kded=kded5 version=5
command -v kded6 >/dev/null && kded=kded6 version=6
for tool in plasmashell kwin_x11 "$kded" Xvfb dbus-daemon gdbus xdotool xwininfo xprop import \
  convert unshare cmake; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh e2e-plasma-widget)"
done
[ -x "$launcher" ] || fail "at-spi2-core is missing"
/usr/bin/python3 -c 'import pyatspi' || fail "python3-pyatspi is missing"
atspi() { /usr/bin/python3 "$here/atspi.py" "$@"; }

e2e_session 1280x800x24
W=$E2E_DIR
mkdir -p "$W/shots"
export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=$version
# No GPU here: Qt Quick draws in software. Qt's windows are in the accessibility tree.
export QT_XCB_GL_INTEGRATION=none QT_QUICK_BACKEND=software QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# Installed as the package installs it, into a prefix the session reads first.
cmake --install "$build" --prefix "$W/prefix" >"$W/install.log"
package="$W/prefix/share/plasma/plasmoids/$id"
qml=$(find "$W/prefix" -path "*/qt$version/qml" -type d | head -n 1)
for f in "$package/metadata.json" "$package/contents/ui/main.qml" "$qml/example/zorvik/qmldir"; do
  [ -f "$f" ] || fail "cmake --install put no $f"
done
export XDG_DATA_DIRS="$W/prefix/share:/usr/local/share:/usr/share" QML2_IMPORT_PATH="$qml" \
  QML_IMPORT_PATH="$qml"
zorvik="$W/prefix/bin/zorvik"
e2e_figures_fixture "$W/fixture" || fail "cannot make the figures' fixture"
start_zorvik() { e2e_start zorvik "${E2E_FIGURES[@]}" "$zorvik"; }
answers="$HOME/.local/state/zorvik/answers"

# shellcheck source=plasma.sh
. "$here/plasma.sh"
# The panel's window "X Y W H": Plasma's dock at the bottom.
panel_rect() {
  local wid
  wid=$(xdotool search --onlyvisible --class plasmashell 2>/dev/null | while read -r w; do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "$HEIGHT" -ge 30 ] && [ "$HEIGHT" -le 60 ] && [ "$WIDTH" -ge 1000 ] && echo "$X $Y $WIDTH $HEIGHT"
  done | head -n 1)
  [ -n "$wid" ] && echo "$wid"
}
shot() { e2e_shot "$W/shots/$1.png"; }
click_at() { xdotool mousemove "$(($1 + $3 / 2))" "$(($2 + $4 / 2))" click "${5:-1}"; }

started=$(date +%s%N)
e2e_start a11ybus "$launcher" --launch-immediately
e2e_start wm kwin_x11
e2e_start kded "$kded" # hosts the StatusNotifierWatcher in a Plasma session
e2e_start plasma plasmashell --no-respawn
e2e_wait 60 panel_rect || fail "plasmashell came up with no panel"
e2e_wait 20 has_tray ||
  fail "Plasma's panel holds no system tray"
read -r px py pw ph <<<"$(panel_rect)"
note "Plasma $(plasmashell --version | grep -o '[0-9.]*$') came up in $(e2e_elapsed_since "$started") ms; its panel ${pw}x${ph}+${px}+${py}"
[ "$(ours_count)" = 0 ] || fail "our widget is in the panel before any consent"
read -r _ tray_x0 _ <<<"$(widgets | grep '^org.kde.plasma.systemtray ')"
sleep 3 # the tray's own icons settle
shot before

# ---- The offer, answered on Plasma's notification as a person would --------------------------
start_zorvik
e2e_wait 20 gdbus call --session --dest example.zorvik.Zorvik --object-path /example/zorvik/Zorvik \
  --method example.zorvik.Zorvik1.GetTitle || fail "Zorvik's interface did not appear"
# Plasma's notification is read through plasmashell's accessibility tree. A plasmashell that
# never joined it (seen in a few of many starts, on a busy machine: no accessible of it at all)
# is started again once, with Zorvik, whose unanswered question then comes anew.
if ! e2e_wait 20 atspi find 'Включить'; then
  shot offer-missing
  note "no «Включить» in the accessibility tree 20 s after Zorvik's start; plasmashell's accessibles: $(atspi names plasmashell all | head -n 10 | tr '\n' '|'): Plasma and Zorvik started again"
  e2e_stop zorvik
  e2e_stop plasma
  e2e_start plasma plasmashell --no-respawn
  e2e_wait 60 panel_rect || fail "plasmashell came up again with no panel"
  e2e_wait 20 has_tray || fail "Plasma's panel came back without its tray"
  sleep 3
  start_zorvik
  e2e_wait 20 atspi find 'Включить' || fail "no «Включить» on screen within 20 s of Zorvik's start"
fi
atspi find 'Показывать загрузку на панели?' >/dev/null ||
  note "the notification's summary is not in the accessibility tree: $(atspi names plasmashell | head -n 20 | tr '\n' '|')"
sleep 0.5
shot offer
# shellcheck disable=SC2046
click_at $(atspi find 'Включить' | cut -d' ' -f1-4)
e2e_wait 10 ours_are 1 ||
  { shot enable-failed; fail "«Включить» added no widget: $(widgets | tr '\n' ' ')"; }
grep -qx 'plasma=accepted' "$answers" || fail "the answer is not remembered: $(cat "$answers" 2>&1)"
# Beside the tray: ours ends where the tray begins, nothing between.
read -r _ ox ow <<<"$(widgets | grep "^$id ")"
read -r _ tx _ <<<"$(widgets | grep '^org.kde.plasma.systemtray ')"
between=$(widgets | awk -v a=$((ox + ow)) -v b="$tx" '$2 >= a && $2 < b' | wc -l)
[ "$ox" -lt "$tx" ] && [ "$between" = 0 ] || fail "our widget (x $ox) is not right before the tray (x $tx): $(widgets | tr '\n' ' ')"
ok "«Включить» clicked on Plasma's notification: the widget at x $ox, right before the tray at x $tx"

# ---- The widget in the panel: the title's figures and colours from the screen -----------------
widget_rect() { atspi match 'CPU .*SSD .*' 'push button' | cut -d' ' -f1-4; }
title_name() {
  atspi names plasmashell | awk -F'\t' '$1 == "push button" && $2 ~ /^CPU .*SSD / {print $2; exit}'
}
e2e_wait 15 title_name || fail "the widget shows no title in the accessibility tree"
sleep 1.5
name=$(title_name)
[[ "$name" == "CPU "*"%   GPU 80%   ОЗУ 95%   SSD "*"%" ]] || fail "the widget's accessible name is \"$name\""
read -r ax ay aw ah <<<"$(widget_rect)"
shot widget
note "the widget at ${aw}x${ah}+${ax}+${ay}; accessible name: $name"
[ "$ay" -ge "$py" ] && [ $((ay + ah)) -le $((py + ph)) ] || fail "the widget is not inside the panel"
region="${aw}x${ah}+${ax}+${ay}"
ink=$(e2e_ink_box "$W/shots/widget.png" "$region") || fail "nothing drawn in the widget's rectangle"
# Breeze's panel is light: the light look's orange and red.
orange=$(count_colour "$W/shots/widget.png" "$region" '#ff9500' 12%)
red=$(count_colour "$W/shots/widget.png" "$region" '#ff3b30' 12%)
[ "${ink%%x*}" -gt 150 ] || fail "the widget's title is only ${ink%%x*} px wide ($ink)"
[ "$orange" -gt 15 ] && [ "$red" -gt 15 ] ||
  fail "the title's colours are not in the panel: orange $orange px (GPU 80 %), red $red px (ОЗУ 95 %)"
orange_x=$(colour_box "$W/shots/widget.png" "$region" '#ff9500' | cut -d+ -f2)
red_x=$(colour_box "$W/shots/widget.png" "$region" '#ff3b30' | cut -d+ -f2)
[ "$red_x" -gt "$orange_x" ] || fail "ОЗУ's red ($red_x) is not after GPU's orange ($orange_x)"
ok "the title drawn in the panel ($ink): orange $orange px (GPU 80 %), red $red px (ОЗУ 95 %) after it"
gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.ListNames | grep -q 'org.kde.StatusNotifierItem-' &&
  gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher \
    RegisteredStatusNotifierItems | grep -q "StatusNotifierItem-$E2E_PID_zorvik-" &&
  fail "Zorvik still shows its status item beside the widget"
ok "no status item of Zorvik's beside the widget"

# ---- A real click: the panel right above the widget, not over Plasma's panel ------------------
# check_click_opens_panel SHOT WHERE: a click on the widget (ax ay aw ah) in Plasma's panel
# (px py pw ph) opens Zorvik's panel beside the widget, right above the panel (WHERE "above")
# or right below it ("below"), never over it; it is closed again with Escape.
check_click_opens_panel() {
  local zx zy
  click_at "$ax" "$ay" "$aw" "$ah"
  e2e_wait 10 panel_at || fail "no panel after a click on the widget ($1)"
  sleep 1
  read -r zx zy <<<"$(panel_at)" || fail "the panel closed again at once ($1)"
  shot "$1"
  note "Zorvik's panel at 400x580+$zx+$zy; Plasma's panel ${pw}x${ph}+${px}+${py}; work area $(xprop -root _NET_WORKAREA | cut -d= -f2)"
  if [ "$2" = above ]; then
    [ $((zy + 580)) -le "$py" ] && [ $((zy + 580)) -ge $((py - 12)) ] ||
      fail "the panel (y $zy..$((zy + 580))) is not right above Plasma's panel at y=$py"
  else
    [ "$zy" -ge $((py + ph)) ] && [ "$zy" -le $((py + ph + 12)) ] ||
      fail "the panel (y $zy..$((zy + 580))) is not right below Plasma's panel (y ..$((py + ph)))"
  fi
  [ "$zx" -le $((ax + aw)) ] && [ $((zx + 400)) -ge "$ax" ] ||
    fail "the panel (x $zx..$((zx + 400))) is not beside the widget (x $ax..$((ax + aw)))"
  ok "a click opens the panel at 400x580+$zx+$zy, right $2 the widget, clear of Plasma's panel"
  xdotool key Escape
  e2e_wait 5 sh -c '! xwininfo -root -tree | grep -q " 400x580+"' || true
  sleep 0.5
}
check_click_opens_panel panel above

# ---- The same panel at the top of the screen: Zorvik's panel right below it -------------------
# move_panel EDGE: Plasma's panel to the top or bottom edge; the panel's and the widget's places
# read again.
moved() {
  local y
  read -r _ y _ _ <<<"$(panel_rect)" || return 1
  if [ "$1" = top ]; then [ "$y" = 0 ]; else [ "$y" -gt 0 ]; fi
}
move_panel() {
  plasma "panels()[0].location = '$1';" >/dev/null
  e2e_wait 10 moved "$1" || fail "Plasma's panel did not move to the $1"
  sleep 1.5
  read -r px py pw ph <<<"$(panel_rect)"
  read -r ax ay aw ah <<<"$(widget_rect)"
  [ "$ay" -ge "$py" ] && [ $((ay + ah)) -le $((py + ph)) ] ||
    fail "the widget (${aw}x${ah}+${ax}+${ay}) is not in the panel at the $1"
}
move_panel top
check_click_opens_panel panel-top below
move_panel bottom

# ---- A right click: Plasma's menu of the widget with Zorvik's entries -------------------------
# (Plasma's menu is not in the accessibility tree: it is chosen from with the keys, as a person
# may, and each entry proven by what it opens.)
visible() { xdotool search --onlyvisible --name '' 2>/dev/null | sort; }
menu_shown() { [ -n "$(comm -13 <(echo "$1") <(visible))" ]; }
# menu_entry N: the widget's menu opened with a right click, its Nth entry of Zorvik's chosen.
menu_entry() {
  local before i
  before=$(visible)
  click_at "$ax" "$ay" "$aw" "$ah" 3
  e2e_wait 5 menu_shown "$before" || { shot menu-missing; fail "a right click on the widget opened no menu"; }
  sleep 0.5
  shot menu
  for ((i = 0; i < $1; i++)); do xdotool key Down; done
  xdotool key Return
}
menu_entry 2
e2e_wait 10 xdotool search --onlyvisible --name '^О Zorvik$' || fail "the menu's second entry opened no about window"
ok "the right-click menu's second entry, «О Zorvik», opened the about window"
xdotool windowclose "$(xdotool search --onlyvisible --name '^О Zorvik$' | head -n 1)" 2>/dev/null ||
  xdotool key Escape

# ---- Zorvik away and back ---------------------------------------------------------------------
e2e_stop zorvik
# (The accessibility tree keeps a hidden widget's name: the pixels tell.) ОЗУ's red where the
# widget was.
panel_red() { shot "$1" && count_colour "$W/shots/$1.png" "$region" '#ff3b30' 12%; }
away() { [ "$(panel_red away)" -lt 5 ]; }
back() { [ "$(panel_red back)" -gt 15 ]; }
e2e_wait 10 away || fail "the widget still shows a title with Zorvik gone"
ok "nothing in the panel while Zorvik is away"
start_zorvik
e2e_wait 20 back || fail "the widget does not show the title again after Zorvik's restart"
ok "the title is back after Zorvik's restart"

# ---- The settings switch, clicked: the widget leaves the panel --------------------------------
sleep 1
menu_entry 1
e2e_wait 10 xdotool search --onlyvisible --name '^Настройки Zorvik$' || fail "the menu's first entry opened no settings window"
ok "the right-click menu's first entry, «Настройки…», opened the settings window"
sleep 1
switch=$(atspi find 'Показывать на панели' 'check box') || fail "the settings show no «Показывать на панели»"
[ "${switch##* }" = on ] || fail "the switch «Показывать на панели» is off with the widget in the panel"
shot settings
# shellcheck disable=SC2086
xdotool mousemove $(($(cut -d' ' -f1 <<<"$switch") + 10)) $(($(cut -d' ' -f2 <<<"$switch") + $(cut -d' ' -f4 <<<"$switch") / 2)) click 1
e2e_wait 10 ours_are 0 ||
  fail "the switch off left our widget in the panel"
widgets | grep -q org.kde.plasma.systemtray || fail "the switch off took other widgets too"
e2e_wait 10 sh -c "gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
  --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems | grep -q StatusNotifierItem-$E2E_PID_zorvik-" ||
  fail "Zorvik shows no status item after the widget left"
ok "the switch off took the widget out of the panel (the rest kept) and Zorvik's status item is back"

# ---- The menu's third entry, «Выход», ends Zorvik ---------------------------------------------
xdotool windowclose "$(xdotool search --onlyvisible --name '^Настройки Zorvik$' | head -n 1)" 2>/dev/null || true
e2e_wait 10 ours_are 0
plasma "panels()[0].addWidget('$id');" >/dev/null
# (Added by the script, it goes where Plasma puts new widgets: its place read again.)
e2e_wait 15 widget_rect >/dev/null || fail "the widget added again is not in the accessibility tree"
sleep 1
read -r ax ay aw ah <<<"$(widget_rect)"
region="${aw}x${ah}+${ax}+${ay}"
e2e_wait 15 back || { shot added-again; fail "the widget shows no title when added again (at $region)"; }
menu_entry 3
e2e_wait 10 bash -c "! kill -0 $E2E_PID_zorvik 2>/dev/null" || fail "the menu's third entry, «Выход», did not end Zorvik"
ok "the right-click menu's third entry, «Выход», ended Zorvik"

# ---- A widget whose files are gone: nothing in the panel, no error box ------------------------
rm -rf "$package" "$qml/example/zorvik"
e2e_stop plasma
e2e_start plasma plasmashell --no-respawn
e2e_wait 60 panel_rect || fail "plasmashell did not come up again"
e2e_wait 20 has_tray || fail "Plasma's panel came back without its tray"
sleep 3
shot files-gone
# Nothing takes room before the tray (a widget that failed to load would show its error there),
# and the panel up to the tray is as it was before any consent (the tray's icons and the clock
# may have moved on).
read -r _ tray_x _ <<<"$(widgets | grep '^org.kde.plasma.systemtray ')"
[ "$tray_x" = "$tray_x0" ] || fail "the tray moved from x $tray_x0 to $tray_x: $(widgets | tr '\n' ' ')"
changed=$(convert "$W/shots/before.png" "$W/shots/files-gone.png" -crop "$((tray_x0 + 4))x${ph}+${px}+${py}" +repage \
  -compose difference -composite -threshold 8% -format '%@' info: 2>/dev/null || true)
[[ "$changed" =~ ^[1-9] ]] && fail "the panel changed where the widget's files are gone ($changed)"
ok "with the widget's files gone the panel shows nothing of it (the tray at x $tray_x, as before)"

if [ -n "$shots" ]; then
  mkdir -p "$shots"
  convert "$W/shots/widget.png" -crop "720x${ph}+${px}+${py}" +repage "$shots/plasma-widget.png"
  convert "$W/shots/panel.png" -crop "720x680+${px}+$((py + ph - 680))" +repage "$shots/plasma-widget-panel.png"
fi
echo "all Plasma widget checks passed in $(e2e_elapsed_since "$started") ms"
