# The typical road: a computer with a port, a TP4 cable dragged aside, a link from the computer's
# port to the cable's first RJ45 pin, then the world ticking on. Leaves road.png for the README.
source "$(dirname "$0")/lib.sh"
need_display

pin=70,110,190
pin_lit=20,130,245
link=95,125,185
link_lit=20,130,245

# A pin is a filled disc of radius 4.5: look for it in a 13x13 box around its centre.
expect_pin() {
  local shot=$1 what=$2 x=$3 y=$4 hits
  hits=$(count_colour "$shot" $((x - 6)) $((y - 6)) $((x + 7)) $((y + 7)) $pin $pin_lit)
  [ "$hits" -ge 20 ] || fail "$shot.png: no pin at $what ($x,$y), $hits pin-coloured pixels"
}

# Where things stand, in the 1280x720 layout below the menu bar. The editor fills "World
# View"'s content, which starts at (430,34) and is 828x651; a fresh editor puts the grid origin
# 20% of that plus 24 px in, clear of the minimap: (619,188). Nodes are padded by 8 px, so a new
# node's content starts at (627,196).
output_pin_y=303           # the "Output port" line, below the 45 px body
tp4_title="637 202"
rj45_first_y=231
rj45_second_y=248
computer_right=715         # the widest content is the 80 px body
move=250                   # the TP4 goes this far right of where it appears
tp4_left=$((619 + move))

start_app
click 66 61  # "Add Computer"
wait_line "id: 1"
click $add_port_button
wait_line "id: 2"
click 35 101  # "TP4"
wait_line "id: 6"
screenshot added
expect_pin added "the computer's output port" $computer_right $output_pin_y
# The new TP4 covers the computer's top-left corner, its pins on the computer's left edge.
expect_pin added "the TP4's first RJ45" 619 $rj45_first_y

read -r title_x title_y <<<"$tp4_title"
drag "$title_x" "$title_y" $((title_x + move)) "$title_y"
drag $computer_right $output_pin_y $tp4_left $rj45_first_y
# Off the nodes and the link, so that nothing is drawn hovered.
point 900 500
settle
seen=$(step_count)
poll 30 steps_beyond $((seen + 100)) || fail "the world stopped ticking after the link"
screenshot road

expect_pin road "the TP4's first RJ45, moved" $tp4_left $rj45_first_y
expect_pin road "the TP4's second RJ45, moved" $((tp4_left + tp4_width)) $rj45_second_y
expect_pin road "the computer's output port" $computer_right $output_pin_y
# Nothing but the link crosses the canvas between the two nodes.
hits=$(count_colour road $((computer_right + 16)) $rj45_first_y $((tp4_left - 16)) $output_pin_y $link $link_lit)
[ "$hits" -ge 60 ] || fail "road.png: no link between the computer and the TP4 ($hits link-coloured pixels)"
close_app

ids=$(grep '^id: ' "$log" | tr '\n' ' ')
[ "$ids" = "id: 1 id: 2 id: 3 id: 4 id: 5 id: 6 " ] || fail "identifiers on stdout: $ids"
unexpected=$(grep -vxE 'STEP!|id: [1-6]' "$log" || true)
[ -z "$unexpected" ] || fail "unexpected stdout lines: $unexpected"
echo "ok: computer, port, TP4, drag, link; ids 1..6 in order, $(step_count) ticks"
