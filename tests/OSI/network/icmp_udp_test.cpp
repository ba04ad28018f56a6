// ICMP and UDP: their bytes as sent, the checksums, and the messages that must be refused.
#include "OSI/network/checksum.h"
#include "OSI/network/icmp.h"
#include "OSI/transport/udp.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace Network;

namespace {
using Bytes = std::vector<std::uint8_t>;
// Each address is one integer with the first octet highest. In the UDP pseudo-header they count as
// the words c0a8 0001 and c0a8 00c7, so changing either one changes the checksum worked by hand
// below.
const Address a{0xC0A80001}, b{0xC0A800C7}; // 192.168.0.1, 192.168.0.199
} // namespace

TEST(Icmp, AnEchoRequestAsSentAndReadBack) {
    const Bytes data = {'a', 'b', 'c', 'd'};
    std::array<std::uint8_t, 64> out{};
    // Twelve bytes are the 8-byte ICMP header and the four of data. ICMP carries no length of its
    // own, so the reads below cut the 64-byte buffer to n; otherwise the body would run on into
    // the unused zeros.
    const std::size_t n =
        Icmp::write({Icmp::Type::echo_request, 0, Icmp::echo_rest(0x1234, 1), data}, std::span(out));
    ASSERT_EQ(n, 12u);
    // 0800 + 0000 + 1234 + 0001 + 6162 + 6364 = defb, complement 2104.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 12),
              (Bytes{0x08, 0x00, 0x21, 0x04, 0x12, 0x34, 0x00, 0x01, 'a', 'b', 'c', 'd'}));

    const Icmp::Decoded d = Icmp::decode(std::span(out).first(n));
    ASSERT_EQ(d.verdict, Icmp::Verdict::ok);
    EXPECT_EQ(d.message.type, Icmp::Type::echo_request);
    EXPECT_EQ(Icmp::identifier(d.message), 0x1234);
    EXPECT_EQ(Icmp::sequence(d.message), 1);
    EXPECT_EQ(Bytes(d.message.body.begin(), d.message.body.end()), data);

    // One bit turns 'b' (62) into 'f' (66), so the words no longer add up to ffff with the stored
    // checksum.
    out[9] ^= 0x04;
    EXPECT_EQ(Icmp::decode(std::span(out).first(n)).verdict, Icmp::Verdict::bad_checksum);
    // Seven bytes are one short of the header. The flipped bit is still there, so this verdict
    // also shows that the size is judged before the checksum.
    EXPECT_EQ(Icmp::decode(std::span(out).first(7)).verdict, Icmp::Verdict::too_short);
}

TEST(Udp, TheChecksumCoversThePseudoHeaderAndAZeroSumGoesAsAllOnes) {
    const Bytes text = {'H', 'i'};
    std::array<std::uint8_t, 64> out{};
    const std::size_t n = Udp::write({49152, 5000, text}, a, b, out);
    ASSERT_EQ(n, 10u);
    // The ports c000 (49152) and 1388 (5000), then the length 000a, which counts the 8-byte header
    // as well as the two bytes of text.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), (Bytes{0xC0, 0x00, 0x13, 0x88, 0x00, 0x0A}));
    // By hand: c0a8 0001 c0a8 00c7 0011 000a (pseudo-header), c000 1388 000a 0000 4869.
    std::uint32_t sum =
        0xc0a8 + 0x0001 + 0xc0a8 + 0x00c7 + 0x0011 + 0x000a + 0xc000 + 0x1388 + 0x000a + 0x4869;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    // The sum is 29e2e, folded to 9e2e + 2 = 9e30, and its complement is 61cf. The mask drops the
    // upper sixteen bits that ~ sets in the 32-bit value.
    EXPECT_EQ(out[6] << 8 | out[7], int(~sum & 0xFFFF));

    const Udp::Decoded d = Udp::decode(std::span(out).first(n), a, b);
    ASSERT_EQ(d.verdict, Udp::Verdict::ok);
    EXPECT_EQ(d.datagram.source_port, 49152);
    EXPECT_EQ(d.datagram.destination_port, 5000);
    EXPECT_EQ(Bytes(d.datagram.data.begin(), d.datagram.data.end()), text);
    // The datagram is untouched. Only the receiver's idea of the destination differs, c8 for c7,
    // which puts the sum one off.
    EXPECT_EQ(Udp::decode(std::span(out).first(n), a, Address{0xC0A800C8}).verdict,
              Udp::Verdict::bad_checksum)
        << "the pseudo-header's addresses count";

    // Data chosen so that everything sums to ffff: the checksum would be 0, which means "none".
    Bytes zeroing = {0x00, 0x00};
    // With zero data the words add up to 8241, so the checksum is 7dbe. Sending that value as the
    // data brings the sum to 8241 + 7dbe = ffff, whose complement is 0. Ports and length must stay
    // the same in both writes for this to hold.
    Udp::write({1, 2, zeroing}, a, b, out);
    const std::uint16_t first = std::uint16_t(out[6] << 8 | out[7]);
    zeroing = {std::uint8_t(first >> 8), std::uint8_t(first)};
    Udp::write({1, 2, zeroing}, a, b, out);
    EXPECT_EQ(out[6] << 8 | out[7], 0xFFFF);
    // On the receiving side ffff adds nothing in ones' complement arithmetic: ffff + ffff folds
    // back to ffff, so the datagram still passes.
    EXPECT_EQ(Udp::decode(std::span(out).first(10), a, b).verdict, Udp::Verdict::ok);
}

TEST(Udp, MalformedDatagramsAreBadAndAZeroChecksumIsNone) {
    std::array<std::uint8_t, 64> out{};
    const Bytes text = {'o', 'k', '!'};
    const std::size_t n = Udp::write({7, 9, text}, a, b, out);
    // A view into the buffer, 8 + 3 = 11 bytes long. Each variant below copies it before changing
    // anything, so one case cannot leak into the next.
    const auto good = std::span(out).first(n);
    struct Case {
        const char* what;
        Bytes bytes;
        Udp::Verdict verdict;
    };
    Bytes no_checksum(good.begin(), good.end());
    no_checksum[6] = no_checksum[7] = 0;
    no_checksum[8] = 'X'; // whatever the data: nothing checks it
    Bytes flipped(good.begin(), good.end());
    // Turns 'k' into 'K' and leaves the checksum as it was sent.
    flipped[9] ^= 0x20;
    Bytes short_length(good.begin(), good.end());
    // The low byte of the length field, 11 as written. 7 is one less than the header alone, and 12
    // further down is one more than the bytes at hand. Neither has its checksum renewed, yet
    // bad_length is the expected verdict, so the length has to be judged first.
    short_length[5] = 7;
    Bytes long_length(good.begin(), good.end());
    long_length[5] = 12;
    Bytes trailing(good.begin(), good.end());
    trailing.push_back(0x55);
    const Case cases[] = {
        {"as sent", Bytes(good.begin(), good.end()), Udp::Verdict::ok},
        {"shorter than a header", Bytes(good.begin(), good.begin() + 7), Udp::Verdict::too_short},
        {"length under the header", short_length, Udp::Verdict::bad_length},
        {"length past the bytes", long_length, Udp::Verdict::bad_length},
        {"a data bit off", flipped, Udp::Verdict::bad_checksum},
        {"checksum 0: none computed", no_checksum, Udp::Verdict::ok},
        {"a byte past its length", trailing, Udp::Verdict::ok},
    };
    for (const Case& c : cases) EXPECT_EQ(Udp::decode(c.bytes, a, b).verdict, c.verdict) << c.what;
    // The length field still says 11, so the data ends there and the extra 55 is left out of it.
    EXPECT_EQ(Udp::decode(trailing, a, b).datagram.data.size(), 3u);
}

TEST(Icmp, AnErrorQuotesTheHeaderAsItCameAndAtMostEightBytesOfData) {
    struct Case {
        const char* what;
        std::size_t header_bytes, data_bytes, quoted_data;
    };
    const Case cases[] = {
        {"a plain header", 20, 30, 8},
        {"with options", 28, 30, 8},
        {"8 bytes of data", 20, 8, 8},
        {"3 bytes of data", 20, 3, 3},
    };
    for (const Case& c : cases) {
        Bytes d(c.header_bytes + c.data_bytes);
        // Every byte holds its own index, so a quote that starts or ends at the wrong place shows
        // in the comparison.
        for (std::size_t i = 0; i < d.size(); ++i) d[i] = std::uint8_t(i);
        Ipv4::write_header({0x0102, 1, Ipv4::Protocol::udp, a, b}, d);
        // The low half counts 32-bit words: 28 / 4 gives 47 for the first byte, 20 / 4 the usual
        // 45.
        d[0] = std::uint8_t(0x40 | c.header_bytes / 4); // options: the bytes after the 20 stay
        // The checksum just written covers a 20-byte header with its old first byte. The field has
        // to be zero while the new sum is taken over the whole header, options included.
        d[10] = d[11] = 0;
        const std::uint16_t sum = checksum(std::span(d).first(c.header_bytes));
        d[10] = std::uint8_t(sum >> 8), d[11] = std::uint8_t(sum);
        const Ipv4::Decoded offending = Ipv4::decode(d);
        ASSERT_EQ(offending.verdict, Ipv4::Verdict::ok) << c.what;

        // The quote is a span, so the bytes it was taken from must live until the last check on
        // it.
        const std::span<const std::uint8_t> quote = Icmp::quote(offending);
        EXPECT_EQ(Bytes(quote.begin(), quote.end()),
                  Bytes(d.begin(), d.begin() + std::ptrdiff_t(c.header_bytes + c.quoted_data)))
            << c.what;
        // Reading a quote has to accept a cut datagram: with options its total length says 58, but
        // only 28 + 8 = 36 bytes are there.
        const auto read = Icmp::quoted({Icmp::Type::time_exceeded, 0, 0, quote});
        ASSERT_TRUE(read) << c.what;
        EXPECT_EQ(read->header.header_length, c.header_bytes) << c.what;
        EXPECT_EQ(read->header.identification, 0x0102) << c.what;
        EXPECT_EQ(read->header.destination, b) << c.what;
        EXPECT_EQ(Bytes(read->data.begin(), read->data.end()),
                  Bytes(d.begin() + std::ptrdiff_t(c.header_bytes),
                        d.begin() + std::ptrdiff_t(c.header_bytes + c.quoted_data)))
            << c.what;
    }
}

TEST(Icmp, OnlyErrorMessagesCountAsErrorsWhateverTheirChecksum) {
    struct Case {
        std::uint8_t protocol, first_byte;
        bool error;
    };
    const Case cases[] = {
        {Ipv4::Protocol::icmp, Icmp::Type::echo_reply, false},
        {Ipv4::Protocol::icmp, Icmp::Type::echo_request, false},
        {Ipv4::Protocol::icmp, Icmp::Type::destination_unreachable, true},
        {Ipv4::Protocol::icmp, Icmp::Type::source_quench, true},
        {Ipv4::Protocol::icmp, Icmp::Type::redirect, true},
        {Ipv4::Protocol::icmp, Icmp::Type::time_exceeded, true},
        {Ipv4::Protocol::icmp, Icmp::Type::parameter_problem, true},
        {Ipv4::Protocol::udp, Icmp::Type::time_exceeded, false},
    };
    for (const Case& c : cases) {
        Bytes d(20 + 8, 0xEE); // an ICMP checksum that holds for none of them
        // The byte right after the 20-byte header is the ICMP type. In the UDP row the same value
        // is merely part of a port, so the protocol has to be looked at first.
        d[20] = c.first_byte;
        Ipv4::write_header({1, 64, c.protocol, a, b}, d);
        EXPECT_EQ(Icmp::carries_error(Ipv4::decode(d)), c.error)
            << int(c.protocol) << "/" << int(c.first_byte);
    }
}
