# A tap's door in the real program: the program runs inside a network namespace of the test's own,
# with a tap and a computer on a TP4; the tap's "Open" creates nsb0 there, the test addresses it,
# and a terminal's ping in the namespace (in tmux) is answered by the canvas computer in fast
# forward. Leaves door.png for the README: the program's window with the terminal's lines, as
# tmux showed them, laid over the empty canvas. Needs root, as the kernel tests do.
source "$(dirname "$0")/lib.sh"
need_display
[ "$(id -u)" -eq 0 ] || fail "the door's window test needs root (a network namespace and a tap device), as CI has"
for tool in ip ping tmux; do
  command -v "$tool" >/dev/null || fail "$tool is not installed: scripts/setup installs it"
done

# The namespace, and a tmux server of the test's own, go whatever happens; then lib.sh's clean-up.
ns=nsb-window-$$
tmux_socket=nsb-door-$$
in_ns() { ip netns exec "$ns" "$@"; }
door_exit() {
  local status=$?
  tmux -L "$tmux_socket" kill-server 2>/dev/null || true
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill "$app_pid" 2>/dev/null || true; fi
  ip netns del "$ns" 2>/dev/null || true
  (exit "$status")
  on_exit
}
trap door_exit EXIT
ip netns add "$ns" || fail "ip netns add $ns failed"
# No IPv6 there, whose solicitations would cross the door too.
in_ns sh -c 'for c in all default; do echo 1 >/proc/sys/net/ipv6/conf/$c/disable_ipv6; done'

# The program, started as lib.sh starts it, inside the namespace (ip netns exec keeps its pid).
real_app=$app
app=$work/in-namespace
printf '#!/bin/sh\nexec ip netns exec %s %s\n' "$ns" "$real_app" >"$app"
chmod +x "$app"

down=200  # the tap goes this far down
right=250 # the TP4 this far right
tp4_left=$((rj45_x + right))
tap_pin_y=$((284 + down)) # a tap has no "Add port": its pin is a row higher than a computer's

start_app
read -r title_x title_y <<<"$node_title"
click 297 169 # "Add Tap", after "Add Router" on its line: the tap 1, its port 2
wait_line "id: 2"
drag "$title_x" "$title_y" "$title_x" $((title_y + down))
click 66 61 # "Add Computer": computer 3, its port 4
wait_line "id: 3"
click $add_port_button
wait_line "id: 4"
click 35 101 # "TP4": id 5, pins 6 and 7, key 8
wait_line "id: 8"
drag "$title_x" "$title_y" $((title_x + right)) "$title_y"
drag $output_pin_x $tap_pin_y $tp4_left $rj45_first_y      # the tap into pin 1
drag $output_pin_x $output_pin_y $((tp4_left + tp4_width)) $rj45_second_y # the computer into pin 2, on the right

scroll_inspector() {
  point 200 500
  settle
  local n
  for n in $(seq "$1"); do xdotool click 5; done
  settle
}
type_into() {
  click "$2" "$3"
  xdotool type --delay 20 "$1"
  xdotool key Return
  settle
}
click_waiting() { # while ticks run back to back, STEP! lines are no sign of frames
  point "$1" "$2"
  sleep 0.2
  xdotool click 1
  sleep 0.2
}

click 671 $((output_pin_y - 40)) # the computer's body: inspected
scroll_inspector 4
type_into 10.0.9.2/24 80 447 # its port's "IPv4 address"

click 671 $((tap_pin_y - 30)) # the tap's body
click 196 346                 # "Open", beside "Device" (nsb0)
poll 5 in_ns ip link show nsb0 >/dev/null 2>&1 || fail "no nsb0 in the namespace after \"Open\""
in_ns ip addr add 10.0.9.1/24 dev nsb0
in_ns ip link set nsb0 up
click_waiting 73 215 # "Fast forward"

# A terminal in the namespace, 78 by 12, its prompt "$ ".
tmux -L "$tmux_socket" -f /dev/null new-session -d -x 78 -y 12 "ip netns exec $ns env PS1='\$ ' sh"
pane() { tmux -L "$tmux_socket" capture-pane -p; }
prompted() { pane | grep -q '^\$'; }
poll 10 prompted || fail "no prompt in the terminal: $(pane)"
tmux -L "$tmux_socket" send-keys "ping -c 4 10.0.9.2" Enter
replied() { pane | grep -q '4 packets transmitted, 4 received'; }
poll 30 replied || fail "the terminal's ping was not answered: $(pane)"
sleep 0.3 # a frame or two, so that the tap's counts show the replies
screenshot app
pane | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' >"$artifacts/terminal.txt"
click_waiting 73 215 # fast forward off again
close_app
expect_steps_and_ids 'id: [1-8]'

convert -background '#1e1e1e' -fill '#e0e0e0' -font DejaVu-Sans-Mono -pointsize 13 \
  -bordercolor '#1e1e1e' -border 10 label:"$(cat "$artifacts/terminal.txt")" "$artifacts/terminal.png"
convert "$artifacts/app.png" "$artifacts/terminal.png" -gravity southeast -geometry +30+30 -composite \
  "$artifacts/door.png"
echo "ok: a terminal's ping in the namespace answered 4 of 4 by the canvas computer; $steps ticks"
