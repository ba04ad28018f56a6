// network.h: networks built as a user builds them, for tests and benchmarks.
//
// Computers, switches and routers are placed with their buttons in "Add Nodes" and given ports with their
// own "Add port" (a new node lies on top of the others at the editor's origin, so the last "Add
// port" drawn is its). Cables are placed directly and linked through the world.
//
//   Harness::Gui gui([] { World::draw_gui(); });
//   Harness::Network net(gui);
//   auto a = net.computer(1), b = net.computer(1);
//   net.cable(a->port_ids()[0], b->port_ids()[0]);
//
// The network layer is set up through "Inspect Node" as a user does it: typed into each field,
// then "Set", "Ping", "Trace route" or "Send message". That needs a display tall enough for a
// computer's whole inspector: Gui(body, Network::tall_display).
#pragma once

#include "imgui.h"

#include <cstddef>
#include <functional>
#include <memory>

class Computer;
class Switch;
class Router;
class Tap;
namespace Cables {
class TP4;
}

namespace Harness {
class Gui;

class Network {
public:
    explicit Network(Gui& gui);

    std::shared_ptr<Computer> computer(int ports = 1);
    std::shared_ptr<Switch> switch_node(int ports);
    std::shared_ptr<Router> router(int ports);
    std::shared_ptr<Tap> tap(); // placed with "Add Tap": closed, its one port made
    static std::shared_ptr<Cables::TP4> tp4();
    // A new TP4 with `pin_1` linked into its first pin and `pin_2` into its second.
    static std::shared_ptr<Cables::TP4> cable(int pin_1, int pin_2);

    static constexpr ImVec2 tall_display = ImVec2(1280, 2400);
    void inspect(const Computer& c);
    void inspect(const Router& r);
    void inspect(const Tap& t);
    // The IPv4 address of the computer's port `port` (in order of creation), its gateway, a ping,
    // a trace route and a message, each typed into its field and sent off with its button. Inspects `c`.
    // False when a field or button was not found.
    bool set_address(const Computer& c, const char* text, std::size_t port = 0);
    bool set_gateway(const Computer& c, const char* text);
    bool ping(const Computer& c, const char* to);
    bool trace_route(const Computer& c, const char* to);
    bool send_message(const Computer& c, const char* to, const char* text, const char* port = "5000");
    // A router port's address, and a static route ("10.0.2.0/24" through "10.0.1.2"), typed into
    // the router's inspector as a user does.
    bool set_address(const Router& r, const char* text, std::size_t port = 0);
    bool add_route(const Router& r, const char* destination, const char* next_hop);
    // A 10.0.1.2/24 -- 10.0.1.1 router 10.0.2.1 -- B 10.0.2.2/24, each computer's gateway the
    // router's port on its side, with the router's two ports capturing first (their "Capture" boxes
    // checked, into the files the inspector proposes). False when a field, box or button was missing.
    bool route_across(const Computer& a, const Router& r, const Computer& b);
    // The tap's device typed into "Device", then "Open" pressed (or "Close", when it is open).
    // Inspects `t`. False when the field or button was not found.
    bool open(const Tap& t, const char* device);
    bool close(const Tap& t);
    // The capture of a port of the inspected node started into `file` (its field, then "Capture"),
    // or stopped when it runs. False when the field or checkbox was not found.
    bool capture(const char* file, std::size_t port = 0);
    // Scrolls "Inspect Node" down from its top, half a window at a time, until `shown()` says
    // what it looks for was drawn in view; false when it never was.
    bool scroll_inspector_until(const std::function<bool()>& shown);
    // The same until the item labelled `label` is wholly in view.
    bool scroll_inspector_to(const char* label);

    // DHCP and DNS through the inspector. A computer port's "Obtain automatically (DHCP)" turned
    // on; a DHCP server started on the `served`-th port that shows a "DHCP server" section (the
    // ports with a fixed address), with that pool and, when given, the DNS server it hands out;
    // the computer's "DNS server"; its DNS server turned on, a record added.
    bool obtain_address(const Computer& c, std::size_t port = 0);
    bool serve_dhcp(const Computer& c, const char* first, const char* last, const char* dns = nullptr,
                    std::size_t served = 0);
    bool serve_dhcp(const Router& r, const char* first, const char* last, const char* dns = nullptr,
                    std::size_t served = 0);
    bool set_dns_server(const Computer& c, const char* address);
    bool add_record(const Computer& c, const char* name, const char* address);

private:
    void add_ports(int ports);
    // Fills the `index`-th field labelled `field`, then clicks the `index`-th button `button`.
    bool fill_and_press(const char* field, const char* text, const char* button, std::size_t index = 0,
                        std::size_t button_index = 0);
    // Opens the `index`-th tree node whose label begins with `label`, unless `inside`, a field in
    // it, shows already.
    bool open(const char* label, const char* inside, std::size_t index = 0);
    bool serve_dhcp(const char* first, const char* last, const char* dns, std::size_t served);

    Gui& gui;
};
} // namespace Harness
