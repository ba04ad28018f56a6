/*
 * Follows a single echo request from send to its one outcome. send notes the identifier, sequence
 * and tick, and the three event methods compare what they are given with these. The first to match
 * goes through settle, which ends the wait, so later events for the same request yield nothing.
 */
#include "OSI/network/echo_probe.h"

#include <array>

namespace Network {

namespace {
// The data of every request, as a well-known ping fills it.
constexpr std::array<std::uint8_t, Echo_probe::data_bytes> data = [] {
    std::array<std::uint8_t, Echo_probe::data_bytes> d{};
    // The letters a to w, then from a again: the 32 bytes end in i.
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = std::uint8_t('a' + i % 23);
    return d;
}();
} // namespace

Host::Sent Echo_probe::send(Host& host, Address to, std::uint16_t t_identifier, std::uint16_t t_sequence,
                            std::uint8_t ttl, std::uint64_t tick) {
    identifier = t_identifier;
    sequence = t_sequence;
    sent_at = tick;
    const Icmp::Message request{Icmp::Type::echo_request, 0, Icmp::echo_rest(identifier, sequence), data};
    const Host::Sent sent = host.send_icmp(to, request, tick, ttl);
    // A dropped request still counts as out and is left to the timeout.
    waiting = sent != Host::Sent::no_route;
    return sent;
}

std::optional<Echo_probe::Outcome> Echo_probe::settle(Outcome o) {
    waiting = false;
    o.sequence = sequence;
    return o;
}

std::optional<Echo_probe::Outcome> Echo_probe::timers(std::uint64_t tick) {
    // A request sent at tick 500 times out at tick 100500; a reply handled after this in the same
    // tick finds nothing waiting.
    if (!waiting || tick < sent_at + timeout) return std::nullopt;
    Outcome o;
    o.kind = Outcome::Kind::timed_out;
    return settle(o);
}

std::optional<Echo_probe::Outcome> Echo_probe::icmp(const Ipv4::Header& ip, const Icmp::Message& m,
                                                    std::uint64_t tick) {
    if (!waiting || m.type != Icmp::Type::echo_reply || Icmp::identifier(m) != identifier ||
        Icmp::sequence(m) != sequence)
        return std::nullopt;
    // The sequence is left 0 here, as settle fills it in.
    return settle({Outcome::Kind::reply, 0, ip.source, ip.ttl, tick - sent_at});
}

std::optional<Echo_probe::Outcome> Echo_probe::gave_up(std::span<const std::uint8_t> datagram) {
    if (!waiting) return std::nullopt;
    // The datagram may be another one that the host sent, so it is decoded and its identifier and
    // sequence compared before it settles the request.
    const Ipv4::Decoded d = Ipv4::decode(datagram);
    if (d.verdict != Ipv4::Verdict::ok || d.header.protocol != Ipv4::Protocol::icmp) return std::nullopt;
    const Icmp::Decoded m = Icmp::decode(d.payload);
    if (m.message.type != Icmp::Type::echo_request || Icmp::identifier(m.message) != identifier ||
        Icmp::sequence(m.message) != sequence)
        return std::nullopt;
    Outcome o;
    o.kind = Outcome::Kind::unreachable;
    return settle(o);
}

} // namespace Network
