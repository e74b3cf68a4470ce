#!/usr/bin/env bash
# Zorvik in a real Cinnamon (X11 on Xvfb), as a fresh user with Zorvik installed (the build's
# `cmake --install` into a prefix that is one of the session's data directories): before any
# consent Cinnamon's status applet shows Zorvik's item; the offer's «Включить», clicked on
# Cinnamon's own notification, puts our applet into the panel beside the tray; the title's
# figures and colours read back from the panel's pixels; a click opens the panel next to the
# applet and not over Cinnamon's panel; a right click shows the menu, whose «О Zorvik» opens
# the about window; the applet shows nothing while Zorvik is away and the title again when it
# is back; the settings switch, clicked, takes the applet out of the panel; an applet whose
# files are gone leaves nothing in the panel. Usage: tests/e2e/cinnamon/run.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build directory}" && pwd)"
# shellcheck source=../common.sh
. "$here/../common.sh"
# shellcheck source=../figures.sh
. "$here/../figures.sh"
# shellcheck source=../widgets.sh
. "$here/../widgets.sh"
uuid=zorvik@example.zorvik
shots="${ZORVIK_E2E_SHOTS:-}"   # where to keep the panel's pictures (docs/ to refresh them)
# Where the watcher is differs between releases (Debian 13: /usr/lib/<multiarch>/xapps/): the
# place its own autostart entry starts it from.
watcher=$(sed -n 's/^Exec=//p' /etc/xdg/autostart/xapp-sn-watcher.desktop 2>/dev/null | head -n 1)
launcher=/usr/libexec/at-spi-bus-launcher
for tool in cinnamon Xvfb dbus-daemon gdbus gsettings xdotool xwininfo xprop import convert \
  unshare cmake; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh e2e-cinnamon)"
done
[ -n "$watcher" ] && [ -x "$watcher" ] || fail "xapp-sn-watcher is missing"
[ -x "$launcher" ] || fail "at-spi2-core is missing"
/usr/bin/python3 -c 'import pyatspi' || fail "python3-pyatspi is missing"

e2e_session 1280x800x24
W=$E2E_DIR
mkdir -p "$W/shots"
export XDG_CURRENT_DESKTOP=X-Cinnamon GSETTINGS_BACKEND=dconf QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Cinnamon's login manager code wants a system bus: a private one.
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/sysbus
e2e_start sysbus dbus-daemon --config-file=/usr/share/dbus-1/session.conf --nofork \
  --address="$DBUS_SYSTEM_BUS_ADDRESS"

# Installed as the package installs it, into a prefix the session reads first.
cmake --install "$build" --prefix "$W/prefix" >"$W/install.log"
applet="$W/prefix/share/cinnamon/applets/$uuid"
for f in metadata.json applet.js stylesheet.css; do
  [ -f "$applet/$f" ] || fail "cmake --install put no $applet/$f"
done
export XDG_DATA_DIRS="$W/prefix/share:/usr/local/share:/usr/share"
zorvik="$W/prefix/bin/zorvik"
fixture="$W/fixture"
e2e_figures_fixture "$fixture" || fail "cannot make the figures' fixture"
start_zorvik() { e2e_start zorvik "${E2E_FIGURES[@]}" "$zorvik"; }

# Cinnamon's own JavaScript, for readbacks only (what it shows, where).
cin() {
  local reply
  reply=$(gdbus call --session --dest org.Cinnamon --object-path /org/Cinnamon \
    --method org.Cinnamon.Eval "$1") || return 1
  [[ "$reply" == "(true, '"* ]] || return 1
  reply=${reply#"(true, '"}; reply=${reply%"')"}
  reply=${reply#\"}; reply=${reply%\"}
  echo "$reply"
}
applets() { gsettings get org.cinnamon enabled-applets; }
# Our applet's rectangle "X Y W H" while it shows, nothing otherwise.
applet_rect() {
  local r
  r=$(cin "(() => { const a = imports.ui.appletManager.getRunningInstancesForUuid('$uuid')[0];
    if (!a || !a.actor.mapped || !a.actor.visible) return '';
    const [x, y] = a.actor.get_transformed_position(), [w, h] = a.actor.get_transformed_size();
    return [x, y, w, h].map(Math.round).join(' '); })()") || return 1
  [ -n "$r" ] && echo "$r"
}
no_applet() { cin "imports.ui.appletManager.getRunningInstancesForUuid('$uuid').length" | grep -qx 0; }
# The centre "X Y" of a shown actor whose label or text is $1.
actor_centre() {
  local at
  at=$(cin "(() => {
    const has = a => (typeof a.get_label === 'function' && a.get_label() === '$1') ||
        (typeof a.get_text === 'function' && a.get_text() === '$1');
    const find = a => a.mapped && has(a) ? a : a.get_children().reduce((f, c) => f || find(c), null);
    const b = find(global.stage);
    if (!b) return '';
    const [x, y] = b.get_transformed_position(), [w, h] = b.get_transformed_size();
    return Math.round(x + w / 2) + ' ' + Math.round(y + h / 2); })()") || return 1
  [ -n "$at" ] && echo "$at"
}
# (Clicked once it has stopped moving: Cinnamon 6 slides its menus open, and a click on an entry
# still on its way is lost.)
click_actor() {
  local at before="" i
  for ((i = 0; i < 20; i++)); do
    at=$(actor_centre "$1") || return 1
    [ "$at" = "$before" ] && break
    before=$at
    sleep 0.15
  done
  # shellcheck disable=SC2086
  xdotool mousemove $at click 1
}
shot() { e2e_shot "$W/shots/$1.png"; }
answers="$HOME/.local/state/zorvik/answers"

started=$(date +%s%N)
e2e_start a11ybus "$launcher" --launch-immediately
e2e_start cinnamon cinnamon --replace
# Cinnamon's first panel "X Y W H", once it has one (its bus name comes before its panels).
panel_rect() {
  local r
  r=$(cin "(() => { const p = Main.panelManager && Main.panelManager.panels.find(p => p);
    if (!p || !p.actor.mapped) return '';
    const [x, y] = p.actor.get_transformed_position(), [w, h] = p.actor.get_transformed_size();
    return [x, y, w, h].map(Math.round).join(' '); })()") || return 1
  [[ "$r" =~ ^[0-9]+\ [0-9]+\ [1-9][0-9]*\ [1-9][0-9]*$ ]] && echo "$r"
}
e2e_wait 60 panel_rect || fail "Cinnamon did not come up with a panel"
# As the session's autostart does: Cinnamon's bridge from StatusNotifierItems to its status applet.
e2e_start watcher "$watcher"
e2e_wait 10 gdbus call --session --dest org.kde.StatusNotifierWatcher \
  --object-path /StatusNotifierWatcher --method org.freedesktop.DBus.Peer.Ping ||
  fail "xapp-sn-watcher did not take the watcher's name"
read -r px py pw ph <<<"$(panel_rect)"
note "Cinnamon $(cinnamon --version | grep -o '[0-9.]*$') came up in $(e2e_elapsed_since "$started") ms; its panel ${pw}x${ph}+${px}+${py}"
applets | grep -q "$uuid" && fail "our applet is in the panel before any consent"
shot before

# ---- Before consent: Zorvik's status item in Cinnamon's status applet ------------------------
start_zorvik
e2e_wait 20 gdbus call --session --dest example.zorvik.Zorvik --object-path /example/zorvik/Zorvik \
  --method example.zorvik.Zorvik1.GetTitle || fail "Zorvik's interface did not appear"
status_icons() {
  cin "imports.ui.appletManager.getRunningInstancesForUuid('xapp-status@cinnamon.org')
    .map(a => Object.keys(a.statusIcons).length).join(',')"
}
icons_shown() { [ "$(status_icons)" -gt 0 ]; }
e2e_wait 10 icons_shown || fail "Cinnamon's status applet shows no item of Zorvik's"
sleep 1.5
shot tray
note "Cinnamon's status applet holds $(status_icons) icon(s) before the consent"

# ---- The offer, answered on Cinnamon's notification as a person would ----------------------
e2e_wait 20 actor_centre 'Включить' || { shot offer-missing; fail "no «Включить» on screen within 20 s of Zorvik's start"; }
actor_centre 'Показывать загрузку на панели?' >/dev/null || fail "the notification does not ask «Показывать загрузку на панели?»"
sleep 0.5
shot offer
click_actor 'Включить'
e2e_wait 10 sh -c "gsettings get org.cinnamon enabled-applets | grep -q \"'panel[0-9]*:[a-z]*:[0-9]*:$uuid:[0-9]*'\"" ||
  fail "«Включить» put no entry into enabled-applets: $(applets)"
ok "«Включить» clicked on Cinnamon's notification: $(applets | grep -o "'[^']*$uuid[^']*'")"
grep -qx 'cinnamon=accepted' "$answers" || fail "the answer is not remembered: $(cat "$answers" 2>&1)"
tray_entry=$(applets | grep -o "'[^']*systray@cinnamon.org[^']*'" | cut -d: -f1-2)
ours_entry=$(applets | grep -o "'[^']*$uuid[^']*'" | cut -d: -f1-2)
[ "$tray_entry" = "$ours_entry" ] || fail "our entry $ours_entry is not beside the tray $tray_entry"

# ---- The applet in the panel: the title's figures and colours from the screen --------------
e2e_wait 15 applet_rect || fail "the applet does not show in the panel"
sleep 1.5
read -r ax ay aw ah <<<"$(applet_rect)"
shot applet
note "the applet at ${aw}x${ah}+${ax}+${ay}"
[ "$ay" -ge "$py" ] && [ $((ay + ah)) -le $((py + ph)) ] || fail "the applet is not inside the panel"
region="${aw}x${ah}+${ax}+${ay}"
ink=$(e2e_ink_box "$W/shots/applet.png" "$region") || fail "nothing drawn in the applet's rectangle"
orange=$(count_colour "$W/shots/applet.png" "$region" '#ff9f0a' 12%)
red=$(count_colour "$W/shots/applet.png" "$region" '#ff453a' 12%)
[ "${ink%%x*}" -gt 150 ] || fail "the applet's title is only ${ink%%x*} px wide ($ink)"
[ "$orange" -gt 15 ] && [ "$red" -gt 15 ] ||
  fail "the title's colours are not in the panel: orange $orange px (GPU 80 %), red $red px (ОЗУ 95 %)"
ok "the title drawn in the panel ($ink): orange $orange px (GPU 80 %), red $red px (ОЗУ 95 %)"
# The figures' places: the red value (ОЗУ) right of the orange one (GPU), as the title orders them.
orange_x=$(colour_box "$W/shots/applet.png" "$region" '#ff9f0a' | cut -d+ -f2)
red_x=$(colour_box "$W/shots/applet.png" "$region" '#ff453a' | cut -d+ -f2)
[ "$red_x" -gt "$orange_x" ] || fail "ОЗУ's red ($red_x) is not after GPU's orange ($orange_x)"
name=$(cin "imports.ui.appletManager.getRunningInstancesForUuid('$uuid')[0].actor.accessible_name")
[[ "$name" == "CPU "*"%   GPU 80%   ОЗУ 95%   SSD "*"%" ]] || fail "the applet's accessible name is \"$name\""
ok "accessible name: $name"
gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.ListNames | grep -q 'org.kde.StatusNotifierItem-' &&
  fail "Zorvik still shows its status item beside the applet"
ok "no status item of Zorvik's beside the applet"

# ---- A real click: the panel next to the applet, not over Cinnamon's panel ------------------
xdotool mousemove $((ax + aw / 2)) $((ay + ah / 2)) click 1
e2e_wait 10 panel_at || fail "no panel after a click on the applet"
sleep 1
read -r zx zy <<<"$(panel_at)" || fail "the panel closed again at once"
shot panel
note "Zorvik's panel at 400x580+$zx+$zy; Cinnamon's panel from y=$py"
[ $((zy + 580)) -le "$py" ] && [ $((zy + 580)) -ge $((py - 12)) ] ||
  fail "the panel (y $zy..$((zy + 580))) is not right above Cinnamon's panel at y=$py"
[ "$zx" -le $((ax + aw)) ] && [ $((zx + 400)) -ge "$ax" ] ||
  fail "the panel (x $zx..$((zx + 400))) is not beside the applet (x $ax..$((ax + aw)))"
ok "a click opens the panel at 400x580+$zx+$zy, right above the applet, clear of Cinnamon's panel"
note "the work area Cinnamon's panel leaves: $(xprop -root _NET_WORKAREA | cut -d= -f2 | cut -d, -f1-4)"
xdotool key Escape
e2e_wait 5 sh -c '! xwininfo -root -tree | grep -q " 400x580+"' || true
sleep 0.5

# ---- A right click: Cinnamon's menu of the applet with Zorvik's entries --------------------
xdotool mousemove $((ax + aw / 2)) $((ay + ah / 2)) click 3
for entry in 'Настройки…' 'О Zorvik' 'Выход'; do
  e2e_wait 5 actor_centre "$entry" || { shot menu-missing; fail "the right-click menu shows no «$entry»"; }
done
shot menu
ok "the right-click menu shows «Настройки…», «О Zorvik», «Выход»"
click_actor 'О Zorvik'
e2e_wait 10 xdotool search --onlyvisible --name '^О Zorvik$' || fail "«О Zorvik» opened no about window"
ok "the menu's «О Zorvik» opened the about window"
xdotool windowclose "$(xdotool search --onlyvisible --name '^О Zorvik$' | head -n 1)" 2>/dev/null ||
  xdotool key Escape

# ---- Zorvik away and back --------------------------------------------------------------------
e2e_stop zorvik
gone() { ! applet_rect >/dev/null; }
e2e_wait 10 gone || fail "the applet still shows a title with Zorvik gone"
errors=$(grep -iE 'error|exception' "$W/cinnamon.log" | grep -i zorvik || true)
[ -z "$errors" ] || fail "Cinnamon logged for our applet: $(echo "$errors" | head -n 3)"
ok "nothing in the panel (and nothing in Cinnamon's log) while Zorvik is away"
start_zorvik
e2e_wait 20 applet_rect || fail "the applet does not show the title again after Zorvik's restart"
ok "the title is back after Zorvik's restart"

# ---- The settings switch, clicked: the applet leaves the panel -------------------------------
xdotool mousemove $((ax + aw / 2)) $((ay + ah / 2)) click 3
e2e_wait 5 actor_centre 'Настройки…' || fail "no «Настройки…» in the menu"
click_actor 'Настройки…'
e2e_wait 10 xdotool search --onlyvisible --name '^Настройки Zorvik$' || { shot settings-missing; fail "no settings window"; }
sleep 1
# Where the switch is, as a screen reader reads it; then a real click on it.
switch_at=$(/usr/bin/python3 - <<'PY'
import pyatspi
desk = pyatspi.Registry.getDesktop(0)
def find(node, depth=0):
    if node is None or depth > 30:
        return None
    try:
        if node.name == 'Показывать на панели' and node.getRoleName() == 'check box':
            return node
        for i in range(node.childCount):
            found = find(node.getChildAtIndex(i), depth + 1)
            if found:
                return found
    except Exception:
        return None
    return None
for i in range(desk.childCount):
    box = find(desk.getChildAtIndex(i))
    if box:
        e = box.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        checked = box.getState().contains(pyatspi.STATE_CHECKED)
        print(e.x + 10, e.y + e.height // 2, 'on' if checked else 'off')
        break
PY
)
read -r sx sy state <<<"$switch_at"
[ "${state:-}" = on ] || fail "the settings show no switched-on «Показывать на панели» (\"$switch_at\")"
shot settings
xdotool mousemove "$sx" "$sy" click 1
e2e_wait 10 sh -c "! gsettings get org.cinnamon enabled-applets | grep -q '$uuid'" ||
  fail "the switch off left our entry in enabled-applets: $(applets)"
e2e_wait 10 no_applet || fail "the applet is still in the panel after the switch off"
applets | grep -q 'systray@cinnamon.org' || fail "the switch off took other applets too: $(applets)"
e2e_wait 10 sh -c 'gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.ListNames | grep -q org.kde.StatusNotifierItem-' ||
  fail "Zorvik shows no status item after the applet left"
ok "the switch off took the applet out of the panel (the rest kept) and Zorvik's status item is back"

# ---- An applet whose files are gone: nothing in the panel, no error box ----------------------
e2e_stop zorvik
gsettings set org.cinnamon enabled-applets "$(applets | sed "s/]\$/, 'panel1:right:0:$uuid:90']/")"
rm -rf "$applet"
e2e_stop cinnamon
e2e_start cinnamon cinnamon --replace
e2e_wait 60 panel_rect || fail "Cinnamon did not come up again"
sleep 2
no_applet || fail "an applet without its files is running"
shot files-gone
changed=$(convert "$W/shots/before.png" "$W/shots/files-gone.png" -crop "${pw}x${ph}+${px}+${py}" +repage \
  -compose difference -composite -threshold 8% -format '%@' info: 2>/dev/null || true)
# The clock may have moved on; anything wider than its figures is something else.
[[ "$changed" =~ ^([0-9]+)x ]] && [ "${BASH_REMATCH[1]}" -gt 60 ] &&
  fail "the panel changed where the applet's files are gone ($changed)"
ok "with the applet's files gone the panel shows nothing of it (change: ${changed:-none})"

if [ -n "$shots" ]; then
  mkdir -p "$shots"
  convert "$W/shots/tray.png" -crop "420x${ph}+$((px + pw - 420))+${py}" +repage "$shots/cinnamon-tray.png"
  convert "$W/shots/applet.png" -crop "640x${ph}+$((px + pw - 640))+${py}" +repage "$shots/cinnamon-applet.png"
  convert "$W/shots/panel.png" -crop "640x640+$((px + pw - 640))+$((py + ph - 640))" +repage \
    "$shots/cinnamon-panel.png"
  convert "$W/shots/offer.png" -crop "640x300+640+0" +repage "$shots/cinnamon-offer.png"
fi
echo "all Cinnamon checks passed in $(e2e_elapsed_since "$started") ms"
