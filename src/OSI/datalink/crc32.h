// crc32.h: the frame check sequence, CRC-32 as Ethernet computes it.
// Reflected polynomial 0xEDB88320, initial value 0xFFFFFFFF, final complement; the check value of
// the ASCII bytes "123456789" is 0xCBF43926.
#pragma once

#include <cstdint>
#include <span>

namespace Datalink {
class Crc32 {
public:
    void add(std::span<const std::uint8_t> bytes);
    std::uint32_t value() const { return ~state; }

private:
    std::uint32_t state = 0xFFFFFFFFu;
};

std::uint32_t crc32(std::span<const std::uint8_t> bytes);
} // namespace Datalink
