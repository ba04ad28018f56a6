// Port addresses: how a port id makes one, the group bit, and the text form both ways.
#include "OSI/datalink/address.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace Datalink;

namespace {
// The std::string copies up to the terminating zero while the temporary from to_text() is still
// alive, so callers hold text of their own and not a pointer into it.
std::string text(const Address& a) {
    return to_text(a).data();
}
} // namespace

TEST(Address, PortAddressIsLocalUnicastThenThePortIdBigEndian) {
    struct Case {
        int port_id;
        Address address;
        std::string_view text;
    };
    // Four different octets in 0x0A0B0C0D show up any swap in their order, and 256 shows the carry
    // into the fifth octet (01:00). The leading 0x02 has bit 1 set, locally administered, and bit
    // 0 clear, one station and not a group.
    const Case cases[] = {
        {7, {0x02, 0x00, 0x00, 0x00, 0x00, 0x07}, "02:00:00:00:00:07"},
        {0x0A0B0C0D, {0x02, 0x00, 0x0A, 0x0B, 0x0C, 0x0D}, "02:00:0a:0b:0c:0d"},
        {256, {0x02, 0x00, 0x00, 0x00, 0x01, 0x00}, "02:00:00:00:01:00"},
        {-1, {0x02, 0x00, 0xff, 0xff, 0xff, 0xff}, "02:00:ff:ff:ff:ff"}, // all 32 bits of the id
    };
    for (const Case& c : cases) {
        EXPECT_EQ(port_address(c.port_id), c.address) << c.port_id;
        EXPECT_EQ(text(port_address(c.port_id)), c.text) << c.port_id;
        EXPECT_FALSE(is_group(port_address(c.port_id))) << c.port_id;
    }
    // 02:00:00:00:00:01 against 02:00:01:00:00:00: the same 1 at opposite ends of the id.
    EXPECT_NE(port_address(1), port_address(1 << 24)) << "no octet of the id is lost";
}

TEST(Address, GroupBitIsBitZeroOfTheFirstOctet) {
    EXPECT_TRUE(is_group(broadcast));
    EXPECT_TRUE(is_group({0x01, 0x00, 0x5e, 0x00, 0x00, 0x01}));
    // 0x03 sets the local bit beside the group bit, and 0xfe below sets all bits but the group
    // bit, so a test of the whole octet, or of the wrong bit, fails on one of them.
    EXPECT_TRUE(is_group({0x03, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(is_group({0xfe, 0xff, 0xff, 0xff, 0xff, 0xff}));
    EXPECT_FALSE(is_group({0x00, 0, 0, 0, 0, 0x01})) << "the last octet's low bit is not the group bit";
    EXPECT_EQ(text(broadcast), "ff:ff:ff:ff:ff:ff");
}

TEST(Address, ParseAcceptsEitherSeparatorAndEitherCase) {
    const Address expected = {0x02, 0x00, 0xab, 0xcd, 0xef, 0x09};
    for (const std::string_view s :
         {"02:00:ab:cd:ef:09", "02-00-ab-cd-ef-09", "02:00:AB:CD:EF:09", "02-00-Ab-cD-eF-09"}) {
        const auto a = parse_address(s);
        ASSERT_TRUE(a) << s;
        EXPECT_EQ(*a, expected) << s;
    }
    EXPECT_EQ(parse_address("ff:ff:ff:ff:ff:ff"), broadcast);
    // All zeros is an address like others: the result must hold a value equal to Address{}, which
    // an empty result would not.
    EXPECT_EQ(parse_address("00:00:00:00:00:00"), (Address{}));
}

TEST(Address, TextRoundTrips) {
    for (const int id : {0, 1, 7, 0x7E7D, 0x12345678, -2}) {
        const Address a = port_address(id);
        EXPECT_EQ(parse_address(to_text(a).data()), a) << id;
    }
    // Letters and digits in both halves of an octet, and a leading zero in 0x0f that the text must
    // keep.
    const Address odd = {0x9f, 0xa0, 0x0f, 0xf0, 0x5a, 0xc3};
    EXPECT_EQ(parse_address(text(odd)), odd);
}

TEST(Address, ParseRejectsEverythingElse) {
    // Several of these have the right length of 17 characters, such as "2:00:00:00:00:07:" and
    // "0x:00:00:00:00:07", so counting characters is not enough: each position has to hold the
    // digit or separator expected there.
    for (const std::string_view s : {
             "",
             "02:00:00:00:00",       // five octets
             "02:00:00:00:00:07:08", // seven
             "02:00:00:00:00:7",     // a short octet
             "02:00:00:00:00:007",   // a long one
             "2:00:00:00:00:07:",    // right length, separators off by one
             "02:00-00:00:00:07",    // mixed separators
             "02-00-00-00-00:07",    // mixed, only at the end
             "02.00.00.00.00.07",    // another separator
             "020000000007",         // none
             "02:00:00:00:00:0g",    // not hex
             "02:00:00:00:00:g0",
             "0x:00:00:00:00:07",
             "02:00:00:00:00:07x", // trailing garbage
             "02::00:00:00:00:07",
             "02 00 00 00 00 07",
         })
        EXPECT_FALSE(parse_address(s)) << '"' << s << '"';
}
