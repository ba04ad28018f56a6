// The IPv4 header: written and read back, and a table of datagrams that must be refused.
#include "OSI/network/checksum.h"
#include "OSI/network/ipv4.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

using namespace Network;

namespace {
using Bytes = std::vector<std::uint8_t>;

// A UDP-numbered datagram of `payload` bytes from 10.0.0.1 to 10.0.0.2, ttl 64, id 7.
Bytes datagram(std::size_t payload) {
    Bytes d(Ipv4::header_bytes + payload);
    // The payload counts up from 1, so a payload cut at the wrong place shows in its first or last
    // byte.
    for (std::size_t i = 0; i < payload; ++i) d[Ipv4::header_bytes + i] = std::uint8_t(i + 1);
    // No length is among the fields given: the total length comes from the size of d, which must
    // therefore already include the payload.
    Ipv4::write_header({7, 64, Ipv4::Protocol::udp, {0x0A000001}, {0x0A000002}}, d);
    return d;
}

// Sets the header checksum again after a change, so that a case fails for its own reason.
void reseal(Bytes& d, std::size_t header_length = Ipv4::header_bytes) {
    // The field has to be zero while the sum is taken, or the old checksum would be counted into
    // the new one.
    d[10] = d[11] = 0;
    // The length must be the one the header itself declares, because decode verifies that many
    // bytes; with options the default 20 would leave some out.
    const std::uint16_t sum = checksum(std::span(d).first(header_length));
    d[10] = std::uint8_t(sum >> 8);
    d[11] = std::uint8_t(sum);
}
} // namespace

TEST(Ipv4Header, IsWrittenAsSentAndReadBack) {
    const Bytes d = datagram(4);
    const Bytes expected_header = {0x45, 0x00, 0x00, 0x18, 0x00, 0x07, 0x00, 0x00, 0x40, 0x11,
                                   0x00, 0x00, 0x0a, 0x00, 0x00, 0x01, 0x0a, 0x00, 0x00, 0x02};
    Bytes header(d.begin(), d.begin() + 20);
    // The checksum is blanked in this copy only, so the fixed fields can be compared as plain
    // bytes; the next check covers the checksum in d.
    header[10] = header[11] = 0;
    EXPECT_EQ(header, expected_header) << "version 4, 5 words, tos 0, length 24, id 7, no flags";
    // The other words sum to 9933, so the field holds 66cc; together they give ffff, whose
    // complement is 0.
    EXPECT_EQ(checksum(std::span(d).first(20)), 0) << "with its checksum";

    const Ipv4::Decoded r = Ipv4::decode(d);
    ASSERT_EQ(r.verdict, Ipv4::Verdict::ok);
    EXPECT_EQ(r.header.header_length, 20u);
    EXPECT_EQ(r.header.total_length, 24);
    EXPECT_EQ(r.header.identification, 7);
    EXPECT_EQ(r.header.ttl, 64);
    EXPECT_EQ(r.header.protocol, Ipv4::Protocol::udp);
    EXPECT_EQ(r.header.source, Address{0x0A000001});
    EXPECT_EQ(r.header.destination, Address{0x0A000002});
    EXPECT_EQ(Bytes(r.payload.begin(), r.payload.end()), (Bytes{1, 2, 3, 4}));
}

TEST(Ipv4Header, OptionsAreSkippedAndBytesPastTheTotalLengthIgnored) {
    Bytes d = datagram(4);
    d.insert(d.begin() + 20, {0x01, 0x01, 0x01, 0x00}); // one word of options: no-ops and the end
    // The header is now 6 words, 24 bytes, and with 4 of payload the total length becomes 28. Both
    // fields must change before the reseal, which covers them.
    d[0] = 0x46;
    d[3] = 28;
    reseal(d, 24);
    d.insert(d.end(), {0xEE, 0xEE}); // what a frame may carry past the datagram
    const Ipv4::Decoded r = Ipv4::decode(d);
    ASSERT_EQ(r.verdict, Ipv4::Verdict::ok);
    EXPECT_EQ(r.header.header_length, 24u);
    // decode was given 30 bytes but keeps 28, so the two 0xEE bytes reach neither the datagram nor
    // the payload.
    EXPECT_EQ(r.datagram.size(), 28u);
    EXPECT_EQ(Bytes(r.payload.begin(), r.payload.end()), (Bytes{1, 2, 3, 4}));
}

TEST(Ipv4Header, MalformedDatagramsAreBadAndFragmentsToldApart) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;
        Ipv4::Verdict verdict;
    };
    // Bytes 6 and 7 hold three flag bits and a 13-bit offset: 0x20 is more fragments, 0x40 don't
    // fragment. 0x1F 0xFF is an offset with no flag set, as in a last fragment. Rows that change a
    // header field to test another verdict reseal; the checksum rows do not.
    const Case cases[] = {
        {"shorter than a header", [](Bytes& d) { d.resize(19); }, Ipv4::Verdict::too_short},
        {"nothing at all", [](Bytes& d) { d.clear(); }, Ipv4::Verdict::too_short},
        {"version 6", [](Bytes& d) { d[0] = 0x65, reseal(d); }, Ipv4::Verdict::bad_version},
        {"header of 4 words", [](Bytes& d) { d[0] = 0x44, reseal(d); }, Ipv4::Verdict::bad_header_length},
        {"header past the total length",
         [](Bytes& d) {
             d[0] = 0x4F; // 60 bytes, the datagram 24
             // Only 20 bytes are summed, since 60 would run past the 24 in d. The row expects the
             // header length to be refused before the checksum matters.
             reseal(d, 20);
         },
         Ipv4::Verdict::bad_header_length},
        {"total length under the header", [](Bytes& d) { d[3] = 19, reseal(d); },
         Ipv4::Verdict::bad_header_length},
        {"total length past the frame", [](Bytes& d) { d[3] = 25, reseal(d); },
         Ipv4::Verdict::bad_total_length},
        {"a bit off in the header", [](Bytes& d) { d[8] ^= 0x01; }, Ipv4::Verdict::bad_checksum},
        {"a wrong checksum", [](Bytes& d) { d[11] ^= 0x80; }, Ipv4::Verdict::bad_checksum},
        {"more fragments", [](Bytes& d) { d[6] = 0x20, reseal(d); }, Ipv4::Verdict::fragment},
        {"a fragment's offset", [](Bytes& d) { d[7] = 0x01, reseal(d); }, Ipv4::Verdict::fragment},
        {"the last fragment", [](Bytes& d) { d[6] = 0x1F, d[7] = 0xFF, reseal(d); }, Ipv4::Verdict::fragment},
        {"don't fragment alone", [](Bytes& d) { d[6] = 0x40, reseal(d); }, Ipv4::Verdict::ok},
        {"a payload bit off (not covered)", [](Bytes& d) { d[21] ^= 0x01; }, Ipv4::Verdict::ok},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh 24-byte datagram, so changes never add up from one row to
        // the next.
        Bytes d = datagram(4);
        c.change(d);
        const Ipv4::Decoded r = Ipv4::decode(d);
        EXPECT_EQ(r.verdict, c.verdict) << c.what;
        // A fragment is neither ok nor bad: its header is well formed, so is_bad must be false for
        // it.
        EXPECT_EQ(Ipv4::is_bad(r.verdict),
                  c.verdict != Ipv4::Verdict::ok && c.verdict != Ipv4::Verdict::fragment)
            << c.what;
        // A refused datagram must expose no payload, even where bytes for one were present.
        if (Ipv4::is_bad(r.verdict)) {
            EXPECT_TRUE(r.payload.empty()) << c.what;
        }
    }
}
