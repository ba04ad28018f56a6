# Two computers talk over a TP4: both links dragged, "Hi" typed into the first computer's
# inspector and sent; the second computer's inspector receives it (its "Copy" button puts it on
# the clipboard) and answers. The cable's tooltip shows the pulses both ways. Leaves signal.png
# for the README.
source "$(dirname "$0")/lib.sh"
need_display

# Where new nodes stand comes from lib.sh.
down=200   # the first computer goes this far down
right=250  # the TP4 this far right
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

# The inspected computer's port: its text field, its "Send" and "Copy" buttons.
text_field="180 386"
send_button="367 386"
copy_button="367 424" # at the right edge, below "Send"
inspect_a() { click 671 $((output_pin_y + down - 40)); }
inspect_b() { click 671 $((output_pin_y - 40)); }

# Types $1 into the inspected port's field, sends it and waits until its frames have gone out
# (ten ticks a byte) with some to spare.
send_text() {
  click $text_field
  xdotool type --delay 20 "$1"
  settle
  click $send_button
  local seen
  seen=$(step_count)
  poll 30 steps_beyond $((seen + ${#1} * 10 + 20)) || fail "the world stopped ticking after sending \"$1\""
}

# What the inspected port received, through its "Copy" button and the clipboard.
expect_received() {
  click $copy_button
  local received
  received=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
  [ "$received" = "$1" ] || fail "$2 received \"$received\", not \"$1\""
}

inspect_a
screenshot inspect-a
send_text "Hi"
inspect_b
screenshot inspect-b
expect_received "Hi" "B"
send_text "Hello A, B here."
point $((tp4_left + 20)) 215 # hover the TP4: its conductors' sparklines
settle
screenshot signal
# Pulses in the tooltip: the sending conductors' sparklines rise above their base line, the
# returns' stay flat. Each band is the plot's upper part, the base line left out.
spark=85,168,104
for band in "1 255" "2 311" "3 367" "4 423"; do
  read -r conductor top <<<"$band"
  hits=$(count_colour signal 922 "$top" 1217 $((top + 25)) $spark)
  case $conductor in
  1 | 3) [ "$hits" -ge 5 ] || fail "signal.png: conductor $conductor shows no pulses ($hits pixels)" ;;
  *) [ "$hits" -eq 0 ] || fail "signal.png: return conductor $conductor carries something ($hits pixels)" ;;
  esac
done
inspect_a
expect_received "Hello A, B here." "A"
close_app
unexpected=$(grep -vxE 'STEP!|id: [1-8]' "$log" || true)
[ -z "$unexpected" ] || fail "unexpected stdout lines: $unexpected"
echo "ok: \"Hi\" from A to B and an answer back over a TP4; $(step_count) ticks"
