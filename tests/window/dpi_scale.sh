# On a display of 192 dots per inch the program scales by 2: its window opens at 2560x1440 and
# everything in it at twice the size, fonts included: buttons answer at twice their places, up to
# their right ends, the inspector's fields show their labels whole, and imgui.ini records the
# first-use layout at twice its size.
source "$(dirname "$0")/lib.sh"

# A display of its own, large enough for the doubled window. Through RandR, SDL finds 96 dots per
# inch on Xvfb whatever -dpi says; without it, SDL reads the screen's size in millimetres.
own_display 192 3840x2160
export SDL_VIDEO_X11_XRANDR=0

start_app
awk -v s="$scale" 'BEGIN { exit !(s > 1.99 && s < 2.01) }' || fail "the program scaled by $scale, expected 2"
click 108 61 # "Add Computer", 4 px (at scale 1) in from its right end
wait_line "id: 1"
click $add_port_button # the new node's "Add port"
wait_line "id: 2"
screenshot scaled
click $node_title # inspect it: each field's label whole beside it
screenshot inspect
# The scale SDL finds here is a hair under 2 (the window is 2559 pixels wide), and ImGui truncates
# the scaled spacings: rows come out a little shorter than twice their height at 96 dpi, so the
# labels down the inspector stand higher than twice their places there.
field_labels=("Name 231 312 260 322" "To 179 516 194 526" "Payload 254 536 304 550")
expect_labels inspect
close_app

expect_sound_ini scaled
for name in "Add Nodes" "World View" "Inspect Node"; do expect_first_use_of "$name"; done
echo "ok: at 192 dpi the window is $(px 1280)x$(px 720), the layout and its buttons at twice the size"
