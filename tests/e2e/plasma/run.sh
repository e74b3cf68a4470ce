#!/usr/bin/env bash
# Zorvik in Debian's KDE Plasma panel (5.27 on Debian 12, 6.3 on Debian 13: plasmashell's
# system tray, kwin_x11, software rendering) on Xvfb: the item registers and is drawn, a click
# opens the panel next to it (the panel sits at the bottom of the screen, so Zorvik's panel
# opens above it), and Plasma's own menu for the item runs each entry.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
ZORVIK="$(cd "${1:?build directory}" && pwd)/src/zorvik"
source "$here/../common.sh"
source "$here/../panels.sh"

PANEL_AREA=1280x44+0+756
host_start() { e2e_start host plasmashell --no-respawn; }

# Plasma's tray holds its own icons too, some with coloured marks: the item is what is
# coloured in the panel now and was not before Zorvik started.
item_box() {
  local area=${1:-$PANEL_AREA} w h x y box bw bh bx by
  IFS=x+ read -r w h x y <<<"$area"
  e2e_shot "$E2E_DIR/item.png" || return 1
  convert "$E2E_DIR/item.png" "$E2E_DIR/before.png" -crop "$area" +repage "$E2E_DIR/area-%d.png"
  convert "$E2E_DIR/area-0.png" \( "$E2E_DIR/area-0.png" "$E2E_DIR/area-1.png" \
    -compose difference -composite -colorspace gray -threshold 5% \) \
    -compose multiply -composite "$E2E_DIR/changed.png"
  box=$(e2e_coloured_box "$E2E_DIR/changed.png" "${w}x${h}+0+0") || return 1
  IFS=x+ read -r bw bh bx by <<<"$box"
  echo "${bw}x${bh}+$((x + bx))+$((y + by))"
}

e2e_session 1280x800x24
[ -n "${E2E_KEEP:-}" ] && e2e_note "files in $E2E_DIR"
# Plasma 6 (Debian 13) has kded6 where Plasma 5 (Debian 12) has kded5.
kded=kded5 version=5
command -v kded6 >/dev/null && kded=kded6 version=6
export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=$version
# No GPU here: Qt Quick draws in software.
export QT_XCB_GL_INTEGRATION=none QT_QUICK_BACKEND=software
e2e_start wm kwin_x11
e2e_start kded "$kded" # hosts the StatusNotifierWatcher in a Plasma session
host_start
e2e_wait 60 host_ready || e2e_fail "plasmashell did not come up"
sleep 5 # the tray's own icons settle
e2e_shot "$E2E_DIR/before.png"

check_item_in_panel
echo "plasma: passed"
