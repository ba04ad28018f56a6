/*
 * Drives the simulator's windows the way a user would, to place nodes and configure them. Nodes
 * come from button clicks and are then fetched from the world by the id just handed out, whereas
 * cables bypass the interface and go straight into the world. Configuration first selects a node
 * for "Inspect Node", then finds fields and buttons by label among the items drawn, and fills and
 * clicks them. Since all methods share one Gui and one inspected node, each setup call selects its
 * own node first, except capture() and the scrolling helpers, which act on whatever is inspected.
 * A true result means that the controls were found and used, not that the program accepted the
 * value.
 */
#include "network.h"

#include "cables/TP4.h"
#include "gui_harness.h"
#include "world/computer.h"
#include "world/router.h"
#include "world/switch.h"
#include "world/tap.h"
#include "world/world.h"
#include "world/world_internal.h"

namespace Harness {

Network::Network(Gui& t_gui) : gui(t_gui) {
    // Draws the windows before the first click, since clicks are aimed at items found in what has
    // been drawn.
    gui.frames(2);
}

void Network::add_ports(int ports) {
    for (int p = 0; p < ports; ++p) {
        // A frame is drawn before each lookup so that the newest node's button, the last one in
        // the list, is present at its current place.
        gui.frame();
        gui.click(gui.find_all("Add port", "World View").back()->rect.GetCenter());
    }
}

std::shared_ptr<Computer> Network::computer(int ports) {
    gui.click("Add Computer", "Add Nodes");
    // Fetched before any port is added, because ports take ids as well and last_id() would then no
    // longer name the node. If the id belongs to another kind of node, the cast gives null, no
    // port is added and null is returned.
    auto c = std::dynamic_pointer_cast<Computer>(World::Internal::node_at(World::Internal::last_id()));
    if (c) add_ports(ports);
    return c;
}

std::shared_ptr<Switch> Network::switch_node(int ports) {
    gui.click("Add Switch", "Add Nodes");
    auto s = std::dynamic_pointer_cast<Switch>(World::Internal::node_at(World::Internal::last_id()));
    if (s) add_ports(ports);
    return s;
}

std::shared_ptr<Router> Network::router(int ports) {
    gui.click("Add Router", "Add Nodes");
    auto r = std::dynamic_pointer_cast<Router>(World::Internal::node_at(World::Internal::last_id()));
    if (r) add_ports(ports);
    return r;
}

std::shared_ptr<Tap> Network::tap() {
    gui.click("Add Tap", "Add Nodes");
    // Its port's id came after its own: the last id is the port's.
    auto t = std::dynamic_pointer_cast<Tap>(World::Internal::node_at(World::Internal::last_id() - 1));
    gui.frame();
    return t;
}

std::shared_ptr<Cables::TP4> Network::tp4() {
    auto cable = std::make_shared<Cables::TP4>(World::generate_id());
    cable->init_ports();
    World::add_node(cable);
    return cable;
}

// A cable is a node of its own with two pins, so joining two ports takes two links, one from each
// port to its end of the cable.
std::shared_ptr<Cables::TP4> Network::cable(int pin_1, int pin_2) {
    auto c = tp4();
    World::add_link(pin_1, c->port_ids()[0]);
    World::add_link(pin_2, c->port_ids()[1]);
    return c;
}

void Network::inspect(const Computer& c) {
    // Frames are drawn after the selection so that the lookups that follow see this node's fields
    // and not those of the node inspected before.
    World::set_inspect_node(c.node_id());
    gui.frames(2);
}

void Network::inspect(const Router& r) {
    World::set_inspect_node(r.node_id());
    gui.frames(2);
}

void Network::inspect(const Tap& t) {
    World::set_inspect_node(t.node_id());
    gui.frames(2);
}

bool Network::open(const Tap& t, const char* device) {
    inspect(t);
    return fill_and_press("Device", device, "Open");
}

bool Network::close(const Tap& t) {
    inspect(t);
    const bool clicked = gui.click("Close", "Inspect Node");
    gui.frame();
    return clicked;
}

bool Network::capture(const char* file, std::size_t port) {
    const auto fields = gui.find_all("##capture file", "Inspect Node");
    const auto boxes = gui.find_all("Capture", "Inspect Node");
    // Both lists run in port order and are checked before anything is typed, so a missing control
    // leaves the inspector unchanged.
    if (port >= fields.size() || port >= boxes.size()) return false;
    gui.fill(*fields[port], file);
    gui.click(boxes[port]->rect.GetCenter());
    gui.frame();
    return true;
}

// The button has an index of its own because several sections share a label such as "Set". It is
// looked up only after the text has been filled in, so a false result can still leave the text in
// the field.
bool Network::fill_and_press(const char* field, const char* text, const char* button, std::size_t index,
                             std::size_t button_index) {
    const auto fields = gui.find_all(field, "Inspect Node");
    if (index >= fields.size()) return false;
    gui.fill(*fields[index], text);
    const auto buttons = gui.find_all(button, "Inspect Node");
    if (button_index >= buttons.size()) return false;
    gui.click(buttons[button_index]->rect.GetCenter());
    return true;
}

bool Network::set_address(const Computer& c, const char* text, std::size_t port) {
    inspect(c);
    return fill_and_press("IPv4 address", text, "Set", port, port);
}

bool Network::set_gateway(const Computer& c, const char* text) {
    inspect(c);
    // With two ports, "Set" buttons 0 and 1 belong to their addresses and the gateway's is button
    // 2, which is the number of ports. The "Gateway" field itself is the first of its label.
    return fill_and_press("Gateway", text, "Set", 0, c.port_ids().size()); // the ports' come first
}

bool Network::ping(const Computer& c, const char* to) {
    inspect(c);
    return fill_and_press("##ping_to", to, "Ping");
}

bool Network::trace_route(const Computer& c, const char* to) {
    inspect(c);
    return fill_and_press("##ping_to", to, "Trace route");
}

bool Network::send_message(const Computer& c, const char* to, const char* text, const char* port) {
    inspect(c);
    // The scrolling comes first so that the message section is in view when its fields are looked
    // up. Each field is then looked up only after the one before it has been filled.
    if (!scroll_inspector_to("Send message")) return false;
    const Item* to_field = gui.find("##message_to", "Inspect Node");
    if (!to_field) return false;
    gui.fill(*to_field, to);
    const Item* port_field = gui.find("##message_port", "Inspect Node");
    if (!port_field) return false;
    gui.fill(*port_field, port);
    return fill_and_press("##message_text", text, "Send message");
}

bool Network::set_address(const Router& r, const char* text, std::size_t port) {
    inspect(r);
    return fill_and_press("IPv4 address", text, "Set", port, port);
}

bool Network::obtain_address(const Computer& c, std::size_t port) {
    inspect(c);
    const auto boxes = gui.find_all("Obtain automatically (DHCP)", "Inspect Node");
    if (port >= boxes.size()) return false;
    // The click toggles the checkbox, so the port must not be obtaining its address already, or
    // this turns it off.
    gui.click(boxes[port]->rect.GetCenter());
    return true;
}

bool Network::open(const char* label, const char* inside, std::size_t index) {
    std::vector<const Item*> nodes; // by the beginning of their label: "DHCP server on port 4"
    for (const Item& item : gui.items())
        if (item.window == "Inspect Node" && item.label.starts_with(label)) nodes.push_back(&item);
    if (index >= nodes.size()) return false;
    // An open section must not be clicked, as that would fold it up again. For index 0, one
    // `inside` field already showing is enough to leave the tree alone.
    if (gui.find_all(inside, "Inspect Node").size() > index) return true;
    gui.click(nodes[index]->rect.GetCenter());
    return gui.find_all(inside, "Inspect Node").size() > index;
}

bool Network::serve_dhcp(const char* first, const char* last, const char* dns, std::size_t served) {
    // open() has made sure that a "First address" field is showing, which the [0] below depends
    // on.
    if (!open("DHCP server", "First address", served)) return false;
    gui.fill(*gui.find_all("First address", "Inspect Node")[0], first);
    gui.fill(*gui.find_all("Last address", "Inspect Node")[0], last);
    // A null `dns` leaves the field with whatever the inspector put there.
    if (dns) gui.fill(*gui.find_all("DNS server handed out", "Inspect Node")[0], dns);
    const Item* box = gui.find("Serve addresses", "Inspect Node");
    if (!box) return false;
    gui.click(box->rect.GetCenter());
    return true;
}

bool Network::serve_dhcp(const Computer& c, const char* first, const char* last, const char* dns,
                         std::size_t served) {
    inspect(c);
    return serve_dhcp(first, last, dns, served);
}

bool Network::serve_dhcp(const Router& r, const char* first, const char* last, const char* dns,
                         std::size_t served) {
    inspect(r);
    return serve_dhcp(first, last, dns, served);
}

bool Network::set_dns_server(const Computer& c, const char* address) {
    inspect(c);
    return fill_and_press("DNS server", address, "Set##dns");
}

bool Network::add_record(const Computer& c, const char* name, const char* address) {
    inspect(c);
    if (!open("Names this computer serves", "Record name")) return false;
    // The checkbox is clicked only while the computer is not serving names; otherwise adding a
    // second record would switch the server off.
    if (!c.network_layer()->serving_names() && !gui.click("Answer queries (UDP port 53)", "Inspect Node"))
        return false;
    const Item* field = gui.find("Record name", "Inspect Node");
    if (!field) return false;
    gui.fill(*field, name);
    return fill_and_press("Record address", address, "Add record");
}

// The destination is filled here because fill_and_press() handles a single field; it then types
// the next hop and presses the button that submits both.
bool Network::add_route(const Router& r, const char* destination, const char* next_hop) {
    inspect(r);
    const Item* field = gui.find("Destination", "Inspect Node");
    if (!field) return false;
    gui.fill(*field, destination);
    return fill_and_press("Next hop", next_hop, "Add route");
}

// Expects `a` to be cabled to the router's first port and `b` to its second, since the addresses
// are given out by that order. The router must have exactly two ports, or the count of "Capture"
// boxes fails.
bool Network::route_across(const Computer& a, const Router& r, const Computer& b) {
    inspect(r);
    // Capturing starts before any address is set, so the captures also cover traffic that the
    // addressing sets off. The boxes are looked up again for the second port because the first
    // click has been drawn in between.
    for (std::size_t port = 0; port < 2; ++port) {
        const auto boxes = gui.find_all("Capture", "Inspect Node");
        if (boxes.size() != 2) return false;
        gui.click(boxes[port]->rect.GetCenter());
        gui.frame();
    }
    // The chain stops at the first step that fails, leaving the earlier settings in place.
    return set_address(a, "10.0.1.2/24") && set_gateway(a, "10.0.1.1") && set_address(b, "10.0.2.2/24") &&
           set_gateway(b, "10.0.2.1") && set_address(r, "10.0.1.1/24", 0) && set_address(r, "10.0.2.1/24", 1);
}

bool Network::scroll_inspector_until(const std::function<bool()>& shown) {
    ImGuiWindow* w = ImGui::FindWindowByName("Inspect Node");
    if (!w) return false;
    // The offset may overshoot and is clamped to the bottom, so the last stretch is looked at too.
    // With a window 400 high and a maximum scroll of 500, the stops are 0, 200, 400 and 500, and
    // then the search gives up. The maximum is read anew at each stop, in case the content changes
    // height.
    for (float y = 0.0f;; y += w->Size.y / 2) {
        ImGui::SetScrollY(w, std::min(y, w->ScrollMax.y));
        // ImGui applies a scroll request when the window is next drawn, so `shown` is asked only
        // after frames at the new position.
        gui.frames(2);
        if (shown()) return true;
        if (y >= w->ScrollMax.y) return false;
    }
}

bool Network::scroll_inspector_to(const char* label) {
    return scroll_inspector_until([&] {
        const Item* item = gui.find(label, "Inspect Node");
        const ImGuiWindow* w = ImGui::FindWindowByName("Inspect Node");
        // Both edges must lie inside the clip rectangle. Stops half a window apart overlap, so an
        // item is not missed for straddling the edge at one of them, but one taller than the view
        // never qualifies.
        return item && item->rect.Min.y >= w->InnerClipRect.Min.y &&
               item->rect.Max.y <= w->InnerClipRect.Max.y;
    });
}

} // namespace Harness
