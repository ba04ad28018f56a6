// router.h: a router's network layer: its host stack, and the forwarding of what is not for it.
//
// A router's ports take frames to their hardware address or to broadcast; IPv4 and ARP go to the
// host stack, which answers ARP and echo requests for the router's addresses as a computer's does,
// and passes the rest on. A datagram for another host is forwarded out of the port its route gives
// (routing.h), its time to live one less, or dropped: bad, to a broadcast, out of time to live, or
// with no route. An ICMP error (RFC 792, RFC 1122) tells the source why, from the address of the
// port the datagram came in on, quoting its header as it came in and its first 8 bytes of data;
// none is sent about an ICMP error, a datagram to a broadcast, a fragment other than the first, or
// to a source no answer may go to.
//
// Timing: a datagram whose closing flag came in tick t is handed to its egress port with t, and
// starts on an idle line in t + 1.
//
// The ports' subnets do not overlap (Host::Subnets::distinct). A port's counts are made when it is
// first given an address, a user's action; after that nothing allocates.
#pragma once

#include "OSI/application/dhcp_service.h"
#include "OSI/network/host.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace Datalink {
class Interface;
}

namespace Network {
class Router final : Host_user {
public:
    // Per port. On the way in: datagrams_in, every good datagram the port took, for the router or
    // not; bad, its bad datagrams and packets, and datagrams to an address no host has (127.0.0.1,
    // say); no_route and time_exceeded. On the way out: forwarded, the datagrams of others that
    // went out of it or wait there for ARP; unreachable, datagrams ARP then gave up on, and
    // queue_full, datagrams its send queue or ARP wait had no room for (the router's own among
    // both).
    struct Counters {
        std::uint64_t datagrams_in = 0, forwarded = 0, bad = 0, no_route = 0, time_exceeded = 0,
                      unreachable = 0, queue_full = 0, other_frames = 0;
    };

    Router();
    Router(const Router&) = delete; // the stack points back at it
    Router& operator=(const Router&) = delete;

    Host& host() { return stack; }
    const Host& host() const { return stack; }
    // DHCP servers on the router's ports, each serving its own link (no relay).
    Dhcp::Service& dhcp() { return dhcp_servers; }
    const Dhcp::Service& dhcp() const { return dhcp_servers; }

    // Every whole, good frame the port's line delivered: to the port's hardware address or to
    // broadcast, IPv4 and ARP go to the host stack; other types are counted (other_frames) and
    // dropped; frames to other hardware addresses are ignored.
    void frame_received(Datalink::Interface& port, std::span<const std::uint8_t> frame, std::uint64_t tick);
    void step(std::uint64_t tick); // once a tick; next to nothing when no timer is due

    // A static route typed by the user ("10.0.2.0/24" or "0.0.0.0/0", and a next hop in the subnet
    // of one of the ports): an empty Message when taken, otherwise the refusal's text (nothing
    // changed). A destination that is a route already, connected or static, is refused ("10.0.1.0/24
    // is already a route: connected on port 22"); one inside a connected subnet, more specific, is
    // taken, and wins there (the longest prefix does).
    Message add_route(std::string_view destination, std::string_view next_hop);
    void remove_route(const Subnet& destination);

    Counters counters(const Datalink::Interface& port) const; // zeros for a port never addressed

private:
    // Host_user
    void timers(std::uint64_t) override {}
    void icmp_received(const Ipv4::Header&, const Icmp::Message&, std::uint64_t) override {}
    void udp_received(const Ipv4::Header&, const Udp::Datagram&, std::uint64_t) override {}
    void udp_received_on(std::size_t port, const Ipv4::Header& ip, const Udp::Datagram& d,
                         std::uint64_t tick) override {
        dhcp_servers.udp(port, ip, d, tick);
    }
    void gave_up(std::span<const std::uint8_t> datagram, std::size_t came_in, std::uint64_t tick) override;
    void not_for_host(std::size_t port, const Ipv4::Decoded& d, std::uint64_t tick) override;
    void port_made(std::size_t port) override;

    std::optional<std::size_t> index_of(const Datalink::Interface& port) const; // in host().ports()
    bool may_report(const Ipv4::Decoded& offending) const;
    // An ICMP error about `offending` to its source, from `source` (the address of the port the
    // error leaves by when none).
    void report(const Ipv4::Decoded& offending, std::uint8_t type, std::uint8_t code,
                std::optional<Address> source, std::uint64_t tick);

    Host stack;
    Dhcp::Service dhcp_servers{stack};
    std::vector<Counters> counts; // the router's own, by port index; the stack's are added on reading
    bool link_broadcast = false;  // the frame being handled went to the broadcast hardware address
};
} // namespace Network
