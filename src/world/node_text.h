// node_text.h: what the inspector and a node's tooltip say, as lines of text. The windows draw
// them and `netsandbox run` prints them, so that both read the same.
#pragma once

#include "OSI/application/inbox.h"
#include "OSI/network/host.h"
#include "OSI/network/routing.h"

#include <cstdint>
#include <string>
#include <vector>

class Port_owner;
namespace Cables {
class TP4;
class TestCable;
} // namespace Cables

namespace Node_text {
// A table as the inspector lists it: its column headings, then a row of cells per entry.
struct Table {
    std::vector<const char*> headings;
    std::vector<std::vector<std::string>> rows;
};

// A line of a tooltip, and whether it is indented below the line before.
struct Line {
    bool indented = false;
    std::string text;
};

// The tooltip of a computer, switch or router: `Computer "A", node 1`, then per port
// "Port 2, address 02:00:00:00:00:02" with, indented, its IPv4 address (once it has one) and
// where it leads.
std::vector<Line> describe(Port_owner& node);

// Cables, for `netsandbox run`'s list: "TP4, node 8" and, indented, what each pin is linked
// from, as the scope says it ("Pin 1: A, port 2"); "Test cable, node 12" and its ports' lines.
std::vector<Line> describe(const Cables::TP4& cable);
std::vector<Line> describe(const Cables::TestCable& cable);
// What input pin `pin_id`, the cable's `n`-th (from 1), is linked from: "Pin 1: A, port 2",
// "Pin 2: not linked", "Pin 2: a pin that sends no signal".
std::string pin_line(int pin_id, int n);

// Where port `port_id` leads, as the heading of its part of the inspector: "Port 4: TP4 5, pin 1".
std::string port_line(int port_id);

// A port's ARP cache at tick `now`: "ARP cache: 1 of 16 entries", then its entries (address,
// hardware address, ticks since written).
std::string arp_heading(const Network::Host::Port& state, std::uint64_t now);
Table arp_table(const Network::Host::Port& state, std::uint64_t now);

// A routing table: "Routing table: 2 connected, 1 static", then the connected routes and the
// static ones, in that order (destination, next hop or "connected", the port's id or "none").
std::string routes_heading(const Network::Routing_table& table);
Table routes_table(const Network::Routing_table& table);

// The UDP datagrams a computer received: "Received 3 datagrams; the last 16, newest last:", then
// a line each, "from 10.0.1.2:49152 to port 5000: Hello" (the data as port_inspector.h escapes it).
std::string messages_heading(const Network::Inbox& inbox);
std::string message_line(const Network::Inbox::Message& m);
} // namespace Node_text
