/*
 * Writes and reads ICMP messages in buffers the caller owns; decoded messages and quotes are spans
 * into the input, so those bytes must outlive them.
 */
#include "OSI/network/icmp.h"

#include "OSI/network/bytes.h"
#include "OSI/network/checksum.h"

#include <algorithm>
#include <cassert>

namespace Network::Icmp {

std::size_t write(const Message& m, std::span<std::uint8_t> out) {
    const std::size_t length = header_bytes + m.body.size();
    assert(out.size() >= length && "No room for the message");
    out[0] = m.type;
    out[1] = m.code;
    // The checksum is computed with its own field zero, so stale bytes in `out` must be cleared
    // first.
    put16(out, 2, 0);
    put32(out, 4, m.rest);
    std::copy(m.body.begin(), m.body.end(), out.begin() + header_bytes);
    put16(out, 2, checksum(out.first(length)));
    return length;
}

Decoded decode(std::span<const std::uint8_t> bytes) {
    Decoded d;
    if (bytes.size() < header_bytes) return d;
    d.message = {bytes[0], bytes[1], get32(bytes, 4), bytes.subspan(header_bytes)};
    // Summing over the stored checksum too gives 0 for an intact message; `message` is filled
    // either way, so check the verdict first.
    d.verdict = checksum(bytes) == 0 ? Verdict::ok : Verdict::bad_checksum;
    return d;
}

bool carries_error(const Ipv4::Decoded& d) {
    return d.header.protocol == Ipv4::Protocol::icmp && !d.payload.empty() && is_error(d.payload[0]);
}

std::optional<Quoted> quoted(const Message& error) {
    const std::span<const std::uint8_t> body = error.body;
    const Ipv4::Decoded d = Ipv4::decode(body);
    // Its total length is past what was quoted, and its checksum may be wrong: that may be why.
    if (d.verdict == Ipv4::Verdict::too_short || d.verdict == Ipv4::Verdict::bad_version) return std::nullopt;
    const std::size_t length = d.header.header_length;
    // Other failed verdicts get this far, so the length is checked before subspan, which is
    // undefined past the end.
    if (length < Ipv4::header_bytes || length > body.size()) return std::nullopt;
    const std::span<const std::uint8_t> data = body.subspan(length);
    return Quoted{d.header, data.first(std::min(data.size(), quoted_data_bytes))};
}

std::span<const std::uint8_t> quote(const Ipv4::Decoded& offending) {
    // A 20-byte header gives 28 bytes; a shorter datagram is quoted whole.
    const std::size_t length = offending.header.header_length + quoted_data_bytes;
    return offending.datagram.first(std::min(offending.datagram.size(), length));
}

} // namespace Network::Icmp
