# What the panel tests (xfce/, mate/, plasma/, trayer/) share, sourced after common.sh. A host
# script sets PANEL_AREA (the screen area where the panel shows the item, WxH+X+Y) and defines
# host_start (starts the panel through e2e_start host ...); host_ready succeeds once the panel
# hosts items (a host registered with the StatusNotifier watcher, unless the script says
# otherwise). ZORVIK is the program under test.

host_ready() {
  gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher \
    IsStatusNotifierHostRegistered | grep -q true
}

# Zorvik as a desktop session starts it.
zorvik_start() { e2e_start zorvik "$ZORVIK"; }
zorvik_running() { kill -0 "${E2E_PID_zorvik:-0}" 2>/dev/null; }

# The item's bounding box on screen (coloured pixels of its glyph within AREA).
item_box() {
  e2e_shot "$E2E_DIR/item.png" && e2e_coloured_box "$E2E_DIR/item.png" "${1:-$PANEL_AREA}"
}
item_drawn() { item_box "$@" >/dev/null; }
# The item (or tray icon) drawn and no strip: the strip's coloured figures must not count.
item_shown() { strip_gone && item_drawn "$@"; }

# The item's name in the watcher's list.
item_registered() {
  gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher \
    RegisteredStatusNotifierItems | grep -q "StatusNotifierItem-$E2E_PID_zorvik-"
}

# The strip Zorvik shows without any tray: a visible window named after the title.
strip_shown() { xdotool search --onlyvisible --name '^CPU .*SSD' >/dev/null 2>&1; }
strip_gone() { ! strip_shown; }

# "W H X Y" of a window.
window_geometry() {
  local WIDTH HEIGHT X Y
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$WIDTH $HEIGHT $X $Y"
}

# (xdotool fails the search when a window goes while it looks, and its list may then miss
# others: it looks again, twice at most, and then the ones it saw count.)
visible_windows() {
  local found i
  for i in 1 2 3; do
    found=$(xdotool search --onlyvisible --name '' 2>/dev/null) && break
  done
  sort <<<"$found"
}

# The popover: Zorvik's 400 × 580 panel window.
popover_window() {
  local id w h
  for id in $(visible_windows); do
    read -r w h _ _ <<<"$(window_geometry "$id")"
    [ "$w" = 400 ] && [ "$h" = 580 ] && { echo "$id"; return 0; }
  done
  return 1
}

# Clicks the item at BOX and checks the popover opens attached to it: under an item at the top
# of the screen (above one at the bottom), overlapping it horizontally, never covering it.
check_click_opens_panel_at() {
  local box=$1 w h x y cx cy pid pw ph px py
  IFS=x+ read -r w h x y <<<"$box"
  cx=$((x + w / 2)) cy=$((y + h / 2))
  xdotool mousemove "$cx" "$cy" click 1
  e2e_wait 3 popover_window || e2e_fail "a click on the item at $box opened no panel"
  pid=$(popover_window)
  read -r pw ph px py <<<"$(window_geometry "$pid")"
  e2e_note "item $box, panel ${pw}x${ph}+$px+$py"
  # E2E_SCREENSHOTS=DIR keeps the screen with the panel open (named after the host's folder).
  if [ -n "${E2E_SCREENSHOTS:-}" ]; then
    sleep 2.5 # the first process list
    e2e_shot "$E2E_SCREENSHOTS/$(basename "$(dirname "$0")")-panel.png"
  fi
  [ "$cx" -ge "$px" ] && [ "$cx" -lt $((px + pw)) ] ||
    e2e_fail "the panel (x $px..$((px + pw))) is not under the item (x $cx)"
  if [ "$cy" -lt 400 ]; then
    [ "$py" -ge $((y + h)) ] && [ "$py" -le $((y + h + 40)) ] ||
      e2e_fail "the panel top $py is not just below the item (bottom $((y + h)))"
  else
    [ $((py + ph)) -le "$y" ] && [ $((py + ph)) -ge $((y - 40)) ] ||
      e2e_fail "the panel bottom $((py + ph)) is not just above the item (top $y)"
  fi
  xdotool key Escape
  e2e_wait 3 bash -c "! xdotool search --onlyvisible --name '' | grep -qx $pid" ||
    e2e_fail "Escape did not close the panel"
  sleep 0.3 # the re-open guard
}

# Opens the menu with a right click on the item at BOX and clicks ENTRY (1 "Настройки…",
# 2 "О Zorvik", 4 "Выход"; 3 is the separator) in the menu window that appears, whoever draws
# it. Entries are evenly tall; the separator is SEPARATOR pixels (default 9).
click_menu_entry() {
  local box=$1 entry=$2 w h x y before menu mw mh mx my row id
  IFS=x+ read -r w h x y <<<"$box"
  before=$(visible_windows)
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 3
  e2e_wait 3 bash -c "[ -n \"\$(comm -13 <(echo '$before') <(xdotool search --onlyvisible --name '' | sort))\" ]" ||
    e2e_fail "a right click on the item opened no menu"
  sleep 0.4
  # The menu: a new window the size of a four-entry menu (not a screen-sized one that a host
  # or a window manager may map at the same moment).
  menu=""
  for id in $(comm -13 <(echo "$before") <(visible_windows)); do
    read -r mw mh mx my <<<"$(window_geometry "$id")"
    [ "$mh" -ge 60 ] && [ "$mh" -le 300 ] && [ "$mw" -ge 80 ] && [ "$mw" -le 600 ] &&
      { menu=$id; break; }
  done
  [ -n "$menu" ] || e2e_fail "no menu window after a right click on the item"
  local sep=${SEPARATOR:-9} pad=${MENU_PADDING:-0}
  row=$(((mh - 2 * pad - sep) / 3))
  case $entry in
    1) y=$((my + pad + row / 2)) ;;
    2) y=$((my + pad + row + row / 2)) ;;
    4) y=$((my + pad + 2 * row + sep + row / 2)) ;;
  esac
  e2e_note "menu ${mw}x${mh}+$mx+$my: entry $entry at y $y"
  xdotool mousemove $((mx + mw / 2)) "$y"
  sleep 0.3
  xdotool click 1
}

window_named() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }

# The three entries of the menu, each through the menu at BOX: settings and about open their
# windows, quit ends Zorvik.
check_menu_entries() {
  local box=$1
  click_menu_entry "$box" 1
  e2e_wait 3 window_named 'Настройки Zorvik' || e2e_fail "«Настройки…» opened no settings window"
  click_menu_entry "$box" 2
  e2e_wait 3 window_named 'О Zorvik' || e2e_fail "«О Zorvik» opened no about window"
  click_menu_entry "$box" 4
  e2e_wait 3 bash -c "! kill -0 $E2E_PID_zorvik 2>/dev/null" || e2e_fail "«Выход» did not quit"
  e2e_note "menu: settings, about and quit work"
}

# expect_within SECONDS WHAT COMMAND...: COMMAND succeeds within SECONDS, else the test fails.
expect_within() {
  local limit=$1 what=$2 start
  shift 2
  start=$(date +%s%N)
  e2e_wait "$limit" "$@" || e2e_fail "$what: not within $limit s"
  e2e_note "$what after $(e2e_elapsed_since "$start") ms"
}

TRAY_AREA=${TRAY_AREA:-1280x30+0+0}
tray_start() {
  e2e_start tray trayer --edge top --align right --widthtype request --height 24 \
    --SetDockType true --transparent false --tint 0x404040
}

# The tray's own window exists (its start-up, like a panel's, is not Zorvik's to count).
tray_ready() { xdotool search --class trayer >/dev/null 2>&1; }

# nothing → panel → nothing → XEmbed tray → nothing → panel: each step ends with a visible
# presence within 3 s (the panel's own start-up not counted).
check_presence_sequence() {
  zorvik_start
  expect_within 3 "no tray: the strip" strip_shown
  host_start
  e2e_wait 15 host_ready || e2e_fail "the panel did not come up"
  expect_within 3 "panel up: the item drawn, the strip gone" item_shown
  e2e_stop host
  expect_within 3 "panel down: the strip" strip_shown
  tray_start
  e2e_wait 15 tray_ready || e2e_fail "the tray did not come up"
  expect_within 3 "tray up: the tray icon drawn, the strip gone" item_shown "$TRAY_AREA"
  e2e_stop tray
  expect_within 3 "tray down: the strip" strip_shown
  host_start
  e2e_wait 15 host_ready || e2e_fail "the panel did not come up again"
  expect_within 3 "panel up again: the item drawn, the strip gone" item_shown
  zorvik_running || e2e_fail "Zorvik quit during the sequence"
}

# Zorvik started beside a running panel: its item registers and is drawn, a click opens the
# panel next to it, and the three entries of the panel's own menu work.
check_item_in_panel() {
  local box
  zorvik_start
  expect_within 5 "item registered with the panel" item_registered
  expect_within 12 "item drawn in the panel" item_shown
  box=$(item_box)
  check_click_opens_panel_at "$box"
  check_menu_entries "$box"
}

# With the pointer resting on the item the host shows its tooltip; a click opens the panel and
# no tooltip stays over it: no window that came meanwhile, other than the panel, overlaps it.
check_no_tooltip_over_panel() {
  local box before w h x y pid pw ph px py id ow oh ox oy shown=""
  zorvik_start
  expect_within 12 "item drawn in the panel" item_shown
  box=$(item_box)
  IFS=x+ read -r w h x y <<<"$box"
  before=$(visible_windows)
  xdotool mousemove $((x + w / 2)) $((y + h / 2))
  sleep 2.5 # the host's tooltip delay
  for id in $(comm -13 <(echo "$before") <(visible_windows)); do shown="$shown $(window_geometry "$id" | tr ' ' ,)"; done
  e2e_note "shown while the pointer rests on the item:${shown:- nothing}"
  xdotool click 1
  e2e_wait 3 popover_window || e2e_fail "a click on the item at $box opened no panel"
  pid=$(popover_window)
  read -r pw ph px py <<<"$(window_geometry "$pid")"
  sleep 1.5 # a tooltip the host updates or hides
  for id in $(comm -13 <(echo "$before") <(visible_windows)); do
    [ "$id" = "$pid" ] && continue
    read -r ow oh ox oy <<<"$(window_geometry "$id")"
    if [ "$ox" -lt $((px + pw)) ] && [ $((ox + ow)) -gt "$px" ] && [ "$oy" -lt $((py + ph)) ] &&
      [ $((oy + oh)) -gt "$py" ]; then
      e2e_shot "$E2E_DIR/tooltip-over-panel.png"
      e2e_fail "a window ${ow}x${oh}+$ox+$oy ($(xdotool getwindowname "$id" 2>/dev/null)) lies over the open panel ${pw}x${ph}+$px+$py"
    fi
  done
  e2e_note "no tooltip over the open panel ${pw}x${ph}+$px+$py"
  xdotool key Escape
  e2e_stop zorvik
}
