// arp.h: ARP packets (RFC 826) for IPv4 over our frames.
//
// Hardware type 1, protocol 0x0800, lengths 6 and 4; a request (1) goes to broadcast with the
// target hardware address zero, a reply (2) to the asker alone. A packet is its 28 bytes, unpadded:
// our frames have no minimum length. Bytes after them are ignored.
#pragma once

#include "OSI/datalink/address.h"
#include "OSI/network/address.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace Network::Arp {
constexpr std::uint16_t frame_type = 0x0806;
constexpr std::size_t packet_bytes = 28;

enum class Operation : std::uint16_t { request = 1, reply = 2 };

struct Packet {
    Operation operation = Operation::request;
    Datalink::Address sender_hardware{};
    Address sender;
    Datalink::Address target_hardware{};
    Address target;
};

std::array<std::uint8_t, packet_bytes> encode(const Packet& p);
// Nothing for a packet that is short, or not of Ethernet and IPv4 with their lengths, or neither a
// request nor a reply.
std::optional<Packet> decode(std::span<const std::uint8_t> bytes);
} // namespace Network::Arp
