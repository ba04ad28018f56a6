// ARP packets: their 28 bytes, and a table of packets that are none.
#include "OSI/network/arp.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Network;

namespace {
const Arp::Packet request{
    Arp::Operation::request, Datalink::port_address(2), Address{0x0A000001}, {}, Address{0x0A000003}};
}

TEST(ArpPacket, IsItsTwentyEightBytesAndReadsBack) {
    const auto bytes = Arp::encode(request);
    // Written out by hand, so that the same mistake in encode and decode cannot cancel out. Fields
    // of two bytes or more have the high byte first.
    const std::vector<std::uint8_t> expected = {
        0x00, 0x01, 0x08, 0x00, 0x06, 0x04, 0x00, 0x01,             // Ethernet, IPv4, 6, 4, request
        0x02, 0x00, 0x00, 0x00, 0x00, 0x02, 0x0a, 0x00, 0x00, 0x01, // sender
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0a, 0x00, 0x00, 0x03, // target, hardware address unknown
    };
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected);

    const auto back = Arp::decode(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->operation, Arp::Operation::request);
    EXPECT_EQ(back->sender_hardware, Datalink::port_address(2));
    EXPECT_EQ(back->sender, Address{0x0A000001});
    EXPECT_EQ(back->target_hardware, Datalink::Address{});
    EXPECT_EQ(back->target, Address{0x0A000003});

    std::vector<std::uint8_t> padded(bytes.begin(), bytes.end());
    // The 18 bytes after the packet's 28 must be ignored, not taken for a wrong length.
    padded.resize(46, 0xAA); // as a padded Ethernet frame would bring it
    ASSERT_TRUE(Arp::decode(padded));
    EXPECT_EQ(Arp::decode(padded)->target, Address{0x0A000003});
}

TEST(ArpPacket, MalformedPacketsAreNone) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> change;
    };
    // The operation takes bytes 6 and 7, so a 1 in byte 6 makes 0x0101, or 257. A decoder that
    // read only the low byte would take it for a request.
    const Case cases[] = {
        {"27 bytes", [](auto& b) { b.pop_back(); }},
        {"empty", [](auto& b) { b.clear(); }},
        {"hardware type 6", [](auto& b) { b[1] = 6; }},
        {"protocol IPv6", [](auto& b) { b[2] = 0x86, b[3] = 0xDD; }},
        {"hardware length 8", [](auto& b) { b[4] = 8; }},
        {"protocol length 16", [](auto& b) { b[5] = 16; }},
        {"operation 0", [](auto& b) { b[7] = 0; }},
        {"operation 3 (reverse ARP)", [](auto& b) { b[7] = 3; }},
        {"operation 257", [](auto& b) { b[6] = 1; }},
    };
    for (const Case& c : cases) {
        // Encoded anew for each case, so that the changes do not add up.
        const auto good = Arp::encode(request);
        std::vector<std::uint8_t> bytes(good.begin(), good.end());
        c.change(bytes);
        EXPECT_FALSE(Arp::decode(bytes)) << c.what;
    }
}
