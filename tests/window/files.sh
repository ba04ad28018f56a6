# Networks kept in files, through the main menu: File → Open Example → "Two networks and a
# router" (the editor panned to show it), A pings B across the router, Save As into a fresh
# folder, New, Open it back (asked first, since the new network has a change), the question on
# Quit (Cancel keeps everything), then the file given on the command line, and one that cannot be
# opened; SIGINT and SIGTERM end it at once. Leaves menu.png for the README.
source "$(dirname "$0")/lib.sh"
need_display
command -v xclip >/dev/null || fail "xclip is missing: run scripts/setup"

base_title="Dear ImGui SDL2+OpenGL3 example"
title_is() { [ "$(xdotool getwindowname "$window")" = "$1" ]; }
expect_title() { poll 5 title_is "$1" || fail "the window is titled \"$(xdotool getwindowname "$window")\", not \"$1\""; }
id_lines() { grep -c "^id: $1\$" "$log" || true; }
more_id_lines() { [ "$(id_lines "$1")" -gt "$2" ]; } # "id: $1" more often than $2 times

# Where things stand: the bar's "File" and its items, from the window's top; the examples'
# submenu, two lines (title, description) each, in the order of their files.
file_menu="26 10"
open_example_item="60 68"
example_row() { echo $((68 + 34 * $1)); }
# The example as the editor fits it into "World View": A's body, in layout coordinates.
a_body="750 216"
# A computer's inspector scrolled to its end: the ping's field and button, the lines' "Copy".
ping_field="180 303"
ping_button="274 303"
copy_ping_button="193 322"
fast_forward_box="73 215"
away="200 150" # an empty spot in "Add Nodes": nothing hovered in "World View"

# While ticks run back to back, three STEP! lines are no sign of frames: wait by the clock.
click_waiting() {
  point "$1" "$2"
  sleep 0.2
  xdotool click 1
  sleep 0.2
}
# Waits until the clipboard, filled by the lines' "Copy" at ($1,$2), matches the pattern $3.
copied_lines=""
wait_lines() {
  local tries
  for tries in $(seq 40); do
    click_waiting "$1" "$2"
    copied_lines=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
    grep -qE "$3" <<<"$copied_lines" && return 0
  done
  fail "no line matching \"$3\" in \"$copied_lines\""
}
# Unchecks "Fast forward", as the pace of STEP! lines shows: back to back, thousands a second.
fast_forward_off() {
  local tries before
  for tries in 1 2 3 4 5; do
    click_waiting $fast_forward_box
    before=$(step_count)
    sleep 0.5
    [ $(($(step_count) - before)) -lt 2000 ] && return 0
  done
  fail "\"Fast forward\" stays checked"
}
# Ctrl+key ($1), then the chooser's name field (which has the keyboard) takes the path $2.
choose_file() {
  key_for_modal "$1"
  settle # the name field takes the keyboard a frame after the chooser comes up, all of it selected
  xdotool type --delay 10 "$2"
  xdotool key Return
  settle
}
# The example's index among the files beside the program, by its title.
example_index() {
  local i=0 file
  for file in "$(dirname "$app")"/examples/*.netsandbox; do
    grep -qF "\"title\": \"$1\"" "$file" && { echo $i; return; }
    i=$((i + 1))
  done
  fail "no example titled \"$1\" beside the program"
}

#-----------------------------------------------------------------------------
# An example, pinged across, saved, replaced by a new network and opened back
#-----------------------------------------------------------------------------
start_app
row=$(example_row "$(example_index "Two networks and a router")")
click_at $file_menu
point_at $open_example_item
settle
point_at 300 68 # into the submenu along its first row, then down to the example
settle
point_at 300 "$row"
settle
screenshot menu
xdotool click 1
wait_line "id: 13"
expect_title "3-two-networks-and-a-router.netsandbox - $base_title"
point $away
settle
screenshot example

click $a_body
point 200 500
settle
for _ in $(seq 30); do xdotool click 5; done
settle
click $ping_field
xdotool type --delay 20 10.0.2.2
settle
click_waiting $fast_forward_box
click_waiting $ping_button
wait_lines $copy_ping_button '^4 sent, '
replies=$(grep -cE '^reply from 10\.0\.2\.2: seq=[1-4] ttl=63 time=[0-9]+ ticks$' <<<"$copied_lines" || true)
[ "$replies" -eq 4 ] || fail "$replies replies across the router in \"$copied_lines\""
fast_forward_off
expect_title "3-two-networks-and-a-router.netsandbox - $base_title" # a ping changes nothing saved

# Save As into a fresh folder: the example itself stays as it is.
mkdir "$work/kept"
saved=$work/kept/routed.netsandbox
choose_file ctrl+shift+s "$saved"
poll 5 test -s "$saved" || fail "Save As wrote no $saved"
expect_title "routed.netsandbox - $base_title"
grep -qF '"name": "R"' "$saved" || fail "$saved holds no router R"
cmp -s "$repo/data/examples/3-two-networks-and-a-router.netsandbox" \
  "$(dirname "$app")/examples/3-two-networks-and-a-router.netsandbox" || fail "the example itself was changed"

# New asks nothing (all saved); a computer there is id 1 again and a change.
ones=$(id_lines 1)
click_at $file_menu
click_at 30 34 # "New"
expect_title "$base_title"
click 66 61 # "Add Computer"
poll 5 more_id_lines 1 "$ones" || fail "the new network's first computer is not id 1"
expect_title "Untitled* - $base_title"

# Open asks first: Discard, then the chooser.
thirteens=$(id_lines 13)
key_for_modal ctrl+o
answer_question Untitled Discard
settle # the chooser follows the question at once: both dim the rest
settle
xdotool type --delay 10 "$saved"
xdotool key Return
poll 10 more_id_lines 13 "$thirteens" || fail "opening $saved entered no id 13"
expect_title "routed.netsandbox - $base_title"
point $away
settle
screenshot reopened
# The same network in the same place in "World View".
world_view="$(px 836)x$(px 660)+$(px 424)+$(py 30)"
for shot in example reopened; do
  convert "$artifacts/$shot.png" -crop "$world_view" +repage "$work/$shot-view.png"
done
differing=$(compare -metric AE "$work/example-view.png" "$work/reopened-view.png" null: 2>&1 || true)
[[ $differing =~ ^[0-9]+$ ]] && [ "$differing" -lt 200 ] \
  || fail "\"World View\" after opening the file back differs from the example's: $differing pixels"

# Quit with a change: asked, and Cancel keeps the program and the change.
click 66 61
expect_title "routed.netsandbox* - $base_title"
before=$(brightness)
key_for_modal ctrl+q
screenshot question
answer_question routed.netsandbox Cancel
wait_no_modal "$before"
app_gone && fail "Cancel on the question ended the program"
expect_title "routed.netsandbox* - $base_title"
close_app # the close button asks the same; close_app discards
expect_steps_and_ids 'id: [0-9]+' # and the log kept without fast forward's millions of STEP! lines

#-----------------------------------------------------------------------------
# The command line: a file opened at start, and one that cannot be opened
#-----------------------------------------------------------------------------
start_app "$saved"
expect_title "routed.netsandbox - $base_title"
has_line "id: 13" || fail "the file given at start was not opened"
close_app

printf '{"netsandbox": 1, "nodes": [' >"$work/broken.netsandbox"
start_app "$work/broken.netsandbox"
poll 5 grep -qF broken.netsandbox "$artifacts/stderr-$run.log" || fail "no message on stderr for broken.netsandbox"
expect_title "$base_title"
has_line "id: 1" && fail "a network was entered from a file that cannot be opened"
settle
screenshot broken
message=$(count_colour broken 400 300 880 400 0,0,0)
[ "$message" -ge 200 ] || fail "no message in the window ($message dark pixels where it stands)"
close_app

# SIGINT and SIGTERM end the program at once, with unsaved changes too: nothing is asked.
for signal in INT TERM; do
  start_app
  click 66 61 # "Add Computer"
  expect_title "Untitled* - $base_title"
  kill -"$signal" "$app_pid"
  poll 10 app_gone || fail "SIG$signal did not end the program, which had unsaved changes"
  status=0
  wait "$app_pid" || status=$?
  app_pid=""
  [ "$status" -eq 0 ] || fail "exit status $status after SIG$signal, expected 0"
done
echo "ok: example opened, pinged across (4 replies), saved as routed.netsandbox, New, opened back; Quit asked; opened at start; a broken file's message: $(head -n1 "$artifacts/stderr-$run.log")"
