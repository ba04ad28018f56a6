# The real binary's command line, without any display (DISPLAY and WAYLAND_DISPLAY unset): usage
# and version on standard output, bad usage and a file that cannot be opened as exit status 2
# with one message on standard error, and nothing started that would need a window.
set -euo pipefail

app=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Runs the program with the arguments given, bounded in time, standard input from $stdin:
# its status in $status, its output in out and err.
stdin=/dev/null
run() {
  status=0
  timeout -k 2 30 env -u DISPLAY -u WAYLAND_DISPLAY "$app" "$@" <"$stdin" >out 2>err || status=$?
  [ "$status" -ne 124 ] || fail "netsandbox $*: still running after 30 s"
}
expect() { # status, then a pattern standard output must match (empty: nothing), one standard error must
  [ "$status" -eq "$1" ] || fail "exit status $status, expected $1; stderr: $(cat err)"
  if [ -z "$2" ]; then [ ! -s out ] || fail "stdout holds \"$(cat out)\""; else grep -qE "$2" out || fail "stdout \"$(cat out)\" lacks /$2/"; fi
  if [ -z "$3" ]; then [ ! -s err ] || fail "stderr holds \"$(cat err)\""; else grep -qE "$3" err || fail "stderr \"$(cat err)\" lacks /$3/"; fi
}

run --help
expect 0 '^Usage: netsandbox \[FILE\]$' ''
grep -q '^       netsandbox run FILE \[SCRIPT\]$' out || fail "the usage lacks the run form"
run -h
expect 0 '^Usage: ' ''
run --version
expect 0 '^netsandbox [0-9]+\.[0-9]+\.[0-9]+$' ''
[ "$(wc -l <out)" -eq 1 ] || fail "--version printed $(wc -l <out) lines"

for bad in "--bogus" "run" "run a b c" "a b"; do
  # shellcheck disable=SC2086 # the words of each case
  run $bad
  expect 2 '' "^netsandbox: "
  [ "$(wc -l <err)" -eq 2 ] || fail "netsandbox $bad: $(wc -l <err) lines on stderr, expected the error and a hint"
done

run run missing.netsandbox
expect 2 '' '^netsandbox: missing\.netsandbox'
[ "$(wc -l <err)" -eq 1 ] || fail "a missing file: $(wc -l <err) lines on stderr, expected one"
echo "ok: usage, version, bad usage and a missing file, without a display"
