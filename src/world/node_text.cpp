// node_text.cpp: the inspector's and the tooltip's lines, as text.
//
// Index of this file:
// [SECTION] Who a node is
// [SECTION] The network layer

#include "world/node_text.h"

#include "OSI/datalink/interface.h"
#include "cables/TP4.h"
#include "cables/testcable.h"
#include "world/node_name.h"
#include "world/port_inspector.h"
#include "world/port_owner.h"
#include "world/world.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace {
// Formats twice: the first pass only measures, the second writes. snprintf's count leaves out the
// terminating zero, hence size() + 1, which puts that zero where the string already keeps its own.
// The arguments must match the format's conversions, and strings go in as const char*.
template<class... Args> std::string format(const char* f, Args... args) {
    const int n = std::snprintf(nullptr, 0, f, args...);
    std::string text(std::size_t(n), '\0');
    std::snprintf(text.data(), text.size() + 1, f, args...);
    return text;
}

// Network and prefix length are put into a Port_address so that a subnet is written by the same
// to_text as a port's address.
std::string subnet_text(const Network::Subnet& s) {
    return Network::to_text(Network::Port_address{s.network, s.length}).data();
}
} // namespace

namespace Node_text {

//-----------------------------------------------------------------------------
// [SECTION] Who a node is
//-----------------------------------------------------------------------------

std::vector<Line> describe(Port_owner& node) {
    const Node_name& name = node.node_name();
    std::string kind = name.kind();
    // toupper is defined only for unsigned char values and EOF; a plain char may be negative.
    // "computer" becomes "Computer".
    if (!kind.empty()) kind[0] = char(std::toupper(static_cast<unsigned char>(kind[0])));
    std::vector<Line> lines{
        {false, format("%s \"%s\", node %d", kind.c_str(), name.text().c_str(), name.node_id())}};
    // One unindented line per port, then the indented lines that belong to it; the order in the
    // vector is what ties them together.
    for (std::size_t i = 0; i < node.port_count(); ++i) {
        const Datalink::Interface& port = node.port_at(i);
        lines.push_back(
            {false, format("Port %d, address %s", port.port_id(), Datalink::to_text(port.address()).data())});
        // A port without an IPv4 address gets no line for it, so the number of lines per port
        // varies between two and three.
        if (const auto ipv4 = ipv4_address(node, port))
            lines.push_back({true, format("IPv4 address %s", Network::to_text(*ipv4).data())});
        lines.push_back({true, Port_inspector::where_it_leads(port.port_id()).data()});
    }
    return lines;
}

// Follows the link back to its source and names that. An unlinked pin is told first; a linked one
// whose source has no port name is reported as sending no signal.
std::string pin_line(int pin_id, int n) {
    const World::Source from = World::source_of(pin_id);
    const Name_text port = World::port_name(from.pin);
    if (!from.linked) return format("Pin %d: not linked", n);
    if (port[0] != '\0') return format("Pin %d: %s", n, port.data());
    return format("Pin %d: a pin that sends no signal", n);
}

std::vector<Line> describe(const Cables::TP4& cable) {
    std::vector<Line> lines{{false, format("TP4, node %d", cable.node_id())}};
    // The ids are indexed from 0 but pins are counted from 1, so port_ids()[0] is written as "Pin
    // 1".
    for (std::size_t j = 0; j < cable.port_ids().size(); ++j)
        lines.push_back({false, pin_line(cable.port_ids()[j], int(j) + 1)});
    return lines;
}

std::vector<Line> describe(const Cables::TestCable& cable) {
    std::vector<Line> lines{{false, format("Test cable, node %d", cable.node_id())}};
    for (std::size_t j = 0; j < cable.port_ids().size(); ++j)
        lines.push_back({false, pin_line(cable.port_ids()[j], int(j) + 1)});
    return lines;
}

std::string port_line(int port_id) {
    return format("Port %d: %s", port_id, Port_inspector::where_it_leads(port_id).data());
}

//-----------------------------------------------------------------------------
// [SECTION] The network layer
//-----------------------------------------------------------------------------

std::string arp_heading(const Network::Host::Port& state, std::uint64_t now) {
    // The count depends on the tick as well as on the cache. Pass the same `now` here and to
    // arp_table, or the heading and its rows may disagree.
    return format("ARP cache: %zu of %zu entries", state.arp.size(now), Network::Arp_cache::capacity);
}

Table arp_table(const Network::Host::Port& state, std::uint64_t now) {
    Table t{{"Address", "Hardware address", "Ticks since written"}, {}};
    state.arp.for_each(now, [&](const Network::Arp_cache::Entry& e) {
        // Age rather than time of writing: an entry written at tick 100 shows 60 at tick 160.
        t.rows.push_back({Network::to_text(e.address).data(), Datalink::to_text(e.hardware).data(),
                          std::to_string(now - e.written)});
    });
    return t;
}

std::string routes_heading(const Network::Routing_table& table) {
    return format("Routing table: %zu connected, %zu static", table.connected().size(),
                  table.routes().size());
}

Table routes_table(const Network::Routing_table& table) {
    // The headings are string literals, so the bare pointers in the table stay valid after it is
    // returned. The rows own their text.
    Table t{{"Destination", "Next hop", "Port"}, {}};
    for (const Network::Routing_table::Connected& c : table.connected())
        t.rows.push_back({subnet_text(c.subnet), "connected", std::to_string(c.port_id)});
    for (const Network::Routing_table::Via& v : table.routes()) {
        // The port is looked up from the next hop each time the table is built, so a static route
        // follows the connected routes as they are now. A null result means that no connected
        // route covers the next hop.
        const Network::Routing_table::Connected* way = table.connected_route(v.next_hop);
        // "none": the port that held the next hop changed its address.
        t.rows.push_back({subnet_text(v.destination), Network::to_text(v.next_hop).data(),
                          way ? std::to_string(way->port_id) : "none"});
    }
    return t;
}

std::string messages_heading(const Network::Inbox& inbox) {
    // The second number is how many messages the inbox can keep, not how many it holds: after 3
    // datagrams the line still gives the full figure.
    return format("Received %llu datagrams; the last %zu, newest last:", (unsigned long long)inbox.received(),
                  Network::Inbox::kept);
}

std::string message_line(const Network::Inbox::Message& m) {
    // Sized for the longest data a message can have with each byte escaped, because escape does no
    // bounds check of its own.
    std::array<char, Port_inspector::escaped_size(Network::Inbox::max_data)> text;
    Port_inspector::escape(m.data(), text);
    return format("from %s:%u to port %u: %s", Network::to_text(m.source).data(), unsigned(m.source_port),
                  unsigned(m.destination_port), text.data());
}

} // namespace Node_text
