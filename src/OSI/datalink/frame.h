// frame.h: the frame and how it goes on the wire.
//
// A frame is, in order: destination address (6 bytes), source address (6), type (2, big-endian),
// payload (0 to 1500 bytes) and the frame check sequence (4): CRC-32 over destination..payload,
// least significant byte first. On the wire the flag byte 0x7E opens and closes every frame;
// inside, 0x7E and 0x7D go as 0x7D followed by the byte XOR 0x20. Each wire byte then takes the
// line code's ten ticks.
//
// Pure and allocation-free: frames are built into and read from caller-owned fixed buffers.
#pragma once

#include "OSI/datalink/address.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Datalink {
constexpr std::size_t header_bytes = 14;
constexpr std::size_t check_bytes = 4;
constexpr std::size_t max_payload = 1500;
constexpr std::size_t min_frame_bytes = header_bytes + check_bytes;
constexpr std::size_t max_frame_bytes = header_bytes + max_payload + check_bytes;

constexpr std::uint16_t type_text = 0x88B5; // the text a user sends

constexpr std::uint8_t flag = 0x7E;
constexpr std::uint8_t escape = 0x7D;
constexpr std::uint8_t escape_xor = 0x20;
// The most a frame takes on the wire: every byte escaped, and the two flags.
constexpr std::size_t max_wire_bytes = 2 * max_frame_bytes + 2;

using Frame_buffer = std::array<std::uint8_t, max_frame_bytes>;
using Wire_buffer = std::array<std::uint8_t, max_wire_bytes>;

// A frame's bytes, check sequence included, read in place.
class Frame_view {
public:
    explicit Frame_view(std::span<const std::uint8_t> frame); // at least min_frame_bytes

    Address destination() const;
    Address source() const;
    std::uint16_t type() const;
    std::span<const std::uint8_t> payload() const;
    std::span<const std::uint8_t> bytes() const { return all; }

private:
    std::span<const std::uint8_t> all;
};

// Builds a whole frame, check sequence included, into `out`; returns its length. `payload` holds
// at most max_payload bytes.
std::size_t build_frame(const Address& destination, const Address& source, std::uint16_t type,
                        std::span<const std::uint8_t> payload, Frame_buffer& out);

// True when the last four bytes are the check sequence of the others.
bool check_sequence_ok(std::span<const std::uint8_t> frame);

// The wire bytes of `frame`: flag, stuffed bytes, flag. Returns how many went into `out`.
std::size_t stuff(std::span<const std::uint8_t> frame, Wire_buffer& out);
} // namespace Datalink
