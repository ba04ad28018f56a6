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

start_app
[ "$(app_windows | wc -l)" -eq 1 ] || fail "the program has $(app_windows | wc -l) top-level windows at start"
read -r display_w _ <<<"$(xdotool getdisplaygeometry)"
xdotool windowmove --sync "$window" $((display_w - $(px 1280) - 20)) 100
settle
find_origin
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

# Its own window stands left of the main window, clear of it. (Exactly where can be one step of
# the drag off: the new window's motion events race its own moves.)
own_window() { app_windows | awk '$9 == "Add" && $10 == "Nodes" && NF == 10'; }
expect_own_window() {
  [ -n "$(own_window)" ] && [ "$(app_windows | wc -l)" -eq 2 ] \
    || fail "$1: the window manager lists, for the program:
$(app_windows)"
}
# "Add Computer" lies 54,54 in from the window's corner.
click_add_computer() {
  local x y
  read -r _ _ _ x y _ <<<"$(own_window)"
  click_at "$(awk -v d=$((x - origin_x)) -v s="$scale" 'BEGIN { print d / s + 54 }')" \
    "$(awk -v d=$((y - origin_y)) -v s="$scale" 'BEGIN { print d / s + 54 }')"
  wait_line "id: 1"
}

expect_own_window "dropped"
read -r _ _ _ own_x own_y own_width _ <<<"$(own_window)"
[ $((own_x + own_width)) -le "$origin_x" ] && [ "$own_x" -ge 0 ] \
  || fail "\"Add Nodes\" spans x=$own_x..$((own_x + own_width)), not between the screen's edge and the main window's at $origin_x"
click_add_computer
close_app
cp "$ini" "$artifacts/imgui-1.ini"
expect_sound_ini "dropped"
ini_value "Add Nodes" ViewportPos >/dev/null || fail "no ViewportPos for \"Add Nodes\" in imgui.ini"
[ "$(ini_screen_pos "Add Nodes")" = "$own_x,$own_y" ] \
  || fail "imgui.ini puts \"Add Nodes\" at $(ini_screen_pos "Add Nodes"), not at $own_x,$own_y where it stood"

# After a restart, in a main window back in the middle of the screen: there again, answering.
start_app
expect_own_window "reopened"
read -r _ _ _ x y _ <<<"$(own_window)"
[ "$x,$y" = "$own_x,$own_y" ] || fail "\"Add Nodes\" reopened at $x,$y, not at $own_x,$own_y"
click_add_computer
screenshot reopened
# A close request for that window alone does not end the program.
wmctrl -i -c "$(own_window | awk '{ print $1 }')"
seen=$(step_count)
poll 5 steps_beyond $((seen + 10)) && ! app_gone || fail "a close request for \"Add Nodes\" ended the program"
close_app
cp "$ini" "$artifacts/imgui-2.ini"
[ "$(ini_screen_pos "Add Nodes")" = "$own_x,$own_y" ] \
  || fail "imgui.ini moved \"Add Nodes\" from $own_x,$own_y to $(ini_screen_pos "Add Nodes")"
echo "ok: Add Nodes dragged out became a window of its own at $own_x,$own_y, answered there, reopened there"
