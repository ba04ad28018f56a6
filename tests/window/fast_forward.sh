# "Fast forward" beside "Step": checked, ticks run back to back, many to a frame, while the window
# still answers a click at once; cleared, the clock paces them again. Only STEP! and id lines.
source "$(dirname "$0")/lib.sh"
need_display

fast_forward_box="73 215"
# While ticks run back to back, three STEP! lines are no sign of frames: wait by the clock.
click_waiting() {
  point "$1" "$2"
  sleep 0.2
  xdotool click 1
  sleep 0.2
}

start_app
click_waiting $fast_forward_box
before=$(step_count)
click_waiting 66 61 # "Add Computer", in the middle of it
wait_line "id: 1" 5
screenshot fast-forward
click_waiting $fast_forward_box
fast=$(($(step_count) - before))
[ "$fast" -ge 20000 ] || fail "only $fast ticks in fast forward"

sleep 0.5
paced_from=$(step_count)
sleep 1
paced=$(($(step_count) - paced_from))
[ "$paced" -gt 0 ] || fail "no ticks once fast forward was cleared"
[ "$paced" -le 2000 ] || fail "$paced ticks in a second once fast forward was cleared"
close_app
expect_steps_and_ids 'id: 1'
echo "ok: $fast ticks fast forwarded while the window answered, then $paced in a paced second"
