// ipv4.h: the IPv4 header (RFC 791), written and read in place.
//
// Sent: version 4, a header of 5 words (no options), type of service 0, flags and fragment offset
// 0, and the header checksum. Received: a datagram is bad when it is shorter than a header, its
// version is not 4, its header length is under 5 words or past its total length, its total length
// is past the bytes that came, or its header checksum is wrong; a good one that is a fragment (more
// fragments set, or an offset) is told apart, since nothing reassembles. Options are skipped, and
// bytes past the total length ignored.
#pragma once

#include "OSI/datalink/frame.h"
#include "OSI/network/address.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Network::Ipv4 {
constexpr std::uint16_t frame_type = 0x0800;
constexpr std::size_t header_bytes = 20;                    // as sent
constexpr std::size_t max_datagram = Datalink::max_payload; // one frame's payload
constexpr std::uint8_t default_ttl = 64;                    // of what a node sends of its own

namespace Protocol {
constexpr std::uint8_t icmp = 1;
constexpr std::uint8_t tcp = 6;
constexpr std::uint8_t udp = 17;
} // namespace Protocol

using Datagram_buffer = std::array<std::uint8_t, max_datagram>;

// What a sender chooses; the rest of the header is fixed or follows from the datagram's length.
struct Fields {
    std::uint16_t identification = 0;
    std::uint8_t ttl = default_ttl;
    std::uint8_t protocol = 0;
    Address source, destination;
};

// Writes the header, checksum included, into the first header_bytes of `datagram`, whose size is
// the datagram's total length (the payload already after the header, or written later).
void write_header(const Fields& fields, std::span<std::uint8_t> datagram);

struct Header {
    std::size_t header_length = 0; // in bytes, options included
    std::uint8_t type_of_service = 0;
    std::uint16_t total_length = 0;
    std::uint16_t identification = 0;
    bool dont_fragment = false, more_fragments = false;
    std::uint16_t fragment_offset = 0; // in units of 8 bytes
    std::uint8_t ttl = 0;
    std::uint8_t protocol = 0;
    std::uint16_t checksum = 0;
    Address source, destination;

    bool is_fragment() const { return more_fragments || fragment_offset != 0; }
};

enum class Verdict : std::uint8_t {
    ok,
    too_short,         // fewer bytes than a header
    bad_version,       // not 4
    bad_header_length, // under 5 words, or past the total length
    bad_total_length,  // past the bytes that came
    bad_checksum,
    fragment, // good, but a fragment
};
constexpr bool is_bad(Verdict v) {
    return v != Verdict::ok && v != Verdict::fragment;
}

struct Decoded {
    Verdict verdict = Verdict::too_short;
    Header header;                          // read as far as the verdict allows
    std::span<const std::uint8_t> datagram; // the total length, for ok and fragment
    std::span<const std::uint8_t> payload;  // after the header, up to the total length
};
Decoded decode(std::span<const std::uint8_t> bytes);

// Rewrites the time to live of a good datagram's header in place, its checksum updated to match.
void set_ttl(std::span<std::uint8_t> datagram, std::uint8_t ttl);
} // namespace Network::Ipv4
