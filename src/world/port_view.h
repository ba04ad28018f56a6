// port_view.h: how computers, switches and routers stand in the node editor: a title bar with "Add port",
// the body around the placeholder pin, a pin per port, and the tooltip of a hovered node. Their
// inspector is port_inspector.h.
#pragma once

class Port_owner;

namespace Port_view {
// A node's title bar with its "Add port" button. True when "Add port" was pressed in this frame:
// the caller adds the port then, inside the bar, right after the button. end_title closes the bar.
bool begin_title(const char* title);
void end_title();

// The placeholder pin around the body's spacer, with who the node is drawn inside it: `first`
// ("PC 5", "A") and, unless nullptr, a `second` line below it. The text is drawn onto the node's
// draw list at the font's size, never smaller. The spacer is at least 80 by 45 (times the GUI's
// scale), as tall as the lines and as wide as the second; a first line longer than that is cut
// short with an ellipsis.
void draw_body(const char* first, const char* second = nullptr);
// The same for `node`: who it is, and the IPv4 address of its first port that has one, without
// its prefix length.
void draw_body(Port_owner& node);

void draw_pin(int port_id, const char* label); // the port as an output pin

// The tooltip of a hovered node: its kind, name and node id, then per port its id, hardware
// address, IPv4 address (when it has one) and where it leads.
void draw_tooltip(Port_owner& node);
} // namespace Port_view
