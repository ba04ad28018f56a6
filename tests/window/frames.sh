# Three computers and a switch, all wired by dragging: A sends the frame "Hi" to C's address, and
# C's inspector lists it from A's address (its "Copy" button puts the list on the clipboard); B,
# to which the switch flooded the frame while C was unknown, accepted nothing. Leaves frames.png
# for the README.
source "$(dirname "$0")/lib.sh"
need_display

# Where the nodes go, from the place of a new node (lib.sh).
row=150       # the computers and the cables stand this far apart, top to bottom
left=-170     # the computers' column, from the place of a new node
middle=30     # the cables'
right=330     # the switch's

# Drags the new node at the origin by ($1,$2).
move_new_node() { drag $node_title_x $node_title_y $((node_title_x + $1)) $((node_title_y + $2)); }

start_app
for i in 0 1 2; do # computers A, B and C: ids 1 to 6, ports 2, 4 and 6
  click 66 61      # "Add Computer"
  wait_line "id: $((2 * i + 1))"
  click $add_port_button
  wait_line "id: $((2 * i + 2))"
  move_new_node $left $((i * row))
done
click 157 146 # "Add Switch": id 7, ports 8, 9 and 10
wait_line "id: 7"
for port in 8 9 10; do
  click $add_port_button
  wait_line "id: $port"
done
move_new_node $right 0
for i in 0 1 2; do # the cables: ids 11 to 22
  click 35 101     # "TP4"
  wait_line "id: $((4 * i + 14))"
  move_new_node $middle $((i * row))
done
for i in 0 1 2; do # each computer into pin 1 of its cable, a switch port into pin 2
  drag $((output_pin_x + left)) $((output_pin_y + i * row)) $((rj45_x + middle)) $((rj45_first_y + i * row))
  drag $((output_pin_x + right)) $((output_pin_y + i * pin_row)) $((rj45_x + middle + tp4_width)) $((rj45_second_y + i * row))
done

# The inspected computer's port: its "To" and payload fields, "Send frame", and the frame list's
# "Copy" button.
to_field="98 532"
payload_field="160 555"
send_frame_button="347 555"
copy_frames_button="290 593"
inspect() { click $((node_title_x + left + 34)) $((output_pin_y - 40 + $1 * row)); }

expect_frames() {
  click $copy_frames_button
  local listed
  listed=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
  [ "$listed" = "$1" ] || fail "$2 lists \"$listed\", not \"$1\""
}

inspect 0
click $to_field
xdotool type --delay 20 "02:00:00:00:00:06"
click $payload_field
xdotool type --delay 20 "Hi"
settle
screenshot inspect-a
click $send_frame_button
# 22 bytes on the wire, twice over (A to the switch, the switch to C), ten ticks each.
seen=$(step_count)
poll 60 steps_beyond $((seen + 2 * 220 + 40)) || fail "the world stopped ticking after sending"
inspect 2
screenshot frames
expect_frames "from 02:00:00:00:00:02 to 02:00:00:00:00:06: Hi" "C"
inspect 1
expect_frames "" "B"
close_app
unexpected=$(grep -vxE 'STEP!|id: ([1-9]|1[0-9]|2[0-2])' "$log" || true)
[ -z "$unexpected" ] || fail "unexpected stdout lines: $unexpected"
echo "ok: \"Hi\" from A to C through a switch; $(step_count) ticks"
