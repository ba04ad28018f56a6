# The window opens, answers a click on "Add Computer", ticks, and ends cleanly on a close request.
source "$(dirname "$0")/lib.sh"
need_display

start_app
has_line "id: 1" && fail "an identifier was issued before any click"
# "Add Computer": second line of "Add Nodes", below "Add Computers:".
click 66 61
wait_line "id: 1"
screenshot opened
close_app

[ "$(grep -c '^id: ' "$log")" -eq 1 ] || fail "one click issued more than one identifier"
[ "$(step_count)" -gt 0 ] || fail "no STEP! lines"
unexpected=$(grep -vxE 'STEP!|id: 1' "$log" || true)
[ -z "$unexpected" ] || fail "unexpected stdout lines: $unexpected"
echo "ok: window opened, id: 1 on click, $(step_count) ticks, exit status 0"
