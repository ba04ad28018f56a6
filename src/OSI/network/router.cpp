// router.cpp: a router's network layer.
//
// Index of this file:
// [SECTION] Routes
// [SECTION] Frames
// [SECTION] Forwarding
// [SECTION] ICMP errors
// [SECTION] Counts

#include "OSI/network/router.h"

#include "OSI/datalink/frame.h"
#include "OSI/datalink/interface.h"

#include <algorithm>
#include <cstdio>

namespace Network {

namespace {
template<class... Args> Message format(const char* f, Args... args) {
    Message m{};
    std::snprintf(m.data(), m.size(), f, args...);
    return m;
}
} // namespace

Router::Router() : stack(*this, Host::Subnets::distinct) {}

//-----------------------------------------------------------------------------
// [SECTION] Routes
//-----------------------------------------------------------------------------

// As `ip route` takes them: a destination is a network, its host bits clear; a next hop is a
// neighbour, an address other than the router's own in the subnet of one of its ports. A route to
// a destination that has one already, connected or static, is refused as `ip route add` refuses
// it ("File exists"): a way to the same subnet would never be taken, or would hide the one before.
Message Router::add_route(std::string_view destination, std::string_view next_hop) {
    const std::optional<Port_address> typed = parse_port_address(destination);
    if (!typed) return format("Not a destination: write a network and a prefix length, as 10.0.2.0/24");
    const Subnet subnet = typed->subnet();
    const Port_address_text subnet_text = to_text(Port_address{subnet.network, subnet.length});
    if (subnet.network != typed->address)
        return format("%s has host bits set: write its network, %s", to_text(*typed).data(),
                      subnet_text.data());

    const std::optional<Address> hop = parse_address(next_hop);
    if (!hop) return message(Refusal::not_an_address, {});
    if (const Refusal r = stack.next_hop_check(*hop); r != Refusal::none)
        return stack.next_hop_message(r, *hop, "router");

    const Routing_table& table = stack.routes();
    for (const Routing_table::Connected& c : table.connected())
        if (c.subnet == subnet)
            return format("%s is already a route: connected on port %d", subnet_text.data(), c.port_id);
    for (const Routing_table::Via& v : table.routes())
        if (v.destination == subnet)
            return format("%s is already a route: via %s", subnet_text.data(), to_text(v.next_hop).data());

    stack.add_route(subnet, *hop);
    return {};
}

void Router::remove_route(const Subnet& destination) {
    stack.remove_route(destination);
}

//-----------------------------------------------------------------------------
// [SECTION] Frames
//-----------------------------------------------------------------------------

void Router::frame_received(Datalink::Interface& port, std::span<const std::uint8_t> frame,
                            std::uint64_t tick) {
    const Datalink::Frame_view view(frame);
    link_broadcast = view.destination() == Datalink::broadcast;
    if (!link_broadcast && view.destination() != port.address()) return;
    const std::uint16_t type = view.type();
    if (type == Ipv4::frame_type || type == Arp::frame_type)
        stack.frame_received(port, frame, tick);
    else if (const auto i = index_of(port))
        ++counts[*i].other_frames;
}

// The router has no timers of its own: the stack's alone, and only when one may be due.
void Router::step(std::uint64_t tick) {
    if (stack.due(tick)) stack.step(tick);
}

//-----------------------------------------------------------------------------
// [SECTION] Forwarding
//-----------------------------------------------------------------------------

// Datagrams to 255.255.255.255 or to the broadcast of one of the router's subnets are for the
// router itself (Host::is_for_host): they never come here. A unicast datagram in a link-layer broadcast was
// meant for every station of its link, not for the networks beyond (RFC 1812 5.3.4).
void Router::not_for_host(std::size_t port, const Ipv4::Decoded& d, std::uint64_t tick) {
    if (link_broadcast) return;
    Counters& in = counts[port];
    if (destination_refusal(d.header.destination) != Refusal::none) {
        ++in.bad; // 0.0.0.0, loopback, multicast or reserved: no host anywhere has it
        return;
    }
    const Address ingress = stack.ports()[port]->address->address;
    if (d.header.ttl <= 1) {
        ++in.time_exceeded;
        report(d, Icmp::Type::time_exceeded, Icmp::Code::ttl_exceeded, ingress, tick);
        return;
    }
    Ipv4::Datagram_buffer buffer;
    const std::span<std::uint8_t> out(buffer.data(), d.datagram.size());
    std::copy(d.datagram.begin(), d.datagram.end(), out.begin());
    Ipv4::set_ttl(out, std::uint8_t(d.header.ttl - 1));
    const Host::Forwarded f = stack.forward(out, d.header.destination, port, tick);
    switch (f.sent) {
    case Host::Sent::sent:
    case Host::Sent::waiting:
        ++counts[f.port].forwarded;
        break;
    case Host::Sent::no_route:
        ++in.no_route;
        report(d, Icmp::Type::destination_unreachable, Icmp::Code::net_unreachable, ingress, tick);
        break;
    case Host::Sent::no_arp_room:
    case Host::Sent::queue_full:
        break; // the stack counted it on the egress port
    }
}

// A forwarded datagram comes back with its time to live one less: as it came in again, for the
// quote. The router's own draw nothing.
void Router::gave_up(std::span<const std::uint8_t> datagram, std::size_t came_in, std::uint64_t tick) {
    if (came_in == Host::own) return;
    Ipv4::Datagram_buffer buffer;
    const std::span<std::uint8_t> came(buffer.data(), datagram.size());
    std::copy(datagram.begin(), datagram.end(), came.begin());
    Ipv4::set_ttl(came, std::uint8_t(Ipv4::decode(came).header.ttl + 1));
    // From the port it came in on, unless that port has lost its address since.
    const std::optional<Port_address>& ingress = stack.ports()[came_in]->address;
    report(Ipv4::decode(came), Icmp::Type::destination_unreachable, Icmp::Code::host_unreachable,
           ingress ? std::optional<Address>(ingress->address) : std::nullopt, tick);
}

//-----------------------------------------------------------------------------
// [SECTION] ICMP errors
//-----------------------------------------------------------------------------

// RFC 1122 3.2.2: never about an ICMP error or a fragment other than the first, and never to a
// source that names no single host: 0.0.0.0, a broadcast, multicast (or the router itself).
bool Router::may_report(const Ipv4::Decoded& offending) const {
    const Address source = offending.header.source;
    return offending.header.fragment_offset == 0 && !Icmp::carries_error(offending) &&
           next_hop_refusal(source) == Refusal::none && !stack.is_for_host(source);
}

void Router::report(const Ipv4::Decoded& offending, std::uint8_t type, std::uint8_t code,
                    std::optional<Address> source, std::uint64_t tick) {
    if (!may_report(offending)) return;
    const Icmp::Message error{type, code, 0, Icmp::quote(offending)};
    stack.send_icmp(offending.header.source, error, tick, Ipv4::default_ttl, source);
}

//-----------------------------------------------------------------------------
// [SECTION] Counts
//-----------------------------------------------------------------------------

void Router::port_made(std::size_t port) {
    counts.resize(std::max(counts.size(), port + 1));
}

std::optional<std::size_t> Router::index_of(const Datalink::Interface& port) const {
    const auto ports = stack.ports();
    const auto it = std::find_if(ports.begin(), ports.end(), [&](const auto& p) { return p->link == &port; });
    if (it == ports.end()) return std::nullopt;
    return std::size_t(it - ports.begin());
}

// What the stack counts already is read from it: the datagrams in, the bad ones, and on the way
// out those ARP gave up on and those there was no room for (the router's own among them).
Router::Counters Router::counters(const Datalink::Interface& port) const {
    const auto i = index_of(port);
    if (!i) return {};
    Counters c = counts[*i];
    const Host::Counters& h = stack.ports()[*i]->counters;
    c.datagrams_in = h.datagrams_in;
    c.bad += h.bad;
    c.unreachable = h.unresolved;
    c.queue_full = h.dropped;
    return c;
}

} // namespace Network
