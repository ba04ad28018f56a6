// IPv4 addresses: the text forms, subnets, the refusals and their messages.
#include "OSI/network/address.h"

#include <gtest/gtest.h>

#include <string>

using namespace Network;

namespace {
// Checks how IPv4 addresses are read, written, grouped into subnets and refused, with literal
// inputs and no state shared between the tests. Expected addresses are built by ip(), which packs
// the first octet into the top byte, so ip(10, 0, 0, 1) is 0x0A000001. It does not mask its
// arguments: an octet above 255 would spill into its neighbour. The refusal tests run text through
// the reader and then turn the same result into its message.
constexpr Address ip(unsigned a, unsigned b, unsigned c, unsigned d) {
    return {a << 24 | b << 16 | c << 8 | d};
}
} // namespace

TEST(Ipv4Address, ParsesFourDecimalOctetsAndWritesThemBack) {
    EXPECT_EQ(parse_address("10.0.0.1"), ip(10, 0, 0, 1));
    // Blanks and tabs around the address are skipped, while the list below shows that a blank
    // inside it is not.
    EXPECT_EQ(parse_address(" 192.168.100.254\t"), ip(192, 168, 100, 254));
    EXPECT_EQ(parse_address("0.0.0.0"), ip(0, 0, 0, 0));
    EXPECT_EQ(parse_address("255.255.255.255"), limited_broadcast);
    // Wrapped in std::string so that the characters are compared and not two pointers.
    EXPECT_EQ(std::string(to_text(ip(172, 16, 5, 40)).data()), "172.16.5.40");
    EXPECT_EQ(std::string(to_text(limited_broadcast).data()), "255.255.255.255");
    EXPECT_EQ(std::string(to_text(Port_address{ip(10, 0, 0, 1), 24}).data()), "10.0.0.1/24");

    // Each strays from the valid form in one way, such as 256 just past an octet's range, a letter
    // O for a zero, or 0001, whose value would fit but which has four digits.
    for (const char* bad : {"", "10.0.0", "10.0.0.1.2", "10.0.0.256", "10.0.0.-1", "10..0.1", "1O.0.0.1",
                            "10.0.0.1/24", "0x0a.0.0.1", "10.0.0.0001", "10 .0.0.1", "+10.0.0.1"})
        EXPECT_EQ(parse_address(bad), std::nullopt) << bad;
}

TEST(Ipv4Address, PortAddressesTakeAPrefixLengthFrom0To32) {
    EXPECT_EQ(parse_port_address("10.0.0.1/24"), (Port_address{ip(10, 0, 0, 1), 24}));
    EXPECT_EQ(parse_port_address("10.0.0.1/0"), (Port_address{ip(10, 0, 0, 1), 0}));
    EXPECT_EQ(parse_port_address(" 10.0.0.1/32 "), (Port_address{ip(10, 0, 0, 1), 32}));
    for (const char* bad : {"10.0.0.1", "10.0.0.1/", "10.0.0.1/33", "10.0.0.1/-1", "10.0.0.1/2 4",
                            "10.0.0.1/24/8", "10.0.0.1/100", "/24", "10.0.0.1/255.255.255.0"})
        EXPECT_EQ(parse_port_address(bad), std::nullopt) << bad;
}

TEST(Ipv4Address, SubnetsHoldTheirAddressesAndHaveABroadcastUpTo30Bits) {
    const Subnet s = Port_address{ip(10, 1, 2, 3), 24}.subnet();
    EXPECT_EQ(s.network, ip(10, 1, 2, 0));
    EXPECT_EQ(s.broadcast(), ip(10, 1, 2, 255));
    EXPECT_TRUE(s.contains(ip(10, 1, 2, 0)));
    EXPECT_TRUE(s.contains(ip(10, 1, 2, 255)));
    EXPECT_FALSE(s.contains(ip(10, 1, 3, 1)));
    // A prefix of 0 is the edge of the mask arithmetic, since shifting a 32-bit value by 32 is
    // undefined in C++.
    const Subnet all = Port_address{ip(10, 1, 2, 3), 0}.subnet();
    EXPECT_TRUE(all.contains(ip(200, 1, 1, 1)));
    EXPECT_EQ(all.broadcast(), limited_broadcast);
    // A /27 cuts inside the last octet, in blocks of 32: 77 falls in 64 to 95, the network and the
    // broadcast.
    const Subnet odd = Port_address{ip(10, 0, 0, 77), 27}.subnet();
    EXPECT_EQ(odd.network, ip(10, 0, 0, 64));
    EXPECT_EQ(odd.broadcast(), ip(10, 0, 0, 95));
    EXPECT_TRUE(odd.has_broadcast());
    EXPECT_FALSE((Subnet{ip(10, 0, 0, 0), 31}.has_broadcast()));
    EXPECT_FALSE((Subnet{ip(10, 0, 0, 1), 32}.has_broadcast()));
}

TEST(Ipv4Address, RefusalsOfPortAddressesWithTheirMessages) {
    struct Case {
        const char* text;
        Refusal refusal;
        const char* message;
    };
    const Case cases[] = {
        {"10.0.0.1/24", Refusal::none, ""},
        {"10.0.0.0/31", Refusal::none, ""}, // a /31 has no network nor broadcast address
        {"10.0.0.1/31", Refusal::none, ""},
        {"10.0.0.7/32", Refusal::none, ""},
        {"10.0.0.1", Refusal::not_a_port_address,
         "Not an address: write four decimal octets and a prefix length, as 10.0.0.1/24"},
        {"pc", Refusal::not_a_port_address,
         "Not an address: write four decimal octets and a prefix length, as 10.0.0.1/24"},
        {"0.0.0.0/24", Refusal::unspecified, "0.0.0.0 is no host's address"},
        {"255.255.255.255/24", Refusal::limited_broadcast,
         "255.255.255.255 is the broadcast address of every network"},
        {"127.0.0.1/8", Refusal::loopback, "127.0.0.1 is in 127.0.0.0/8, a host's own loopback range"},
        {"224.0.0.5/24", Refusal::multicast, "224.0.0.5 is a multicast address (224.0.0.0/4)"},
        {"239.255.255.1/24", Refusal::multicast, "239.255.255.1 is a multicast address (224.0.0.0/4)"},
        {"240.0.0.1/24", Refusal::reserved, "240.0.0.1 is reserved (240.0.0.0/4)"},
        {"192.168.1.0/24", Refusal::network_address, "192.168.1.0 is the network address of 192.168.1.0/24"},
        {"192.168.1.255/24", Refusal::broadcast_address,
         "192.168.1.255 is the broadcast address of 192.168.1.0/24"},
        {"10.0.0.4/30", Refusal::network_address, "10.0.0.4 is the network address of 10.0.0.4/30"},
        {"10.0.0.7/30", Refusal::broadcast_address, "10.0.0.7 is the broadcast address of 10.0.0.4/30"},
        {"10.0.0.1/0", Refusal::none, ""},
    };
    for (const Case& c : cases) {
        const Typed_port_address typed = read_port_address(c.text);
        EXPECT_EQ(typed.refusal, c.refusal) << c.text;
        // The message gets whatever address the reader returned, even for text such as "pc" that
        // held none.
        EXPECT_EQ(std::string(message(typed.refusal, typed.address.address, typed.address.subnet()).data()),
                  c.message)
            << c.text;
    }
    EXPECT_EQ(refusal_of(Port_address{ip(10, 0, 0, 0), 8}), Refusal::network_address);
}

TEST(Ipv4Address, DestinationsMayBeTheLimitedBroadcastNextHopsMayNot) {
    EXPECT_EQ(destination_refusal(ip(10, 0, 0, 2)), Refusal::none);
    EXPECT_EQ(destination_refusal(limited_broadcast), Refusal::none);
    EXPECT_EQ(destination_refusal(ip(10, 0, 0, 255)), Refusal::none) << "a directed broadcast";
    EXPECT_EQ(destination_refusal(unspecified), Refusal::unspecified);
    EXPECT_EQ(destination_refusal(ip(127, 0, 0, 1)), Refusal::loopback);
    EXPECT_EQ(destination_refusal(ip(230, 1, 1, 1)), Refusal::multicast);
    EXPECT_EQ(next_hop_refusal(limited_broadcast), Refusal::limited_broadcast);
    EXPECT_EQ(next_hop_refusal(ip(10, 0, 0, 1)), Refusal::none);
    EXPECT_EQ(std::string(message(Refusal::not_an_address, {}).data()),
              "Not an address: write four decimal octets, as 10.0.0.2");
}
