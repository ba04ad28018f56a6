# lib.sh: shared by the real-window tests. Each test sources it with the program's path as $1.
# It runs the program in a temporary directory, drives it with xdotool and keeps logs and
# screenshots in $ARTIFACTS_DIR/window/<test>/.
set -euo pipefail

app=$(realpath "$1")
test_name=$(basename "$0" .sh)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
artifacts=${ARTIFACTS_DIR:-$repo/artifacts}/window/$test_name
rm -rf "$artifacts"
mkdir -p "$artifacts"
work=$(mktemp -d)

# The layout every coordinate below refers to; the real window may be scaled by the DPI. The main
# menu bar runs across its top (19 px at 96 dpi): layout coordinates are measured from the bar's
# bottom edge, where the world's windows begin (point_at and click_at take them from the top).
base_width=1280
base_height=720
title_regex='(^| - )Dear ImGui SDL2\+OpenGL3 example$' # after the network's name, once it has one

# Which Dear ImGui the program was built with (CMake says): the docking branch gives windows
# dragged out of the main window a top-level window of their own and writes other imgui.ini lines.
case ${NETSANDBOX_IMGUI_DOCKING:-} in
  0 | 1) docking=$NETSANDBOX_IMGUI_DOCKING ;;
  *) echo "FAIL: NETSANDBOX_IMGUI_DOCKING must be 0 or 1 (ctest sets it)" >&2; exit 1 ;;
esac

# Where a new node stands, in that layout: its title at (637,202), an "Add port" button below it
# and its first output pin at the body's right edge, further pins a row lower each. A new TP4's
# first "RJ45" pin is on its left edge, its second on its right edge, tp4_width further right.
# (The editor keeps the origin a fifth of its height down, clear of the minimap: 4 px less below
# the menu bar, which takes from its height.)
add_port_button="659 223"
node_title="637 202"
node_title_x=637
node_title_y=202
output_pin_x=715
output_pin_y=303
pin_row=21
rj45_x=619
rj45_first_y=231
rj45_second_y=248
tp4_width=44 # "RJ45" and the node's padding

app_pid=""
window=""
scale=1
origin_x=0 # the main window's top-left corner on the screen, in pixels
origin_y=0
display_pids=() # a display of the test's own and its window manager
run=0      # runs so far in this test; each one gets its own log
log=""

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

on_exit() {
  local status=$?
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
    [ -n "$window" ] && import -window "$window" "$artifacts/failure.png" 2>/dev/null || true
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
  fi
  local pid
  for pid in "${display_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${display_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ "$status" -ne 0 ] && [ -n "$log" ]; then
    echo "--- last lines of $log (without STEP!):" >&2
    grep -vE '^STEP!( x[0-9]+)?$' "$log" | tail -n 20 >&2 || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap on_exit EXIT

need_display() {
  [ -n "${DISPLAY:-}" ] || fail "DISPLAY is not set: run the window tests through scripts/test"
  xdotool getdisplaygeometry >/dev/null 2>&1 || fail "cannot open display $DISPLAY"
}

# Starts a display of the test's own, $1 dots per inch and $2 (WxH) large, with openbox on it,
# and makes it the test's DISPLAY.
own_display() {
  local dpi=$1 size=$2 display_file=$work/display
  Xvfb -displayfd 3 -screen 0 "${size}x24" -dpi "$dpi" -nolisten tcp 3>"$display_file" \
    >"$artifacts/xvfb.log" 2>&1 &
  display_pids+=($!)
  poll 5 test -s "$display_file" || fail "Xvfb did not start (see $artifacts/xvfb.log)"
  export DISPLAY=":$(head -n1 "$display_file")"
  openbox >"$artifacts/openbox.log" 2>&1 &
  display_pids+=($!)
  # A window mapped before the window manager runs gets no focus.
  poll 5 wmctrl -m >/dev/null 2>&1 || fail "openbox did not start (see $artifacts/openbox.log)"
}

# Polls a shell condition every 50 ms for up to $1 seconds.
poll() {
  local seconds=$1
  shift
  local tries=$((seconds * 20))
  while [ "$tries" -gt 0 ]; do
    "$@" && return 0
    sleep 0.05
    tries=$((tries - 1))
  done
  return 1
}

# A paced tick prints "STEP!", a pass of fast forward "STEP! xN" for its N ticks: the lines come
# about one a frame whatever the clock, the ticks are their sum.
step_lines() { grep -cE '^STEP!( x[0-9]+)?$' "$log" || true; }
step_count() { awk '$0 == "STEP!" { n++ } /^STEP! x[0-9]+$/ { n += substr($2, 2) } END { print n + 0 }' "$log"; }
has_line() { grep -qxF "$1" "$log"; }
wait_line() { poll "${2:-10}" has_line "$1" || fail "no line \"$1\" on stdout within ${2:-10} s"; }
steps_beyond() { [ "$(step_count)" -gt "$1" ]; }
lines_beyond() { [ "$(step_lines)" -gt "$1" ]; }
app_gone() { ! kill -0 "$app_pid" 2>/dev/null; }

# Starts the program in $work, with the arguments given, and waits until its window is mapped,
# focused and drawing.
start_app() {
  run=$((run + 1))
  log=$artifacts/stdout-$run.log
  (cd "$work" && exec "$app" "$@") >"$log" 2>"$artifacts/stderr-$run.log" &
  app_pid=$!
  window=$(timeout 15 xdotool search --sync --all --onlyvisible --pid "$app_pid" --name "$title_regex" | head -n1) \
    || fail "no window titled \"Dear ImGui SDL2+OpenGL3 example\" within 15 s"
  [ -n "$window" ] || fail "the window search found nothing"
  # Without focus the first click only activates the window.
  xdotool windowactivate --sync "$window"
  local width
  eval "$(xdotool getwindowgeometry --shell "$window")"
  width=$WIDTH
  scale=$(awk -v w="$width" -v b="$base_width" 'BEGIN { print w / b }')
  find_origin
  awk -v w="$width" -v h="$HEIGHT" -v bw="$base_width" -v bh="$base_height" \
    'BEGIN { r = (w * bh) / (h * bw); exit !(r > 0.99 && r < 1.01) }' \
    || fail "window is ${width}x$HEIGHT, not in proportion to ${base_width}x$base_height"
  # A few frames after focusing, so that ImGui has laid out its windows under the pointer.
  local seen
  seen=$(step_lines)
  poll 10 lines_beyond $((seen + 5)) || fail "the program prints no STEP! lines"
}

# The main window's client area on the screen (xdotool's geometry counts the frame in).
find_origin() {
  eval "$(xwininfo -id "$window" | awk -F: '
    /Absolute upper-left X/ { printf "origin_x=%d\n", $2 }
    /Absolute upper-left Y/ { printf "origin_y=%d\n", $2 }')"
}

# The program's top-level windows as the window manager lists them: id, desktop, pid, x, y,
# width, height, machine and title.
app_windows() { wmctrl -l -p -G | awk -v pid="$app_pid" '$3 == pid'; }

# Layout coordinates (in the 1280x720 base) to window pixels: px for x and for lengths, py for y.
px() { awk -v v="$1" -v s="$scale" 'BEGIN { printf "%d", v * s + 0.5 }'; }
py() { echo $(($(px "$1") + $(menu_bar_px))); }
# The bar's height in window pixels: the font's size and twice the frame padding, which ImGui
# scales in whole pixels (3 px at 96 dpi, 5 where SDL finds a hair under 192 dpi).
menu_bar_px() { awk -v s="$scale" 'BEGIN { printf "%d", 13 * s + 2 * int(3 * s + 0.0001) + 0.5 }'; }

# Gives ImGui a few frames to see the pointer move before a button changes.
settle() {
  local seen
  seen=$(step_lines)
  poll 5 lines_beyond $((seen + 3)) || fail "the program stopped stepping"
}

# Puts the pointer on layout point ($1,$2). SDL reads the pointer from a cache that only raw
# motion refreshes, and an absolute XTest move makes none under Xvfb: the last pixel is a
# relative move.
point() { point_px "$(px "$1")" "$(py "$2")"; }
point_at() { point_px "$(px "$1")" "$(px "$2")"; } # ($1,$2) from the main window's top, the bar included
point_px() {
  xdotool mousemove --window "$window" -- $(($1 - 1)) "$2"
  xdotool mousemove_relative 1 0
}

click() {
  point "$1" "$2"
  settle
  xdotool click 1
  settle
}
click_at() {
  point_at "$1" "$2"
  settle
  xdotool click 1
  settle
}

# Ctrl+click on the slider at ($1,$2), then $3 typed and Return; waits by the clock, so that it
# works with the clock stopped too.
type_into_slider() {
  point "$1" "$2"
  sleep 0.3
  xdotool keydown ctrl click 1 keyup ctrl
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 20 "$3"
  xdotool key Return
  sleep 0.3
}

# Presses at ($1,$2), moves in small steps to ($3,$4) and releases there.
drag() {
  local x0=$1 y0=$2 x1=$3 y1=$4 i steps=10
  point "$x0" "$y0"
  settle
  xdotool mousedown 1
  settle
  for i in $(seq "$steps"); do
    point "$(awk -v a="$x0" -v b="$x1" -v i="$i" -v n="$steps" 'BEGIN { print a + (b - a) * i / n }')" \
      "$(awk -v a="$y0" -v b="$y1" -v i="$i" -v n="$steps" 'BEGIN { print a + (b - a) * i / n }')"
    settle
  done
  xdotool mouseup 1
  settle
}

# Number of pixels in the layout box ($2,$3)-($4,$5) of screenshot $1 within 40 (RGB distance) of
# any of the colours that follow.
count_colour() {
  local shot=$1 x0 y0 w h
  x0=$(px "$2")
  y0=$(py "$3")
  w=$(($(px "$4") - x0))
  h=$(($(py "$5") - y0))
  shift 5
  convert "$artifacts/$shot.png" -crop "${w}x$h+$x0+$y0" +repage -depth 8 txt:- |
    awk -v colours="$*" '
      BEGIN { n = split(colours, c, " ") }
      /^[0-9]/ {
        match($0, /\(([0-9]+),([0-9]+),([0-9]+)/)
        split(substr($0, RSTART + 1, RLENGTH - 1), p, ",")
        for (i = 1; i <= n; i++) {
          split(c[i], q, ",")
          d = (p[1] - q[1]) ^ 2 + (p[2] - q[2]) ^ 2 + (p[3] - q[3]) ^ 2
          if (d <= 1600) { hits++; break }
        }
      }
      END { print hits + 0 }'
}

screenshot() {
  import -window "$window" "$artifacts/$1.png"
}

# The labels beside the fields of an inspected computer and its first port, where they stand in
# the layout (x0 y0 x1 y1): in screenshot $1, each box must show its text, whole and inside
# "Inspect Node".
field_labels=("Name 231 315 260 326" "To 180 527 194 538" "Payload 251 550 300 561")
expect_labels() {
  local entry label x0 y0 x1 y1 dark
  for entry in "${field_labels[@]}"; do
    read -r label x0 y0 x1 y1 <<<"$entry"
    dark=$(count_colour "$1" "$x0" "$y0" "$x1" "$y1" 0,0,0)
    [ "$dark" -ge 15 ] || fail "$1.png: the label \"$label\" is not whole where it belongs ($dark pixels)"
  done
}

# After a run in fast forward: fails on any stdout line but STEP!, STEP! xN and the id lines that
# match $1 (a regular expression), then keeps the log without its STEP! lines, saying how many
# ticks they announced, a count also left in $steps.
steps=0
expect_steps_and_ids() {
  local unexpected
  unexpected=$(grep -vxE "STEP!|STEP! x[0-9]+|$1" "$log" || true)
  [ -z "$unexpected" ] || fail "unexpected stdout lines: $unexpected"
  steps=$(step_count)
  grep -vxE 'STEP!|STEP! x[0-9]+' "$log" >"$log.kept" || true
  echo "($steps ticks of STEP! lines left out)" >>"$log.kept"
  mv "$log.kept" "$log"
}

# The network's name while the window's title shows unsaved changes ("NAME* - ..."), else nothing.
unsaved_name() { xdotool getwindowname "$window" | sed -n 's/^\(.*\)\* - .*$/\1/p'; }

# Presses button $2 ("Save", "Discard" or "Cancel") of the question "Discard the changes to $1?".
# It stands at the main window's centre, as wide as its text or its row of buttons, whichever is
# wider; the font is 7 px a character, a button 8 px wider than its label, 8 px between them.
answer_question() {
  local text_w content_w half x w h
  text_w=$(((${#1} + 24) * 7)) # "Discard the changes to " and "?" around the name
  content_w=$((text_w > 159 ? text_w : 159))
  half=$(((content_w + 16) / 2))
  case $2 in
    Save) x=$((26 - half)) ;;
    Discard) x=$((80 - half)) ;;
    Cancel) x=$((133 - half)) ;;
    *) fail "the question has no button \"$2\"" ;;
  esac
  read -r w h <<<"$(xwininfo -id "$window" | awk -F: '/Width:/ { w = $2 + 0 } /Height:/ { h = $2 + 0 } END { print w, h }')"
  point_px $((w / 2 + $(px "$x"))) $((h / 2 + $(px 18)))
  frames_pass
  xdotool click 1 # no settling after it: the answer may end the program
}

# A modal window (a question, the file chooser) dims everything behind it: the main window's
# brightness (0 to 1000) falls well below what it was before ($1), and comes back when it goes.
brightness() { import -window "$window" png:- 2>/dev/null | convert - -colorspace Gray -format '%[fx:int(mean*1000)]' info:; }
modal_up() { [ "$(brightness)" -lt $(($1 * 85 / 100)) ]; }
modal_gone() { [ "$(brightness)" -ge $(($1 * 95 / 100)) ]; }
wait_no_modal() { poll 10 modal_gone "$1" || fail "the question or chooser stays up"; }
# Presses the keys $1 ("ctrl+shift+s") and holds them for a few frames: pressed and released at
# once, they can reach the program in one batch, whose key reads as pressed after the modifiers'
# release.
chord() {
  xdotool keydown "$1"
  frames_pass
  xdotool keyup "$1"
}
# Presses key $1 (a shortcut) until a question or the chooser comes up: on a loaded display a key
# can be lost. Pressed again while one is up, a shortcut does nothing.
key_for_modal() {
  local tries before
  before=$(brightness)
  for tries in 1 2 3; do
    xdotool windowactivate --sync "$window" # keys go to the focused window
    chord "$1"
    poll 3 modal_up "$before" && return 0
  done
  fail "$1 brought up no question or chooser"
}

# As settle, but with a stopped clock too, which prints no STEP! lines: then a second goes by.
frames_pass() {
  local seen
  seen=$(step_lines)
  poll 1 lines_beyond $((seen + 3)) || true
}

# Asks the window manager to close the window (openbox turns Alt+F4 into WM_DELETE_WINDOW) and
# expects a clean exit. With unsaved changes the program asks first: the changes are discarded.
close_app() {
  local name tries=0 before
  name=$(unsaved_name)
  xdotool windowactivate --sync "$window"
  [ -n "$name" ] && before=$(brightness)
  xdotool key alt+F4
  while [ -n "$name" ] && ! app_gone; do
    tries=$((tries + 1))
    [ "$tries" -le 5 ] || fail "the program did not end on \"Discard\" after a close request"
    poll 3 modal_up "$before" || true # the request may have been lost: answer anyway
    answer_question "$name" Discard
    poll 2 app_gone && break
    wmctrl -i -c "$window" 2>/dev/null || true # the close request may have been lost
  done
  # On a loaded display the key can be lost before the window manager sees it (the program ticks
  # on, untouched): the request then goes to the window manager directly (_NET_CLOSE_WINDOW),
  # which asks the program the same way.
  if ! poll 5 app_gone; then
    echo "close_app: no exit 5 s after Alt+F4; asking through the window manager" >&2
    wmctrl -i -c "$window" 2>/dev/null || true
    poll 10 app_gone || fail "the program did not end within 10 s of a close request"
  fi
  local status=0
  wait "$app_pid" || status=$?
  app_pid=""
  window=""
  [ "$status" -eq 0 ] || fail "exit status $status after a close request, expected 0"
}

#-----------------------------------------------------------------------------
# imgui.ini
#-----------------------------------------------------------------------------
# Both ImGui variants write it. The docking branch gives a window in a viewport of its own (one
# dragged out of the main window) a ViewportPos= line on the screen and a Pos= relative to it,
# left out when 0,0; a docked window has a DockId=; and the file gains a [Docking][Data] section.

ini=$work/imgui.ini

# Prints the value of key $2 in section [Window][$1]; status 1 when there is none.
ini_value() {
  awk -v section="[Window][$1]" -v key="$2" '
    $0 == section { inside = 1; next }
    /^\[/ { inside = 0 }
    inside && index($0, key "=") == 1 { print substr($0, length(key) + 2); found = 1; exit }
    END { exit !found }' "$ini"
}

# Prints where window $1 stands on the screen, x,y: its Pos from the main window's corner (where
# it stood in the last run), or from its own viewport's ViewportPos.
ini_screen_pos() {
  local pos viewport
  if viewport=$(ini_value "$1" ViewportPos); then
    pos=$(ini_value "$1" Pos || echo 0,0)
  else
    pos=$(ini_value "$1" Pos) || fail "imgui.ini has neither Pos nor ViewportPos for [Window][$1]"
    viewport=$origin_x,$origin_y
  fi
  awk -v a="$viewport" -v b="$pos" 'BEGIN {
      split(a, p, ","); split(b, q, ","); printf "%d,%d\n", p[1] + q[1], p[2] + q[2] }'
}

# Window pixels of a fraction of the main window's width or height.
frac_w() { awk -v f="$1" -v s="$scale" -v b="$base_width" 'BEGIN { printf "%d", f * b * s }'; }
frac_h() { awk -v f="$1" -v s="$scale" -v b="$base_height" 'BEGIN { printf "%d", f * b * s }'; }

# Checks that key $2 of window $1 is within $5 pixels of ($3,$4), given in window pixels.
expect_ini() {
  local value
  value=$(ini_value "$1" "$2") || fail "imgui.ini has no $2 for [Window][$1]"
  awk -v v="$value" -v x="$3" -v y="$4" -v tol="$5" 'BEGIN {
      if (v !~ /^-?[0-9]+,-?[0-9]+$/) exit 1
      split(v, p, ","); dx = p[1] - x; dy = p[2] - y
      exit !(dx <= tol && dx >= -tol && dy <= tol && dy >= -tol) }' \
    || fail "[Window][$1] $2=$value, expected about $3,$4"
}

# The first-use places (src/world/window_layout.cpp): x, y, width, height as fractions of the
# main window, all of them below the menu bar; those that reach the bottom give up its height.
first_use_of() {
  case $1 in
    "Add Nodes") echo 0.01 0.01 0.31 0.35 ;;
    "World View") echo 0.33 0.01 0.66 0.98 ;;
    "Inspect Node") echo 0.01 0.37 0.31 0.48 ;;
    "My Window") echo 0.01 0.86 0.31 0.13 ;;
    *) fail "no first-use place for \"$1\"" ;;
  esac
}

# Window $1 is recorded at its first-use place and size.
expect_first_use_of() {
  local x y w h
  read -r x y w h <<<"$(first_use_of "$1")"
  local height
  height=$(frac_h "$h")
  awk -v y="$y" -v h="$h" 'BEGIN { exit !(y + h >= 0.99) }' && height=$((height - $(menu_bar_px)))
  expect_ini "$1" Pos "$(frac_w "$x")" "$(first_use_y "$y")" 1
  expect_ini "$1" Size "$(frac_w "$w")" "$height" 1
}
# Window pixels from the main window's top of a first-use place's y, as a fraction.
first_use_y() { echo $(($(frac_h "$1") + $(menu_bar_px))); }

# A sound imgui.ini: text; every line empty, a section header or key=value (the docking data's
# lines name their kind first); and for each world window a place and a size between a usable
# minimum (a title bar and three lines, eight characters wide) and the display.
expect_sound_ini() {
  local label=$1 name size place bad display_w display_h
  [ -s "$ini" ] || fail "$label: no imgui.ini"
  ! LC_ALL=C grep -q '[^[:print:][:space:]]' "$ini" || fail "$label: imgui.ini is not text"
  bad=$(grep -nvE '^$|^\[[^]]+\]\[.*\]$|^ *([A-Za-z]+( [0-9]+)? +)?[A-Za-z][A-Za-z0-9_]*=' "$ini" | head -n1 || true)
  [ -z "$bad" ] || fail "$label: imgui.ini line $bad does not parse"
  read -r display_w display_h <<<"$(xdotool getdisplaygeometry)"
  for name in "Add Nodes" "World View" "Inspect Node"; do
    size=$(ini_value "$name" Size) || fail "$label: no Size for \"$name\" in imgui.ini"
    awk -v v="$size" -v s="$scale" -v dw="$display_w" -v dh="$display_h" 'BEGIN {
        if (v !~ /^[0-9]+,[0-9]+$/) exit 1
        split(v, p, ",")
        exit !(p[1] >= 104 * s && p[2] >= 70 * s && p[1] <= dw && p[2] <= dh) }' \
      || fail "$label: \"$name\" has Size=$size in imgui.ini"
    place=$(ini_value "$name" Pos || ini_value "$name" ViewportPos) \
      || ini_value "$name" DockId >/dev/null || fail "$label: no place for \"$name\" in imgui.ini"
    [ -z "$place" ] || [[ $place =~ ^-?[0-9]+,-?[0-9]+$ ]] || fail "$label: \"$name\" stands at \"$place\""
  done
}

#-----------------------------------------------------------------------------
# The inspector
#-----------------------------------------------------------------------------

# The mouse wheel over "Inspect Node", $1 notches down.
scroll_inspector() {
  point 200 500
  settle
  local n
  for n in $(seq "$1"); do xdotool click 5; done
  settle
}
# Types $1 into the field at ($2,$3) and presses Return.
type_into() {
  click "$2" "$3"
  xdotool type --delay 20 "$1"
  xdotool key Return
  settle
}
# A pass of fast forward spends its time on ticks before it looks at input, and STEP! lines are no
# sign of frames: wait by the clock.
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

#-----------------------------------------------------------------------------
# The routed network
#-----------------------------------------------------------------------------
# Computer A and a router on one TP4, the router and computer B on another, built in the editor:
# the router router_down below A, B b_down below it, the TP4s right of them (ids 1 to 15).

router_down=140
b_down=300

build_routed_network() {
  local title_x title_y right=250 router_pin_y tp4_left
  read -r title_x title_y <<<"$node_title"
  click 66 61 # "Add Computer": A, its port 2; it stays where new nodes come
  wait_line "id: 1"
  click $add_port_button
  wait_line "id: 2"
  click 151 170 # "Add Router": the router, its ports 4 and 5
  wait_line "id: 3"
  click $add_port_button
  wait_line "id: 4"
  click $add_port_button
  wait_line "id: 5"
  drag "$title_x" "$title_y" "$title_x" $((title_y + router_down))
  click 66 61 # B, its port 7
  wait_line "id: 6"
  click $add_port_button
  wait_line "id: 7"
  drag "$title_x" "$title_y" "$title_x" $((title_y + b_down))
  click 35 101 # "TP4": id 8, pins 9 and 10, key 11
  wait_line "id: 11"
  drag "$title_x" "$title_y" $((title_x + right)) "$title_y"
  click 35 101 # id 12, pins 13 and 14, key 15
  wait_line "id: 15"
  drag "$title_x" "$title_y" $((title_x + right)) $((title_y + b_down))
  # The router's second pin is a row below its first.
  router_pin_y=$((output_pin_y + router_down))
  tp4_left=$((rj45_x + right))
  drag $output_pin_x $output_pin_y $tp4_left $rj45_first_y                                      # A into pin 1
  drag $output_pin_x $router_pin_y $((tp4_left + tp4_width)) $rj45_second_y                     # router port 4
  drag $output_pin_x $((router_pin_y + 17)) $tp4_left $((rj45_first_y + b_down))                # router port 5
  drag $output_pin_x $((output_pin_y + b_down)) $((tp4_left + tp4_width)) $((rj45_second_y + b_down)) # B into pin 2
}

inspect_routed() { click 671 $((output_pin_y - 22 + $1)); } # a node's body, $1 below A's

# A computer's inspector, four notches down (the scroll stays as the next computer is inspected):
# its port's "IPv4 address", then, two notches further, "Gateway", which must lie in the port's
# subnet: set second, below the port's "Obtain automatically (DHCP)", "DHCP server on port N",
# counts and ARP cache, which come in between once the port has an address. At its bottom: the
# ping's field, "Ping", "Trace route" and the lines' "Copy", which the heading "Trace route, the
# last lines:" puts further right. The router's inspector fits: the second port's field first, as
# the first's counts would push it down.
ipv4_field="80 447"
ipv4_field_further="80 317" # two notches further down
gateway_field="80 562"
router_second_field="80 464"
router_first_field="80 380"
ping_field="180 303"
ping_button="274 303"
trace_button="343 303"
copy_ping_button="193 322"
copy_trace_button="242 322" # after "Trace route, the last lines:"
fast_forward_box="73 215"

# With a computer's inspector scrolled to its end, $1 typed into the ping's field and "Ping"
# pressed with "Fast forward" checked (left so); waits until the lines copied say the four went.
ping_in_fast_forward() {
  click $ping_field
  xdotool type --delay 20 "$1"
  settle
  click_waiting $fast_forward_box
  click_waiting $ping_button
  wait_lines $copy_ping_button '^4 sent, '
}

# A at 10.0.1.2/24 and B at 10.0.2.2/24, each with the router's port on its side (10.0.1.1 and
# 10.0.2.1) as gateway.
address_routed_network() {
  inspect_routed 0
  scroll_inspector 4
  type_into 10.0.1.2/24 $ipv4_field
  scroll_inspector 2
  type_into 10.0.1.1 $gateway_field
  inspect_routed $b_down
  type_into 10.0.2.2/24 $ipv4_field_further
  type_into 10.0.2.1 $gateway_field
  inspect_routed $router_down
  type_into 10.0.2.1/24 $router_second_field
  type_into 10.0.1.1/24 $router_first_field
}
