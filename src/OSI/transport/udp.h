// udp.h: UDP datagrams (RFC 768), written and read in place.
//
// Source port, destination port, length (header and data) and a checksum over a pseudo-header
// (source and destination address, protocol 17, the length), the header and the data. Always
// sent; one that sums to zero goes as 0xFFFF, since a received 0 means none was computed. A
// received datagram is bad when it is shorter than its header, its length is under the header's
// or past the bytes that came, or its checksum is wrong; bytes past its length are ignored.
#pragma once

#include "OSI/network/address.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace Network::Udp {
constexpr std::size_t header_bytes = 8;

struct Datagram {
    std::uint16_t source_port = 0, destination_port = 0;
    std::span<const std::uint8_t> data;
};

// Writes `d` from `source` to `destination` into the front of `out`, which has room for it;
// returns its length.
std::size_t write(const Datagram& d, Address source, Address destination, std::span<std::uint8_t> out);

enum class Verdict : std::uint8_t { ok, too_short, bad_length, bad_checksum };
struct Decoded {
    Verdict verdict = Verdict::too_short;
    Datagram datagram;
};
// `bytes` is the IP payload; `source` and `destination` come from its IP header.
Decoded decode(std::span<const std::uint8_t> bytes, Address source, Address destination);
} // namespace Network::Udp
