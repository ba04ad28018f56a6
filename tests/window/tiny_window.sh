# The main window does not shrink below half its first size (in a window of a few pixels ImGui
# would push every window off its top-left corner), and once it is back at full size the layout
# is as before: the buttons answer where they were and imgui.ini records the first-use places.
source "$(dirname "$0")/lib.sh"
need_display

size_of() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  echo "$WIDTH $HEIGHT"
}
size_is() { [ "$(size_of)" = "$1 $2" ]; }

start_app
initial=$(size_of)
xdotool windowsize "$window" 1 1
poll 5 size_is "$(px 640)" "$(px 360)" || fail "shrunk to 1x1, the window is $(size_of), expected $(px 640) $(px 360)"
settle
screenshot shrunk
xdotool windowsize "$window" $(px 1280) $(px 720)
poll 5 size_is $(px 1280) $(px 720) || fail "the window did not grow back from $(size_of) to $initial"
settle
screenshot restored
click 66 61 # "Add Computer"
wait_line "id: 1"
close_app

expect_sound_ini restored
for name in "Add Nodes" "World View" "Inspect Node"; do expect_first_use_of "$name"; done
echo "ok: shrunk to $(px 640)x$(px 360) at most, grown back; layout and clicks as before"
