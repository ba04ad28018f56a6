# A capture from the inspector: two computers on a TP4, "Capture" checked on A's port, a frame
# "Hi" sent to B, the checkbox cleared and another frame sent. tshark reads the file: the one frame
# sent while capturing, outbound, its check sequence good, stamped with the tick it was queued in.
# Leaves capture.png for the README.
source "$(dirname "$0")/lib.sh"
need_display
command -v tshark >/dev/null 2>&1 || fail "tshark is not installed: run scripts/setup, or install Debian's package tshark"

# Where new nodes stand comes from lib.sh.
down=200  # computer A goes this far down
right=250 # the TP4 this far right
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

# A's inspector scrolled three notches down, where the frames and the capture section are: "To",
# the payload field, "Send frame", and "Capture" beside the file name. A started capture's line
# below it moves nothing above it.
to_field="98 337"
payload_field="134 360"
send_frame_button="346 360"
capture_box="322 490"
scroll_to_capture() {
  point 200 450
  for _ in $(seq 30); do xdotool click 4; done
  for _ in 1 2 3; do xdotool click 5; done
  settle
}

click 671 $((output_pin_y + down - 40)) # inspect A
scroll_to_capture
click $to_field
xdotool type --delay 20 "02:00:00:00:00:04"
click $payload_field
xdotool type --delay 20 "Hi"
click $capture_box
before=$(step_count)
click $send_frame_button
after=$(step_count)
# 22 bytes on the wire, ten ticks each.
poll 30 steps_beyond $((after + 220 + 40)) || fail "the world stopped ticking after sending"
scroll_to_capture
screenshot capture
click $capture_box # cleared: the file is closed
settle
click $payload_field
xdotool type --delay 20 "again"
click $send_frame_button
seen=$(step_count)
poll 30 steps_beyond $((seen + 250 + 40)) || fail "the world stopped ticking after the second frame"
# B got both: its frame list's "Copy" (the inspector still scrolled as it was) onto the clipboard.
click 671 $((output_pin_y - 40)) # inspect B
click 284 397
listed=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
[ "$listed" = "$(printf 'from 02:00:00:00:00:02 to 02:00:00:00:00:04: Hi\nfrom 02:00:00:00:00:02 to 02:00:00:00:00:04: again')" ] \
  || fail "B lists \"$listed\", not the two frames"
close_app
unexpected=$(grep -vxE 'STEP!|id: [1-8]' "$log" || true)
[ -z "$unexpected" ] || fail "unexpected stdout lines: $unexpected"

file=$work/port-2.pcapng
[ -f "$file" ] || fail "no capture file port-2.pcapng in the working directory"
decoded=$(tshark -n -r "$file" -o eth.check_fcs:TRUE -T fields -E separator=, -e eth.dst -e eth.src \
  -e eth.type -e data.data -e eth.fcs.status -e frame.packet_flags_direction -e frame.interface_description \
  2>"$artifacts/tshark.err") || fail "tshark cannot read the capture: $(cat "$artifacts/tshark.err")"
expected="02:00:00:00:00:04,02:00:00:00:00:02,0x88b5,4869,1,0x00000002,computer 1, port 2"
[ "$decoded" = "$expected" ] || fail "tshark decodes \"$decoded\", not \"$expected\""
tick=$(tshark -n -r "$file" -T fields -e frame.time_epoch 2>/dev/null | awk '{ printf "%d", $1 * 1000000 + 0.5 }')
[ "$tick" -ge "$before" ] && [ "$tick" -le "$after" ] \
  || fail "the frame is stamped $tick µs, not a tick between $before and $after, when it was sent"
echo "ok: one frame captured at tick $tick and read by tshark; $(step_count) ticks"
