# "My Window", which a test cable's first port brings up, opens at a place of its own beside the
# other windows: "Add Computer" keeps its clicks, up to its right end.
source "$(dirname "$0")/lib.sh"
need_display

start_app
click 59 124   # "Test cable"
wait_line "id: 2"
click $add_port_button # its "Add port", below the title "TestCable" of the node at the editor's origin
wait_line "id: 3"
click 108 61   # "Add Computer", 4 px in from its right end
wait_line "id: 4"
screenshot my-window
close_app

expect_sound_ini my-window
expect_first_use_of "My Window"
ids=$(grep '^id: ' "$log" | tr '\n' ' ')
[ "$ids" = "id: 1 id: 2 id: 3 id: 4 " ] || fail "identifiers on stdout: $ids"
echo "ok: My Window at its first-use place, Add Computer answered at its right end"
