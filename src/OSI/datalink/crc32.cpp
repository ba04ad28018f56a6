#include "OSI/datalink/crc32.h"

#include <array>

namespace Datalink {

namespace {
constexpr std::uint32_t polynomial = 0xEDB88320u;

// One entry per byte value: the remainder that byte leaves, eight shifts at once.
constexpr std::array<std::uint32_t, 256> make_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = c & 1 ? polynomial ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> table = make_table();
} // namespace

void Crc32::add(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) state = table[(state ^ b) & 0xFFu] ^ (state >> 8);
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    Crc32 crc;
    crc.add(bytes);
    return crc.value();
}

} // namespace Datalink
