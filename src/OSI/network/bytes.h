// bytes.h: big-endian fields in packets, read and written in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Network {
inline std::uint16_t get16(std::span<const std::uint8_t> bytes, std::size_t at) {
    // No bounds are checked here: the caller guarantees that at + 1 is inside the span.
    return std::uint16_t(bytes[at] << 8 | bytes[at + 1]);
}
inline std::uint32_t get32(std::span<const std::uint8_t> bytes, std::size_t at) {
    // Widened before the shift, since a 16-bit value would be promoted to int and could overflow
    // it. Bytes C0 A8 00 01 give 0xC0A80001.
    return std::uint32_t(get16(bytes, at)) << 16 | get16(bytes, at + 2);
}
inline void put16(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = std::uint8_t(value >> 8);
    bytes[at + 1] = std::uint8_t(value);
}
inline void put32(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
    put16(bytes, at, std::uint16_t(value >> 16));
    put16(bytes, at + 2, std::uint16_t(value));
}
} // namespace Network
