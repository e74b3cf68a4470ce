#!/usr/bin/env bash
# Zorvik in a plain XEmbed tray (trayer) on Xvfb, with no StatusNotifier host on the bus: the
# tray icon is drawn, a click opens the panel under it, and Zorvik's own menu (a tray draws no
# menu of its own) runs each entry.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
ZORVIK="$(cd "${1:?build directory}" && pwd)/src/zorvik"
source "$here/../common.sh"
source "$here/../panels.sh"

PANEL_AREA=$TRAY_AREA
host_start() { tray_start; }

e2e_session 1280x800x24
e2e_start wm xfwm4 --compositor=off
tray_start
e2e_wait 10 bash -c "xdotool search --onlyvisible --class '^trayer$' | grep -q ." ||
  e2e_fail "trayer did not come up"
sleep 0.5

zorvik_start
expect_within 12 "tray icon drawn" item_shown
box=$(item_box)
check_click_opens_panel_at "$box"
# Qt's menu: 4 px frame, a 9 px separator.
MENU_PADDING=4 check_menu_entries "$box"
echo "trayer: passed"
