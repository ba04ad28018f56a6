// echo_probe.h: one echo request out at a time, and what became of it.
//
// The core of a ping, and of a trace route (which sends its requests with growing times to live):
// a request goes out with 32 bytes of data; it is settled by the echo reply with its identifier
// and sequence, by an ICMP error that quotes it (a router's: net or host unreachable, time to live
// exceeded), by `timeout` ticks without either, or by ARP giving up on its next hop. The round
// trip runs from the tick the request was handed to the stack to the tick the answer's closing
// flag arrived.
#pragma once

#include "OSI/network/address.h"
#include "OSI/network/host.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace Network {
class Echo_probe {
public:
    static constexpr std::uint64_t timeout = 100'000;
    static constexpr std::size_t data_bytes = 32;

    struct Outcome {
        enum class Kind : std::uint8_t {
            reply,
            timed_out,
            unreachable, // ARP gave up on the next hop here
            // ICMP errors from `from`
            net_unreachable,
            host_unreachable,
            ttl_exceeded,
        } kind = Kind::reply;
        std::uint16_t sequence = 0;
        Address from;         // of a reply or an error
        std::uint8_t ttl = 0; // of a reply or an error
        std::uint64_t round_trip = 0;
    };

    // Sends request `sequence` to `to`, forgetting one still out. Unless the host did not send it
    // (no route, no room: Host::went), it is out until settled.
    Host::Sent send(Host& host, Address to, std::uint16_t identifier, std::uint16_t sequence,
                    std::uint8_t ttl, std::uint64_t tick);
    bool out() const { return waiting; }
    std::uint64_t times_out_at() const { return sent_at + timeout; } // of the request out
    void cancel() { waiting = false; }

    // The host's events; each gives the outcome when it settles the request out.
    std::optional<Outcome> timers(std::uint64_t tick);
    std::optional<Outcome> icmp(const Ipv4::Header& ip, const Icmp::Message& m, std::uint64_t tick);
    std::optional<Outcome> gave_up(std::span<const std::uint8_t> datagram);

private:
    std::optional<Outcome> settle(Outcome o);
    // Whether ICMP `bytes` (a message, or the first bytes an error quotes of one) begin the
    // request out.
    bool is_request(std::span<const std::uint8_t> bytes) const;

    bool waiting = false;
    std::uint16_t identifier = 0, sequence = 0;
    std::uint64_t sent_at = 0;
};
} // namespace Network
