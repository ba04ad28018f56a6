# A damaged imgui.ini in the working directory (corrupt, truncated, binary) does not stop the
# program: it starts with the first-use layout where the file says nothing usable, answers
# clicks, and on close writes a sound imgui.ini in its place.
source "$(dirname "$0")/lib.sh"
need_display

ini=$work/imgui.ini

# Sound: the three windows, each with a position and a positive size in whole pixels, and
# nothing but text.
expect_sound_ini() {
  local label=$1 name
  ! LC_ALL=C grep -q '[^[:print:][:space:]]' "$ini" || fail "$label: the rewritten imgui.ini is not text"
  for name in "Add Nodes" "World View" "Inspect Node"; do
    awk -v section="[Window][$name]" '
      $0 == section { inside = 1; next }
      /^\[/ { inside = 0 }
      inside && /^Pos=-?[0-9]+,-?[0-9]+$/ { pos = 1 }
      inside && /^Size=[1-9][0-9]*,[1-9][0-9]*$/ { size = 1 }
      END { exit !(pos && size) }' "$ini" || fail "$label: no sound entry for \"$name\" in the rewritten imgui.ini"
  done
}

check_damaged() {
  local label=$1
  cp "$ini" "$artifacts/$label-before.ini"
  start_app
  click 66 61 # "Add Computer"
  wait_line "id: 1"
  screenshot "$label"
  close_app
  cp "$ini" "$artifacts/$label-after.ini"
  expect_sound_ini "$label"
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
check_damaged corrupt

# Truncated: a sound file cut off in the middle of a line, as a crash during a write leaves it.
printf '[Window][Add Nodes]\nPos=12,7\nSize=307,288\n\n[Window][World View]\nPos=33' >"$ini"
check_damaged truncated

# Binary: random bytes, NULs included.
head -c 8192 /dev/urandom >"$ini"
check_damaged binary
