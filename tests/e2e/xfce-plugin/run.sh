#!/usr/bin/env bash
# Zorvik's own XFCE panel plugin (4.18 on Debian 12, 4.20 on Debian 13), installed from the
# build into the panel's plugin folders as a fresh user finds it: Zorvik offers it through its
# notification (a stand-in notification server, answered as a person's click on «Включить»
# would be), the plugin is then in the panel and draws the title (its orange and red figures
# read back from the screen), a click opens Zorvik's panel above it and not over XFCE's panel,
# a right click gives the menu, a vertical panel stacks the four figures uncut, the plugin
# shows nothing while Zorvik is away and the title again when it is back, and the settings
# switch takes it off the running panel (no restart); with its files gone (the package removed)
# it leaves the running panel by itself, and the panel's next start asks nothing.
# Runs as root: in a private mount namespace the build's Debian package is installed with dpkg
# over layers of the machine's folders (which stay untouched); through sudo when started by
# another user.
# Usage: tests/e2e/xfce-plugin/run.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build directory}" && pwd)"

if [ "$(id -u)" != 0 ]; then
  command -v sudo >/dev/null || { echo "FAIL: needs root (a mount namespace), and there is no sudo" >&2; exit 1; }
  exec sudo -- "$0" "$build"
fi
if [ -z "${ZORVIK_XFCE_NAMESPACE:-}" ]; then
  exec env ZORVIK_XFCE_NAMESPACE=1 unshare -m --propagation private -- "$0" "$build"
fi

source "$here/../common.sh"
source "$here/../panels.sh"
source "$here/mount.sh"

e2e_session 1280x800x24

# The build's Debian package installed with dpkg, over layers of the machine's folders mounted
# here only: the plugin where the package puts it, and Zorvik's own program.
xfce_plugin_package "$build" "$E2E_DIR" || exit 1
module=$XFCE_PLUGIN_MODULE entry=$XFCE_PLUGIN_ENTRY
ZORVIK=/usr/bin/zorvik
[ -x "$ZORVIK" ] || e2e_fail "the package has no $ZORVIK"
e2e_note "installed: $(dpkg-query -W -f '${Package} ${Version}' zorvik), the plugin $module, $entry"

# Figures for the title: in Zorvik's own mount namespace the memory file says 95 % in use and
# one graphics card reports 80 % busy (ОЗУ red, GPU orange); the rest is the machine's.
fixture=$E2E_DIR/fixture
mkdir -p "$fixture"
printf 'MemTotal:       1000000 kB\nMemFree:          20000 kB\nMemAvailable:     50000 kB\n' >"$fixture/meminfo"
zorvik_start() {
  e2e_start zorvik unshare -m --propagation private -- sh -c '
    mount --bind "$1/meminfo" /proc/meminfo && mount -t tmpfs fixture /sys/class &&
    mkdir -p /sys/class/drm/card0/device && echo 80 >/sys/class/drm/card0/device/gpu_busy_percent &&
    exec "$2"' sh "$fixture" "$ZORVIK"
}
zorvik_call() {
  gdbus call --session --dest example.zorvik.Zorvik --object-path /example/zorvik/Zorvik \
    --method "example.zorvik.Zorvik1.$1" "${@:2}"
}

mkdir -p "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
cp "$here/xfce4-panel.xml" "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml/"
export XDG_CURRENT_DESKTOP=XFCE
e2e_start notifier /usr/bin/python3 "$here/notifier.py" "$E2E_DIR/notifications"
e2e_start wm xfwm4 --compositor=off
# The accessibility bus, and the panel's plugins on it, for the screen reader's view.
e2e_start a11ybus /usr/libexec/at-spi-bus-launcher --launch-immediately
e2e_wait 10 gdbus call --session -d org.a11y.Bus -o /org/a11y/bus -m org.a11y.Bus.GetAddress ||
  e2e_fail "the accessibility bus did not start"
e2e_start host env -u NO_AT_BRIDGE -u GTK_A11Y xfce4-panel
e2e_wait 20 host_ready || e2e_fail "the XFCE panel did not come up"
e2e_wait 5 gdbus call --session --dest org.freedesktop.Notifications \
  --object-path /org/freedesktop/Notifications --method org.freedesktop.Notifications.GetCapabilities ||
  e2e_fail "the stand-in notification server did not come up"

# The XFCE panel: its window's rectangle, from xwininfo.
rect() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
  /^ *Width/ {w=$2} /^ *Height/ {h=$2} /Map State/ {m=$3} END {print w, h, x, y, m}'; }
# The panel's own window: the viewable one of its windows along the bottom of the screen.
panel_window() {
  local id w h x y m
  for id in $(xdotool search --class xfce4-panel); do
    read -r w h x y m <<<"$(rect "$id")"
    [ "$m" = IsViewable ] && [ "$h" -ge 28 ] && [ "$h" -le 30 ] && [ "$w" -ge 640 ] && { echo "$id"; return 0; }
  done
  return 1
}
e2e_wait 10 panel_window || e2e_fail "no window of the XFCE panel"
panel_window=$(panel_window)
read -r bw bh bx by _ <<<"$(rect "$panel_window")"
e2e_note "the XFCE panel: ${bw}x${bh}+$bx+$by"
PANEL_AREA=${bw}x${bh}+$bx+$by

ours_in_panel() { xfconf-query -c xfce4-panel -p /plugins -l -v | grep -qE '^/plugins/plugin-[0-9]+ +zorvik$'; }
# Our module mapped into a panel of this session (one with this session's runtime folder).
module_loaded() {
  local pid
  for pid in $(pgrep -x xfce4-panel); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" &&
      grep -q '/libzorvik\.so$' "/proc/$pid/maps" 2>/dev/null && return 0
  done
  return 1
}
ours_in_panel && e2e_fail "the plugin is in the panel before anyone agreed"

# ---- The offer: asked once, «Включить» adds the plugin ----
zorvik_start
offered() { grep -q 'Показывать загрузку на панели?' "$E2E_DIR/notifications" 2>/dev/null; }
expect_within 10 "the offer shown" offered
offer=$(grep 'Показывать загрузку на панели?' "$E2E_DIR/notifications" | head -n 1)
e2e_note "offer: $offer"
for action in '"enable", "Включить"' '"later", "Не сейчас"'; do
  grep -qF "$action" <<<"$offer" || e2e_fail "the offer has no $action"
done
id=$(sed -E 's/.*"id": ([0-9]+).*/\1/' <<<"$offer")
gdbus call --session --dest org.freedesktop.Notifications --object-path /org/freedesktop/Notifications \
  --method example.test.Notifier.Invoke "$id" enable >/dev/null
expect_within 10 "«Включить»: the plugin in the panel" ours_in_panel
e2e_note "answers: $(tr '\n' ' ' <"$HOME/.local/state/zorvik/answers" 2>/dev/null)"
grep -q 'xfce' "$HOME/.local/state/zorvik/answers" 2>/dev/null || e2e_fail "the answer is not remembered"

# ---- The title in the panel, read back from the screen ----
count_colour() {
  convert "$1" -crop "$2" +repage -fuzz "$4" -fill white -opaque "$3" -fill black +opaque white \
    -format '%[fx:round(mean*w*h)]' info:
}
# colour_box IMAGE GEOMETRY HEX FUZZ%: the bounding box (WxH+X+Y, screen coordinates) of
# that colour in the region (every other colour, white text too, counts as background).
colour_box() {
  local box w h x y base_x base_y
  box=$(convert "$1" -crop "$2" +repage -fuzz "$4" -fill '#00ff01' -opaque "$3" -fuzz 0 \
    -fill black +opaque '#00ff01' -fill white -opaque '#00ff01' -bordercolor black -border 1 \
    -format '%@' info: 2>/dev/null) || return 1
  IFS=x+ read -r w h x y <<<"$box"
  [ -n "$y" ] && [ "$w" -gt 1 ] && [ "$h" -gt 1 ] || return 1
  IFS=x+ read -r _ _ base_x base_y <<<"$2"
  echo "${w}x${h}+$((base_x + x - 1))+$((base_y + y - 1))"
}
title_drawn() {
  e2e_shot "$E2E_DIR/title.png" || return 1
  [ "$(count_colour "$E2E_DIR/title.png" "$PANEL_AREA" '#ff9f0a' 12%)" -gt 15 ] &&
    [ "$(count_colour "$E2E_DIR/title.png" "$PANEL_AREA" '#ff453a' 12%)" -gt 15 ]
}
expect_within 10 "the title's orange and red figures in the panel" title_drawn
strip_gone || e2e_fail "the title strip shows beside the plugin"
box=$(e2e_ink_box "$E2E_DIR/title.png" "$PANEL_AREA") || e2e_fail "nothing drawn in the panel"
IFS=x+ read -r tw th tx ty <<<"$box"
e2e_note "the title in the panel: $box"
[ "$tw" -ge 200 ] || e2e_fail "the title is only $tw px wide"
orange=$(colour_box "$E2E_DIR/title.png" "$PANEL_AREA" '#ff9f0a' 12%)
red=$(colour_box "$E2E_DIR/title.png" "$PANEL_AREA" '#ff453a' 12%)
IFS=x+ read -r _ _ ox _ <<<"$orange"
IFS=x+ read -r _ _ rx _ <<<"$red"
[ "$ox" -lt "$rx" ] || e2e_fail "the orange GPU figure ($orange) is not left of the red ОЗУ figure ($red)"
e2e_note "GPU orange at $orange, ОЗУ red at $red (within the panel area)"
if [ -n "${E2E_SCREENSHOTS:-}" ]; then
  convert "$E2E_DIR/title.png" -crop "$((tw + 40))x${bh}+$((tx - 20))+$by" +repage "$E2E_SCREENSHOTS/xfce-plugin.png"
fi

# ---- What a screen reader finds: a focusable push button named with the title, in the
# panel's own tree (the plugin runs in the panel's process, no embedding across processes) ----
module_loaded || e2e_fail "the plugin is not loaded into the panel's own process"
e2e_wait 10 /usr/bin/python3 "$here/title-button.py" || /usr/bin/python3 "$here/title-button.py" || exit 1
found=$(/usr/bin/python3 "$here/title-button.py")
e2e_note "$found"
[[ "$found" == "xfce4-panel: "* ]] || e2e_fail "the title's button is not in the panel's own tree: $found"

# ---- A real click opens Zorvik's panel above the plugin, not over XFCE's panel ----
check_click_opens_panel_at "$box"
cx=$((tx + tw / 2)) cy=$((ty + th / 2))
xdotool mousemove "$cx" "$cy" click 1
e2e_wait 3 popover_window || e2e_fail "a second click opened no panel"
read -r pw ph px py _ <<<"$(rect "$(popover_window)")"
e2e_note "xwininfo: Zorvik's panel ${pw}x${ph}+$px+$py, XFCE's panel ${bw}x${bh}+$bx+$by"
[ $((py + ph)) -le "$by" ] || e2e_fail "Zorvik's panel (bottom $((py + ph))) lies over XFCE's panel (top $by)"
[ "$cx" -ge "$px" ] && [ "$cx" -lt $((px + pw)) ] || e2e_fail "Zorvik's panel is not above the plugin"
xdotool key Escape
sleep 0.5
# Its action (what Enter and Space do on the focused button) opens the panel too.
sleep 0.5
/usr/bin/python3 "$here/title-button.py" press >/dev/null
expect_within 3 "the button's action: Zorvik's panel open" popover_window
xdotool key Escape
sleep 0.5

# ---- The right click's menu ----
check_menu_entries "$box"

# ---- Zorvik away: nothing drawn; back: the title again, and no second offer ----
sleep 0.5
nothing_drawn() { e2e_shot "$E2E_DIR/away.png" && ! e2e_ink_box "$E2E_DIR/away.png" "$PANEL_AREA" >/dev/null; }
expect_within 5 "Zorvik gone: nothing in the panel" nothing_drawn
[ -z "$(comm -13 <(echo "$(visible_windows)") <(sleep 1; visible_windows))" ] || e2e_fail "a window appeared while Zorvik is away"
offers=$(grep -c 'Показывать загрузку на панели?' "$E2E_DIR/notifications")
zorvik_start
expect_within 10 "Zorvik back: the title in the panel again" title_drawn
sleep 4
[ "$(grep -c 'Показывать загрузку на панели?' "$E2E_DIR/notifications")" = "$offers" ] ||
  e2e_fail "the offer was shown again"

# ---- A vertical panel: the four figures stacked, uncut ----
xfconf-query -c xfce4-panel -p /panels/panel-1/mode -n -t uint -s 1
xfconf-query -c xfce4-panel -p /panels/panel-1/position -s 'p=1;x=0;y=0'
vertical() {
  local id w h x y m
  for id in $(xdotool search --class xfce4-panel); do
    read -r w h x y m <<<"$(rect "$id")"
    [ "$m" = IsViewable ] && [ "$h" -gt 300 ] && [ "$w" -le 60 ] && { echo "$w $h $x $y"; return 0; }
  done
  return 1
}
e2e_wait 10 vertical || e2e_fail "the panel did not turn vertical"
read -r vw vh vx vy <<<"$(vertical)"
e2e_note "the vertical panel: ${vw}x${vh}+$vx+$vy"
stacked() {
  e2e_shot "$E2E_DIR/vertical.png" || return 1
  local o r
  o=$(colour_box "$E2E_DIR/vertical.png" "${vw}x${vh}+$vx+$vy" '#ff9f0a' 12%) || return 1
  r=$(colour_box "$E2E_DIR/vertical.png" "${vw}x${vh}+$vx+$vy" '#ff453a' 12%) || return 1
  IFS=x+ read -r _ oh _ oy <<<"$o"
  IFS=x+ read -r _ _ _ ry <<<"$r"
  [ "$oh" -gt 2 ] && [ "$ry" -gt $((oy + oh)) ]
}
expect_within 10 "vertical: GPU's orange figure above ОЗУ's red one" stacked
vbox=$(e2e_ink_box "$E2E_DIR/vertical.png" "${vw}x${vh}+$vx+$vy") || e2e_fail "nothing in the vertical panel"
IFS=x+ read -r sw sh sx sy <<<"$vbox"
e2e_note "the stacked title: $vbox"
[ "$sx" -gt "$vx" ] && [ $((sx + sw)) -lt $((vx + vw)) ] || e2e_fail "the stacked title ($vbox) touches the panel's sides (cut?)"
# A figure cut by the panel would leave its widest line (a value such as "95%") a sliver.
[ "$sw" -ge $((vw / 2)) ] || e2e_fail "the stacked title is only $sw px wide in a $vw px panel: cut"
[ "$sh" -ge 80 ] || e2e_fail "the stacked title is only $sh px tall: not four figures"
[ -z "${E2E_SCREENSHOTS:-}" ] || convert "$E2E_DIR/vertical.png" -crop "$((vw + 20))x$((sh + 40))+$vx+$((sy - 20))" +repage "$E2E_SCREENSHOTS/xfce-plugin-vertical.png"

# ---- The settings switch off: the plugin leaves the panel ----
click_menu_entry "$vbox" 1
e2e_wait 3 window_named 'Настройки Zorvik' || e2e_fail "«Настройки…» opened no settings window"
settings=$(xdotool search --onlyvisible --name '^Настройки Zorvik$' | head -n 1)
# The panel's switch is on: the one box filled with the accent colour in the window's switches
# (its upper half; launch at login is off). A click there, as a person's.
sleep 0.5
e2e_shot "$E2E_DIR/settings.png"
read -r ww wh wx wy _ <<<"$(rect "$settings")"
switch=$(colour_box "$E2E_DIR/settings.png" "${ww}x$((wh / 2))+$wx+$wy" '#007aff' 10%) ||
  e2e_fail "no switch that is on in the settings window"
IFS=x+ read -r cw ch cx_ cy_ <<<"$switch"
e2e_note "the panel's switch at $switch"
panel_pid=$E2E_PID_host
[ "$(cat "/proc/$panel_pid/comm" 2>/dev/null)" = xfce4-panel ] || e2e_fail "the panel is not the process started"
xdotool mousemove $((cx_ + cw / 2)) $((cy_ + ch / 2)) click 1
plugin_gone() { ! ours_in_panel && host_ready && ! module_loaded; }
# The stacked title gone from the vertical panel: what is drawn there (the tray's icons) is at
# most half its height.
title_off() {
  e2e_shot "$E2E_DIR/off.png" || return 1
  local b h
  b=$(e2e_ink_box "$E2E_DIR/off.png" "${vw}x${vh}+$vx+$vy") || return 0
  IFS=x+ read -r _ h _ _ <<<"$b"
  [ "$h" -lt $((sh / 2)) ]
}
switched_off() { ! ours_in_panel && title_off; }
# XFCE 4.20 restarts by starting its new instance before the old one has left the bus; a new
# one that finds the old one there quits, and no panel is left.
restart_lost() {
  grep -q 'There is already a running instance' "$E2E_DIR/host.log" &&
    echo "; the panel's restart lost it: its new instance found the old one still on the bus"
}
off_since=$(date +%s%N)
e2e_wait 15 switched_off ||
  e2e_fail "switch off: in the panel's settings $(ours_in_panel && echo still || echo no longer), the title $(title_off && echo gone || echo still drawn)$(restart_lost)"
e2e_note "switch off: the plugin out of the panel's settings and off the running panel after $(e2e_elapsed_since "$off_since") ms"
[ "$(cat "/proc/$panel_pid/comm" 2>/dev/null)" = xfce4-panel ] && host_ready ||
  e2e_fail "switch off: the panel that ran is gone (restarted?)$(restart_lost)"
expect_within 10 "switch off: Zorvik's own status item in the panel's tray again" item_registered
sleep 2
ours_in_panel && e2e_fail "the plugin came back into the panel's settings"
[ ! -e "$XDG_CONFIG_HOME/autostart/zorvik.desktop" ] || e2e_fail "the keys turned on launch at login instead"
# ---- Zorvik's files gone (the package removed) while the plugin is in the panel: the plugin
# takes itself off the running panel, and the panel's next start (the next login's) shows
# nothing, no error box (XFCE 4.20 asks about a plugin in its settings that it cannot load) ----
xfce4-panel --add=zorvik
expect_within 10 "the plugin added again" ours_in_panel
expect_within 10 "the plugin in the running panel again" module_loaded
# The windows the window manager shows (a box is one of them), the panel (a dock) left out: the
# panel's own inner windows are new ones after its restart.
wm_windows() {
  local id
  for id in $(xprop -root _NET_CLIENT_LIST | grep -oE '0x[0-9a-f]+'); do
    xprop -id "$id" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DOCK || echo "$((id))"
  done | sort
}
before=$(wm_windows)
panel_pid=$E2E_PID_host
# An upgrade (here the same package installed again) renames each new file over the old one:
# the plugin stays, its button in the panel's tree, past the time missing files are given.
dpkg --install "$XFCE_PLUGIN_DEB" >"$E2E_DIR/dpkg-again.log" 2>&1 || { cat "$E2E_DIR/dpkg-again.log" >&2; e2e_fail "dpkg --install again"; }
sleep 4
ours_in_panel || e2e_fail "the package installed again: the plugin left the panel"
/usr/bin/python3 "$here/title-button.py" >/dev/null || e2e_fail "the package installed again: the title's button is gone from the panel"
e2e_note "the package installed again: the plugin stays in the panel"
# The package removed with dpkg while the panel and Zorvik run on.
gone_since=$(date +%s%N)
dpkg --remove zorvik >"$E2E_DIR/dpkg-remove.log" 2>&1 || { cat "$E2E_DIR/dpkg-remove.log" >&2; e2e_fail "dpkg --remove zorvik"; }
[ ! -e "$module" ] && [ ! -e "$entry" ] && [ ! -e "$ZORVIK" ] || e2e_fail "the package's files are still there"
e2e_note "dpkg --remove zorvik: done after $(e2e_elapsed_since "$gone_since") ms"
e2e_wait 15 plugin_gone ||
  e2e_fail "files gone: the panel $(host_ready && echo up || echo down), the plugin $(ours_in_panel && echo still || echo no longer) in its settings, $(module_loaded && echo still || echo no longer) loaded"
e2e_note "files gone: the plugin out of the running panel and its settings $(e2e_elapsed_since "$gone_since") ms after dpkg began"
[ "$(cat "/proc/$panel_pid/comm" 2>/dev/null)" = xfce4-panel ] || e2e_fail "files gone: the panel that ran is gone"
expect_within 10 "files gone: Zorvik's own status item in the panel's tray again" item_registered
# The panel's next start (the next login's) with the files gone: nothing asked, nothing shown.
panel_on_bus() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.xfce.Panel | grep -q true
}
panel_quit() { ! panel_on_bus; }
xfce4-panel --quit
e2e_wait 10 panel_quit || e2e_fail "the panel did not quit"
e2e_start host env -u NO_AT_BRIDGE -u GTK_A11Y xfce4-panel
asked() { /usr/bin/python3 "$here/load-failure.py" >/dev/null 2>&1; }
e2e_wait 20 host_ready ||
  e2e_fail "files gone: the panel did not come back$(asked && echo "; it asks: $(/usr/bin/python3 "$here/load-failure.py" | head -c 200)")$(restart_lost)"
# The panel as it was left: vertical.
e2e_wait 10 vertical || e2e_fail "files gone: no window of the XFCE panel after its start"
# Read for a while after the panel is up: a box shows during its start or not at all.
for _ in 1 2 3; do
  sleep 1
  ! asked || e2e_fail "files gone: the panel asks: $(/usr/bin/python3 "$here/load-failure.py" | head -c 200)"
done
for id in $(comm -13 <(echo "$before") <(wm_windows)); do
  read -r w h x y _ <<<"$(rect "$id")"
  e2e_fail "a window ${w}x${h}+$x+$y ($(xdotool getwindowname "$id" 2>/dev/null)) appeared when the plugin's files were gone"
done
ours_in_panel && e2e_fail "files gone: the plugin is in the panel's settings again"
e2e_note "files gone: the panel's next start shows no box and no window of its own"
echo "xfce-plugin: passed"
