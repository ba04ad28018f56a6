# Computer A and a router on one TP4, the router and computer B on another, each port given its
# address (and each computer its gateway) in the inspectors; A pings B across the router with
# "Fast forward" checked, then traces the route to it: four replies with one hop less to live, and
# the two hops. Then the ping again at a set rate of 20,000 ticks a second, which takes the
# wall-clock time its ticks take at that rate. Leaves routed.png for the README.
source "$(dirname "$0")/lib.sh"
need_display

start_app
build_routed_network
address_routed_network
inspect_routed 0
scroll_inspector 30
ping_in_fast_forward 10.0.2.2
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
rate_slider="290 215" # beside "Fast forward"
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
