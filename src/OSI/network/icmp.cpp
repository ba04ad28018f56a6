/*
 * Writes an ICMP message into a caller's buffer and parses one back. A decoded body is a view into
 * the input bytes, so it lives only as long as they do.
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
    // Zeroed first because the sum below covers this field too.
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
    d.verdict = checksum(bytes) == 0 ? Verdict::ok : Verdict::bad_checksum;
    return d;
}

} // namespace Network::Icmp
