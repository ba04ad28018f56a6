# A damaged imgui.ini in the working directory (corrupt, truncated, binary, or parseable with
# places and sizes no window can use) does not stop the program: it starts with the first-use
# place and size for every window the file says nothing usable about, keeps the rest as saved,
# answers clicks, and on close writes a sound imgui.ini in its place.
source "$(dirname "$0")/lib.sh"
need_display

# Runs the program on the imgui.ini in place, then checks what it wrote: a sound file, with the
# windows named after the label at their first-use places.
check_damaged() {
  local label=$1 name
  shift
  cp "$ini" "$artifacts/$label-before.ini"
  start_app
  click 66 61 # "Add Computer"
  wait_line "id: 1"
  screenshot "$label"
  close_app
  cp "$ini" "$artifacts/$label-after.ini"
  expect_sound_ini "$label"
  for name in "$@"; do expect_first_use_of "$name"; done
  echo "ok: $label imgui.ini: started, answered, rewrote a sound one"
}

# Corrupt: sections and keys that do not parse, values out of any range, an unclosed header.
cat >"$ini" <<'INI'
[Window][Add Nodes
Pos=left,top
Size=,
[Window][World View]
Pos=99999999999999999999,-99999999999999999999
Size=nan,inf
Collapsed=maybe
[[[]]]
=
[Window][]
INI
check_damaged corrupt "Add Nodes" "World View" "Inspect Node"

# Truncated: a sound file cut off in the middle of a line, as a crash during a write leaves it.
# The whole entry of "Add Nodes" is kept.
printf '[Window][Add Nodes]\nPos=12,26\nSize=410,240\n\n[Window][World View]\nPos=33' >"$ini"
check_damaged truncated "World View" "Inspect Node"
expect_ini "Add Nodes" Pos 12 26 0
expect_ini "Add Nodes" Size 410 240 0

# Binary: random bytes, NULs included.
head -c 8192 /dev/urandom >"$ini"
check_damaged binary "Add Nodes" "World View" "Inspect Node"

# Parseable but unusable: off screen, a size that is no number, a window of one pixel.
cat >"$ini" <<'INI'
[Window][Add Nodes]
Pos=99999,99999
Size=410,240
Collapsed=0

[Window][World View]
Pos=420,7
Size=nan,inf
Collapsed=0

[Window][Inspect Node]
Pos=12,260
Size=1,1
Collapsed=0
INI
check_damaged unusable "Add Nodes" "World View" "Inspect Node"

# A window in a viewport of its own, as the docking branch records it, standing off every monitor:
# that branch puts it back at its first-use place in the main window. The ordinary ImGui knows no
# ViewportPos and would put the window at 0,0, its title bar under the main menu bar: it goes
# back to its first-use place too.
cat >"$ini" <<'INI'
[Window][Add Nodes]
ViewportPos=30000,30000
ViewportId=0x0BADF00D
Size=410,240
Collapsed=0
INI
check_damaged off-monitors "Add Nodes" "World View" "Inspect Node"
if [ "$docking" -eq 1 ]; then
  ! ini_value "Add Nodes" ViewportPos >/dev/null || fail "off-monitors: \"Add Nodes\" kept a viewport of its own"
fi
