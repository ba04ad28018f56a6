# Computer A and a router on one TP4, the router and computer B on another, as in the routed test;
# each router port serves DHCP to its own link, the first handing out B's address-to-be as the DNS
# server. A and B obtain their addresses; B serves the name b.lan; A pings b.lan with "Fast
# forward" checked: four replies from the address B was given, across the router. Leaves dhcp.png
# for the README.
source "$(dirname "$0")/lib.sh"
need_display

start_app
build_routed_network
# The mouse wheel over "Inspect Node", $1 notches down (negative: up), the pointer in its left
# padding, over no child view that could take the wheel.
scroll_inspector() {
  point 16 500
  settle
  local button=5 n=$1
  [ "$n" -ge 0 ] || { button=4; n=$((-n)); }
  for _ in $(seq "$n"); do xdotool click $button; done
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

# The router's inspector from its top: the ports' fields as in the routed test; once both have
# their addresses, each port's "DHCP server on port N" below its address. Open, port 4's shows its
# "Serve addresses" and "DNS server handed out"; three notches down, port 5's, and open, its "Serve
# addresses".
router_second_field="80 464"
router_first_field="80 380"
port_4_server="80 401"
port_4_serve="50 450"
port_4_dns="100 565"
port_5_server="80 478"
port_5_serve="50 527"
# A computer's inspector from its top, four notches down: its port's "Obtain automatically (DHCP)"
# under its "IPv4 address". At its bottom: the ping's field and the lines' "Copy"; one
# notch up from there, "Names this computer serves", and open, its "Answer queries (UDP port 53)"
# and the record's fields.
obtain_box="50 470"
ping_field="180 303"
copy_ping_button="193 322"
copy_ping_after_lookup="193 340"
names_node="80 326"
answer_box="50 347"
record_name="100 400"
record_address="100 423"
fast_forward_box="73 215"

inspect_routed $router_down
scroll_inspector -30
scroll_inspector 4
type_into 10.0.2.1/24 $router_second_field
type_into 10.0.1.1/24 $router_first_field
scroll_inspector -30
click $port_4_server
type_into 10.0.2.100 $port_4_dns # B's address to be: the first of port 5's pool
click $port_4_serve
click $port_4_server # closed again
scroll_inspector 3
click $port_5_server
click $port_5_serve

inspect_routed 0
scroll_inspector -30
scroll_inspector 4
click $obtain_box
inspect_routed $b_down
scroll_inspector -30
scroll_inspector 4
click $obtain_box
# A moment of fast forward: the DISCOVER, OFFER, REQUEST and ACK of both take some thirty
# thousand ticks.
click_waiting $fast_forward_box
sleep 1
click_waiting $fast_forward_box

# B serves b.lan, its own address: nobody types it but the DNS server handed out above.
scroll_inspector 30
scroll_inspector -1
click $names_node
click $answer_box
type_into b.lan $record_name
type_into 10.0.2.100 $record_address

inspect_routed 0
scroll_inspector 30
type_into b.lan $ping_field # Return pings, as "Ping" does
click_waiting $fast_forward_box
sleep 0.3
scroll_inspector 30 # back to the bottom, the line that says where the ping went above
# The line that says where the ping went, "PING b.lan (10.0.2.100)", comes above the lines: their
# "Copy" stays where it was when the view keeps its bottom, and comes a line lower when it keeps
# its top. Both are tried; a press on the other place hits text.
copied_lines=""
for _ in $(seq 20); do
  for copy in "$copy_ping_button" "$copy_ping_after_lookup"; do
    click_waiting $copy
    copied_lines=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
    grep -qE '^4 sent, ' <<<"$copied_lines" && break 2
  done
done
grep -qE '^4 sent, ' <<<"$copied_lines" || fail "no summary of the ping in \"$copied_lines\""
replies=$(grep -cE '^reply from 10\.0\.2\.100: seq=[1-4] ttl=63 time=[0-9]+ ticks$' <<<"$copied_lines" || true)
[ "$replies" -eq 4 ] || fail "$replies replies from B's leased address in \"$copied_lines\""
click_waiting $fast_forward_box
screenshot dhcp
close_app
expect_steps_and_ids 'id: ([1-9]|1[0-5])'
echo "ok: leases from both router ports, and four replies to a ping of b.lan across the router; $steps ticks"
