// port_view.h: how computers and switches stand in the node editor: a title bar with "Add port",
// the body around the placeholder pin, and a pin per port. Their inspector is port_inspector.h.
#pragma once

namespace Port_view {
// A node's title bar with its "Add port" button, and the placeholder pin around the body's spacer.
// True when "Add port" was pressed in this frame.
bool draw_title(const char* title);
void draw_body();
void draw_pin(int port_id, const char* label); // the port as an output pin
} // namespace Port_view
