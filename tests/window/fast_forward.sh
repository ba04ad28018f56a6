# "Fast forward" beside "Step": checked, ticks run back to back, many to a frame, while the window
# still answers a click at once; cleared, the clock paces them again. Each pass of fast forward is
# one "STEP! xN" line, so that its output stays a line a frame; nothing but those, STEP! and id
# lines.
source "$(dirname "$0")/lib.sh"
need_display

fast_forward_box="73 215"
# A pass of fast forward spends its time on ticks before it looks at input: wait by the clock.
click_waiting() {
  point "$1" "$2"
  sleep 0.2
  xdotool click 1
  sleep 0.2
}

start_app
click_waiting $fast_forward_box
before=$(step_count)
lines_before=$(step_lines)
since=$(date +%s.%N)
click_waiting 66 61 # "Add Computer", in the middle of it
wait_line "id: 1" 5
screenshot fast-forward
click_waiting $fast_forward_box
fast=$(($(step_count) - before))
lines=$(($(step_lines) - lines_before))
seconds=$(awk -v a="$since" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
[ "$fast" -ge 20000 ] || fail "only $fast ticks in fast forward"
grep -qxE 'STEP! x[0-9]+' "$log" || fail "no STEP! xN line in fast forward"
# The frame loop draws no faster than the display refreshes (60 Hz under Xvfb): a line a pass.
awk -v n="$lines" -v s="$seconds" 'BEGIN { exit !(n <= 100 * s + 5) }' \
  || fail "$lines STEP! lines in $seconds s of fast forward"

sleep 0.5
paced_from=$(step_count)
sleep 1
paced=$(($(step_count) - paced_from))
[ "$paced" -gt 0 ] || fail "no ticks once fast forward was cleared"
[ "$paced" -le 2000 ] || fail "$paced ticks in a second once fast forward was cleared"
close_app
expect_steps_and_ids 'id: 1'
echo "ok: $fast ticks fast forwarded in $lines lines over $seconds s while the window answered, then $paced in a paced second"
