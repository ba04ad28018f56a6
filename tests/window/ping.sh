# Two computers on a TP4 given IPv4 addresses in their inspectors; A pings B with "Fast forward"
# checked and shows four replies and the summary (its "Copy" button puts the lines on the
# clipboard). Leaves ping.png for the README.
source "$(dirname "$0")/lib.sh"
need_display

down=200  # the first computer goes this far down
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

inspect_a() { click 671 $((output_pin_y + down - 40)); }
inspect_b() { click 671 $((output_pin_y - 40)); }
# The mouse wheel over "Inspect Node", $1 notches down (negative: up).
scroll_inspector() {
  point 200 500
  settle
  local button=5 n=$1
  [ "$n" -ge 0 ] || { button=4; n=$((-n)); }
  for _ in $(seq "$n"); do xdotool click $button; done
  settle
}

# In "Inspect Node", four notches below its top: the port's "IPv4 address" field, below its
# capture. At its bottom: the ping's field, its button (with "Trace route" after it) and its
# lines' "Copy".
ipv4_field="80 447"
ping_field="180 303"
ping_button="275 303"
copy_ping_button="193 322"
fast_forward_box="73 215"
# A pass of fast forward spends its time on ticks before it looks at input: wait by the clock.
click_waiting() {
  point "$1" "$2"
  sleep 0.2
  xdotool click 1
  sleep 0.2
}

# Types $1 into the field at ($2,$3) and presses Return.
type_into() {
  click "$2" "$3"
  xdotool type --delay 20 "$1"
  xdotool key Return
  settle
}

inspect_a
scroll_inspector 4
type_into 10.0.0.1/24 $ipv4_field
inspect_b
type_into 10.0.0.2/24 $ipv4_field
inspect_a
scroll_inspector 30
click $ping_field
xdotool type --delay 20 10.0.0.2
settle
# Fast forward for a moment: the four pings take some ten thousand ticks, and a moment of fast
# forward on so small a network brings millions, a STEP! xN line a pass.
click_waiting $fast_forward_box
click_waiting $ping_button
sleep 0.3
screenshot ping
click_waiting $fast_forward_box
click_waiting $copy_ping_button
lines=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
replies=$(grep -cE '^reply from 10\.0\.0\.2: seq=[1-4] ttl=64 time=[0-9]+ ticks$' <<<"$lines" || true)
[ "$replies" -eq 4 ] || fail "$replies replies in \"$lines\""
grep -qE '^4 sent, 4 received, 0% loss, min/avg/max [0-9]+/[0-9]+/[0-9]+ ticks$' <<<"$lines" \
  || fail "no summary of four replies in \"$lines\""
close_app
expect_steps_and_ids 'id: [1-8]'
echo "ok: four replies from 10.0.0.2 in fast forward; $steps ticks"
