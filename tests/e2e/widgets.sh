# What the tests of the panels' own widgets (cinnamon/, plasma-widget/) share, sourced after
# common.sh: the pixels of a colour on a screenshot and Zorvik's open panel on the screen.

# colour_mask IMAGE GEOMETRY HEX FUZZ% FORMAT: FORMAT of the region as a mask, white where the
# colour is and black elsewhere (white text too: the colour is marked with a colour no panel
# draws before the rest goes black).
colour_mask() {
  convert "$1" -crop "$2" +repage -fuzz "$4" -fill '#00ff01' -opaque "$3" -fuzz 0 \
    -fill black +opaque '#00ff01' -fill white -opaque '#00ff01' -format "$5" info:
}

# count_colour IMAGE GEOMETRY HEX FUZZ%: pixels of that colour in the region.
count_colour() { colour_mask "$1" "$2" "$3" "$4" '%[fx:round(mean*w*h)]'; }

# colour_box IMAGE GEOMETRY HEX: the bounding box (WxH+X+Y, within the region) of that colour.
colour_box() { colour_mask "$1" "$2" "$3" 12% '%@'; }

# The mapped 400 × 580 window, Zorvik's panel: "X Y".
panel_at() {
  local id
  for id in $(xwininfo -root -tree | grep -E ' 400x580\+' | grep -oE '^ *0x[0-9a-f]+'); do
    if xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then
      xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        END {print x, y}'
      return 0
    fi
  done
  return 1
}

# The widget tests' lines: a failure ends the test, a note does not.
fail() { e2e_fail "$@"; }
note() { e2e_note "$@"; }
ok() { echo "ok: $*"; }
