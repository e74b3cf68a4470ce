#!/usr/bin/env bash
# Zorvik in Debian's XFCE panel (4.18 on Debian 12, 4.20 on Debian 13; status tray plugin)
# on Xvfb: the item registers and is drawn, a click opens the panel under it, the panel's own
# menu (which sends EventGroup) runs each entry, the item's tooltip never lies over the open
# panel, and the presence follows the panel and an XEmbed tray coming and going.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
ZORVIK="$(cd "${1:?build directory}" && pwd)/src/zorvik"
source "$here/../common.sh"
source "$here/../panels.sh"

PANEL_AREA=1280x29+0+0
host_start() { e2e_start host xfce4-panel; }

e2e_session 1280x800x24
mkdir -p "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
cp "$here/xfce4-panel.xml" "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml/"
export XDG_CURRENT_DESKTOP=XFCE
e2e_start wm xfwm4 --compositor=off
host_start
e2e_wait 20 host_ready || e2e_fail "the XFCE panel did not come up"

check_item_in_panel
check_no_tooltip_over_panel

e2e_stop host
check_presence_sequence

# The generic monitor plugin running `zorvik --title` as the README sets it up: the title is
# drawn in the panel. E2E_SCREENSHOTS=DIR keeps the picture.
e2e_stop host
# The settings service keeps the panel's settings while the session runs: change them there.
xfconf-query -c xfce4-panel -p /plugins/plugin-7 -n -t string -s genmon
xfconf-query -c xfce4-panel -p /panels/panel-1/plugin-ids -n -a -t int -s 3 -t int -s 7
mkdir -p "$XDG_CONFIG_HOME/xfce4/panel"
cat >"$XDG_CONFIG_HOME/xfce4/panel/genmon-7.rc" <<RC
Command=sh -c 'printf "<txt>%s</txt>" "\$("$ZORVIK" --title --format pango)"'
UseLabel=0
Text=
UpdatePeriod=1000
RC
host_start
title_drawn() {
  e2e_shot "$E2E_DIR/genmon.png" || return 1
  local box
  box=$(e2e_ink_box "$E2E_DIR/genmon.png" 700x28+580+0) || return 1
  [ "${box%%x*}" -ge 200 ]
}
expect_within 15 "genmon: the title drawn in the panel" title_drawn
if [ -n "${E2E_SCREENSHOTS:-}" ]; then
  convert "$E2E_DIR/genmon.png" -crop 540x28+740+0 +repage "$E2E_SCREENSHOTS/xfce-genmon.png"
fi
echo "xfce: passed"
