# Who is who, in a real window: computers A and B on a TP4. A is renamed "Alice" in its
# inspector's "Name" field (Return takes it); B picks Alice's port from the list beside "To" and
# sends "Hi" by Return in the "Payload" field, which keeps the keyboard; then one click on A
# inspects it, and its frame list ("Copy", the clipboard) holds the frame. Every field's label
# reads whole beside its field. Leaves names.png (hovering A: its tooltip) for the README.
source "$(dirname "$0")/lib.sh"
need_display

down=200
right=250
tp4_left=$((619 + right))

start_app
read -r title_x title_y <<<"$node_title"
click 66 61 # "Add Computer": computer A, its port 2
wait_line "id: 1"
click $add_port_button
wait_line "id: 2"
drag "$title_x" "$title_y" "$title_x" $((title_y + down))
click 66 61 # computer B, its port 4
wait_line "id: 3"
click $add_port_button
wait_line "id: 4"
click 35 101 # "TP4": id 5, pins 6 and 7, key 8
wait_line "id: 8"
drag "$title_x" "$title_y" $((title_x + right)) "$title_y"
drag $output_pin_x $((output_pin_y + down)) $tp4_left $rj45_first_y # A into pin 1
drag $output_pin_x $output_pin_y $((tp4_left + tp4_width)) $rj45_second_y          # B into pin 2

inspect_a() { click 671 $((output_pin_y + down - 40)); }
inspect_b() { click 671 $((output_pin_y - 40)); }

# The inspected computer's port: its fields, the list beside "To" and its second entry (after
# broadcast: the other computer's port), the frame list's "Copy".
name_field="120 320"
pick_arrow="211 532"
second_pick="300 573"
payload_field="160 555"
copy_frames_button="290 593"

inspect_a
click $name_field
sleep 0.2 # a frame for the field to take the keyboard, or Ctrl+A selects nothing
xdotool key ctrl+a
xdotool type --delay 20 "Alice"
xdotool key Return
settle
inspect_b
screenshot inspect-b
expect_labels inspect-b
click $pick_arrow
click $second_pick # "Alice, port 2: 02:00:00:00:00:02"
click $payload_field
xdotool type --delay 20 "Hi"
xdotool key Return # sends; the field keeps the keyboard
# 22 bytes on the wire, ten ticks each.
seen=$(step_count)
poll 30 steps_beyond $((seen + 220 + 40)) || fail "the world stopped ticking after sending"
inspect_a # one click, right after Return in the field
click $copy_frames_button
listed=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
[ "$listed" = "from 02:00:00:00:00:04 to 02:00:00:00:00:02: Hi" ] \
  || fail "one click after Return did not inspect A (or nothing arrived): its list holds \"$listed\""
point 650 $((output_pin_y + down - 30)) # A's body: its tooltip
settle
screenshot names
close_app
unexpected=$(grep -vxE 'STEP!|id: [1-8]' "$log" || true)
[ -z "$unexpected" ] || fail "unexpected stdout lines: $unexpected"
echo "ok: A renamed, picked by name, \"Hi\" sent by Return, and one click inspected A; $(step_count) ticks"
