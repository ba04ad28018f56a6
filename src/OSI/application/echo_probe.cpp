/*
 * Sends one ICMP echo request and matches later events against it. send() records the identifier,
 * sequence and tick, and sets `waiting` when the host took the request; timers(), icmp() and
 * gave_up() return nothing unless a request is out and the event concerns it. All three finish
 * through settle(), which clears `waiting`, so a request gives at most one outcome.
 */
#include "OSI/application/echo_probe.h"

#include "OSI/network/bytes.h"

#include <array>

namespace Network {

namespace {
// The data of every request, as a well-known ping fills it.
constexpr std::array<std::uint8_t, Echo_probe::data_bytes> data = [] {
    std::array<std::uint8_t, Echo_probe::data_bytes> d{};
    // Letters a to w, then again from a: byte 22 is 'w', byte 23 is 'a' and the last, byte 31, is
    // 'i'.
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = std::uint8_t('a' + i % 23);
    return d;
}();

using Kind = Echo_probe::Outcome::Kind;

// What an error tells of the datagram it quotes, when it is one a probe is settled by.
std::optional<Kind> error_kind(const Icmp::Message& m) {
    if (m.type == Icmp::Type::destination_unreachable && m.code == Icmp::Code::net_unreachable)
        return Kind::net_unreachable;
    if (m.type == Icmp::Type::destination_unreachable && m.code == Icmp::Code::host_unreachable)
        return Kind::host_unreachable;
    if (m.type == Icmp::Type::time_exceeded && m.code == Icmp::Code::ttl_exceeded) return Kind::ttl_exceeded;
    // Other errors, such as port unreachable, settle nothing, and the probe runs on to its reply
    // or its timeout.
    return std::nullopt;
}
} // namespace

Host::Sent Echo_probe::send(Host& host, Address to, std::uint16_t t_identifier, std::uint16_t t_sequence,
                            std::uint8_t ttl, std::uint64_t tick) {
    identifier = t_identifier;
    sequence = t_sequence;
    sent_at = tick;
    const Icmp::Message request{Icmp::Type::echo_request, 0, Icmp::echo_rest(identifier, sequence), data};
    const Host::Sent sent = host.send_icmp(to, request, tick, ttl);
    waiting = Host::went(sent);
    return sent;
}

bool Echo_probe::is_request(std::span<const std::uint8_t> bytes) const {
    // The size is tested first, since an error may quote too little to hold the identifier at byte
    // 4 and the sequence at byte 6.
    return bytes.size() >= Icmp::header_bytes && bytes[0] == Icmp::Type::echo_request &&
           get16(bytes, 4) == identifier && get16(bytes, 6) == sequence;
}

std::optional<Echo_probe::Outcome> Echo_probe::settle(Outcome o) {
    waiting = false;
    o.sequence = sequence;
    return o;
}

std::optional<Echo_probe::Outcome> Echo_probe::timers(std::uint64_t tick) {
    if (!waiting || tick < sent_at + timeout) return std::nullopt;
    Outcome o;
    o.kind = Kind::timed_out;
    return settle(o);
}

std::optional<Echo_probe::Outcome> Echo_probe::icmp(const Ipv4::Header& ip, const Icmp::Message& m,
                                                    std::uint64_t tick) {
    if (!waiting) return std::nullopt;
    if (m.type == Icmp::Type::echo_reply) {
        if (Icmp::identifier(m) != identifier || Icmp::sequence(m) != sequence) return std::nullopt;
        return settle({Kind::reply, 0, ip.source, ip.ttl, tick - sent_at});
    }
    const std::optional<Kind> kind = error_kind(m);
    if (!kind) return std::nullopt;
    const std::optional<Icmp::Quoted> q = Icmp::quoted(m);
    if (!q || q->header.protocol != Ipv4::Protocol::icmp || !is_request(q->data)) return std::nullopt;
    // `ip` is the error's own header, not the quoted one, so `from` is whoever sent the error,
    // such as a router on the way, and not the address pinged.
    return settle({*kind, 0, ip.source, ip.ttl, tick - sent_at});
}

std::optional<Echo_probe::Outcome> Echo_probe::gave_up(std::span<const std::uint8_t> datagram) {
    if (!waiting) return std::nullopt;
    const Ipv4::Decoded d = Ipv4::decode(datagram);
    if (d.verdict != Ipv4::Verdict::ok || d.header.protocol != Ipv4::Protocol::icmp || !is_request(d.payload))
        return std::nullopt;
    // No answer came, so sender, time to live and round trip keep their defaults.
    Outcome o;
    o.kind = Kind::unreachable;
    return settle(o);
}

} // namespace Network
