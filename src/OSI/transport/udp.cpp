/*
 * Writes a datagram into a caller's buffer and reads one back as a view of the received bytes.
 * Both directions share one checksum routine: write runs it with the checksum field zeroed and
 * stores the result, decode runs it with the field as received, where an intact segment gives 0.
 */
#include "OSI/transport/udp.h"

#include "OSI/network/bytes.h"
#include "OSI/network/checksum.h"
#include "OSI/network/ipv4.h"

#include <algorithm>
#include <cassert>

namespace Network::Udp {

namespace {
constexpr std::size_t checksum_at = 6;

std::uint16_t checksum_of(std::span<const std::uint8_t> segment, Address source, Address destination) {
    Checksum c;
    c.add16(std::uint16_t(source.value >> 16));
    c.add16(std::uint16_t(source.value));
    c.add16(std::uint16_t(destination.value >> 16));
    c.add16(std::uint16_t(destination.value));
    c.add16(Ipv4::Protocol::udp);
    c.add16(std::uint16_t(segment.size()));
    c.add(segment);
    return c.value();
}
} // namespace

std::size_t write(const Datagram& d, Address source, Address destination, std::span<std::uint8_t> out) {
    const std::size_t length = header_bytes + d.data.size();
    assert(out.size() >= length && length <= 0xFFFF && "No room for the datagram");
    put16(out, 0, d.source_port);
    put16(out, 2, d.destination_port);
    put16(out, 4, std::uint16_t(length));
    // The sum below covers this field too, so bytes left in the buffer would spoil it.
    put16(out, checksum_at, 0);
    std::copy(d.data.begin(), d.data.end(), out.begin() + header_bytes);
    const std::uint16_t sum = checksum_of(out.first(length), source, destination);
    // Ones' complement counts 0xFFFF as zero too, so the swap leaves the receiver's sum at 0.
    put16(out, checksum_at, sum == 0 ? 0xFFFF : sum);
    return length;
}

Decoded decode(std::span<const std::uint8_t> bytes, Address source, Address destination) {
    Decoded d;
    // Leaves the default verdict, too_short, and an empty datagram.
    if (bytes.size() < header_bytes) return d;
    const std::size_t length = get16(bytes, 4);
    if (length < header_bytes || length > bytes.size()) {
        d.verdict = Verdict::bad_length;
        return d;
    }
    const auto segment = bytes.first(length);
    // Filled before the checksum is judged, so a bad_checksum result carries ports and data too.
    // The data still points into `bytes`: with length 13 in a 20-byte payload, it is the 5 bytes
    // from offset 8.
    d.datagram = {get16(bytes, 0), get16(bytes, 2), segment.subspan(header_bytes)};
    const bool checked = get16(bytes, checksum_at) != 0;
    d.verdict =
        checked && checksum_of(segment, source, destination) != 0 ? Verdict::bad_checksum : Verdict::ok;
    return d;
}

} // namespace Network::Udp
