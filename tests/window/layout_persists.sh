# imgui.ini in the working directory keeps the window layout: a first run writes the first-use
# layout, a window dragged by its title bar is recorded where it was dropped, and the next run
# opens it there.
source "$(dirname "$0")/lib.sh"
need_display

expect_first_use() {
  local name
  for name in "Add Nodes" "World View" "Inspect Node"; do expect_first_use_of "$name"; done
}

# Run 1: no imgui.ini yet, so the first-use layout; closing writes it.
[ ! -e "$ini" ] || fail "the working directory is not fresh"
start_app
screenshot first-use
close_app
[ -f "$ini" ] || fail "no imgui.ini in the working directory after a close"
cp "$ini" "$artifacts/imgui-1.ini"
expect_sound_ini first-use
expect_first_use

# Run 2: drag "Add Nodes" by its title bar 200 right and 100 down, then press "Add Computer" at its
# new place, which only answers if the window really moved.
dx=200
dy=100
start_app
drag 100 17 $((100 + dx)) $((17 + dy))
click $((66 + dx)) $((61 + dy))
wait_line "id: 1"
screenshot moved
close_app
cp "$ini" "$artifacts/imgui-2.ini"
moved_x=$(($(frac_w 0.01) + $(px $dx)))
moved_y=$(($(first_use_y 0.01) + $(px $dy)))
expect_ini "Add Nodes" Pos "$moved_x" "$moved_y" 2
read -r _ _ w h <<<"$(first_use_of "Add Nodes")"
expect_ini "Add Nodes" Size "$(frac_w "$w")" "$(frac_h "$h")" 1
expect_first_use_of "World View"

# Run 3, same directory: "Add Nodes" opens where it was left, so the moved button answers at once.
start_app
click $((66 + dx)) $((61 + dy))
wait_line "id: 1"
screenshot reopened
close_app
cp "$ini" "$artifacts/imgui-3.ini"
expect_ini "Add Nodes" Pos "$moved_x" "$moved_y" 2
expect_first_use_of "Inspect Node"
kept_y=$(ini_value "Add Nodes" Pos | cut -d, -f2)

# Run 4: "Add Nodes" dragged partly off the right edge, its title bar still within reach, is
# kept there, in this run and the next. The docking branch gives it a viewport of its own there.
start_app
drag $((100 + dx)) $((17 + dy)) 1100 $((17 + dy))
screenshot off-edge
close_app
cp "$ini" "$artifacts/imgui-4.ini"
if [ "$docking" -eq 1 ]; then key=ViewportPos; else key=Pos; fi
ini_value "Add Nodes" $key >/dev/null || fail "\"Add Nodes\" off the edge has no $key in imgui.ini"
edge=$(ini_screen_pos "Add Nodes")
edge_x=$((${edge%,*} - origin_x))
edge_y=$((${edge#*,} - origin_y))
[ "$edge_x" -gt "$(px 950)" ] || fail "\"Add Nodes\" was not dragged off the edge: it stands at $edge_x,$edge_y"
[ "$edge_y" -eq "$kept_y" ] || fail "\"Add Nodes\" dragged sideways went from y=$kept_y to y=$edge_y"
start_app
close_app
[ "$(ini_screen_pos "Add Nodes")" = "$edge" ] || fail "\"Add Nodes\" reopened at $(ini_screen_pos "Add Nodes") on the screen, not at $edge"
echo "ok: first-use layout written, Add Nodes moved to $moved_x,$moved_y and reopened there, kept at x=$edge_x off the edge ($key)"
