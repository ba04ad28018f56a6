// ping.h: echo requests to one destination (four at first), and their lines as ping prints them.
//
// Each request goes out when the one before was settled (echo_probe.h); a line tells how:
// "reply from 10.0.0.2: seq=1 ttl=64 time=1234 ticks", "request timed out", "destination host
// unreachable" (ARP found no next hop here), or a router's error, "destination net unreachable
// (from 10.0.1.1)", "destination host unreachable (from 10.0.1.1)", "time to live exceeded (from
// 10.0.1.1)"; all but replies are lost. After the last, the summary: "4 sent, 4 received, 0%
// loss, min/avg/max 1200/1234/1260 ticks" (without the times when none came back). A destination
// with no route gets "no route to host" and nothing is sent. A request the host could not send
// ("request not sent: no room to wait for ARP", "request not sent: the send queue is full") is
// not counted, and ends the ping, with the summary of those sent before it. Driven by the host's
// events, which the node passes on.
#pragma once

#include "OSI/application/echo_probe.h"
#include "OSI/application/lines.h"

#include <cstdint>
#include <optional>
#include <span>

namespace Network {
class Ping {
public:
    static constexpr std::uint16_t count = 4; // requests, unless the start says otherwise

    // Starts afresh (lines cleared, a ping still running forgotten), with `requests` requests (at
    // least one) carrying `identifier`.
    void start(Host& host, Address to, std::uint16_t identifier, std::uint64_t tick,
               std::uint16_t requests = count);
    void stop(); // the lines kept; a reply to the request out is not awaited
    bool running() const { return active; }
    // The tick by which the request out is settled at the latest (it times out then); none when
    // no request is out.
    std::optional<std::uint64_t> settled_by() const {
        return active && probe.out() ? std::optional(probe.times_out_at()) : std::nullopt;
    }
    const Lines& lines() const { return text; }
    std::uint16_t replies() const { return received; } // of the last start

    // The host's events.
    void timers(Host& host, std::uint64_t tick);
    void icmp(Host& host, const Ipv4::Header& ip, const Icmp::Message& m, std::uint64_t tick);
    void gave_up(Host& host, std::span<const std::uint8_t> datagram, std::uint64_t tick);

private:
    void settled(Host& host, const std::optional<Echo_probe::Outcome>& o, std::uint64_t tick);
    void send_next(Host& host, std::uint64_t tick);
    void summary();

    bool active = false; // with the probe, first: read on every tick
    Echo_probe probe;
    Address destination;
    std::uint16_t identifier = 0;
    std::uint16_t requests = count;
    std::uint16_t sent = 0, received = 0;
    std::uint64_t min = 0, max = 0, total = 0; // round trips of the replies
    Lines text;
};
} // namespace Network
