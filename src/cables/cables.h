// cables.h: the cable palette.
#pragma once

namespace Cables {
// The buttons "TP4" and "Test cable", into the current window. A press places a cable of that
// kind in the world at once. "TP4" issues four identifiers (the cable's id, its two ports, its
// key), "Test cable" two (its id, its key).
void draw_cable_buttons();
} // namespace Cables
