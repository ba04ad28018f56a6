# Computer A and a router on one TP4, the router and computer B on another, each port given its
# address (and each computer its gateway) in the inspectors; A pings B across the router with
# "Fast forward" checked, then traces the route to it: four replies with one hop less to live, and
# the two hops. Then the ping again at a set rate of 20,000 ticks a second, which takes the
# wall-clock time its ticks take at that rate. Leaves routed.png for the README.
source "$(dirname "$0")/lib.sh"
need_display

start_app
read -r title_x title_y <<<"$node_title"
click 66 61 # "Add Computer": A, its port 2; it stays where new nodes come
wait_line "id: 1"
click $add_port_button
wait_line "id: 2"
click 151 170 # "Add Router": the router, its ports 4 and 5
wait_line "id: 3"
click $add_port_button
wait_line "id: 4"
click $add_port_button
wait_line "id: 5"
router_down=140
drag "$title_x" "$title_y" "$title_x" $((title_y + router_down))
click 66 61 # B, its port 7
wait_line "id: 6"
click $add_port_button
wait_line "id: 7"
b_down=300
drag "$title_x" "$title_y" "$title_x" $((title_y + b_down))
right=250 # the TP4s this far right, one beside A, one beside B
click 35 101 # "TP4": id 8, pins 9 and 10, key 11
wait_line "id: 11"
drag "$title_x" "$title_y" $((title_x + right)) "$title_y"
click 35 101 # id 12, pins 13 and 14, key 15
wait_line "id: 15"
drag "$title_x" "$title_y" $((title_x + right)) $((title_y + b_down))
# The router's second pin is a row below its first.
router_pin_y=$((output_pin_y + router_down))
tp4_left=$((rj45_x + right))
drag $output_pin_x $output_pin_y $tp4_left $rj45_first_y                           # A into pin 1
drag $output_pin_x $router_pin_y $((tp4_left + tp4_width)) $rj45_second_y             # router port 4
drag $output_pin_x $((router_pin_y + 17)) $tp4_left $((rj45_first_y + b_down))    # router port 5
drag $output_pin_x $((output_pin_y + b_down)) $((tp4_left + tp4_width)) $((rj45_second_y + b_down)) # B into pin 2

inspect() { click 671 $((output_pin_y - 22 + $1)); } # a node's body, $1 below A's
# The mouse wheel over "Inspect Node", $1 notches down.
scroll_inspector() {
  point 200 500
  settle
  for _ in $(seq "$1"); do xdotool click 5; done
  settle
}
# Types $1 into the field at ($2,$3) and presses Return.
type_into() {
  click "$2" "$3"
  xdotool type --delay 20 "$1"
  xdotool key Return
  settle
}
# A pass of fast forward spends its time on ticks before it looks at input: wait by the clock.
click_waiting() {
  point "$1" "$2"
  sleep 0.2
  xdotool click 1
  sleep 0.2
}
# Waits until the clipboard, filled by the lines' "Copy" at ($1,$2), matches the pattern $3.
copied_lines=""
wait_lines() {
  local tries
  for tries in $(seq 40); do
    click_waiting "$1" "$2"
    copied_lines=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
    grep -qE "$3" <<<"$copied_lines" && return 0
  done
  fail "no line matching \"$3\" in \"$copied_lines\""
}

# A computer's inspector, four notches down (the scroll stays as the next computer is inspected):
# its port's "IPv4 address", then, two notches further, "Gateway", which must lie in the port's
# subnet: set second, below the port's "Obtain automatically (DHCP)", "DHCP server on port N",
# counts and ARP cache, which come in between once the port has an address. At its bottom: the
# ping's field, "Ping", "Trace route" and the lines' "Copy", which the heading "Trace route, the
# last lines:" puts further right. The router's inspector fits: the second port's field first, as
# the first's counts would push it down.
ipv4_field="80 447"
ipv4_field_further="80 317" # two notches further down
gateway_field="80 562"
router_second_field="80 464"
router_first_field="80 380"
ping_field="180 303"
ping_button="274 303"
trace_button="343 303"
copy_ping_button="193 322"
copy_trace_button="242 322" # after "Trace route, the last lines:"
fast_forward_box="73 215"
rate_slider="290 215" # beside the checkbox

inspect 0
scroll_inspector 4
type_into 10.0.1.2/24 $ipv4_field
scroll_inspector 2
type_into 10.0.1.1 $gateway_field
inspect $b_down
type_into 10.0.2.2/24 $ipv4_field_further
type_into 10.0.2.1 $gateway_field
inspect $router_down
type_into 10.0.2.1/24 $router_second_field
type_into 10.0.1.1/24 $router_first_field
inspect 0
scroll_inspector 30
click $ping_field
xdotool type --delay 20 10.0.2.2
settle
click_waiting $fast_forward_box
click_waiting $ping_button
wait_lines $copy_ping_button '^4 sent, '
replies=$(grep -cE '^reply from 10\.0\.2\.2: seq=[1-4] ttl=63 time=[0-9]+ ticks$' <<<"$copied_lines" || true)
[ "$replies" -eq 4 ] || fail "$replies replies with one hop less to live in \"$copied_lines\""
grep -qE '^4 sent, 4 received, 0% loss, min/avg/max [0-9]+/[0-9]+/[0-9]+ ticks$' <<<"$copied_lines" \
  || fail "no summary of four replies in \"$copied_lines\""

click_waiting $trace_button
wait_lines $copy_trace_button '^2  '
sleep 0.3
click_waiting $fast_forward_box
screenshot routed
expected_trace='^traceroute to 10\.0\.2\.2, 16 hops max
1  10\.0\.1\.1  [0-9]+ ticks
2  10\.0\.2\.2  [0-9]+ ticks$'
grep -qzE "$expected_trace" <<<"$copied_lines" || fail "the trace route reads \"$copied_lines\""

# At 20,000 ticks a second: not the moment of "as fast as it can", nor the minutes of the paced
# clock, but what the ping's ticks (four round trips) take at that rate; the rate never exceeded.
rate=20000
type_into_slider $rate_slider $rate
click_waiting $fast_forward_box
ticks_from=$(step_count)
since=$(date +%s.%N)
click_waiting $ping_button
wait_lines $copy_ping_button '^4 sent, '
seconds=$(awk -v a="$since" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
ticks=$(($(step_count) - ticks_from))
click_waiting $fast_forward_box
avg=$(sed -nE 's#^4 sent, 4 received, 0% loss, min/avg/max [0-9]+/([0-9]+)/[0-9]+ ticks$#\1#p' <<<"$copied_lines")
[ -n "$avg" ] || fail "no summary of four replies at $rate ticks/s in \"$copied_lines\""
read -r says reached <<<"$(awk -v t=$((4 * avg)) -v n="$ticks" -v s="$seconds" -v r=$rate \
  'BEGIN { printf "%.2f %.0f", t / r, n / s }')"
echo "the ping at $rate ticks/s: $((4 * avg)) ticks of round trips, $says s at that rate; seen done" \
  "after $seconds s, the clicks on \"Copy\" included; $ticks ticks ran, $reached ticks/s"
awk -v s="$seconds" -v says="$says" 'BEGIN { exit !(s >= 0.9 * says && s <= 2 * says + 5) }' \
  || fail "the ping at $rate ticks/s took $seconds s, its ticks $says s at that rate"
awk -v n="$reached" -v r=$rate 'BEGIN { exit !(n <= 1.05 * r) }' || fail "$reached ticks/s at a rate of $rate"
close_app
expect_steps_and_ids 'id: ([1-9]|1[0-5])'
echo "ok: four replies across the router, and a trace route of two hops; $steps ticks"
