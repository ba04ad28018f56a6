# The real binary's command line, without any display (DISPLAY and WAYLAND_DISPLAY unset): usage
# and version on standard output, bad usage and a file that cannot be opened as exit status 2
# with one message on standard error; then `netsandbox run` on the example "Two networks and a
# router" (the network of routed.sh): the ping's, trace route's and message's lines as the
# window test reads them, nothing else on standard output, a save that opens again the same, and
# a failed command's exit status 1.
set -euo pipefail

app=$(realpath "$1")
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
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

# The example "Two networks and a router": A - TP4 - R - TP4 - B, addressed as routed.sh addresses
# them in the window.
example=$repo/data/examples/3-two-networks-and-a-router.netsandbox
[ -f "$example" ] || fail "no example $example"
cp "$example" routed.netsandbox
cat >check.txt <<'END'
# across the router
ping A 10.0.2.2
traceroute A 10.0.2.2
send A 10.0.2.2 5000 Hello, B   # the rest of the line
ticks 20000
messages B
save saved.netsandbox
END
run run routed.netsandbox check.txt
expect 0 '^Sent from port 49152$' ''
expected='^reply from 10\.0\.2\.2: seq=1 ttl=63 time=[0-9]+ ticks
reply from 10\.0\.2\.2: seq=2 ttl=63 time=[0-9]+ ticks
reply from 10\.0\.2\.2: seq=3 ttl=63 time=[0-9]+ ticks
reply from 10\.0\.2\.2: seq=4 ttl=63 time=[0-9]+ ticks
4 sent, 4 received, 0% loss, min/avg/max [0-9]+/[0-9]+/[0-9]+ ticks
traceroute to 10\.0\.2\.2, 16 hops max
1  10\.0\.1\.1  [0-9]+ ticks
2  10\.0\.2\.2  [0-9]+ ticks
Sent from port 49152
Received 1 datagrams; the last 16, newest last:
from 10\.0\.1\.2:49152 to port 5000: Hello, B
$'
grep -qzE "$expected" out || fail "the run printed \"$(cat out)\""
cmp -s routed.netsandbox saved.netsandbox || fail "the saved network differs from the one opened"

# Standard input, not a terminal: no prompt; the same lines from the saved file.
printf 'nodes\nquit\nping A 10.0.2.2\n' >commands
stdin=commands
run run saved.netsandbox
expect 0 '^Computer "A", node 1$' ''
grep -q '^  Pin 2: B, port 7$' out || fail "nodes printed \"$(cat out)\""
! grep -q 'reply' out || fail "lines after quit ran"
stdin=/dev/null

# A failed command: exit status 1, the others still run; the script's name and line say where.
printf 'set A gateway 10.0.1.300\nping A 10.0.2.99 1\nroutes R\n' >bad.txt
run run routed.netsandbox bad.txt
expect 1 '^Routing table: 2 connected, 0 static$' '^bad\.txt:1: .*nothing changed$'
grep -q '^bad\.txt:2: ping: no reply to any request$' err || fail "stderr: \"$(cat err)\""
grep -q '^1 sent, 0 received, 100% loss$' out || fail "stdout: \"$(cat out)\""
run run routed.netsandbox missing.txt
expect 2 '' '^netsandbox: cannot open missing\.txt: '
echo "ok: usage, version, bad usage, missing files; a run across a router, its save, a failed command"
