// The internet checksum: RFC 1071's example, a real IPv4 header, and sums taken in pieces.
#include "OSI/network/checksum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using Network::Checksum;
using Network::checksum;

TEST(Checksum, MatchesRfc1071sExample) {
    // RFC 1071, 3.: the words 0001 f203 f4f5 f6f7 sum to ddf2 (one carry folded in).
    const std::vector<std::uint8_t> bytes = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    // The words add up to 0x2ddf0; folding the 2 above the low sixteen bits back in gives 0xddf2.
    // The cast matters because ~ works on a promoted int: without it the expected value would be
    // 0xffff220d, not 0x220d.
    EXPECT_EQ(checksum(bytes), std::uint16_t(~0xddf2));
}

TEST(Checksum, OfAnIpv4HeaderAsCapturedAndZeroOverItsOwnField) {
    // 192.168.0.1 to 192.168.0.199, UDP, total length 0x73, don't fragment, ttl 64: checksum b861.
    std::vector<std::uint8_t> header = {0x45, 0x00, 0x00, 0x73, 0x00, 0x00, 0x40, 0x00, 0x40, 0x11,
                                        0x00, 0x00, 0xc0, 0xa8, 0x00, 0x01, 0xc0, 0xa8, 0x00, 0xc7};
    // Bytes 10 and 11, the checksum field, are still zero here, as they have to be while the sum
    // is made.
    EXPECT_EQ(checksum(header), 0xb861);
    header[10] = 0xb8;
    header[11] = 0x61;
    EXPECT_EQ(checksum(header), 0) << "a header that holds its checksum sums to zero";
}

TEST(Checksum, PiecesOfAnyLengthSumAsOneRunAndAnOddByteIsPadded) {
    std::vector<std::uint8_t> bytes;
    // 37 is odd, so the last byte has no partner and the padding is exercised in every run.
    for (int i = 0; i < 37; ++i) bytes.push_back(std::uint8_t(i * 73 + 11));
    const std::uint16_t whole = checksum(bytes);
    // Cuts at 1 and 5 end the first piece inside a word, so the next add must pair its first byte
    // with the one left over. Cuts at 0 and 37 make one piece empty.
    for (std::size_t cut : {0u, 1u, 2u, 5u, 36u, 37u}) {
        Checksum c;
        c.add(std::span(bytes).first(cut));
        c.add(std::span(bytes).subspan(cut));
        EXPECT_EQ(c.value(), whole) << "cut at " << cut;
    }
    Checksum words;
    words.add16(0x1234);
    // The lone 0xab counts as the high byte of a word whose low byte is zero.
    words.add16(0xab00);
    EXPECT_EQ(words.value(), checksum(std::vector<std::uint8_t>{0x12, 0x34, 0xab}));
}

TEST(Checksum, AnUpdateForOneChangedWordMatchesSummingAgain) {
    // The captured header above, with its checksum.
    std::vector<std::uint8_t> header = {0x45, 0x00, 0x00, 0x73, 0x00, 0x00, 0x40, 0x00, 0x40, 0x11,
                                        0xb8, 0x61, 0xc0, 0xa8, 0x00, 0x01, 0xc0, 0xa8, 0x00, 0xc7};
    // The offsets are even because an update works on whole 16-bit words. At 8 the old word is
    // 0x4011, so 0x3f11 is the ttl going from 64 to 63 with the protocol kept.
    for (const std::size_t at : {0u, 8u, 12u, 18u})
        for (const std::uint16_t value : {0x0000, 0x0001, 0x3f11, 0x8000, 0xfffe, 0xffff}) {
            std::vector<std::uint8_t> changed = header;
            const std::uint16_t before = std::uint16_t(changed[at] << 8 | changed[at + 1]);
            changed[at] = std::uint8_t(value >> 8), changed[at + 1] = std::uint8_t(value);
            const std::uint16_t updated = Network::updated_checksum(0xb861, before, value);
            changed[10] = changed[11] = 0;
            EXPECT_EQ(updated, checksum(changed)) << "word at " << at << " to " << value;
            changed[10] = std::uint8_t(updated >> 8), changed[11] = std::uint8_t(updated);
            EXPECT_EQ(checksum(changed), 0);
        }
}
