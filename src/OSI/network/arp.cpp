/*
 * Turns an ARP packet into its bytes for the wire and back, each field at a fixed offset and every
 * number big-endian through the helpers of bytes.h. Both directions share the constants below, so
 * what encode writes decode accepts, as long as the operation is a request or a reply.
 */
#include "OSI/network/arp.h"

#include "OSI/network/bytes.h"
#include "OSI/network/ipv4.h"

#include <algorithm>

namespace Network::Arp {

namespace {
constexpr std::uint16_t ethernet = 1;
constexpr std::uint8_t hardware_length = 6;
constexpr std::uint8_t protocol_length = 4;
} // namespace

std::array<std::uint8_t, packet_bytes> encode(const Packet& p) {
    std::array<std::uint8_t, packet_bytes> bytes{};
    put16(bytes, 0, ethernet);
    put16(bytes, 2, Ipv4::frame_type);
    bytes[4] = hardware_length;
    bytes[5] = protocol_length;
    put16(bytes, 6, std::uint16_t(p.operation));
    std::copy(p.sender_hardware.begin(), p.sender_hardware.end(), bytes.begin() + 8);
    put32(bytes, 14, p.sender.value);
    std::copy(p.target_hardware.begin(), p.target_hardware.end(), bytes.begin() + 18);
    put32(bytes, 24, p.target.value);
    return bytes;
}

std::optional<Packet> decode(std::span<const std::uint8_t> bytes) {
    // The length is checked first: the reads below are at fixed offsets, the last ending at byte
    // 27, and none is checked on its own.
    if (bytes.size() < packet_bytes) return std::nullopt;
    if (get16(bytes, 0) != ethernet || get16(bytes, 2) != Ipv4::frame_type || bytes[4] != hardware_length ||
        bytes[5] != protocol_length)
        return std::nullopt;
    const std::uint16_t operation = get16(bytes, 6);
    // Compared as a plain number before the cast, so that a decoded Operation has one of the named
    // values.
    if (operation != std::uint16_t(Operation::request) && operation != std::uint16_t(Operation::reply))
        return std::nullopt;
    Packet p;
    p.operation = Operation(operation);
    std::copy_n(bytes.begin() + 8, 6, p.sender_hardware.begin());
    p.sender.value = get32(bytes, 14);
    std::copy_n(bytes.begin() + 18, 6, p.target_hardware.begin());
    p.target.value = get32(bytes, 24);
    return p;
}

} // namespace Network::Arp
