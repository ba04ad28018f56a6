# Without a display the program reports one "Error: " line on stdout and exits with status 255,
# both with DISPLAY unset and with DISPLAY naming a display that does not exist.
source "$(dirname "$0")/lib.sh"

check_start_up_failure() {
  local label=$1
  shift
  log=$artifacts/stdout-$label.log
  local status=0
  # A program that falls back to a headless video driver would run on: stop it after 10 s.
  (cd "$work" && exec timeout -k 2 10 env "$@" "$app") >"$log" 2>"$artifacts/stderr-$label.log" </dev/null \
    || status=$?
  [ "$status" -ne 124 ] || fail "$label: still running after 10 s without a display"
  [ "$status" -eq 255 ] || fail "$label: exit status $status, expected 255"
  [ "$(wc -l <"$log")" -eq 1 ] || fail "$label: stdout holds $(wc -l <"$log") lines, expected one"
  grep -q '^Error: .' "$log" || fail "$label: stdout line is \"$(cat "$log")\", expected \"Error: ...\""
  echo "ok: $label: $(cat "$log")"
}

check_start_up_failure unset -u DISPLAY -u WAYLAND_DISPLAY
# Xvfb's sockets are numbered from 0; a display this high is free on any test machine.
[ -e /tmp/.X11-unix/X4711 ] && fail "display :4711 exists; pick another"
check_start_up_failure missing -u WAYLAND_DISPLAY DISPLAY=:4711
