// inspector_region.h: parts of "Inspect Node" whose height does not follow what they hold, so
// that the controls below them stay where they are while the world ticks.
//
// What grows and shrinks by itself (an ARP cache, a capture's status, lines of a ping, frames)
// goes in a region of fixed height that scrolls when it holds more; lines of counts, whose
// wrapping changes as their numbers grow, go in a steady block. Both only lay out: what they show
// is drawn between begin and end by the caller. Main thread, inside a GUI frame.
#pragma once

namespace Inspector_region {
// Heights, in pixels at the current font and style, of a region that shows `lines` lines of text,
// or of a table that shows its header and `rows` rows, without scrolling.
float lines_height(float lines, bool bordered = true);
float table_height(int rows);

// A region the full width of the window and `height` pixels high, with a border or as blank
// space; it scrolls when what it holds is taller. Pair with end() always.
void begin(const char* id, float height, bool bordered = true);
void end();

// A block that keeps the greatest height it has had since the window's width last changed, so that
// what follows does not move up when its lines wrap less. Pair with end_steady().
void begin_steady(const char* id);
void end_steady();

// Call once a frame before the windows are built. A wheel turned over a region that already
// stands at its end in that direction scrolls the window around it instead, for the rest of that
// turn of the wheel: no region traps the wheel.
void pass_on_wheel();
} // namespace Inspector_region
