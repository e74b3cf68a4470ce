#!/usr/bin/env bash
# Zorvik in Debian's XFCE panel (4.18, status tray plugin) on Xvfb: the item registers and is
# drawn, a click opens the panel under it, the panel's own menu (which sends EventGroup) runs
# each entry, and the presence follows the panel and an XEmbed tray coming and going.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
ZORVIK="$(cd "${1:?build directory}" && pwd)/src/zorvik"
source "$here/../common.sh"
source "$here/../panels.sh"

PANEL_AREA=1280x29+0+0
host_start() { e2e_start host xfce4-panel; }
host_ready() {
  gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher \
    IsStatusNotifierHostRegistered | grep -q true
}

e2e_session 1280x800x24
mkdir -p "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
cp "$here/xfce4-panel.xml" "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml/"
export XDG_CURRENT_DESKTOP=XFCE
e2e_start wm xfwm4 --compositor=off
host_start
e2e_wait 20 host_ready || e2e_fail "the XFCE panel did not come up"

zorvik_start
expect_within 5 "item registered with the panel" item_registered
expect_within 12 "item drawn in the panel" item_shown
box=$(item_box)
check_click_opens_panel_at "$box"
check_menu_entries "$box"

e2e_stop host
check_presence_sequence
echo "xfce: passed"
