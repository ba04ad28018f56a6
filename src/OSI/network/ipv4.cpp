/*
 * Builds, reads and patches IPv4 headers directly in the caller's bytes, with no storage of its
 * own. What decode returns as datagram and payload are views into its input, so they last only as
 * long as that buffer. Writing sums the whole header, while a change of time to live adjusts the
 * stored checksum from the one word that changed.
 */
#include "OSI/network/ipv4.h"

#include "OSI/network/bytes.h"
#include "OSI/network/checksum.h"

#include <cassert>

namespace Network::Ipv4 {

namespace {
constexpr std::uint8_t version = 4;
constexpr std::uint16_t dont_fragment_bit = 0x4000;
constexpr std::uint16_t more_fragments_bit = 0x2000;
constexpr std::uint16_t offset_bits = 0x1FFF;
constexpr std::size_t checksum_at = 10;
} // namespace

void write_header(const Fields& f, std::span<std::uint8_t> datagram) {
    assert(datagram.size() >= header_bytes && datagram.size() <= max_datagram && "Not a datagram's length");
    // 4 << 4 | 20 / 4 gives 0x45: the low half counts the header in 4-byte words.
    datagram[0] = std::uint8_t(version << 4 | header_bytes / 4);
    datagram[1] = 0; // type of service
    put16(datagram, 2, std::uint16_t(datagram.size()));
    put16(datagram, 4, f.identification);
    put16(datagram, 6, 0); // flags and fragment offset
    datagram[8] = f.ttl;
    datagram[9] = f.protocol;
    // The sum covers its own field, so that must be zero first: the buffer may hold old bytes.
    put16(datagram, checksum_at, 0);
    put32(datagram, 12, f.source.value);
    put32(datagram, 16, f.destination.value);
    put16(datagram, checksum_at, checksum(datagram.first(header_bytes)));
}

Decoded decode(std::span<const std::uint8_t> bytes) {
    Decoded d;
    if (bytes.size() < header_bytes) return d;
    Header& h = d.header;
    // At most 15 * 4 = 60, but possibly under 20 or past the input, so it is not used as a length
    // until checked below.
    h.header_length = std::size_t(bytes[0] & 0x0F) * 4;
    h.type_of_service = bytes[1];
    h.total_length = get16(bytes, 2);
    h.identification = get16(bytes, 4);
    const std::uint16_t flags = get16(bytes, 6);
    h.dont_fragment = flags & dont_fragment_bit;
    h.more_fragments = flags & more_fragments_bit;
    h.fragment_offset = flags & offset_bits;
    h.ttl = bytes[8];
    h.protocol = bytes[9];
    h.checksum = get16(bytes, checksum_at);
    h.source.value = get32(bytes, 12);
    h.destination.value = get32(bytes, 16);

    // The order matters: once header_length <= total_length <= bytes.size() holds,
    // first(header_length) is in range. Summed with its stored checksum, an intact header gives 0.
    if (bytes[0] >> 4 != version)
        d.verdict = Verdict::bad_version;
    else if (h.header_length < header_bytes || h.header_length > h.total_length)
        d.verdict = Verdict::bad_header_length;
    else if (h.total_length > bytes.size())
        d.verdict = Verdict::bad_total_length;
    else if (checksum(bytes.first(h.header_length)) != 0)
        d.verdict = Verdict::bad_checksum;
    else
        d.verdict = h.is_fragment() ? Verdict::fragment : Verdict::ok;
    if (is_bad(d.verdict)) return d;
    d.datagram = bytes.first(h.total_length);
    d.payload = d.datagram.subspan(h.header_length);
    return d;
}

void set_ttl(std::span<std::uint8_t> datagram, std::uint8_t ttl) {
    constexpr std::size_t ttl_at = 8; // the high byte of the word with the protocol
    const std::uint16_t before = get16(datagram, ttl_at);
    // The checksum works on 16-bit words, so the protocol byte goes along unchanged: ttl 63 with
    // protocol 17 makes 0x3F11.
    const std::uint16_t after = std::uint16_t(ttl << 8 | datagram[ttl_at + 1]);
    put16(datagram, ttl_at, after);
    put16(datagram, checksum_at, updated_checksum(get16(datagram, checksum_at), before, after));
}

} // namespace Network::Ipv4
