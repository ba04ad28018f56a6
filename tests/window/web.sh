# Computer A and a router on one TP4, the router and computer B on another, addressed as in
# routed.sh; B's "Web server" checked, A fetches http://10.0.2.2/ with "Fast forward" checked: the
# page "It works" shown with its status line, and the connection's plot drawn. Leaves web.png for
# the README.
source "$(dirname "$0")/lib.sh"
need_display

start_app
build_routed_network
address_routed_network
inspect_routed $b_down

# The wheel over "Inspect Node", $1 notches up.
scroll_inspector_up() {
  point 200 500
  settle
  for _ in $(seq "$1"); do xdotool click 4; done
  settle
}
# A computer's inspector, from its top seven notches down: "Web server", then "Fetch" and its URL
# field, below the port's steady counts and ARP table and the gateway, which keep their height.
scroll_inspector_top() {
  point 200 500
  settle
  for _ in $(seq 30); do xdotool click 4; done
  settle
  scroll_inspector 7
}
web_server_box="29 519"
fetch_field="180 562"
fetch_button="364 562"
copy_fetch_button="370 585" # at the right edge of the line below the field
scroll_inspector_top
click $web_server_box
inspect_routed 0
scroll_inspector_top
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
# A's connection, in its plot: "Plot of a connection" below the response and the connections,
# sixteen notches from the inspector's top.
scroll_inspector_top
scroll_inspector 9
plot_node="30 395"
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
