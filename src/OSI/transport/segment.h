// segment.h: TCP segments (RFC 9293, section 3.1), written and read in place.
//
// Sent: a header of 5 words, and of 6 on a SYN, which carries the maximum segment size option
// (kind 2, length 4); no other option, the urgent pointer 0, and the checksum over the pseudo-header
// (source and destination address, protocol 6, the segment's length), the header and the data.
// Received: a segment is bad when it is shorter than a header, its data offset is under 5 words or
// past the bytes that came, an option's length runs past the header or is under 2, or its
// checksum is wrong. Options other than the maximum segment size are skipped.
#pragma once

#include "OSI/network/address.h"
#include "OSI/transport/sequence.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace Tcp {
constexpr std::uint8_t protocol = 6; // in the IPv4 header
constexpr std::size_t header_bytes = 20;
constexpr std::size_t syn_header_bytes = 24; // with the maximum segment size option

namespace Flag {
constexpr std::uint8_t fin = 0x01, syn = 0x02, rst = 0x04, psh = 0x08, ack = 0x10, urg = 0x20;
}

struct Segment {
    std::uint16_t source_port = 0, destination_port = 0;
    Seq seq = 0, ack = 0;
    std::uint8_t flags = 0;
    std::uint16_t window = 0;
    std::optional<std::uint16_t> mss; // the option, sent only on a SYN
    std::span<const std::uint8_t> data;

    bool has(std::uint8_t f) const { return (flags & f) != 0; }
    // The sequence space it takes: its data, and one each for SYN and FIN.
    std::uint32_t length() const {
        return std::uint32_t(data.size()) + (has(Flag::syn) ? 1 : 0) + (has(Flag::fin) ? 1 : 0);
    }
};

// The bytes `s` takes on the wire.
std::size_t size_of(const Segment& s);
// Writes `s` from `source` to `destination` into the front of `out`, which has room for it
// (size_of(s)); returns its length.
std::size_t write(const Segment& s, Network::Address source, Network::Address destination,
                  std::span<std::uint8_t> out);

enum class Verdict : std::uint8_t { ok, too_short, bad_offset, bad_option, bad_checksum };
struct Decoded {
    Verdict verdict = Verdict::too_short;
    Segment segment; // its data points into the bytes decoded
};
// `bytes` is the IP payload; `source` and `destination` come from its IP header.
Decoded decode(std::span<const std::uint8_t> bytes, Network::Address source, Network::Address destination);

// The answer to a segment that finds no connection (RFC 9293, section 3.10.7.1): none to a RST;
// to one with ACK, <SEQ=SEG.ACK><CTL=RST>; otherwise <SEQ=0><ACK=SEG.SEQ+SEG.LEN><CTL=RST,ACK>.
std::optional<Segment> reset_for(const Segment& s);
} // namespace Tcp
