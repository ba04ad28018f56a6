// port_view.h: what computers and switches show of their ports, in the node editor and the
// inspector alike.
#pragma once

namespace Datalink {
class Interface;
}

namespace Port_view {
// A node's title bar with its "Add port" button, and the placeholder pin around the body's spacer.
// True when "Add port" was pressed in this frame.
bool draw_title(const char* title);
void draw_body();
void draw_pin(int port_id, const char* label); // the port as an output pin

// "Port 4: TP4 5, pin 1", "Port 4: not linked", ... into the current window.
void text_destination(int port_id);
// The port's address, as "Address 02:00:00:00:00:04".
void text_address(const Datalink::Interface& port);
} // namespace Port_view
