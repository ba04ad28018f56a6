# "Inspect Node" dragged by its title bar onto the centre of "World View". With the docking branch
# it docks there as a tab: both share World View's place, one shown at a time, switched by their
# tabs, and so again after a restart ([Docking] data in imgui.ini). The ordinary ImGui cannot dock:
# the window is only moved there, and stays where it was dropped.
source "$(dirname "$0")/lib.sh"
need_display

from_x=60 # Inspect Node's title bar
from_y=276
to_x=844 # World View's centre
to_y=360
world_view_tab="480 17"
inspect_node_tab="572 17"

# The node editor's minimap, drawn at the top left of World View's content with a blue frame,
# shows whether World View is the window on view there.
minimap_frame=90,148,234
minimap_pixels() { count_colour "$1" 430 34 640 190 $minimap_frame; }
expect_minimap() {
  local shot=$1 shown=$2 hits
  screenshot "$shot"
  hits=$(minimap_pixels "$shot")
  if [ "$shown" = shown ]; then
    [ "$hits" -ge 100 ] || fail "$shot.png: World View is not on view ($hits minimap pixels)"
  else
    [ "$hits" -eq 0 ] || fail "$shot.png: World View is on view ($hits minimap pixels)"
  fi
}

dock_id_of() { ini_value "$1" DockId | cut -d, -f1; }

# Both windows in one dock node that imgui.ini describes, at World View's first-use place.
expect_docked() {
  local label=$1 id
  expect_sound_ini "$label"
  id=$(dock_id_of "World View") || fail "$label: World View has no DockId in imgui.ini"
  [ "$(dock_id_of "Inspect Node")" = "$id" ] \
    || fail "$label: Inspect Node's DockId is \"$(dock_id_of "Inspect Node")\", World View's $id"
  grep -qE "^ *DockNode +ID=$id( |$)" "$ini" || fail "$label: no [Docking] entry for dock node $id"
  expect_first_use_of "World View"
  local key
  for key in Pos Size; do
    [ "$(ini_value "Inspect Node" $key)" = "$(ini_value "World View" $key)" ] \
      || fail "$label: Inspect Node's $key=$(ini_value "Inspect Node" $key), World View's $(ini_value "World View" $key)"
  done
}

start_app
drag $from_x $from_y $to_x $to_y
point 900 500 # off the tabs
settle

if [ "$docking" -eq 0 ]; then
  expect_minimap dropped shown
  close_app
  cp "$ini" "$artifacts/imgui-1.ini"
  expect_sound_ini dropped
  ! grep -q '^DockId=' "$ini" || fail "a DockId in imgui.ini from an ImGui without docking"
  read -r x y _ <<<"$(first_use_of "Inspect Node")"
  dropped_x=$(($(frac_w "$x") + $(px $((to_x - from_x)))))
  dropped_y=$(($(first_use_y "$y") + $(px $((to_y - from_y)))))
  expect_ini "Inspect Node" Pos "$dropped_x" "$dropped_y" 2
  expect_first_use_of "World View"
  place=$(ini_value "Inspect Node" Pos)
  start_app
  close_app
  expect_ini "Inspect Node" Pos "${place%,*}" "${place#*,}" 0
  echo "ok: Inspect Node dropped on World View's centre was moved there, not docked, and reopened there"
  exit 0
fi

# The window dropped in is the tab on view; World View's tab brings the editor back.
expect_minimap docked hidden
click $world_view_tab
point 900 500
settle
expect_minimap world-view-tab shown
close_app
cp "$ini" "$artifacts/imgui-1.ini"
expect_docked docked

# After a restart both tabs are there again and switch the view. (Which one is on view at start
# is ImGui's choice: it focuses the last window to appear.)
start_app
screenshot reopened
click $inspect_node_tab
point 900 500
settle
expect_minimap inspect-node-tab hidden
click $world_view_tab
point 900 500
settle
expect_minimap world-view-tab-again shown
close_app
cp "$ini" "$artifacts/imgui-2.ini"
expect_docked reopened
echo "ok: Inspect Node docked into World View as a tab, switched by the tabs, and so after a restart"
