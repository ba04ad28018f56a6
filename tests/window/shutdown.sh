# Closing ends the program once and in order (imgui.ini written, status 0), also when the window
# is minimised and when a quit event and a close request arrive in the same event drain.
source "$(dirname "$0")/lib.sh"
need_display
command -v wmctrl >/dev/null || fail "wmctrl is missing: run scripts/setup"

ini=$work/imgui.ini

# Asks the window manager to close the window, which need not be focused or even visible.
request_close() { wmctrl -i -c "$window"; }

expect_orderly_end() {
  local label=$1 status=0
  poll 10 app_gone || fail "$label: the program did not end within 10 s"
  wait "$app_pid" || status=$?
  app_pid=""
  window=""
  [ "$status" -eq 0 ] || fail "$label: exit status $status, expected 0"
  [ -s "$ini" ] || fail "$label: no imgui.ini written: the shutdown did not run"
  unexpected=$(grep -vxE 'STEP!' "$log" || true)
  [ -z "$unexpected" ] || fail "$label: unexpected stdout lines: $unexpected"
  ! grep -E 'Sanitizer|Assertion' "$artifacts/stderr-$run.log" >&2 || fail "$label: a report on stderr"
  echo "ok: $label: one orderly shutdown, status 0"
}

is_minimised() { xprop -id "$window" WM_STATE 2>/dev/null | grep -q 'Iconic'; }

# Minimised, then closed: the loop keeps polling events while it waits for the window to return.
rm -f "$ini"
start_app
xdotool windowminimize --sync "$window"
poll 5 is_minimised || fail "the window did not minimise"
seen=$(step_count)
poll 5 steps_beyond $((seen + 3)) || fail "no ticks while minimised"
request_close
expect_orderly_end "closed while minimised"

# A quit event (SIGTERM) and a close request queued while the program is stopped, so that it
# finds both in one drain when it goes on.
rm -f "$ini"
start_app
kill -STOP "$app_pid"
request_close
kill -TERM "$app_pid"
sleep 0.5 # the window manager passes the close request on
kill -CONT "$app_pid"
expect_orderly_end "quit and close in one drain"
