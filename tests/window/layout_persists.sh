# imgui.ini in the working directory keeps the window layout: a first run writes the first-use
# layout, a window dragged by its title bar is recorded where it was dropped, and the next run
# opens it there.
source "$(dirname "$0")/lib.sh"
need_display

ini=$work/imgui.ini

# Prints the value of key $2 in section [Window][$1] of imgui.ini.
ini_value() {
  awk -v section="[Window][$1]" -v key="$2" '
    $0 == section { inside = 1; next }
    /^\[/ { inside = 0 }
    inside && index($0, key "=") == 1 { print substr($0, length(key) + 2); found = 1; exit }
    END { exit !found }' "$ini" || fail "imgui.ini has no $2 for [Window][$1]"
}

# Checks that key $2 of window $1 is within $5 pixels of ($3,$4), given in window pixels.
expect_ini() {
  local value
  value=$(ini_value "$1" "$2")
  awk -v v="$value" -v x="$3" -v y="$4" -v tol="$5" 'BEGIN {
      split(v, p, ","); dx = p[1] - x; dy = p[2] - y
      exit !(dx <= tol && dx >= -tol && dy <= tol && dy >= -tol) }' \
    || fail "[Window][$1] $2=$value, expected about $3,$4"
}

# Window pixels of a fraction of the main window's width or height.
frac_w() { awk -v f="$1" -v s="$scale" -v b="$base_width" 'BEGIN { printf "%d", f * b * s }'; }
frac_h() { awk -v f="$1" -v s="$scale" -v b="$base_height" 'BEGIN { printf "%d", f * b * s }'; }

expect_first_use() {
  expect_ini "Add Nodes" Pos "$(frac_w 0.01)" "$(frac_h 0.01)" 1
  expect_ini "Add Nodes" Size "$(frac_w 0.24)" "$(frac_h 0.40)" 1
  expect_ini "World View" Pos "$(frac_w 0.26)" "$(frac_h 0.01)" 1
  expect_ini "World View" Size "$(frac_w 0.73)" "$(frac_h 0.98)" 1
  expect_ini "Inspect Node" Pos "$(frac_w 0.01)" "$(frac_h 0.42)" 1
  expect_ini "Inspect Node" Size "$(frac_w 0.24)" "$(frac_h 0.57)" 1
}

# Run 1: no imgui.ini yet, so the first-use layout; closing writes it.
[ ! -e "$ini" ] || fail "the working directory is not fresh"
start_app
screenshot first-use
close_app
[ -f "$ini" ] || fail "no imgui.ini in the working directory after a close"
cp "$ini" "$artifacts/imgui-1.ini"
expect_first_use

# Run 2: drag "Add Nodes" by its title bar 200 right and 100 down, then press "Add Computer" at its
# new place, which only answers if the window really moved.
dx=200
dy=100
start_app
drag 100 17 $((100 + dx)) $((17 + dy))
click $((66 + dx)) $((61 + dy))
wait_line "id: 1"
screenshot moved
close_app
cp "$ini" "$artifacts/imgui-2.ini"
moved_x=$(($(frac_w 0.01) + $(px $dx)))
moved_y=$(($(frac_h 0.01) + $(px $dy)))
expect_ini "Add Nodes" Pos "$moved_x" "$moved_y" 2
expect_ini "Add Nodes" Size "$(frac_w 0.24)" "$(frac_h 0.40)" 1
expect_ini "World View" Pos "$(frac_w 0.26)" "$(frac_h 0.01)" 1

# Run 3, same directory: "Add Nodes" opens where it was left, so the moved button answers at once.
start_app
click $((66 + dx)) $((61 + dy))
wait_line "id: 1"
screenshot reopened
close_app
cp "$ini" "$artifacts/imgui-3.ini"
expect_ini "Add Nodes" Pos "$moved_x" "$moved_y" 2
expect_ini "Inspect Node" Pos "$(frac_w 0.01)" "$(frac_h 0.42)" 1
echo "ok: first-use layout written, Add Nodes moved to $(ini_value "Add Nodes" Pos) and reopened there"
