#!/usr/bin/env bash
# Zorvik in a real GNOME Shell (X11 on Xvfb): with our shell extension (the coloured title in
# the top bar, the panel under it on a click, the menu's about window; a stand-in application
# that sends hostile titles and bursts of them changes nothing it must not), with Debian's
# AppIndicator extension alone (figures in the top bar, nothing in the shell's log), and
# with neither (the title strip window). Usage: tests/e2e/gnome/run.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../../.." && pwd)"
build="$(cd "${1:?build directory}" && pwd)"
zorvik="$build/src/zorvik"
uuid=zorvik@example.zorvik
indicators=ubuntu-appindicators@ubuntu.com
helper=zorvik-e2e-unsafe@example.zorvik   # the shell's Eval for this test's readbacks
shots="${ZORVIK_E2E_SHOTS:-}"   # where to keep the top bar pictures (docs/ to refresh them)

# shellcheck source=../gnome-shell.sh
. "$here/../gnome-shell.sh"
# shellcheck source=../figures.sh
. "$here/../figures.sh"

for tool in gnome-shell Xvfb dbus-daemon gdbus gsettings xdotool xwininfo import convert unshare \
  gjs; do
  command -v "$tool" >/dev/null ||
    { echo "FAIL: $tool is not installed (scripts/deps.sh e2e-gnome installs it)"; exit 1; }
done
[ -x "$zorvik" ] || { echo "no $zorvik"; exit 1; }

W="$(mktemp -d)"
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  sleep 0.5
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill -9 "${pids[i]}" 2>/dev/null || true; done
  rm -rf "$W"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }
# wait_for SECONDS COMMAND...: true once the command succeeds.
wait_for() {
  local end=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.5
  done
}

mkdir -p "$W/home" "$W/run" "$W/shots"
chmod 700 "$W/run"
export HOME="$W/home" XDG_RUNTIME_DIR="$W/run" XDG_CONFIG_HOME="$W/home/.config"
export XDG_DATA_HOME="$W/home/.local/share" XDG_CACHE_HOME="$W/home/.cache"
export LIBGL_ALWAYS_SOFTWARE=1 XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=x11 NO_AT_BRIDGE=1
export GSETTINGS_BACKEND=dconf
unset WAYLAND_DISPLAY SESSION_MANAGER
export DBUS_SESSION_BUS_ADDRESS="unix:path=$W/run/bus"
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$W/run/sysbus"

# The display, the session bus and (for the shell's login manager code) a system bus.
exec 3>"$W/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$W/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_for 20 test -s "$W/display" || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n 1 "$W/display")"
pids+=("$(dbus-daemon --session --fork --address="$DBUS_SESSION_BUS_ADDRESS" --print-pid=1)")
pids+=("$(dbus-daemon --config-file=/usr/share/dbus-1/session.conf --fork \
  --address="$DBUS_SYSTEM_BUS_ADDRESS" --print-pid=1)")

# Figures for the title: ОЗУ red, GPU orange (tests/e2e/figures.sh).
fixture="$W/fixture"
e2e_figures_fixture "$fixture" || { echo "FAIL: cannot make the figures' fixture"; exit 1; }
zorvik_pid=""
start_zorvik() {
  "${E2E_FIGURES[@]}" "$zorvik" >"$W/zorvik.log" 2>&1 &
  zorvik_pid=$!
  pids+=("$zorvik_pid")
}
stop_zorvik() {
  [ -n "$zorvik_pid" ] || return 0
  kill "$zorvik_pid" 2>/dev/null || true
  wait "$zorvik_pid" 2>/dev/null || true
  zorvik_pid=""
}
zorvik_call() {
  gdbus call --session --dest example.zorvik.Zorvik --object-path /example/zorvik/Zorvik \
    --method "example.zorvik.Zorvik1.$1" "${@:2}"
}

shell_pid=""
shell_log=""
# The shell's log after line $1, without what the shell says about itself whatever the items do:
# GNOME 48 asks for its screencast service, which needs PipeWire (absent here), once after start.
shell_log_after() {
  tail -n +$(($1 + 1)) "$shell_log" | grep -v 'Error connecting to the screencast service' || true
}
# start_shell NAME EXTENSION...: a fresh shell with exactly these extensions enabled.
start_shell() {
  local name=$1; shift
  local list="" e
  for e in "$@"; do list="${list:+$list, }'$e'"; done
  # KEEP: the setting as the session left it (what a person's next login finds).
  if [ "${KEEP:-}" != 1 ]; then
    gsettings set org.gnome.shell enabled-extensions "[$list]"
    gsettings set org.gnome.shell disabled-extensions "[]"
  fi
  gsettings set org.gnome.shell disable-user-extensions false
  gsettings set org.gnome.shell welcome-dialog-last-shown-version '999'
  # On a busy machine a shell started right after the previous one now and then never comes
  # up (twice in some thirty runs, cause unknown, without Zorvik running): a second start is
  # allowed before the test gives up. Zorvik is not what is measured here.
  local attempt
  for attempt in 1 2; do
    shell_log="$W/shell-$name-$attempt.log"
    gnome-shell --x11 --replace --sm-disable >"$shell_log" 2>&1 &
    shell_pid=$!
    pids+=("$shell_pid")
    wait_for 90 gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
      --method org.freedesktop.DBus.Properties.Get org.gnome.Shell ShellVersion && break
    echo "note: the shell did not come up (attempt $attempt); its log:"
    tail -n 20 "$shell_log"
    kill -9 "$shell_pid" 2>/dev/null || true
    wait "$shell_pid" 2>/dev/null || true
    [ "$attempt" = 2 ] && { echo "the shell did not come up"; exit 1; }
  done
  # Leave the overview the shell starts in: the top bar turns opaque black.
  # The overview comes a moment after start-up: the bar must stay black for two looks.
  local tries black=0
  for tries in $(seq 1 15); do
    sleep 1.5
    if [ "$(convert x:root -crop 1x1+400+2 +repage -format '%[fx:int(255*maxima)]' info: 2>/dev/null)" = 0 ]; then
      black=$((black + 1))
      [ "$black" -ge 2 ] && return 0
    else
      black=0
      xdotool key Escape
    fi
  done
  echo "note: the top bar did not turn black (still in the overview?)"
}
stop_shell() {
  kill "$shell_pid" 2>/dev/null || true
  wait "$shell_pid" 2>/dev/null || true
}
extension_state() {
  gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.gnome.Shell.Extensions.GetExtensionInfo "$1" |
    grep -o "'state': <[0-9.]*>" | grep -o '[0-9.]*' || true
}
shot() { import -window root "$W/shots/$1.png"; }
# count_colour IMAGE GEOMETRY HEX FUZZ%: pixels of that colour in the region.
count_colour() {
  convert "$1" -crop "$2" +repage -fuzz "$4" -fill white -opaque "$3" -fill black +opaque white \
    -format '%[fx:round(mean*w*h)]' info:
}
# colour_box IMAGE GEOMETRY HEX FUZZ%: the bounding box (WxH+X+Y) of that colour in the region.
colour_box() {
  convert "$1" -crop "$2" +repage -fuzz "$4" -fill white -opaque "$3" -fill black +opaque white \
    -format '%@' info: 2>/dev/null
}
bar=32            # the top bar's height at scale 1
right=720         # the right part of the top bar, clear of the clock in the middle
bar_region="$((1280 - right))x${bar}+${right}+0"

# ---- 1. Our extension ----------------------------------------------------------------------
"$repo/scripts/install-gnome-extension.sh" "$build" >/dev/null
gnome_unsafe_helper "$helper"
start_shell extension "$uuid" "$helper"
state=$(extension_state "$uuid")
[ "$state" = "1.0" ] || [ "$state" = "1" ] && ok "extension enabled (state $state)" ||
  fail "extension state is '$state', not enabled: $(grep -i zorvik "$shell_log" | head -3)"
shot extension-before
start_zorvik
wait_for 20 zorvik_call GetTitle || fail "the application's interface did not appear"
sleep 4
shot extension
orange=$(count_colour "$W/shots/extension.png" "$bar_region" '#ff9f0a' 12%)
red=$(count_colour "$W/shots/extension.png" "$bar_region" '#ff453a' 12%)
echo "title: $(zorvik_call GetTitle | head -c 300)"
[ "$orange" -gt 15 ] && ok "orange value in the top bar ($orange px)" || fail "no orange value ($orange px)"
[ "$red" -gt 15 ] && ok "red value in the top bar ($red px)" || fail "no red value ($red px)"
# The title: what changed in the top bar since the application started.
changed=$(convert "$W/shots/extension-before.png" "$W/shots/extension.png" -crop "$bar_region" \
  +repage -compose difference -composite -threshold 8% -format '%@' info: 2>/dev/null || true)
echo "title area: $changed"
if [[ "$changed" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]]; then
  tw=${BASH_REMATCH[1]} tx=$((BASH_REMATCH[3] + right))
  [ "$tw" -gt 150 ] && ok "title drawn in the top bar, ${tw} px wide at x=$tx" ||
    fail "the top bar changed only ${tw} px wide"
else
  fail "nothing appeared in the top bar"; tw=0 tx=0
fi
xdotool search --onlyvisible --name '^CPU ' >/dev/null 2>&1 && fail "the strip window is shown too" ||
  ok "no strip window while the extension shows the title"

# The title keeps its place while the figures change. Each frame must show a title: frames
# without one would all give the same (empty) box.
lefts="" untitled=""
for i in 1 2 3 4 5; do
  sleep 1.1
  shot "steady-$i"
  box=$(convert "$W/shots/extension-before.png" "$W/shots/steady-$i.png" -crop "$bar_region" \
    +repage -compose difference -composite -threshold 8% -format '%@' info: 2>/dev/null || true)
  if [[ "$box" =~ ^([0-9]+)x[0-9]+\+([0-9]+)\+[0-9]+$ ]] && [ "${BASH_REMATCH[1]}" -gt 150 ]; then
    lefts="$lefts ${BASH_REMATCH[2]}"
  else
    untitled="$untitled $i:${box:-none}"
  fi
done
if [ -n "$untitled" ]; then
  fail "no title in the top bar in frame(s)$untitled"
elif [ "$(printf '%s\n' $lefts | sort -u | wc -l)" = 1 ]; then
  ok "the title's left edge stays put over 5 s ($lefts)"
else
  fail "the title moved:$lefts"
fi

# A left click opens the panel under the title.
cx=$((tx + tw / 2)); cy=$((bar / 2))
xdotool mousemove "$cx" "$cy" click 1
# The shown panel: a mapped 400 × 580 window.
panel_geometry() {
  local id
  for id in $(xwininfo -root -tree | grep -E ' 400x580\+' | grep -oE '^ *0x[0-9a-f]+'); do
    if xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then
      xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        END {print "400x580+" x "+" y}'
      return 0
    fi
  done
  return 1
}
if wait_for 10 panel_geometry; then
  sleep 2  # drawn, and still open
  g=$(panel_geometry) || fail "the panel closed again at once"
  px=${g#400x580+}; px=${px%%+*}; py=${g##*+}
  shot panel
  [ "$py" -ge 20 ] && [ "$py" -le 60 ] && [ $((px + 200)) -ge $((tx - 5)) ] &&
    [ $((px + 200)) -le $((tx + tw + 5)) ] && ok "panel at $g, under the title" ||
    fail "panel at $g, not under the title at x=$tx..$((tx + tw))"
else
  fail "no panel after a click on the title"
fi
xdotool key Escape
sleep 1

# The right button opens the top bar menu; its second entry is "О Zorvik".
xdotool mousemove "$cx" "$cy" click 3
sleep 1
shot menu
xdotool key Down Down Return
if wait_for 10 xdotool search --onlyvisible --name '^О Zorvik$'; then
  ok "the menu's \"О Zorvik\" opened the about window"
else
  fail "no about window from the menu"
fi
shot about

# ---- 1b. A hostile application -----------------------------------------------------------
# Whoever owns Zorvik's name may send anything. Its GetTitle reply is a string: no title, no
# runs. Then a title, and signals out of bounds (a string, 5000 runs, a run of 100000
# characters, roles that are not ours, wrong types): ignored, the title stays. Then a burst of
# 300 titles: shown at most a few times, the last one at the end. The readbacks use Eval.
test_call() {
  gdbus call --session --dest example.zorvik.Zorvik --object-path /example/zorvik/Zorvik \
    --method "example.zorvik.Test.$1" "${@:2}" >/dev/null || fail "the stand-in's $1 failed"
}
# The title as the extension shows it: "RUNS VISIBLE TEXT" (nothing: no button), the text as
# its layouts paint it.
shown_title() {
  local t
  t=$(shell_eval 'const b = Main.panel.statusArea.zorvik;
    b ? `${b._title.runs.length} ${b.visible} ${b._title._layouts.map(l => l.get_text()).join("")}` : ""') || return 1
  t=${t#\"}; t=${t%\"}
  [ -n "$t" ] && echo "$t"
}
shown_is() { [ "$(shown_title)" = "$1" ]; }
no_title() { ! shown_title; }
stop_zorvik
wait_for 10 no_title || fail "the title stays after Zorvik quit"
gjs "$here/hostile-application.js" >"$W/hostile.log" 2>&1 &
hostile_pid=$!
pids+=("$hostile_pid")
wait_for 10 grep -q ready "$W/hostile.log" || fail "the stand-in did not take Zorvik's name"
log_before=$(wc -l <"$shell_log")
if wait_for 20 shown_title; then
  sleep 1
  t=$(shown_title)
  [ "$t" = "0 false " ] && ok "a GetTitle reply of the wrong type shows nothing ($t)" ||
    fail "after a GetTitle reply of the wrong type the extension shows \"$t\""
  test_call SendTitle "CPU 12%   ОЗУ 40%"
  wait_for 5 shown_is "7 true CPU 12%   ОЗУ 40%" && ok "a title from the stand-in is shown" ||
    fail "the stand-in's title is not shown: \"$(shown_title)\""
  test_call SendHostile
  sleep 2
  t=$(shown_title)
  [ "$t" = "7 true CPU 12%   ОЗУ 40%" ] && ok "hostile titles are ignored ($t)" ||
    fail "after hostile titles the extension shows \"${t:0:200}\""
  shell_eval 'const b = Main.panel.statusArea.zorvik, show = b.showTitle.bind(b);
    globalThis.zorvikE2eShown = 0;
    b.showTitle = runs => { globalThis.zorvikE2eShown++; show(runs); }; true' >/dev/null
  test_call SendBurst 300
  sleep 2
  shown=$(shell_eval 'globalThis.zorvikE2eShown')
  t=$(shown_title)
  [ "$t" = "3 true CPU 299%" ] && [ "${shown:-0}" -ge 1 ] && [ "${shown:-0}" -le 3 ] &&
    ok "a burst of 300 titles is shown $shown times, ending with the last ($t)" ||
    fail "a burst of 300 titles was shown ${shown:-?} times, now \"$t\""
  errors=$(shell_log_after "$log_before" | grep -iE 'error|exception|critical' || true)
  [ -z "$errors" ] && ok "nothing in the shell's log from the hostile titles" ||
    fail "the shell logged: $(echo "$errors" | head -n 3)"
else
  fail "the extension made no title for the stand-in application: $(cat "$W/hostile.log")"
fi
kill "$hostile_pid" 2>/dev/null || true
wait "$hostile_pid" 2>/dev/null || true
wait_for 10 no_title &&
  ok "the title goes with the stand-in" || fail "the title stays after the stand-in left"

# ---- 2. Debian's AppIndicator extension alone --------------------------------------------
stop_shell
start_shell appindicator "$indicators"
state=$(extension_state "$indicators")
[ "$state" = "1.0" ] || [ "$state" = "1" ] && ok "AppIndicator extension enabled (state $state)" ||
  fail "AppIndicator extension state is '$state', not enabled: $(grep -i appindicator "$shell_log" | head -3)"
shot indicator-before
start_zorvik
wait_for 20 zorvik_call GetTitle || fail "the application's interface did not appear"
sleep 5
lines_before=$(wc -l <"$shell_log")
shot indicator
changed=$(convert "$W/shots/indicator-before.png" "$W/shots/indicator.png" -crop "$bar_region" \
  +repage -compose difference -composite -threshold 8% -format '%@' info: 2>/dev/null || true)
echo "item area: $changed"
if [[ "$changed" =~ ^([0-9]+)x ]] && [ "${BASH_REMATCH[1]}" -gt 100 ]; then
  ok "figures in the top bar through the AppIndicator extension ($changed)"
else
  fail "the AppIndicator item shows no figures ($changed)"
fi
# The presentation follows what the extension can do: the coloured title as a wide image from
# its release 47 on, which every release that GNOME Shell 45 or later runs is (Debian 13's
# metadata gives no version); the load bars and a label before that.
release=$(gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
  --method org.gnome.Shell.Extensions.GetExtensionInfo "$indicators" |
  grep -o "'version': <[0-9.]*>" | grep -o '[0-9]*' | head -n 1 || true)
shell_major=$(gnome-shell --version | grep -o '[0-9]*' | head -n 1)
if [ -n "$release" ]; then wide=$([ "$release" -ge 47 ] && echo 1 || echo 0)
else wide=$([ "$shell_major" -ge 45 ] && echo 1 || echo 0); fi
item=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.ListNames | grep -o "org.kde.StatusNotifierItem-[0-9]*-1" | head -n 1 || true)
icon_name=$(gdbus call --session --dest "$item" --object-path /StatusNotifierItem \
  --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem IconName 2>&1 || true)
echo "GNOME Shell $shell_major, AppIndicator release ${release:-not given}: $item IconName $icon_name"
if [ "$wide" = 1 ]; then
  [[ "$icon_name" == *zorvik-title-*.png* ]] && ok "the coloured title as a wide image" ||
    fail "no wide title image for this AppIndicator extension: $icon_name"
else
  [[ "$icon_name" == "(<''>,)" ]] && ok "the load bars and the label, no wide image" ||
    fail "a wide image for an extension that cannot draw it: $icon_name"
fi

# Its menu's first entry "Открыть панель" opens the panel under the top bar at the item's side,
# whole: the host tells no place, the pointer on the item when the menu opened does.
if [[ "$changed" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -gt 100 ]; then
  iw=${BASH_REMATCH[1]} ix=$((BASH_REMATCH[3] + right))
  xdotool mousemove $((ix + iw / 2)) $((bar / 2)) click 1
  sleep 1.5
  shot indicator-menu
  xdotool key Down Return
  if wait_for 10 panel_geometry; then
    sleep 2
    g=$(panel_geometry) || fail "the panel closed again at once"
    px=${g#400x580+}; px=${px%%+*}; py=${g##*+}
    shot indicator-panel
    [ "$py" -ge "$bar" ] && [ "$py" -le $((bar + 8)) ] && [ "$px" -le $((ix + iw)) ] &&
      [ $((px + 400)) -ge "$ix" ] &&
      ok "\"Открыть панель\" opens the panel at $g, under the item at x=$ix..$((ix + iw))" ||
      fail "\"Открыть панель\": panel at $g, not under the item at x=$ix..$((ix + iw)) (bar $bar)"
  else
    fail "\"Открыть панель\" opened no panel (a 400×580 window)"
  fi
  xdotool key Escape
  sleep 1
else
  fail "\"Открыть панель\" not tried: the item's place in the top bar is not known"
fi
lines_before=$(wc -l <"$shell_log")
sleep 30
new_lines=$(shell_log_after "$lines_before")
if [ -n "$new_lines" ]; then
  fail "the shell logged $(echo "$new_lines" | wc -l) lines in 30 s:"
  echo "$new_lines" | head -n 5
else
  ok "no shell log lines over 30 s of title changes"
fi

# ---- 3. Neither: the strip window ---------------------------------------------------------
stop_zorvik
stop_shell
start_shell plain
start_zorvik
if wait_for 20 xdotool search --onlyvisible --name '^CPU '; then
  ok "the title strip window is shown"
else
  fail "no strip window on a shell without a tray"
fi
shot strip

# ---- 4. The offer: the title into the top bar, asked once through a notification ----------
answers="$HOME/.local/state/zorvik/answers"
# The centre "X Y" of the shown button labelled $1, or of the shown text holding $1 with
# `text` as $2 (the shell's own widgets, searched through its stage); nothing when none shows.
actor_centre() {
  local at test="typeof a.get_label === 'function' && a.get_label() === '$1'"
  [ "${2:-}" = text ] && test="typeof a.get_text === 'function' && String(a.get_text()).includes('$1')"
  at=$(shell_eval "(() => {
    const find = a => {
      if (a.mapped && $test) return a;
      for (const c of a.get_children()) { const f = find(c); if (f) return f; }
      return null;
    };
    const b = find(global.stage);
    if (!b) return '';
    const [x, y] = b.get_transformed_position(), [w, h] = b.get_transformed_size();
    return Math.round(x + w / 2) + ' ' + Math.round(y + h / 2);
  })()") || return 1
  at=${at#\"}; at=${at%\"}
  [ -n "$at" ] && echo "$at"
}
shell_shows_text() { actor_centre "$1" text >/dev/null; }
# The shell shows one banner at a time, keeps one up while the person is idle (its own
# "Screen Lock disabled" comes first here) and none in the overview (where GNOME 48 starts,
# and goes back to now and then): between looks the pointer moves a little and Escape leaves
# the overview, as a person would, so that banners go on.
stirring() {
  [ "$(shell_eval 'Main.overview.visible' 2>/dev/null)" = true ] && xdotool key Escape
  xdotool mousemove_relative -- 1 1 >/dev/null 2>&1
  "$@"
}
# expand_in_list TEXT: in the message list, the centre of the expand button of the notification
# that shows TEXT (GNOME 48 shows a notification's buttons there once it is expanded).
expand_in_list() {
  local at
  at=$(shell_eval "(() => {
    const text = a => a.mapped && typeof a.get_text === 'function' &&
        String(a.get_text()).includes('$1') ? a :
        a.get_children().reduce((f, c) => f || text(c), null);
    const classes = a => String(a.style_class || '').split(' ');
    let m = text(global.stage);
    while (m && !classes(m).includes('message')) m = m.get_parent();
    if (!m) return '';
    const expander = a => a.mapped && classes(a).some(c => c.includes('expand')) ? a :
        a.get_children().reduce((f, c) => f || expander(c), null);
    const b = expander(m);
    if (!b) return '';
    const [x, y] = b.get_transformed_position(), [w, h] = b.get_transformed_size();
    return Math.round(x + w / 2) + ' ' + Math.round(y + h / 2);
  })()") || return 1
  at=${at#\"}; at=${at%\"}
  [ -n "$at" ] && echo "$at"
}
# answer_offer TEXT BUTTON [SHOT]: waits for the banner that shows TEXT, moves the pointer onto
# it, which shows its buttons and keeps it up, and clicks BUTTON, as a person does. A banner
# may not come (GNOME 48 here now and then leaves one queued behind its own): then, as a person
# would, the message list under the clock, the notification expanded there, and its BUTTON.
answer_offer() {
  local at
  if wait_for 20 stirring shell_shows_text "$1"; then
    at=$(actor_centre "$1" text) || return 1
    # shellcheck disable=SC2086
    xdotool mousemove $at
  else
    echo "note: no banner for \"$1\"; looking in the message list"
    xdotool mousemove 640 $((bar / 2)) click 1
    wait_for 5 expand_in_list "$1" || return 1
    at=$(expand_in_list "$1") || return 1
    # shellcheck disable=SC2086
    xdotool mousemove $at click 1
  fi
  wait_for 10 settled_centre "$2" || return 1
  [ -z "${3:-}" ] || { sleep 0.5; shot "$3"; }
  at=$(settled_centre "$2") || return 1
  # shellcheck disable=SC2086
  xdotool mousemove $at click 1
}
title_in_top_bar() { shown_title | grep -q '^[1-9][0-9]* true CPU'; }
# settled_centre LABEL: the centre of the actor showing LABEL once it has stopped moving (a
# banner slides in, and grows as the pointer comes onto it: a click on a moving button lands on
# the banner itself, which opens the settings instead).
settled_centre() {
  local first second
  first=$(actor_centre "$1") || return 1
  sleep 0.4
  second=$(actor_centre "$1") || return 1
  [ "$first" = "$second" ] && echo "$second"
}

# a) The shell knows the extension, which is off: «Включить» turns it on at once.
stop_zorvik
stop_shell
rm -f "$answers"
start_shell offer "$helper"
state=$(extension_state "$uuid")
echo "extension state before the offer: $state"
start_zorvik
if answer_offer 'Показывать загрузку в верхней панели?' 'Включить' offer-asked; then
  ok "the offer's notification appeared and its «Включить» was clicked"
  wait_for 20 title_in_top_bar && ok "the title is in the top bar after the consent ($(shown_title | head -c 60))" ||
    fail "no title in the top bar after «Включить» (extension state $(extension_state "$uuid"))"
  shot offer-enabled
  grep -qx 'gnome=accepted' "$answers" 2>/dev/null && ok "the answer is remembered" ||
    fail "the answer is not in $answers: $(cat "$answers" 2>/dev/null)"
else
  fail "no «Включить» in the shell within 40 s of Zorvik's start"
  shot offer-missing
fi
# Asked once: off again, a new start of Zorvik asks nothing.
gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
  --method org.gnome.Shell.Extensions.DisableExtension "$uuid" >/dev/null
stop_zorvik
start_zorvik
wait_for 12 stirring shell_shows_text 'Показывать загрузку' && fail "asked again after an answer" ||
  ok "not asked again after an answer"

# b) Installed while the shell runs: the shell does not know it; consent lists it for the next
# login, which the notification says; a new shell start shows the title.
stop_zorvik
stop_shell
installed="${XDG_DATA_HOME}/gnome-shell/extensions/$uuid"
mv "$installed" "$W/extension-aside"
rm -f "$answers"
start_shell offer-unknown "$helper"
mv "$W/extension-aside" "$installed"
echo "extension info while unknown: $(extension_state "$uuid")"
start_zorvik
if answer_offer 'после следующего входа' 'Включить'; then
  ok "the offer for an extension installed during the session says: after the next login"
  wait_for 20 stirring shell_shows_text 'Загрузка появится в верхней панели после следующего входа' &&
    ok "consent says the title appears after the next login" ||
    fail "no \"after the next login\" notification after the consent"
  gsettings get org.gnome.shell enabled-extensions | grep -q "'$uuid'" &&
    ok "listed in enabled-extensions for the next login" ||
    fail "not in enabled-extensions: $(gsettings get org.gnome.shell enabled-extensions)"
  stop_shell
  KEEP=1 start_shell next-login
  wait_for 30 title_in_top_bar && ok "after a new shell start the title is in the top bar" ||
    fail "no title in the top bar after a new shell start (state $(extension_state "$uuid"))"
  shot offer-next-login
else
  fail "no offer for an extension installed during the session"
  shot offer-unknown-missing
fi

if [ -n "$shots" ]; then
  mkdir -p "$shots"
  convert "$W/shots/extension.png" -crop "460x${bar}+820+0" +repage "$shots/gnome-topbar-extension.png"
  convert "$W/shots/indicator.png" -crop "460x${bar}+820+0" +repage "$shots/gnome-topbar-appindicator.png"
  [ -f "$W/shots/offer-asked.png" ] &&
    convert "$W/shots/offer-asked.png" -crop 1280x200+0+0 +repage "$shots/gnome-offer.png"
  [ -f "$W/shots/panel.png" ] &&
    convert "$W/shots/panel.png" -crop 640x640+640+0 +repage -resize 75% "$shots/gnome-panel.png"
fi
[ "$failures" = 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all GNOME checks passed"
