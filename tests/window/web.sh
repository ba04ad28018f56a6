# Computer A and a router on one TP4, the router and computer B on another, addressed as in
# routed.sh; B's "Web server" checked, A fetches http://10.0.2.2/ with "Fast forward" checked: the
# page "It works" shown with its status line, and the connection's plot drawn. Leaves web.png for
# the README.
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
# While ticks run back to back, three STEP! lines are no sign of frames: wait by the clock.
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
# subnet: set second, below the port's counts and ARP cache, which come in between once the port
# has an address. At its bottom: the ping's field, "Ping", "Trace route" and the lines'
# "Copy", which the heading "Trace route, the last lines:" puts further right. The router's
# inspector fits: the second port's field first, as the first's counts would push it down.
ipv4_field="80 447"
ipv4_field_further="80 317" # two notches further down
gateway_field="80 516"
router_second_field="80 464"
router_first_field="80 380"
ping_field="180 303"
ping_button="274 303"
trace_button="343 303"
copy_ping_button="193 322"
copy_trace_button="242 322" # after "Trace route, the last lines:"
fast_forward_box="73 215"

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
inspect $b_down

# The wheel over "Inspect Node", $1 notches up.
scroll_inspector_up() {
  point 200 500
  settle
  for _ in $(seq "$1"); do xdotool click 4; done
  settle
}
# A computer's inspector, from its end four notches up: "Web server", then "Fetch" and its URL
# field, above the DNS server and the ping.
web_server_box="29 445"
fetch_field="180 489"
fetch_button="364 489"
copy_fetch_button="370 512" # at the right edge of the line below the field
scroll_inspector 30
scroll_inspector_up 4
click $web_server_box
inspect 0
scroll_inspector 30
scroll_inspector_up 4
click $fetch_field
xdotool type --delay 20 http://10.0.2.2/
settle
click_waiting $fast_forward_box
click_waiting $fetch_button
wait_lines $copy_fetch_button '^It works$'
grep -qz '^Fetched [0-9]* bytes in [0-9]* ticks
HTTP/1.1 200 OK\r
Server: netsandbox\r
Content-Type: text/plain\r
Content-Length: 8\r
Connection: close\r
\r
It works$' <<<"$copied_lines" || fail "the fetch copied \"$copied_lines\""
# A's connection, in its plot: one notch up from the end, "Plot of a connection" above the ping.
scroll_inspector 30
scroll_inspector_up 1
plot_node="30 343"
click_waiting $plot_node
sleep 0.3
click_waiting $fast_forward_box
screenshot web
# The plot's cwnd line, in the colormap's second colour, across the plot's area.
cwnd_pixels=$(count_colour web 41 430 385 580 224,143,97)
[ "$cwnd_pixels" -ge 100 ] || fail "web.png: no cwnd line in the plot ($cwnd_pixels pixels)"
close_app
expect_steps_and_ids 'id: ([1-9]|1[0-5])'
echo "ok: \"It works\" fetched across the router, its connection plotted; $steps ticks"
