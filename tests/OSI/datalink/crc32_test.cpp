// CRC-32, the frame check sequence.
#include "OSI/datalink/crc32.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

using namespace Datalink;

namespace {
// A view of the caller's characters, not a copy: the text must outlive the span. The string
// literals used here do.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// One bit at a time, straight from the polynomial: an independent check of the table.
std::uint32_t crc32_bitwise(std::span<const std::uint8_t> bytes) {
    // Starting from all ones makes leading zero bytes count. With no bytes at all, the final
    // complement turns this into 0, the value expected for empty input.
    std::uint32_t c = 0xFFFFFFFFu;
    for (const std::uint8_t b : bytes) {
        c ^= b;
        // 0u - (c & 1u) is all ones when the bit shifted out is 1 and zero otherwise, so the
        // polynomial is applied without a branch. Its bits are in reflected order, hence the shift
        // to the right.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}
} // namespace

TEST(Crc32, KnownValues) {
    struct Case {
        std::string_view text;
        std::uint32_t crc;
    };
    const Case cases[] = {
        {"123456789", 0xCBF43926u}, // the check value of this CRC
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Case& c : cases) EXPECT_EQ(crc32(bytes_of(c.text)), c.crc) << '"' << c.text << '"';
}

TEST(Crc32, MatchesTheBitwiseDefinitionForEveryByteValueAndRandomBlocks) {
    for (int b = 0; b < 256; ++b) {
        const std::uint8_t one[] = {std::uint8_t(b)};
        ASSERT_EQ(crc32(one), crc32_bitwise(one)) << "byte " << b;
    }
    std::mt19937 rng(20240611);
    for (int round = 0; round < 50; ++round) {
        // Sizes run from 0 to 1599, so an empty block can come up as well. The fixed seed repeats
        // the same blocks on each run.
        std::vector<std::uint8_t> block(rng() % 1600);
        for (auto& b : block) b = std::uint8_t(rng());
        ASSERT_EQ(crc32(block), crc32_bitwise(block)) << "block of " << block.size();
    }
}

TEST(Crc32, AddingInPiecesGivesTheValueOfTheWhole) {
    const auto text = bytes_of("123456789");
    // Splits 0 and 9 are included: there one of the two pieces is empty and must leave the value
    // alone.
    for (std::size_t split = 0; split <= text.size(); ++split) {
        Crc32 crc;
        crc.add(text.first(split));
        (void)crc.value(); // reading it part way changes nothing
        crc.add(text.subspan(split));
        EXPECT_EQ(crc.value(), 0xCBF43926u) << "split at " << split;
    }
    EXPECT_EQ(Crc32().value(), 0u) << "nothing added";
}
