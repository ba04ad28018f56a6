// dhcp_message.h: DHCP messages (RFC 2131) and the options this host speaks (RFC 2132), written
// and read in place.
//
// The fixed part of BOOTP (op, htype 1, hlen 6, hops, xid, secs, flags, ciaddr, yiaddr, siaddr,
// giaddr, chaddr, sname, file), the magic cookie 99.130.83.99, then options as code, length and
// value, ended by 255. Written: the options a field holds, in code order, padded to the 300 bytes
// BOOTP relays expect (RFC 1542 2.1). Read: pads skipped, unknown options skipped, the sname and
// file fields read for options too when option 52 says they hold some; a message is bad when it
// is shorter than the fixed part, is no Ethernet-sized hardware's (htype 1, hlen 6), lacks the
// cookie, has an option that runs past its field or a length its code does not allow, or has no
// message type (option 53). The lease times count ticks where the RFC counts seconds.
#pragma once

#include "OSI/datalink/address.h"
#include "OSI/network/address.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace Network::Dhcp {
constexpr std::uint16_t server_port = 67, client_port = 68;
constexpr std::uint32_t magic_cookie = 0x63825363;
constexpr std::size_t fixed_bytes = 236; // op .. file
constexpr std::size_t min_bytes = 300;   // as written, with the cookie and padded options
constexpr std::size_t max_bytes =
    576 - 28; // what every host takes (RFC 2131 2), the IPv4 and UDP headers aside
constexpr std::uint32_t infinite = 0xFFFFFFFF; // a lease that never ends

enum class Op : std::uint8_t { request = 1, reply = 2 }; // BOOTREQUEST, BOOTREPLY
enum class Type : std::uint8_t { discover = 1, offer, request, decline, ack, nak, release, inform };

namespace Option {
constexpr std::uint8_t pad = 0, subnet_mask = 1, router = 3, dns_server = 6, requested_address = 50,
                       lease_time = 51, overload = 52, message_type = 53, server_id = 54, parameter_list = 55,
                       message = 56, max_size = 57, renewal_time = 58, rebinding_time = 59, end = 255;
}

struct Message {
    Op op = Op::request;
    std::uint32_t xid = 0;
    std::uint16_t secs = 0;
    bool broadcast = false; // the flags' broadcast bit: answer me by broadcast
    Address ciaddr, yiaddr, siaddr, giaddr;
    Datalink::Address chaddr{};

    // Options; an empty one is not written.
    Type type = Type::discover;
    std::optional<Address> subnet_mask, router, dns_server, requested_address, server_id;
    std::optional<std::uint32_t> lease_time, renewal_time, rebinding_time;
    std::array<std::uint8_t, 8> parameters{}; // option 55, the first parameter_count codes
    std::size_t parameter_count = 0;
};

// Writes `m` into the front of `out` (at least max_bytes); returns its length.
std::size_t write(const Message& m, std::span<std::uint8_t> out);

enum class Verdict : std::uint8_t {
    ok,
    too_short,    // shorter than the fixed part and the cookie
    bad_op,       // neither request nor reply
    bad_hardware, // not htype 1 with hlen 6
    no_cookie,
    bad_option, // running past its field, or of a length its code does not allow
    no_type,    // no option 53, or one that names no type: BOOTP, not DHCP
};
struct Decoded {
    Verdict verdict = Verdict::too_short;
    Message message; // read as far as the verdict allows
};
Decoded decode(std::span<const std::uint8_t> bytes);
} // namespace Network::Dhcp
