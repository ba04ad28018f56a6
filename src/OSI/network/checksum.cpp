/*
 * Sums bytes as 16-bit words in a wide accumulator and folds the carries back in only when the
 * result is read.
 */
#include "OSI/network/checksum.h"

namespace Network {

void Checksum::add(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) {
        // The parity outlives the call, so a piece of odd length joins correctly with the next
        // one.
        sum += odd ? b : std::uint64_t(b) << 8;
        odd = !odd;
    }
}

void Checksum::add16(std::uint16_t word) {
    const std::uint8_t bytes[2] = {std::uint8_t(word >> 8), std::uint8_t(word)};
    add(bytes);
}

std::uint16_t Checksum::value() const {
    std::uint64_t folded = sum;
    while (folded >> 16) folded = (folded & 0xFFFF) + (folded >> 16);
    return std::uint16_t(~folded);
}

std::uint16_t checksum(std::span<const std::uint8_t> bytes) {
    Checksum c;
    c.add(bytes);
    return c.value();
}

std::uint16_t updated_checksum(std::uint16_t checksum, std::uint16_t old_word, std::uint16_t new_word) {
    // The casts cut each complement back to 16 bits, since ~ works on a promoted int.
    std::uint32_t sum = std::uint32_t(std::uint16_t(~checksum)) + std::uint16_t(~old_word) + new_word;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return std::uint16_t(~sum);
}

} // namespace Network
