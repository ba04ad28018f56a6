// checksum.h: the internet checksum (RFC 1071), as IPv4, ICMP and UDP use it.
//
// The one's complement of the one's complement sum of the bytes taken as big-endian 16-bit words,
// an odd last byte padded with a zero. A Checksum adds its bytes in pieces of any length (a
// pseudo-header, then a header, then data), as if they were one run. Bytes that hold their own
// checksum field sum to a checksum of 0.
#pragma once

#include <cstdint>
#include <span>

namespace Network {
class Checksum {
public:
    void add(std::span<const std::uint8_t> bytes);
    void add16(std::uint16_t word); // two bytes, high first
    std::uint16_t value() const;

private:
    std::uint64_t sum = 0;
    bool odd = false; // an odd count of bytes so far: the next byte is a low one
};

std::uint16_t checksum(std::span<const std::uint8_t> bytes);
// The checksum of bytes of which one 16-bit word changed from `old_word` to `new_word`, from
// their checksum before, without summing them again (RFC 1624: ~(~checksum + ~old_word + new_word)).
std::uint16_t updated_checksum(std::uint16_t checksum, std::uint16_t old_word, std::uint16_t new_word);
} // namespace Network
