# One byte, one tick at a time: computer A linked into pin 1 of a TP4 and B into pin 2, the
# clock stopped, "K" sent from A, the TP4 inspected with 20 ticks shown, then "Step" pressed ten
# times. Each press is one tick; after the tenth, B has decoded the byte and the scope shows its
# frame on conductor 1, marked. Leaves scope.png for the README.
source "$(dirname "$0")/lib.sh"
need_display

# Where things stand, in the 1280x720 layout; where new nodes stand comes from lib.sh.
down=200
right=250
tp4_left=$((619 + right))
speed_slider="150 193"
step_button="38 216"
text_field="180 386"
send_button="367 386"
ticks_slider="90 353"
# Conductor 1's plot in the TP4's scope, and conductor 3's.
plot_1="60 384 384 428"
plot_3="60 534 384 578"

start_app
read -r title_x title_y <<<"$node_title"
click 66 61 # computer A, port 2
wait_line "id: 1"
click $add_port_button
wait_line "id: 2"
drag "$title_x" "$title_y" "$title_x" $((title_y + down))
click 66 61 # computer B, port 4
wait_line "id: 3"
click $add_port_button
wait_line "id: 4"
click 35 101 # TP4 5, pins 6 and 7, key 8
wait_line "id: 8"
drag "$title_x" "$title_y" $((title_x + right)) "$title_y"
drag $output_pin_x $((output_pin_y + down)) $tp4_left $rj45_first_y
drag $output_pin_x $output_pin_y $((tp4_left + tp4_width)) $rj45_second_y

# With the clock stopped no STEP! line marks the frames: wait a moment instead.
still() { sleep 0.3; }
click_still() {
  point "$1" "$2"
  still
  xdotool click 1
  still
}

read -r x y <<<"$speed_slider"
type_into_slider "$x" "$y" 0
still
stopped=$(step_count)
sleep 1
[ "$(step_count)" -eq "$stopped" ] || fail "the world still ticks at speed 0"

click_still 671 $((output_pin_y + down - 40)) # inspect A
click_still $text_field
xdotool type --delay 20 "K"
click_still $send_button
click_still $((tp4_left + 20)) 215 # inspect the TP4
read -r x y <<<"$ticks_slider"
type_into_slider "$x" "$y" 20
click_still 1000 600 # empty canvas: the TP4 stays inspected, its links no longer drawn selected
screenshot before

for press in $(seq 10); do
  click_still $step_button
  [ "$(step_count)" -eq $((stopped + press)) ] || fail "press $press of \"Step\": $(($(step_count) - stopped)) ticks"
done
point 900 650 # off the plots and the nodes
still
screenshot scope

# The frame on conductor 1: its start and stop bits shaded (over the plot and over the fill of a
# high level), the fill under its four data bits that are 1; on conductor 3 neither. The grid
# lines come close to the fill's colour, and both plots have the same.
shade="173,200,239 151,189,218"
fill=212,233,217
read -r x0 y0 x1 y1 <<<"$plot_1"
hits=$(count_colour scope "$x0" "$y0" "$x1" "$y1" $shade)
[ "$hits" -ge 300 ] || fail "scope.png: no start and stop bits shaded on conductor 1 ($hits pixels)"
filled=$(count_colour scope "$x0" "$y0" "$x1" "$y1" $fill)
read -r x0 y0 x1 y1 <<<"$plot_3"
hits=$(count_colour scope "$x0" "$y0" "$x1" "$y1" $shade)
[ "$hits" -eq 0 ] || fail "scope.png: conductor 3 has marks ($hits pixels)"
grid=$(count_colour scope "$x0" "$y0" "$x1" "$y1" $fill)
[ "$filled" -ge $((grid + 600)) ] || fail "scope.png: conductor 1 shows no high data bits ($filled against $grid pixels)"
read -r x0 y0 x1 y1 <<<"$plot_1"
hits=$(count_colour before "$x0" "$y0" "$x1" "$y1" $shade)
[ "$hits" -eq 0 ] || fail "before.png: a mark before the byte went out ($hits pixels)"

close_app
unexpected=$(grep -vxE 'STEP!|id: [1-8]' "$log" || true)
[ -z "$unexpected" ] || fail "unexpected stdout lines: $unexpected"
echo "ok: \"K\" stepped through in ten ticks, its frame marked in the TP4's scope"
