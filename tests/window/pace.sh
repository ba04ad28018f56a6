# How the program rests: its processor time over 5 s idle at speed 1 and with the clock stopped
# (from /proc/PID/stat), and the paced clock's ticks per second at speeds 0.1, 1 and 5. Logged for
# the README; asserted only loosely: with the clock stopped and nothing moving it waits for input,
# well below one core (it drew as fast as the driver let it, 6 to 8 cores here, before it rested).
source "$(dirname "$0")/lib.sh"
need_display

speed_slider="150 193"
window_seconds=5

# Processor time of the program (all its threads), in seconds.
cpu_seconds() {
  awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%.2f\n", ($12 + $13) / hz }' "/proc/$app_pid/stat"
}
now() { date +%s.%N; }

# Over $window_seconds: prints "cores ticks_per_second".
measure() {
  local cpu0 t0 ticks0 cpu1 t1 ticks1
  cpu0=$(cpu_seconds)
  ticks0=$(step_count)
  t0=$(now)
  sleep "$window_seconds"
  cpu1=$(cpu_seconds)
  ticks1=$(step_count)
  t1=$(now)
  awk -v c0="$cpu0" -v c1="$cpu1" -v n=$((ticks1 - ticks0)) -v t0="$t0" -v t1="$t1" \
    'BEGIN { printf "%.2f %.1f\n", (c1 - c0) / (t1 - t0), n / (t1 - t0) }'
}

start_app
point 1000 600 # the empty canvas: nothing under the pointer changes
settle
read -r cores rate <<<"$(measure)"
echo "idle at speed 1: $cores cores, $rate ticks/s"
for speed in 0.1 5; do
  type_into_slider $speed_slider $speed
  point 1000 600
  settle
  read -r _ speed_rate <<<"$(measure)"
  echo "paced clock at speed $speed: $speed_rate ticks/s"
done

type_into_slider $speed_slider 0
point 1000 600
stopped=$(step_count)
read -r stopped_cores stopped_rate <<<"$(measure)"
echo "idle at speed 0: $stopped_cores cores, $stopped_rate ticks/s"
[ "$(step_count)" -eq "$stopped" ] || fail "the world ticks at speed 0"
awk -v c="$stopped_cores" 'BEGIN { exit !(c < 1.0) }' || fail "$stopped_cores cores idle with the clock stopped"
# It still answers at once: "Add Computer" places a node.
click_waiting() { point "$1" "$2"; sleep 0.3; xdotool click 1; }
click_waiting 66 61
wait_line "id: 1" 5
close_app
expect_steps_and_ids 'id: 1'
echo "ok: idle $cores cores at speed 1 ($rate ticks/s), $stopped_cores with the clock stopped"
