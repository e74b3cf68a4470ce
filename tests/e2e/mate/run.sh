#!/usr/bin/env bash
# Zorvik in Debian's MATE panel (1.27, notification area) on Xvfb: the item registers and its
# label is drawn, a click opens the panel under it although MATE sends a position relative to
# its applet, the panel's own menu (which sends Event) runs each entry, and the presence
# follows the panel and an XEmbed tray coming and going.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
ZORVIK="$(cd "${1:?build directory}" && pwd)/src/zorvik"
source "$here/../common.sh"
source "$here/../panels.sh"

PANEL_AREA=1280x25+0+0
host_start() { e2e_start host mate-panel; }

# MATE shows the item's label (its text) and no glyph: the item is the drawn text in the
# notification area applet. An area given (the XEmbed tray) is searched for the glyph.
item_box() {
  [ $# -eq 0 ] || { e2e_shot "$E2E_DIR/item.png" && e2e_coloured_box "$E2E_DIR/item.png" "$1"; return; }
  local id w h x y box bw bh bx by
  id=$(xdotool search --onlyvisible --name '^notification-area-applet$' | head -1) || return 1
  read -r w h x y <<<"$(window_geometry "$id")"
  e2e_shot "$E2E_DIR/item.png"
  box=$(convert "$E2E_DIR/item.png" -crop "${w}x${h}+$x+$y" +repage -fuzz 25% -format '%@' info:) ||
    return 1
  IFS=x+ read -r bw bh bx by <<<"$box"
  # The label: a line of text wider than any icon.
  [ "$bw" -ge 150 ] && [ "$bh" -ge 6 ] || return 1
  echo "${bw}x${bh}+$((x + bx))+$((y + by))"
}

e2e_session 1280x800x24
export XDG_CURRENT_DESKTOP=MATE
e2e_start wm xfwm4 --compositor=off
host_start
e2e_wait 20 host_ready || e2e_fail "the MATE panel did not come up"

check_item_in_panel

e2e_stop host
check_presence_sequence
echo "mate: passed"
