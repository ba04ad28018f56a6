// The routing table: longest prefix, ties, the default route through a gateway, and no route.
#include "OSI/network/routing.h"

#include <gtest/gtest.h>

using namespace Network;

namespace {
// Packs the octets with the first in the top byte, so ip(10, 0, 5, 1) is 0x0A000501. Each argument
// has to stay within 255, or its bits would run into the neighbouring octet.
constexpr Address ip(unsigned a, unsigned b, unsigned c, unsigned d) {
    return {a << 24 | b << 16 | c << 8 | d};
}
Subnet net(Address a, int length) {
    return Port_address{a, length}.subnet();
}
} // namespace

TEST(RoutingTable, TheLongestPrefixWinsAndEqualOnesGoToTheLowerPortId) {
    Routing_table t;
    // The first argument is the port that way_out gives back, the second its id, which only
    // settles ties between prefixes of equal length.
    t.connect(0, 20, net(ip(10, 0, 0, 1), 16));
    t.connect(1, 30, net(ip(10, 0, 5, 1), 24));
    t.connect(2, 10, net(ip(10, 0, 0, 9), 16)); // the same subnet as port 0, lower id
    EXPECT_EQ(t.way_out(ip(10, 0, 5, 7))->port, 1u);
    EXPECT_EQ(t.way_out(ip(10, 0, 5, 7))->next_hop, ip(10, 0, 5, 7)) << "direct: to the destination";
    EXPECT_EQ(t.way_out(ip(10, 0, 6, 7))->port, 2u) << "id 10 before id 20";
    EXPECT_EQ(t.way_out(ip(10, 1, 0, 1)), std::nullopt);

    // No subnet takes port 2 out of the table, so the tie is gone and port 0 holds the /16 alone.
    t.connect(2, 10, std::nullopt);
    EXPECT_EQ(t.way_out(ip(10, 0, 6, 7))->port, 0u);
    t.connect(1, 30, net(ip(10, 0, 6, 1), 24)); // moved
    EXPECT_EQ(t.way_out(ip(10, 0, 5, 7))->port, 0u);
    EXPECT_EQ(t.connected().size(), 2u);
}

TEST(RoutingTable, OtherDestinationsGoToTheGatewayThroughThePortThatHoldsIt) {
    Routing_table t;
    t.connect(0, 4, net(ip(10, 0, 0, 1), 24));
    t.connect(1, 6, net(ip(192, 168, 1, 1), 24));
    EXPECT_EQ(t.way_out(ip(8, 8, 8, 8)), std::nullopt) << "no gateway: no route to host";

    t.add(Subnet{}, ip(192, 168, 1, 254));
    const auto way = t.way_out(ip(8, 8, 8, 8));
    ASSERT_TRUE(way);
    EXPECT_EQ(way->port, 1u);
    EXPECT_EQ(way->next_hop, ip(192, 168, 1, 254));
    EXPECT_EQ(t.way_out(ip(10, 0, 0, 9))->next_hop, ip(10, 0, 0, 9)) << "connected before the default";

    t.add(Subnet{}, ip(172, 16, 0, 1)); // replaces it; no port holds it
    EXPECT_EQ(t.routes().size(), 1u);
    // The route stays in the table, yet it gives no way out while its gateway lies in no connected
    // subnet.
    EXPECT_EQ(t.way_out(ip(8, 8, 8, 8)), std::nullopt);
    t.connect(2, 8, net(ip(10, 9, 9, 9), 0)); // a port of /0 holds everything, before the default
    EXPECT_EQ(t.way_out(ip(8, 8, 8, 8))->port, 2u);
    t.remove(Subnet{});
    EXPECT_TRUE(t.routes().empty());
}

TEST(RoutingTable, AmongConnectedAndStaticRoutesTheLongestPrefixWins) {
    Routing_table t;
    t.connect(0, 7, net(ip(10, 0, 1, 1), 24));
    t.connect(1, 8, net(ip(10, 0, 2, 1), 24));
    // Gateways in 10.0.1.x are reached through port 0 and those in 10.0.2.x through port 1.
    t.add(Subnet{}, ip(10, 0, 1, 254));
    t.add(net(ip(10, 0, 0, 0), 8), ip(10, 0, 2, 254));
    t.add(net(ip(10, 5, 0, 0), 16), ip(10, 0, 1, 253));
    t.add(net(ip(10, 5, 5, 0), 24), ip(10, 0, 2, 253));
    t.add(net(ip(10, 0, 1, 128), 25), ip(10, 0, 2, 7)); // a part of a connected subnet, elsewhere
    t.add(net(ip(10, 0, 2, 0), 24), ip(10, 0, 1, 9));   // as long as the connected one: that wins
    struct Case {
        Address destination;
        std::size_t port;
        Address next_hop;
    };
    const Case cases[] = {
        {ip(8, 8, 8, 8), 0, ip(10, 0, 1, 254)},  {ip(10, 9, 9, 9), 1, ip(10, 0, 2, 254)},
        {ip(10, 5, 9, 9), 0, ip(10, 0, 1, 253)}, {ip(10, 5, 5, 9), 1, ip(10, 0, 2, 253)},
        {ip(10, 0, 1, 5), 0, ip(10, 0, 1, 5)},   {ip(10, 0, 1, 200), 1, ip(10, 0, 2, 7)},
        {ip(10, 0, 2, 5), 1, ip(10, 0, 2, 5)},
    };
    for (const Case& c : cases) {
        const auto way = t.way_out(c.destination);
        ASSERT_TRUE(way) << c.destination.value;
        EXPECT_EQ(way->port, c.port) << c.destination.value;
        EXPECT_EQ(way->next_hop, c.next_hop) << c.destination.value;
    }

    t.add(net(ip(10, 5, 0, 0), 16), ip(10, 0, 2, 252)); // replaces the /16, keeps the others
    EXPECT_EQ(t.routes().size(), 6u);
    EXPECT_EQ(t.way_out(ip(10, 5, 9, 9))->next_hop, ip(10, 0, 2, 252));
    t.remove(net(ip(10, 5, 5, 0), 24));
    EXPECT_EQ(t.way_out(ip(10, 5, 5, 9))->next_hop, ip(10, 0, 2, 252)) << "the /16 again";
    // The address is that of the /16 but the length differs; a route is removed only when both
    // match.
    t.remove(net(ip(10, 5, 0, 0), 24)); // no such route: nothing changes
    EXPECT_EQ(t.routes().size(), 5u);
}
