# "Add Nodes" dragged by its title bar wholly out of the main window. With the docking branch it
# becomes a top-level window of its own (the window manager lists one more), answers clicks there
# and opens there again after a restart; closing it alone does not end the program. The ordinary
# ImGui has nowhere to put it outside the main window: it stops at the edge, no window is added,
# and the next start puts it back at its first-use place.
source "$(dirname "$0")/lib.sh"
need_display

# Left of the main window, on the screen: the main window moves right first to make room.
dx=-500
dy=150
add_computer_x=$((66 + dx))
add_computer_y=$((61 + dy))

start_app
[ "$(app_windows | wc -l)" -eq 1 ] || fail "the program has $(app_windows | wc -l) top-level windows at start"
read -r display_w _ <<<"$(xdotool getdisplaygeometry)"
xdotool windowmove --sync "$window" $((display_w - $(px 1280) - 20)) 100
settle
find_origin
moved_origin_x=$origin_x
moved_origin_y=$origin_y
drag 100 17 $((100 + dx)) $((17 + dy))
screenshot dropped
app_windows >"$artifacts/windows-1.txt"

if [ "$docking" -eq 0 ]; then
  [ "$(app_windows | wc -l)" -eq 1 ] || fail "a window was added: $(cat "$artifacts/windows-1.txt")"
  close_app
  cp "$ini" "$artifacts/imgui-1.ini"
  # ImGui stops it at the main window's left edge, a strip of its title bar left to grab.
  right=$(($(ini_value "Add Nodes" Pos | cut -d, -f1) + $(ini_value "Add Nodes" Size | cut -d, -f1)))
  [ "$right" -gt 0 ] && [ "$right" -le "$(px 40)" ] || fail "\"Add Nodes\" ends at x=$right, not at the left edge"
  # Mostly outside the main window, it is not kept at the next start.
  start_app
  click 66 61 # "Add Computer" where it first was
  wait_line "id: 1"
  close_app
  expect_first_use_of "Add Nodes"
  echo "ok: Add Nodes dragged out of the main window stopped at its edge, was back at its first-use place after a restart"
  exit 0
fi

# Its own window stands where it was dropped: the window's first-use corner moved by the drag.
expected_x=$((origin_x + $(frac_w 0.01) + $(px $dx)))
expected_y=$((origin_y + $(frac_h 0.01) + $(px $dy)))
expect_own_window() {
  local own
  own=$(app_windows | awk '$9 == "Add" && $10 == "Nodes" && NF == 10')
  [ -n "$own" ] && [ "$(app_windows | wc -l)" -eq 2 ] \
    || fail "$1: the window manager lists, for the program:
$(app_windows)"
  read -r _ _ _ x y _ <<<"$own"
  [ $((x - expected_x)) -le 2 ] && [ $((expected_x - x)) -le 2 ] &&
    [ $((y - expected_y)) -le 2 ] && [ $((expected_y - y)) -le 2 ] \
    || fail "$1: \"Add Nodes\" stands at $x,$y on the screen, expected about $expected_x,$expected_y"
}
expect_own_window "dropped"
click $add_computer_x $add_computer_y
wait_line "id: 1"
close_app
cp "$ini" "$artifacts/imgui-1.ini"
expect_sound_ini "dropped"
ini_value "Add Nodes" ViewportPos >/dev/null || fail "no ViewportPos for \"Add Nodes\" in imgui.ini"
place=$(ini_screen_pos "Add Nodes")

# After a restart, in a main window back in the middle of the screen: there again, answering.
start_app
expect_own_window "reopened"
# The button stays put on the screen while the main window's corner moved from where it was then.
click "$(awk -v a="$add_computer_x" -v d=$((moved_origin_x - origin_x)) -v s="$scale" 'BEGIN { print a + d / s }')" \
  "$(awk -v a="$add_computer_y" -v d=$((moved_origin_y - origin_y)) -v s="$scale" 'BEGIN { print a + d / s }')"
wait_line "id: 1"
screenshot reopened
# A close request for that window alone does not end the program.
wmctrl -i -c "$(app_windows | awk '$9 == "Add" && $10 == "Nodes" { print $1 }')"
seen=$(step_count)
poll 5 steps_beyond $((seen + 10)) && ! app_gone || fail "a close request for \"Add Nodes\" ended the program"
close_app
cp "$ini" "$artifacts/imgui-2.ini"
[ "$(ini_screen_pos "Add Nodes")" = "$place" ] || fail "imgui.ini moved \"Add Nodes\" from $place to $(ini_screen_pos "Add Nodes")"
echo "ok: Add Nodes dragged out became a window of its own at $place, answered there, reopened there"
