// trace_route.h: the routers on the way to a destination, and its lines as traceroute prints them.
//
// Echo requests to the destination with times to live 1, 2, 3 ... max_hops, one at a time, each
// when the one before was settled (echo_probe.h): the router where a request's time runs out
// answers with time exceeded, and so tells its address. First "traceroute to 10.0.2.2, 16 hops
// max", then a line per hop: "1  10.0.1.1  842 ticks" (the answer's source and the round trip),
// "3  *" when nothing came in time. The trace ends at the hop that answers with an echo reply, at
// one that answers destination unreachable ("2  10.0.1.1  842 ticks !N" for net, "!H" for host),
// when ARP gives up on the first hop ("1  * !H"), at a request the host could not send ("2  request
// not sent: no room to wait for ARP"), or after max_hops. A destination with no route gets "no
// route to host" and nothing is sent. Driven by the host's events, which the node passes on.
#pragma once

#include "OSI/application/echo_probe.h"
#include "OSI/application/lines.h"

#include <cstdint>
#include <optional>
#include <span>

namespace Network {
class Trace_route {
public:
    static constexpr std::uint8_t max_hops = 16;

    // Starts afresh (lines cleared, a trace still running forgotten), with requests carrying
    // `identifier`; their sequence is their hop.
    void start(Host& host, Address to, std::uint16_t identifier, std::uint64_t tick);
    void stop(); // the lines kept; an answer to the request out is not awaited
    bool running() const { return active; }
    // The tick by which the request out is settled at the latest (it times out then); none when
    // no request is out.
    std::optional<std::uint64_t> settled_by() const {
        return active && probe.out() ? std::optional(probe.times_out_at()) : std::nullopt;
    }
    const Lines& lines() const { return text; }

    // The host's events.
    void timers(Host& host, std::uint64_t tick);
    void icmp(Host& host, const Ipv4::Header& ip, const Icmp::Message& m, std::uint64_t tick);
    void gave_up(Host& host, std::span<const std::uint8_t> datagram, std::uint64_t tick);

private:
    void settled(Host& host, const std::optional<Echo_probe::Outcome>& o, std::uint64_t tick);
    void send_next(Host& host, std::uint64_t tick);

    bool active = false; // with the probe, first: read on every tick
    Echo_probe probe;
    Address destination;
    std::uint16_t identifier = 0;
    std::uint8_t hop = 0; // of the request out: its time to live
    Lines text;
};
} // namespace Network
