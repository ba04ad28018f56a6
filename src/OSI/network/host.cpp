// host.cpp: the host stack.
//
// Index of this file:
// [SECTION] Addresses
// [SECTION] Timers
// [SECTION] Receiving
// [SECTION] Sending

#include "OSI/network/host.h"

#include "OSI/datalink/frame.h"
#include "OSI/datalink/interface.h"

#include <algorithm>
#include <cstdio>

namespace Network {

Host::Host(Host_user& t_user, Subnets t_subnets) : user(t_user), subnets(t_subnets) {}

//-----------------------------------------------------------------------------
// [SECTION] Addresses
//-----------------------------------------------------------------------------

void Host::open(Datalink::Interface& link) {
    // Opening a link again changes nothing, so callers need not check first.
    if (port(link)) return;
    all.push_back(std::make_unique<Port>(link));
    // The port is already in the list when the user is told, so the index it gets can be used at
    // once.
    user.port_made(all.size() - 1);
}

Refusal Host::set_address(Datalink::Interface& link, std::optional<Port_address> a) {
    // Both refusals come before any change: a refused address leaves the port, its ARP cache and
    // the routing table as they were.
    if (const Refusal r = a ? refusal_of(*a) : Refusal::none; r != Refusal::none) return r;
    if (a && overlapping(link, a->subnet())) return Refusal::overlapping_subnet;
    auto it = std::find_if(all.begin(), all.end(), [&](const auto& p) { return p->link == &link; });
    if (it == all.end()) {
        // Taking the address from a link that was never opened does not make a port for it.
        if (!a) return Refusal::none;
        open(link);
        it = all.end() - 1;
    }
    Port& p = **it;
    if (p.address == a) return Refusal::none;
    p.address = a;
    p.arp.clear();
    p.waiting.clear();
    // The routing table knows ports by their index in `all`, and route() uses the index it gets
    // back to find the port again. The table has to hear of each change of address, or it would
    // send datagrams by a subnet the port no longer has.
    table.connect(std::size_t(it - all.begin()), link.port_id(),
                  a ? std::optional<Subnet>(a->subnet()) : std::nullopt);
    return Refusal::none;
}

// Another port of this host whose subnet overlaps `s`, when the subnets must be distinct.
const Host::Port* Host::overlapping(const Datalink::Interface& link, const Subnet& s) const {
    if (subnets == Subnets::may_overlap) return nullptr;
    // The link's own port is passed over, so that its address can move within its present subnet.
    // Ports without an address have no subnet to overlap.
    for (const auto& p : all)
        if (p->link != &link && p->address && p->address->subnet().overlaps(s)) return p.get();
    return nullptr;
}

Message Host::message(Refusal r, const Datalink::Interface& link, const Port_address& a) const {
    // A Refusal does not say which port was in the way, so the search is run again here. If it
    // finds none, the general message is used.
    const Port* other = r == Refusal::overlapping_subnet ? overlapping(link, a.subnet()) : nullptr;
    if (!other) return Network::message(r, a.address, a.subnet());
    const Subnet mine = a.subnet(), theirs = other->address->subnet();
    Message m{};
    std::snprintf(m.data(), m.size(), "%s overlaps port %d's subnet %s",
                  to_text(Port_address{mine.network, mine.length}).data(), other->link->port_id(),
                  to_text(Port_address{theirs.network, theirs.length}).data());
    return m;
}

namespace {
// Prefix length 0 makes the mask 0, so this subnet contains every address. The gateway is
// therefore an ordinary entry in the routing table, not a field of its own.
constexpr Subnet default_route{};
}

// As `ip route` takes a gateway: a neighbour, reached through the connected route that holds it.
Refusal Host::next_hop_check(Address hop) const {
    if (const Refusal r = next_hop_refusal(hop); r != Refusal::none) return r;
    // Asked before the subnet is looked up, because a port's own address lies in a connected
    // subnet and would pass the test below.
    if (is_own(hop)) return Refusal::own_address;
    const Routing_table::Connected* via = table.connected_route(hop);
    if (!via) return Refusal::off_subnet;
    return refusal_of(Port_address{hop, via->subnet.length});
}

Message Host::next_hop_message(Refusal r, Address hop, const char* node) const {
    const Routing_table::Connected* via = table.connected_route(hop);
    return Network::message(r, hop, via ? via->subnet : Subnet{}, node);
}

Refusal Host::set_gateway(std::optional<Address> gateway) {
    // Without a gateway there is nothing to check, and the default route is removed below. A
    // refused gateway leaves the present one in place.
    if (const Refusal r = gateway ? next_hop_check(*gateway) : Refusal::none; r != Refusal::none) return r;
    if (gateway)
        table.add(default_route, *gateway);
    else
        table.remove(default_route);
    return Refusal::none;
}

std::optional<Address> Host::gateway() const {
    // A default route entered through add_route() is found here as well, since both use the same
    // table.
    for (const Routing_table::Via& v : table.routes())
        if (v.destination == default_route) return v.next_hop;
    return std::nullopt;
}

void Host::add_route(const Subnet& destination, Address next_hop) {
    // Unlike set_gateway(), this does not put the hop through next_hop_check().
    table.add(destination, next_hop);
}

void Host::remove_route(const Subnet& destination) {
    table.remove(destination);
}

const Host::Port* Host::port(const Datalink::Interface& link) const {
    for (const auto& p : all)
        if (p->link == &link) return p.get();
    return nullptr;
}

bool Host::has_address() const {
    return std::any_of(all.begin(), all.end(), [](const auto& p) { return p->address.has_value(); });
}

bool Host::is_own(Address a) const {
    return std::any_of(all.begin(), all.end(),
                       [&](const auto& p) { return p->address && p->address->address == a; });
}

bool Host::is_for_host(Address a) const {
    if (a == limited_broadcast) return true;
    for (const auto& p : all) {
        if (!p->address) continue;
        const Subnet s = p->address->subnet();
        if (p->address->address == a || (s.has_broadcast() && s.broadcast() == a)) return true;
    }
    return false;
}

//-----------------------------------------------------------------------------
// [SECTION] Timers
//-----------------------------------------------------------------------------

void Host::step(std::uint64_t tick) {
    advance(tick);
}

// Called on every tick of every node with a stack: its ports are looked at only when one of their
// queues is due.
void Host::advance(std::uint64_t tick) {
    // Both step() and frame_received() come here, and whichever is first in a tick does the work.
    // The second call returns at once, so timers run once a tick however many frames arrive.
    if (tick == advanced) return;
    advanced = tick;
    // queues_due is no later than the earliest deadline of any port's queue, which is what lets
    // most ticks skip the loop. deliver() lowers it when it adds a datagram.
    if (tick >= queues_due) {
        for (const auto& port : all) {
            Port& p = *port;
            // send_arp() reads the port's address, so a port without one must not get as far as
            // asking.
            if (!p.address) continue;
            p.waiting.run(
                tick,
                [&](Address next_hop) {
                    send_arp(p, Arp::Operation::request, Datalink::broadcast, next_hop, tick);
                },
                [&](std::span<const std::uint8_t> datagram, std::size_t came_in) {
                    // came_in is what deliver() was given with the datagram: the value passed to
                    // forward(), or `own` for one this host sent itself.
                    ++p.counters.unresolved;
                    user.gave_up(datagram, came_in, tick);
                });
        }
        // Worked out afresh, since the runs above may have moved or removed deadlines. Starting
        // from the largest tick means a host without ports has nothing due.
        queues_due = ~std::uint64_t(0);
        for (const auto& port : all) queues_due = std::min(queues_due, port->waiting.due());
    }
    user.timers(tick);
}

//-----------------------------------------------------------------------------
// [SECTION] Receiving
//-----------------------------------------------------------------------------

void Host::frame_received(Datalink::Interface& link, std::span<const std::uint8_t> frame,
                          std::uint64_t tick) {
    // Brings the timers up to this tick before the frame is looked at, so what expires now does so
    // first, whether or not step() has already run.
    advance(tick);
    const auto it = std::find_if(all.begin(), all.end(), [&](const auto& p) { return p->link == &link; });
    if (it == all.end()) return;
    const Datalink::Frame_view view(frame);
    // The handlers below read the port's address without checking for it, so a port without one
    // has to branch off here. It neither answers nor learns from ARP.
    if (!(*it)->address) {
        if (view.type() == Ipv4::frame_type)
            unaddressed_received(std::size_t(it - all.begin()), view.payload(), tick);
        return;
    }
    if (view.type() == Arp::frame_type) arp_received(**it, view.payload(), tick);
    if (view.type() == Ipv4::frame_type) ipv4_received(std::size_t(it - all.begin()), view.payload(), tick);
}

// RFC 826: a sender already known is refreshed; when the target is this port, the sender is
// entered, and a request answered. Whatever waited for the sender goes out behind the answer.
void Host::arp_received(Port& p, std::span<const std::uint8_t> bytes, std::uint64_t tick) {
    const std::optional<Arp::Packet> packet = Arp::decode(bytes);
    if (!packet) {
        ++p.counters.bad;
        return;
    }
    const Port_address own = *p.address;
    const bool usable = packet->sender != own.address && next_hop_refusal(packet->sender) == Refusal::none &&
                        !Datalink::is_group(packet->sender_hardware);
    // Refreshing does not depend on the target, so a request meant for another host still renews a
    // sender already known. It never makes a new entry; only a packet for this port does that,
    // below.
    bool known = usable && p.arp.refresh(packet->sender, packet->sender_hardware, tick);
    if (packet->target == own.address) {
        if (usable && !known) {
            p.arp.write(packet->sender, packet->sender_hardware, tick);
            known = true;
        }
        if (usable && packet->operation == Arp::Operation::request)
            send_arp(p, Arp::Operation::reply, packet->sender_hardware, packet->sender, tick);
    }
    // Datagrams are released to the sender's hardware address only if the cache holds it by now;
    // otherwise they go on waiting.
    if (!known) return;
    p.waiting.release(packet->sender, [&](std::span<const std::uint8_t> datagram) {
        send_frame(p, packet->sender_hardware, Ipv4::frame_type, datagram, tick);
    });
}

void Host::ipv4_received(std::size_t index, std::span<const std::uint8_t> bytes, std::uint64_t tick) {
    Port& p = *all[index];
    const Ipv4::Decoded d = Ipv4::decode(bytes);
    if (Ipv4::is_bad(d.verdict)) {
        ++p.counters.bad;
        return;
    }
    const bool for_host = is_for_host(d.header.destination);
    // Only fragments addressed to this host are dropped here. One for another host goes on to
    // not_for_host() with its verdict, so the user can decide about it.
    if (d.verdict == Ipv4::Verdict::fragment && for_host) {
        ++p.counters.fragments;
        return;
    }
    // Counts datagrams for others as well as for this host, but neither bad ones nor the fragments
    // dropped above.
    ++p.counters.datagrams_in;
    if (!for_host) {
        ++p.counters.for_others;
        user.not_for_host(index, d, tick);
        return;
    }
    // A protocol other than these three has been counted as received and is then ignored.
    if (d.header.protocol == Ipv4::Protocol::icmp) icmp_received(p, d, tick);
    if (d.header.protocol == Ipv4::Protocol::udp) udp_received(index, d, tick);
    if (d.header.protocol == Ipv4::Protocol::tcp) tcp_received(p, d, tick);
}

// A port without an address takes one kind of datagram: UDP to DHCP's client port, whatever its
// destination, since a server may answer to the address it offers (RFC 2131 4.1).
void Host::unaddressed_received(std::size_t index, std::span<const std::uint8_t> bytes, std::uint64_t tick) {
    constexpr std::uint16_t dhcp_client_port = 68;
    Port& p = *all[index];
    const Ipv4::Decoded d = Ipv4::decode(bytes);
    if (d.verdict != Ipv4::Verdict::ok || d.header.protocol != Ipv4::Protocol::udp) {
        // Fragments and protocols other than UDP are normal traffic for someone else, so they are
        // dropped without being counted as bad.
        if (Ipv4::is_bad(d.verdict)) ++p.counters.bad;
        return;
    }
    // The IP addresses go along because the UDP checksum covers them through its pseudo-header.
    const Udp::Decoded u = Udp::decode(d.payload, d.header.source, d.header.destination);
    if (u.verdict != Udp::Verdict::ok) {
        ++p.counters.bad;
        return;
    }
    if (u.datagram.destination_port != dhcp_client_port) return;
    ++p.counters.datagrams_in;
    user.udp_received_on(index, d.header, u.datagram, tick);
}

// Echo requests to one of this host's addresses are answered with their identifier, sequence and
// data; to a broadcast address, or from an address no answer can go to, they are not.
void Host::icmp_received(Port& p, const Ipv4::Decoded& d, std::uint64_t tick) {
    const Icmp::Decoded m = Icmp::decode(d.payload);
    if (m.verdict != Icmp::Verdict::ok) {
        ++p.counters.bad;
        return;
    }
    // Everything but an echo request, echo replies included, is for the user to interpret; the
    // host answers requests by itself.
    if (m.message.type != Icmp::Type::echo_request) {
        user.icmp_received(d.header, m.message, tick);
        return;
    }
    if (!is_own(d.header.destination) || next_hop_refusal(d.header.source) != Refusal::none) return;
    const Icmp::Message reply{Icmp::Type::echo_reply, 0, m.message.rest, m.message.body};
    send_icmp(d.header.source, reply, tick, Ipv4::default_ttl, d.header.destination);
}

void Host::udp_received(std::size_t index, const Ipv4::Decoded& d, std::uint64_t tick) {
    const Udp::Decoded u = Udp::decode(d.payload, d.header.source, d.header.destination);
    if (u.verdict != Udp::Verdict::ok) {
        ++all[index]->counters.bad;
        return;
    }
    // Datagrams to a broadcast address arrive here too; the header goes along so that the user can
    // tell them apart.
    user.udp_received_on(index, d.header, u.datagram, tick);
}

// TCP has no broadcast: a segment to a broadcast address is dropped. One that nothing takes is
// answered as RFC 9293 answers a segment to a closed port (section 3.10.7.1).
void Host::tcp_received(Port& p, const Ipv4::Decoded& d, std::uint64_t tick) {
    const Tcp::Decoded t = Tcp::decode(d.payload, d.header.source, d.header.destination);
    if (t.verdict != Tcp::Verdict::ok) {
        ++p.counters.bad;
        return;
    }
    if (!is_own(d.header.destination) || next_hop_refusal(d.header.source) != Refusal::none) return;
    // True means the user took the segment, and nothing is sent on its behalf here.
    if (user.tcp_received(d.header, t.segment, tick)) return;
    // The reset goes back with the two addresses swapped, so it comes from the address the segment
    // was sent to. When reset_for() gives nothing, the segment is dropped in silence.
    if (const std::optional<Tcp::Segment> reset = Tcp::reset_for(t.segment))
        send_tcp(d.header.destination, d.header.source, *reset, tick);
}

//-----------------------------------------------------------------------------
// [SECTION] Sending
//-----------------------------------------------------------------------------

// 255.255.255.255 leaves by the port with an address of the lowest id; every other destination
// goes the routing table's way.
std::optional<Host::Route> Host::route(Address to) {
    std::optional<std::size_t> out;
    Address next_hop = to;
    if (to == limited_broadcast) {
        // `all` is in the order the ports were opened, not by id, hence the comparison: if port 3
        // was opened before port 1, port 1 is still chosen.
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i]->address && (!out || all[i]->link->port_id() < all[*out]->link->port_id())) out = i;
    } else if (const auto way = table.way_out(to)) {
        out = way->port;
        next_hop = way->next_hop;
    }
    if (!out) return std::nullopt;
    Port* p = all[*out].get();
    // Reads the port's address unchecked, so a route may only name a port that has one. The
    // broadcast loop tests for it, and for the table it rests on set_address() reporting each
    // change.
    return Route{p, *out, next_hop, p->address->address};
}

Host::Sent Host::send_icmp(Address to, const Icmp::Message& m, std::uint64_t tick, std::uint8_t ttl,
                           std::optional<Address> source) {
    const std::optional<Route> r = route(to);
    if (!r) return Sent::no_route;
    Ipv4::Datagram_buffer buffer;
    // The message is written behind room left for the IP header, which transmit() fills in
    // afterwards, so the datagram is built in one buffer without copying.
    const std::size_t length = Icmp::write(m, std::span(buffer).subspan(Ipv4::header_bytes));
    const Ipv4::Fields f{identification++, ttl, Ipv4::Protocol::icmp, source.value_or(r->source), to};
    return transmit(*r, f, std::span(buffer.data(), Ipv4::header_bytes + length), tick);
}

Host::Sent Host::send_udp(Address to, const Udp::Datagram& d, std::uint64_t tick) {
    // The route has to be found first: it decides the source address, which the UDP checksum
    // covers.
    const std::optional<Route> r = route(to);
    if (!r) return Sent::no_route;
    Ipv4::Datagram_buffer buffer;
    const std::size_t length = Udp::write(d, r->source, to, std::span(buffer).subspan(Ipv4::header_bytes));
    const Ipv4::Fields f{identification++, Ipv4::default_ttl, Ipv4::Protocol::udp, r->source, to};
    return transmit(*r, f, std::span(buffer.data(), Ipv4::header_bytes + length), tick);
}

Host::Sent Host::send_udp_on(Datalink::Interface& link, Address source, Address to,
                             const Datalink::Address& hardware, const Udp::Datagram& d, std::uint64_t tick) {
    // Goes past both the routing table and ARP: the caller names the link, the source and the
    // hardware address. It therefore works on a port that has no address yet, as DHCP needs.
    const auto it = std::find_if(all.begin(), all.end(), [&](const auto& p) { return p->link == &link; });
    if (it == all.end()) return Sent::no_route;
    Ipv4::Datagram_buffer buffer;
    const std::size_t length = Udp::write(d, source, to, std::span(buffer).subspan(Ipv4::header_bytes));
    const std::span<std::uint8_t> datagram(buffer.data(), Ipv4::header_bytes + length);
    Ipv4::write_header({identification++, Ipv4::default_ttl, Ipv4::Protocol::udp, source, to}, datagram);
    return send_frame(**it, hardware, Ipv4::frame_type, datagram, tick) ? Sent::sent : Sent::queue_full;
}

Host::Sent Host::send_tcp(Address from, Address to, const Tcp::Segment& s, std::uint64_t tick) {
    // The route only chooses the way out here. The source stays `from`, because the two addresses
    // are part of what identifies a TCP connection to its peer.
    const std::optional<Route> r = route(to);
    if (!r) return Sent::no_route;
    Ipv4::Datagram_buffer buffer;
    const std::size_t length = Tcp::write(s, from, to, std::span(buffer).subspan(Ipv4::header_bytes));
    const Ipv4::Fields f{identification++, Ipv4::default_ttl, Ipv4::Protocol::tcp, from, to};
    return transmit(*r, f, std::span(buffer.data(), Ipv4::header_bytes + length), tick);
}

std::optional<Address> Host::source_for(Address to) {
    const std::optional<Route> r = route(to);
    if (!r) return std::nullopt;
    return r->source;
}

std::size_t Host::queued_toward(Address to) {
    const std::optional<Route> r = route(to);
    // Counts the bytes waiting at the link the route leaves by, whatever their destination.
    // Datagrams held back for ARP are not among them.
    return r ? r->port->link->waiting() : 0;
}

Host::Forwarded Host::forward(std::span<const std::uint8_t> datagram, Address destination,
                              std::size_t came_in, std::uint64_t tick) {
    const std::optional<Route> r = route(destination);
    if (!r) return {};
    // The bytes go out as given; no header field is rewritten here, so the caller must have made
    // its changes, such as a lower TTL, beforehand.
    return {deliver(*r, destination, datagram, came_in, tick), r->index};
}

Host::Sent Host::transmit(const Route& r, const Ipv4::Fields& f, std::span<std::uint8_t> datagram,
                          std::uint64_t tick) {
    Ipv4::write_header(f, datagram);
    return deliver(r, f.destination, datagram, own, tick);
}

// To a broadcast address a broadcast frame, without ARP; otherwise to the next hop's hardware
// address, or into the queue that waits for it.
Host::Sent Host::deliver(const Route& r, Address destination, std::span<const std::uint8_t> datagram,
                         std::size_t came_in, std::uint64_t tick) {
    Port& p = *r.port;
    const Subnet subnet = p.address->subnet();
    const bool broadcast =
        destination == limited_broadcast || (subnet.has_broadcast() && destination == subnet.broadcast());
    std::optional<Datalink::Address> to = broadcast ? Datalink::broadcast : p.arp.find(r.next_hop, tick);
    if (to) return send_frame(p, *to, Ipv4::frame_type, datagram, tick) ? Sent::sent : Sent::queue_full;
    const Resolution_queue::Added added = p.waiting.add(r.next_hop, datagram, tick, came_in);
    // Without this, advance() would not look at the queue until some other deadline came, and the
    // request would be repeated late.
    queues_due = std::min(queues_due, p.waiting.due());
    switch (added) {
    case Resolution_queue::Added::ask:
        // The first request goes out at once; repeats come from advance() when the queue is due.
        // Datagrams that merely join the wait send none.
        send_arp(p, Arp::Operation::request, Datalink::broadcast, r.next_hop, tick);
        return Sent::waiting;
    case Resolution_queue::Added::waiting:
        return Sent::waiting;
    case Resolution_queue::Added::dropped:
        break;
    }
    // Counts the datagram that found no room to wait. One refused by a full link queue is counted
    // in send_frame() instead, so neither is counted twice.
    ++p.counters.dropped;
    return Sent::no_arp_room;
}

const char* Host::why_not_sent(Sent s) {
    switch (s) {
    case Sent::sent:
    // Waiting for ARP is not a failure, so it gives the same empty text as a datagram that was
    // sent.
    case Sent::waiting:
        break;
    case Sent::no_route:
        return "no route to host";
    case Sent::no_arp_room:
        return "no room to wait for ARP";
    case Sent::queue_full:
        return "the send queue is full";
    }
    return "";
}

bool Host::send_frame(Port& p, const Datalink::Address& to, std::uint16_t type,
                      std::span<const std::uint8_t> payload, std::uint64_t tick) {
    const bool queued = p.link->send_frame(to, type, payload, tick);
    // ARP frames also pass through here, but the counters are of datagrams, so only IPv4 frames
    // move them.
    if (type == Ipv4::frame_type) ++(queued ? p.counters.datagrams_out : p.counters.dropped);
    return queued;
}

// A request asks for `target` with the target hardware address zero; a reply answers the asker.
void Host::send_arp(Port& p, Arp::Operation op, const Datalink::Address& to, Address target,
                    std::uint64_t tick) {
    const Arp::Packet packet{op, p.link->address(), p.address->address,
                             op == Arp::Operation::reply ? to : Datalink::Address{}, target};
    send_frame(p, to, Arp::frame_type, Arp::encode(packet), tick);
}

} // namespace Network
