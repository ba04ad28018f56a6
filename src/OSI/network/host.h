// host.h: a node's host stack: IPv4 with ARP, ICMP echo and UDP over the ports it gives addresses.
//
// One stack per node, whatever the node: a computer's now, a router's too. It keeps, for every
// port that has been given an address, that address, its ARP cache, the datagrams waiting for ARP
// and its counts; chooses the way out of every datagram it sends (routing.h); answers ARP requests
// and echo requests for its addresses, and TCP segments no one takes with RST; and passes what it
// does not answer itself to the node's Host_user: ICMP messages, UDP datagrams, TCP segments, datagrams that
// ARP gave up on, and datagrams for other hosts (a router's to forward, through forward()). A router's stack
// also refuses a port a subnet that overlaps another port's, so that every destination has one connected way
// out.
//
// Timing: the stack's timers, and the user's, run in each tick before anything received in that
// tick is handled (whichever comes first: the node's step or a frame), so a reply and a timer due
// in the same tick always meet in the same order. Everything sent is handed to the port with the
// tick it is sent in: an answer to a frame whose closing flag came in tick t starts in t + 1.
//
// A port's state is made when it is first given an address, a user's action; its ARP cache's table
// and its slots for datagrams waiting for ARP by their first use, once (arp_cache.h,
// resolution.h); after that nothing allocates.
#pragma once

#include "OSI/network/address.h"
#include "OSI/network/arp.h"
#include "OSI/network/arp_cache.h"
#include "OSI/network/icmp.h"
#include "OSI/network/ipv4.h"
#include "OSI/network/resolution.h"
#include "OSI/network/routing.h"
#include "OSI/transport/udp.h"
#include "OSI/transport/segment.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Datalink {
class Interface;
}

namespace Network {

// What a node puts above its host stack.
class Host_user {
public:
    // Tick `tick` begins, for the stack: the user's timers run here.
    virtual void timers(std::uint64_t tick) = 0;
    // A good ICMP message for this host that the stack did not answer itself (all but echo
    // requests), and every good UDP datagram for it.
    virtual void icmp_received(const Ipv4::Header& ip, const Icmp::Message& m, std::uint64_t tick) = 0;
    virtual void udp_received(const Ipv4::Header& ip, const Udp::Datagram& d, std::uint64_t tick) = 0;
    // The same with the port it came in on (an index into Host::ports()), for a user that serves
    // each port apart (DHCP); a port without an address passes on DHCP's client port alone.
    virtual void udp_received_on(std::size_t, const Ipv4::Header& ip, const Udp::Datagram& d,
                                 std::uint64_t tick) {
        udp_received(ip, d, tick);
    }
    // A good TCP segment to one of this host's own addresses. False when nothing took it (no TCP
    // here, or no connection nor listener for it): the stack answers it with a RST (Tcp::reset_for).
    virtual bool tcp_received(const Ipv4::Header&, const Tcp::Segment&, std::uint64_t) { return false; }
    // A datagram dropped because ARP gave up on its next hop: another host's that came in on
    // port `came_in` (an index into Host::ports()), or the host's own (Host::own).
    virtual void gave_up(std::span<const std::uint8_t> datagram, std::size_t came_in, std::uint64_t tick) = 0;
    // A good datagram for another host that came in on port `port` (an index into Host::ports()),
    // a fragment too (nothing reassembles what only passes through). A host drops it, counted; a
    // router forwards it from here.
    virtual void not_for_host(std::size_t port, const Ipv4::Decoded& d, std::uint64_t tick) = 0;
    // Port `port` was given its first address: its state is made, and the user's may be too (a
    // user's action, not a tick's).
    virtual void port_made(std::size_t) {}

protected:
    ~Host_user() = default;
};

class Host {
public:
    struct Counters {
        std::uint64_t datagrams_in = 0;  // good datagrams received, for this host or not
        std::uint64_t for_others = 0;    // of those, for other hosts (passed to not_for_host)
        std::uint64_t datagrams_out = 0; // queued on the line
        std::uint64_t bad = 0;           // IPv4 headers, ICMP and UDP checksums and lengths, ARP packets
        std::uint64_t fragments = 0;     // for this host, dropped: nothing reassembles
        std::uint64_t dropped = 0;       // no room to wait for ARP, or a full send queue
        std::uint64_t unresolved = 0;    // dropped when ARP gave up
    };
    // A port that has been given an address (it may have none now).
    struct Port {
        explicit Port(Datalink::Interface& l) : link(&l) {}
        Datalink::Interface* link;
        std::optional<Port_address> address;
        Resolution_queue waiting;
        Counters counters;
        Arp_cache arp;
    };

    // Whether two ports may have subnets that overlap: a computer's may, a router's may not.
    enum class Subnets : std::uint8_t { may_overlap, distinct };

    explicit Host(Host_user& user, Subnets subnets = Subnets::may_overlap);

    // A port's address: checked (refusal_of, and Refusal::overlapping_subnet when the subnets are
    // distinct), then set, or cleared by nullopt. A change forgets the port's ARP cache and drops
    // the datagrams waiting on it.
    Refusal set_address(Datalink::Interface& link, std::optional<Port_address> a);
    // The port's state made, without an address: a DHCP client's port, which sends and takes
    // DHCP's datagrams before it has one (RFC 2131 4.1).
    void open(Datalink::Interface& link);
    // The message shown for refusal `r` of set_address(link, a): an overlap names the port and
    // the subnet it overlaps.
    Message message(Refusal r, const Datalink::Interface& link, const Port_address& a) const;
    // Whether `hop` may be the next hop of a route: an address next_hop_refusal takes, none of this
    // host's own (Refusal::own_address), in the subnet of one of its ports (Refusal::off_subnet)
    // and neither that subnet's network nor its broadcast address.
    Refusal next_hop_check(Address hop) const;
    // The message for refusal `r` of next_hop_check(hop), naming the host's node as `node` does
    // ("computer": "10.0.2.1 is in no subnet of this computer's ports").
    Message next_hop_message(Refusal r, Address hop, const char* node) const;
    // The default route, checked (next_hop_check), or none. Nothing changes when it is refused.
    Refusal set_gateway(std::optional<Address> gateway);
    std::optional<Address> gateway() const; // the default route's next hop
    // A route through `next_hop`, replacing one to the same destination; the caller checked both.
    void add_route(const Subnet& destination, Address next_hop);
    void remove_route(const Subnet& destination);

    const Port* port(const Datalink::Interface& link) const; // nullptr: never given an address
    std::span<const std::unique_ptr<Port>> ports() const { return all; }
    const Routing_table& routes() const { return table; }
    bool has_address() const; // on any port

    // A destination is for this host when it is one of its addresses, the broadcast address of one
    // of their subnets, or 255.255.255.255.
    bool is_own(Address a) const;
    bool is_for_host(Address a) const;

    // A frame of type IPv4 or ARP that `link` accepted; valid for the call.
    void frame_received(Datalink::Interface& link, std::span<const std::uint8_t> frame, std::uint64_t tick);
    void step(std::uint64_t tick); // once a tick, from the node's step
    // True when the stack's own timers may be due in `tick`: a node whose user has no timer
    // running may leave out the step then (a frame runs the timers all the same).
    bool due(std::uint64_t tick) const { return tick >= queues_due; }

    enum class Sent : std::uint8_t {
        sent,        // on the line
        waiting,     // for ARP
        no_route,    // refused at once: nothing was sent
        no_arp_room, // dropped: no room to wait for ARP
        queue_full,  // dropped: the port's send queue is full
    };
    static bool went(Sent s) { return s == Sent::sent || s == Sent::waiting; }
    // Why a datagram that did not go was not sent: "no route to host", "no room to wait for ARP",
    // "the send queue is full"; empty for one that went.
    static const char* why_not_sent(Sent s);
    // From the address of the port it leaves by, unless `source` is given (an answer's source is
    // the address it answers for).
    Sent send_icmp(Address to, const Icmp::Message& m, std::uint64_t tick,
                   std::uint8_t ttl = Ipv4::default_ttl, std::optional<Address> source = std::nullopt);
    Sent send_udp(Address to, const Udp::Datagram& d, std::uint64_t tick);
    // Out of `link` alone, from `source` (0.0.0.0 too) to `to` in a frame to `hardware`, without
    // routing or ARP: DHCP's messages to and from a port without an address. The port is open.
    Sent send_udp_on(Datalink::Interface& link, Address source, Address to, const Datalink::Address& hardware,
                     const Udp::Datagram& d, std::uint64_t tick);
    // A TCP segment from `from`, one of this host's addresses, out the way the routing table gives.
    Sent send_tcp(Address from, Address to, const Tcp::Segment& s, std::uint64_t tick);
    // The address of the port a datagram to `to` would leave by; none without a route.
    std::optional<Address> source_for(Address to);
    // The bytes waiting in the line's queue of the port a datagram to `to` would leave by.
    std::size_t queued_toward(Address to);
    // Another host's datagram, its header as it goes on (the time to live already decreased): out
    // the way the routing table gives for its destination, as the stack's own datagrams go.
    struct Forwarded {
        Sent sent = Sent::no_route;
        std::size_t port = 0; // the one it left by, or waits on (not for no_route)
    };
    // `came_in`: the index of the port it came in on, given back if ARP gives up on it.
    Forwarded forward(std::span<const std::uint8_t> datagram, Address destination, std::size_t came_in,
                      std::uint64_t tick);
    static constexpr std::size_t own = Resolution_queue::none; // no port: a datagram of the host's own

private:
    struct Route {
        Port* port = nullptr;
        std::size_t index = 0; // of the port
        Address next_hop;
        Address source;
    };
    std::optional<Route> route(Address to);
    Sent transmit(const Route& r, const Ipv4::Fields& f, std::span<std::uint8_t> datagram,
                  std::uint64_t tick);
    Sent deliver(const Route& r, Address destination, std::span<const std::uint8_t> datagram,
                 std::size_t came_in, std::uint64_t tick);
    const Port* overlapping(const Datalink::Interface& link, const Subnet& s) const;
    bool send_frame(Port& p, const Datalink::Address& to, std::uint16_t type,
                    std::span<const std::uint8_t> payload, std::uint64_t tick);
    void send_arp(Port& p, Arp::Operation op, const Datalink::Address& to, Address target,
                  std::uint64_t tick);

    void advance(std::uint64_t tick); // the timers of `tick`, once
    void arp_received(Port& p, std::span<const std::uint8_t> packet, std::uint64_t tick);
    void ipv4_received(std::size_t index, std::span<const std::uint8_t> bytes, std::uint64_t tick);
    void icmp_received(Port& p, const Ipv4::Decoded& d, std::uint64_t tick);
    void udp_received(std::size_t index, const Ipv4::Decoded& d, std::uint64_t tick);
    void unaddressed_received(std::size_t index, std::span<const std::uint8_t> bytes, std::uint64_t tick);
    void tcp_received(Port& p, const Ipv4::Decoded& d, std::uint64_t tick);

    // What every tick reads comes first.
    Host_user& user;
    std::uint64_t advanced = ~std::uint64_t(0);   // the last tick whose timers ran
    std::uint64_t queues_due = ~std::uint64_t(0); // no port's queue is due before it
    std::vector<std::unique_ptr<Port>> all;       // in the order they were first given addresses
    Routing_table table;
    Subnets subnets;
    std::uint16_t identification = 0; // of the next datagram this node sends of its own
};
} // namespace Network
