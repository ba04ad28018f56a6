// icmp.h: ICMP messages (RFC 792), written and read in place.
//
// Every message is a type, a code, a checksum over the whole message, four bytes whose meaning
// the type gives, and a body. An echo request or reply puts its identifier and sequence number in
// those four bytes and its data in the body; an error message (destination unreachable, time
// exceeded) leaves them zero and quotes the offending datagram's IP header and the first 8 bytes
// of its data in the body.
#pragma once

#include "OSI/network/ipv4.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace Network::Icmp {
constexpr std::size_t header_bytes = 8;

namespace Type {
constexpr std::uint8_t echo_reply = 0;
constexpr std::uint8_t destination_unreachable = 3;
constexpr std::uint8_t source_quench = 4; // never sent here, but an error all the same
constexpr std::uint8_t redirect = 5;      // the same
constexpr std::uint8_t echo_request = 8;
constexpr std::uint8_t time_exceeded = 11;
constexpr std::uint8_t parameter_problem = 12; // the same
} // namespace Type
namespace Code {
constexpr std::uint8_t net_unreachable = 0;  // of destination unreachable
constexpr std::uint8_t host_unreachable = 1; // of destination unreachable
constexpr std::uint8_t port_unreachable = 3; // of destination unreachable: no one listens there
constexpr std::uint8_t ttl_exceeded = 0;     // of time exceeded: in transit
} // namespace Code

// How much of the offending datagram an error quotes past its IP header.
constexpr std::size_t quoted_data_bytes = 8;

struct Message {
    std::uint8_t type = 0, code = 0;
    std::uint32_t rest = 0; // the four bytes after the checksum
    std::span<const std::uint8_t> body;
};

// Writes `m` with its checksum into the front of `out`, which has room for it; returns its length.
std::size_t write(const Message& m, std::span<std::uint8_t> out);

enum class Verdict : std::uint8_t { ok, too_short, bad_checksum };
struct Decoded {
    Verdict verdict = Verdict::too_short;
    Message message;
};
Decoded decode(std::span<const std::uint8_t> bytes);

// The types that report an error about a datagram, and quote it: no error is sent about them.
constexpr bool is_error(std::uint8_t type) {
    return type == Type::destination_unreachable || type == Type::source_quench || type == Type::redirect ||
           type == Type::time_exceeded || type == Type::parameter_problem;
}
// True when `d`, a whole datagram or a first fragment, carries an ICMP error (its type byte says
// so, whatever its checksum).
bool carries_error(const Ipv4::Decoded& d);

// The datagram an error quotes: its IP header as it came in (options included) and what the
// error kept of its data, up to quoted_data_bytes. Nullopt when the body quotes no IPv4 header.
struct Quoted {
    Ipv4::Header header;
    std::span<const std::uint8_t> data;
};
std::optional<Quoted> quoted(const Message& error);
// What an error about `offending` (a good datagram) quotes of it: its header and the first
// quoted_data_bytes of its data, or all of them when it has fewer.
std::span<const std::uint8_t> quote(const Ipv4::Decoded& offending);

// The four bytes of an echo request or reply.
constexpr std::uint32_t echo_rest(std::uint16_t identifier, std::uint16_t sequence) {
    return std::uint32_t(identifier) << 16 | sequence;
}
constexpr std::uint16_t identifier(const Message& m) {
    return std::uint16_t(m.rest >> 16);
}
constexpr std::uint16_t sequence(const Message& m) {
    return std::uint16_t(m.rest);
}
} // namespace Network::Icmp
