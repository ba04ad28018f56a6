/*
 * Turns segments into bytes and back; both directions share one checksum routine. Writing fills in
 * the checksum last, over everything already laid out. Reading proves the data offset first, as
 * every later step relies on it, then walks the options, then sums the whole segment, and reports
 * the first failure as a verdict. The RST for a segment that no connection takes is built here
 * too, from that segment's own numbers.
 */
#include "OSI/transport/segment.h"

#include "OSI/network/bytes.h"
#include "OSI/network/checksum.h"

#include <algorithm>
#include <cassert>

namespace Tcp {

namespace {
using Network::get16;
using Network::get32;
using Network::put16;
using Network::put32;

constexpr std::size_t checksum_at = 16;
constexpr std::uint8_t option_end = 0, option_nop = 1, option_mss = 2;

// With the checksum field zeroed this gives the value to store; over a received segment, its field
// still filled in, an intact one gives 0.
std::uint16_t checksum_of(std::span<const std::uint8_t> segment, Network::Address source,
                          Network::Address destination) {
    Network::Checksum c;
    c.add16(std::uint16_t(source.value >> 16));
    c.add16(std::uint16_t(source.value));
    c.add16(std::uint16_t(destination.value >> 16));
    c.add16(std::uint16_t(destination.value));
    c.add16(protocol);
    c.add16(std::uint16_t(segment.size()));
    c.add(segment);
    return c.value();
}

// Reads the options between the fixed header and the data; false for a malformed list.
bool read_options(std::span<const std::uint8_t> options, Segment& s) {
    for (std::size_t i = 0; i < options.size();) {
        const std::uint8_t kind = options[i];
        if (kind == option_end) break;
        if (kind == option_nop) {
            ++i;
            continue;
        }
        if (i + 1 >= options.size()) return false;
        const std::size_t length = options[i + 1];
        // A length of 0 would leave i where it is and the loop would never end; 1 would not even
        // cover the kind and length bytes.
        if (length < 2 || i + length > options.size()) return false;
        if (kind == option_mss && length == 4) s.mss = get16(options, i + 2);
        i += length;
    }
    return true;
}
} // namespace

std::size_t size_of(const Segment& s) {
    return (s.mss ? syn_header_bytes : header_bytes) + s.data.size();
}

std::size_t write(const Segment& s, Network::Address source, Network::Address destination,
                  std::span<std::uint8_t> out) {
    const std::size_t header = s.mss ? syn_header_bytes : header_bytes;
    const std::size_t length = header + s.data.size();
    assert(out.size() >= length && length <= 0xFFFF && "No room for the segment");
    put16(out, 0, s.source_port);
    put16(out, 2, s.destination_port);
    put32(out, 4, s.seq);
    put32(out, 8, s.ack);
    // The offset counts words of 4 bytes in the upper half of the byte: 20 bytes give 0x50, 24
    // give 0x60.
    out[12] = std::uint8_t(header / 4 << 4);
    out[13] = s.flags;
    put16(out, 14, s.window);
    // The field is part of what is summed, so whatever `out` held here before must be cleared
    // first.
    put16(out, checksum_at, 0);
    put16(out, 18, 0); // urgent pointer
    if (s.mss) {
        out[20] = option_mss;
        out[21] = 4;
        put16(out, 22, *s.mss);
    }
    std::copy(s.data.begin(), s.data.end(), out.begin() + std::ptrdiff_t(header));
    put16(out, checksum_at, checksum_of(out.first(length), source, destination));
    return length;
}

Decoded decode(std::span<const std::uint8_t> bytes, Network::Address source, Network::Address destination) {
    Decoded d;
    // The verdict is still too_short, the value a Decoded starts with.
    if (bytes.size() < header_bytes) return d;
    const std::size_t offset = std::size_t(bytes[12] >> 4) * 4;
    if (offset < header_bytes || offset > bytes.size()) {
        d.verdict = Verdict::bad_offset;
        return d;
    }
    Segment& s = d.segment;
    s.source_port = get16(bytes, 0);
    s.destination_port = get16(bytes, 2);
    s.seq = get32(bytes, 4);
    s.ack = get32(bytes, 8);
    s.flags = bytes[13] & 0x3F;
    s.window = get16(bytes, 14);
    s.data = bytes.subspan(offset);
    if (!read_options(bytes.subspan(header_bytes, offset - header_bytes), s))
        d.verdict = Verdict::bad_option;
    else if (checksum_of(bytes, source, destination) != 0)
        d.verdict = Verdict::bad_checksum;
    else
        d.verdict = Verdict::ok;
    return d;
}

std::optional<Segment> reset_for(const Segment& s) {
    if (s.has(Flag::rst)) return std::nullopt;
    Segment r;
    r.source_port = s.destination_port;
    r.destination_port = s.source_port;
    if (s.has(Flag::ack)) {
        r.seq = s.ack;
        r.flags = Flag::rst;
    } else {
        // length() counts SYN and FIN as well: a bare SYN with sequence number 1000 is answered
        // with ACK 1001.
        r.ack = s.seq + s.length();
        r.flags = Flag::rst | Flag::ack;
    }
    return r;
}

} // namespace Tcp
