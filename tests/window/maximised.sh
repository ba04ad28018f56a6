# Maximised, the main window's space is used: the windows still at their first-use places grow
# with it in proportion, while one dragged away stays where it was dropped; the layout is recorded
# so at exit. Maximised and restored, they are back at their first-use places.
source "$(dirname "$0")/lib.sh"
need_display

# The main window's client size, in pixels.
client_size() { xwininfo -id "$window" | awk -F: '/Width:/ { w = $2 + 0 } /Height:/ { h = $2 + 0 } END { print w, h }'; }
wider_than() { [ "$(client_size | cut -d' ' -f1)" -gt "$1" ]; }

# Window $1 is recorded at its first-use place and size in a main window of $2 by $3 pixels, below
# the menu bar; a window that reaches the bottom gives up the bar's height.
expect_first_use_in() {
  local x y w h bar height
  read -r x y w h <<<"$(first_use_of "$1")"
  bar=$(menu_bar_px)
  height=$(awk -v f="$h" -v s="$3" 'BEGIN { printf "%d", f * s }')
  awk -v y="$y" -v h="$h" 'BEGIN { exit !(y + h >= 0.99) }' && height=$((height - bar))
  expect_ini "$1" Pos "$(awk -v f="$x" -v s="$2" 'BEGIN { printf "%d", f * s }')" \
    "$(awk -v f="$y" -v s="$3" -v b="$bar" 'BEGIN { printf "%d", f * s + b }')" 1
  expect_ini "$1" Size "$(awk -v f="$w" -v s="$2" 'BEGIN { printf "%d", f * s }')" "$height" 1
}

# Run 1: "Add Nodes" dragged 200 right and 100 down, then the main window maximised.
dx=200
dy=100
start_app
read -r first_w _ <<<"$(client_size)"
drag 100 17 $((100 + dx)) $((17 + dy))
wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz
poll 5 wider_than "$first_w" || fail "the main window did not grow when maximised: $(client_size)"
settle
read -r max_w max_h <<<"$(client_size)"
find_origin
click $((66 + dx)) $((61 + dy)) # "Add Computer", where it was dropped
wait_line "id: 1"
screenshot maximised
close_app
cp "$ini" "$artifacts/imgui-1.ini"
expect_sound_ini maximised
for name in "World View" "Inspect Node"; do expect_first_use_in "$name" "$max_w" "$max_h"; done
expect_ini "Add Nodes" Pos $(($(frac_w 0.01) + $(px $dx))) $(($(first_use_y 0.01) + $(px $dy))) 2
read -r _ _ w h <<<"$(first_use_of "Add Nodes")"
expect_ini "Add Nodes" Size "$(frac_w "$w")" "$(frac_h "$h")" 1

# Run 2, from a fresh layout: maximised and restored, the windows are back at their first-use
# places.
rm "$ini"
start_app
wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz
poll 5 wider_than "$first_w" || fail "the main window did not grow when maximised: $(client_size)"
settle
wmctrl -i -r "$window" -b remove,maximized_vert,maximized_horz
poll 5 eval '! wider_than "$first_w"' || fail "the main window did not come back from maximised: $(client_size)"
settle
find_origin
click 66 61 # "Add Computer"
wait_line "id: 1"
screenshot restored
close_app
cp "$ini" "$artifacts/imgui-2.ini"
for name in "Add Nodes" "World View" "Inspect Node"; do expect_first_use_of "$name"; done
echo "ok: maximised to ${max_w}x$max_h, World View and Inspect Node grew in proportion, Add Nodes stayed where it was dropped; maximised and restored, all were back at their first-use places"
