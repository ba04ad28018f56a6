// Routers between switched networks, set up through their inspectors as a user does: a ping across
// frame by frame and tick by tick in every creation order, no route, a host that does not exist
// behind the router, a routing loop; the router node in the editor and its inspector's refusals.
#include "../OSI/network/packets.h"

#include "OSI/datalink/frame.h"
#include "OSI/network/resolution.h"
#include "cables/TP4.h"
#include "world/computer.h"
#include "world/router.h"
#include "world/switch.h"
#include "world/world.h"

#include "gui_harness.h"
#include "ip_traffic.h"
#include "network.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using namespace Packets;
using Harness::Heard;
using Harness::ping_lines;
using Harness::ticks_of;
using Network::Address;

namespace {
// These must match the addresses build() types into the inspectors, because the tests compare
// whole frames made from them.
constexpr Address a_ip = ip(10, 0, 1, 2), b_ip = ip(10, 0, 2, 2);
constexpr Address r_left = ip(10, 0, 1, 1), r_right = ip(10, 0, 2, 1);

// An ICMP echo inside an IPv4 datagram, type 8 for a request and 0 for a reply. The 32 data bytes
// run from 'a' to 'w' and start over, so the last, at i = 31, is 'i'. All of it has to equal what
// the computers send, since heard frames are compared whole.
Bytes echo(std::uint8_t type, Address from, Address to, std::uint8_t ttl, std::uint16_t seq = 1) {
    Bytes data;
    for (int i = 0; i < 32; ++i) data.push_back(std::uint8_t('a' + i % 23));
    return datagram(from, to, Network::Ipv4::Protocol::icmp,
                    icmp({type, 0, Network::Icmp::echo_rest(1, seq), data}), ttl, std::uint16_t(seq - 1));
}

Datalink::Address hw(const Computer& c) {
    return Datalink::port_address(c.port_ids()[0]);
}
// `port` is an index into port_ids(), 0 or 1 here, not the port's id.
Datalink::Address hw(const Router& r, std::size_t port) {
    return Datalink::port_address(r.port_ids()[port]);
}

// A on a switch with the router's first port, B on another with its second:
//   A 10.0.1.2 -- switch -- 10.0.1.1 router 10.0.2.1 -- switch -- B 10.0.2.2
struct Joined {
    std::shared_ptr<Computer> a, b;
    // On both switches port 0 goes to the computer and port 1 to the router.
    std::shared_ptr<Switch> left, right;
    std::shared_ptr<Router> router;
    std::vector<std::shared_ptr<Cables::TP4>> cables;
};

struct Routed : testing::Test {
    Harness::Gui gui{[] { World::draw_gui(); }, Harness::Network::tall_display};
    // Declared after gui, which it is built from; members are constructed in this order.
    Harness::Network net{gui};

    // The enumerators' order is the sorted order that the walk through all permutations starts
    // from.
    enum class Part { computers, switches, router, cables };
    // The network's nodes placed in the order of `order`, then linked and addressed.
    Joined build(const std::array<Part, 4>& order) {
        Joined j;
        // The order of creation decides which ids the nodes and ports get, so another `order`
        // gives the same network with other keys.
        for (const Part part : order) {
            if (part == Part::computers) j.a = net.computer(), j.b = net.computer();
            if (part == Part::switches) j.left = net.switch_node(2), j.right = net.switch_node(2);
            if (part == Part::router) j.router = net.router(2);
            if (part == Part::cables)
                for (int i = 0; i < 4; ++i) j.cables.push_back(net.tp4());
        }
        // Read after the loop, when all the nodes exist whatever the order, so the links depend on
        // port ids and not on when a node was made. Cable i joins links[i].first by its first pin
        // to links[i].second by its second.
        const std::pair<int, int> links[] = {{j.a->port_ids()[0], j.left->port_ids()[0]},
                                             {j.router->port_ids()[0], j.left->port_ids()[1]},
                                             {j.router->port_ids()[1], j.right->port_ids()[1]},
                                             {j.b->port_ids()[0], j.right->port_ids()[0]}};
        for (std::size_t i = 0; i < 4; ++i) {
            World::add_link(links[i].first, j.cables[i]->port_ids()[0]);
            World::add_link(links[i].second, j.cables[i]->port_ids()[1]);
        }
        // EXPECT and not ASSERT: a function that returns a value cannot use the fatal kind, so
        // after a failure here the caller still gets a Joined.
        EXPECT_TRUE(net.set_address(*j.a, "10.0.1.2/24"));
        EXPECT_TRUE(net.set_gateway(*j.a, "10.0.1.1"));
        EXPECT_TRUE(net.set_address(*j.b, "10.0.2.2/24"));
        EXPECT_TRUE(net.set_gateway(*j.b, "10.0.2.1"));
        EXPECT_TRUE(net.set_address(*j.router, "10.0.1.1/24", 0));
        EXPECT_TRUE(net.set_address(*j.router, "10.0.2.1/24", 1));
        return j;
    }
    Joined build() { return build({Part::computers, Part::switches, Part::router, Part::cables}); }

    static void ticks(long n) {
        for (long i = 0; i < n; ++i) World::step();
    }
    // Returns a copy, so a value kept from before later ticks does not follow the router. The cast
    // is there because the interface is looked up through a non-const router.
    static Network::Router::Counters counters(const Router& r, std::size_t port) {
        return r.network().counters(*const_cast<Router&>(r).interface(r.port_ids()[port]));
    }
};
} // namespace

//-----------------------------------------------------------------------------
// Across a router
//-----------------------------------------------------------------------------

TEST_F(Routed, APingAcrossAsksOnBothSidesThenEchoesAtExactTicksWhateverTheOrderOfKeys) {
    // Must start sorted: next_permutation returns false after the last order, so a later start
    // would skip some of the 4! = 24.
    std::array<Part, 4> order = {Part::computers, Part::switches, Part::router, Part::cables};
    std::vector<Joined> networks;
    // do-while, so that the sorted order itself is built before the first permutation.
    do networks.push_back(build(order));
    while (std::next_permutation(order.begin(), order.end()));
    ASSERT_EQ(networks.size(), 24u);
    // All pings start before the first tick, so the same expected ticks hold for each network.
    for (const Joined& j : networks) ASSERT_TRUE(net.ping(*j.a, "10.0.2.2"));

    // All tick together: each network's frames are read after every tick.
    std::vector<std::shared_ptr<Computer>> all;
    // Puts A of network n at index 2n and B at 2n + 1, which is how `heard` is read below.
    for (const Joined& j : networks) all.insert(all.end(), {j.a, j.b});
    std::vector<std::vector<Heard>> heard;
    Harness::listen(all, 20'000, heard);

    using Op = Network::Arp::Operation;
    for (std::size_t n = 0; n < networks.size(); ++n) {
        const Joined& j = networks[n];
        SCOPED_TRACE("network of A " + std::to_string(j.a->node_id()) + ", router " +
                     std::to_string(j.router->node_id()));
        const Datalink::Address left = hw(*j.router, 0), right = hw(*j.router, 1);
        const auto ask_router = arp_frame(Op::request, hw(*j.a), a_ip, r_left);
        const auto router_answers = arp_frame(Op::reply, left, r_left, a_ip, hw(*j.a), hw(*j.a));
        // Across the router the IP addresses stay as they are, while the hardware addresses are
        // replaced on each side and the time to live drops from 64 to 63.
        const auto request_in = ipv4_frame(left, hw(*j.a), echo(8, a_ip, b_ip, 64));
        const auto ask_b = arp_frame(Op::request, right, r_right, b_ip);
        const auto b_answers = arp_frame(Op::reply, hw(*j.b), b_ip, r_right, right, right);
        const auto request_out = ipv4_frame(hw(*j.b), right, echo(8, a_ip, b_ip, 63));
        const auto reply_in = ipv4_frame(right, hw(*j.b), echo(0, b_ip, a_ip, 64));
        const auto reply_out = ipv4_frame(hw(*j.a), left, echo(0, b_ip, a_ip, 63));
        // Every hop is a line to a switch and one from it, and every frame starts the tick after
        // the one it answers or releases ended: two line lengths a frame.
        const long t1 = 2 * ticks_of(ask_router) + 2 * ticks_of(router_answers);
        // A's request, held until the router's ARP reply came, crosses first; then the router must
        // ask for B while it holds that request in turn.
        const long t2 = t1 + 2 * ticks_of(request_in) + 2 * ticks_of(ask_b);
        const long t3 = t2 + 2 * ticks_of(b_answers) + 2 * ticks_of(request_out);
        // No ARP in this step: B learned the router's address from its question and the router
        // learned A's from the first one, so the reply goes straight through.
        const long t4 = t3 + 2 * ticks_of(reply_in) + 2 * ticks_of(reply_out);

        // The first exchange; the next requests follow it.
        std::vector<Heard> at_a = heard[2 * n], at_b = heard[2 * n + 1];
        // Checked before the resize, which would pad a shorter list with empty entries.
        ASSERT_GE(at_a.size(), 2u);
        ASSERT_GE(at_b.size(), 2u);
        at_a.resize(2), at_b.resize(2);
        EXPECT_EQ(at_a, (std::vector<Heard>{{t1, router_answers}, {t4, reply_out}}))
            << "A hears the router's ARP reply, then B's echo reply with one hop less to live";
        EXPECT_EQ(at_b, (std::vector<Heard>{{t2, ask_b}, {t3, request_out}}))
            << "B hears the router ask for it, then A's request, time to live 63";
        ASSERT_FALSE(ping_lines(*j.a).empty());
        // The ping was started before the first tick, so its time takes in both ARP exchanges and
        // equals the tick at which A hears the reply.
        EXPECT_EQ(ping_lines(*j.a)[0],
                  "reply from 10.0.2.2: seq=1 ttl=63 time=" + std::to_string(t4) + " ticks");
    }
}

TEST_F(Routed, FourPingsAcrossAreAnsweredAndEveryFrameDecodesInTshark) {
    // Made before a capture starts, so that the port-N.pcapng files land in the scratch directory
    // and can be found there by name.
    const Harness::Scratch_dir dir{Harness::Scratch_dir::enter};
    const Joined j = build();
    net.inspect(*j.router);
    for (std::size_t port = 0; port < 2; ++port) {
        const auto boxes = gui.find_all("Capture", "Inspect Node"); // each start moves what is below
        ASSERT_EQ(boxes.size(), 2u);
        gui.click(boxes[port]->rect.GetCenter());
        gui.frame();
    }
    ASSERT_TRUE(net.ping(*j.a, "10.0.2.2"));
    // Long enough for all four pings and the summary line, which is the fifth of the lines checked
    // next.
    ticks(40'000);
    const auto lines = ping_lines(*j.a);
    ASSERT_EQ(lines.size(), 5u);
    // The 31 characters stop just after "mi", ahead of the timings, which this test leaves open.
    EXPECT_EQ(lines[4].substr(0, 31), "4 sent, 4 received, 0% loss, mi");
    std::size_t frames = 0;
    for (const int port : j.router->port_ids())
        frames += Harness::expect_tshark_finds_all_good(dir.file("port-" + std::to_string(port) + ".pcapng"));
    // Per port 2 ARP frames, 4 requests and 4 replies make 10, so 20 for both files. A request
    // counts once in each file, as it comes in by one port and goes out by the other.
    EXPECT_EQ(frames, 2u * (2 + 8)) << "per port an ARP exchange and four requests and replies, each way";
    // A datagram is counted as forwarded on the port it leaves by: replies leave through port 0
    // towards A, requests through port 1 towards B.
    EXPECT_EQ(counters(*j.router, 0).forwarded, 4u) << "the replies";
    EXPECT_EQ(counters(*j.router, 1).forwarded, 4u) << "the requests";
}

//-----------------------------------------------------------------------------
// Where a datagram cannot go
//-----------------------------------------------------------------------------

TEST_F(Routed, ADestinationNoRouteHoldsIsNetUnreachableFromTheRouter) {
    const Joined j = build();
    ASSERT_TRUE(net.ping(*j.a, "10.0.9.9"));
    ticks(30'000);
    const std::string unreachable = "destination net unreachable (from 10.0.1.1)";
    EXPECT_EQ(ping_lines(*j.a), (std::vector<std::string>{unreachable, unreachable, unreachable, unreachable,
                                                          "4 sent, 0 received, 100% loss"}));
    // With no way out there is no outgoing port to count on: the port the datagram came in by
    // counts it, and its address is the one the error comes from.
    EXPECT_EQ(counters(*j.router, 0).no_route, 4u);
    EXPECT_EQ(counters(*j.router, 1).forwarded, 0u);
}

TEST_F(Routed, AHostThatDoesNotExistBehindTheRouterIsAskedForThriceThenHostUnreachable) {
    const Joined j = build();
    ASSERT_TRUE(net.ping(*j.a, "10.0.2.99"));
    std::vector<std::vector<Heard>> heard;
    // B is listened to although it is not the one asked for: ARP requests are broadcast, so the
    // switch passes them on to B.
    Harness::listen({j.a, j.b}, 45'000, heard);
    const Datalink::Address right = hw(*j.router, 1);
    const auto ask = arp_frame(Network::Arp::Operation::request, right, r_right, ip(10, 0, 2, 99));
    ASSERT_GE(heard[1].size(), 3u) << "three requests for the first datagram, then the second's";
    // The three requests must be identical. Being equally long, they arrive as far apart as they
    // were sent, so the gap heard at B is the queue's own interval.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(heard[1][std::size_t(i)].frame, ask);
        if (i > 0) {
            EXPECT_EQ(heard[1][std::size_t(i)].tick - heard[1][std::size_t(i - 1)].tick,
                      long(Network::Resolution_queue::interval));
        }
    }
    const auto lines = ping_lines(*j.a);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "destination host unreachable (from 10.0.1.1)");
    // Summed over both ports, so the check does not depend on which of them counts a datagram
    // given up.
    std::uint64_t unreachable = 0;
    for (std::size_t p = 0; p < 2; ++p) unreachable += counters(*j.router, p).unreachable;
    EXPECT_EQ(unreachable, 1u) << "the first request; the second still waits";
}

namespace {
// A, two routers and B, every router port captured from the start (in a scratch directory); when
// a test ends, tshark reads every frame they carried, ICMP errors and what they quote included:
//   A 10.0.1.2 -- switch -- 10.0.1.1 R1 10.0.2.1 -- 10.0.2.2 R2 10.0.3.1 -- switch -- B 10.0.3.2
struct ThroughTwoRouters : Routed {
    // Constructed after the base's gui and net but before SetUp starts the captures, and destroyed
    // after TearDown, which still reads the files in it.
    Harness::Scratch_dir dir{Harness::Scratch_dir::enter};
    std::shared_ptr<Computer> a, b;
    std::shared_ptr<Router> r1, r2;

    void SetUp() override {
        a = net.computer(), b = net.computer();
        auto left = net.switch_node(2), right = net.switch_node(2);
        r1 = net.router(2), r2 = net.router(2);
        net.cable(a->port_ids()[0], left->port_ids()[0]);
        net.cable(r1->port_ids()[0], left->port_ids()[1]);
        net.cable(r1->port_ids()[1], r2->port_ids()[0]);
        net.cable(r2->port_ids()[1], right->port_ids()[1]);
        net.cable(b->port_ids()[0], right->port_ids()[0]);
        // Captures are switched on before any address is set, so no frame can be sent ahead of
        // them.
        for (const auto& r : {r1, r2}) {
            net.inspect(*r);
            for (std::size_t port = 0; port < 2; ++port) {
                const auto boxes = gui.find_all("Capture", "Inspect Node"); // each start moves what is below
                ASSERT_EQ(boxes.size(), 2u);
                gui.click(boxes[port]->rect.GetCenter());
                gui.frame();
            }
        }
        ASSERT_TRUE(net.set_address(*a, "10.0.1.2/24"));
        ASSERT_TRUE(net.set_gateway(*a, "10.0.1.1"));
        ASSERT_TRUE(net.set_address(*b, "10.0.3.2/24"));
        ASSERT_TRUE(net.set_gateway(*b, "10.0.3.1"));
        ASSERT_TRUE(net.set_address(*r1, "10.0.1.1/24", 0));
        ASSERT_TRUE(net.set_address(*r1, "10.0.2.1/24", 1));
        ASSERT_TRUE(net.set_address(*r2, "10.0.2.2/24", 0));
        ASSERT_TRUE(net.set_address(*r2, "10.0.3.1/24", 1));
        // Each router gets a route for the one subnet it is not connected to. This has to follow
        // the addresses: a next hop that no connected subnet holds is refused.
        ASSERT_TRUE(net.add_route(*r1, "10.0.3.0/24", "10.0.2.2"));
        ASSERT_TRUE(net.add_route(*r2, "10.0.1.0/24", "10.0.2.1"));
    }
    // Runs after each test of this fixture, so all their frames are decoded. The count is a sum
    // because single files may be empty: a ping from B that R2 turns down never reaches R1.
    void TearDown() override {
        std::size_t frames = 0;
        for (const auto& r : {r1, r2})
            for (const int port : r->port_ids())
                frames += Harness::expect_tshark_finds_all_good(
                    dir.file("port-" + std::to_string(port) + ".pcapng"));
        EXPECT_GT(frames, 0u) << "nothing captured";
    }
    // Copies the lines out, so the result stays as it is if the trace goes on.
    std::vector<std::string> trace_lines() const {
        std::vector<std::string> lines;
        a->network().trace_route().lines().for_each([&](const char* l) { lines.emplace_back(l); });
        return lines;
    }
};
} // namespace

TEST_F(ThroughTwoRouters, ATraceRouteListsBothRoutersThenTheDestination) {
    ASSERT_TRUE(net.trace_route(*a, "10.0.3.2"));
    ticks(40'000);
    const std::vector<std::string> lines = trace_lines();
    // One heading and one line for each of the three hops.
    ASSERT_EQ(lines.size(), 4u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "traceroute to 10.0.3.2, 16 hops max");
    const char* hops[] = {"1  10.0.1.1  ", "2  10.0.2.2  ", "3  10.0.3.2  "};
    for (std::size_t i = 0; i < 3; ++i) {
        // The middle of each line is a time in ticks, left open here; the start and the unit are
        // what is checked.
        EXPECT_TRUE(lines[i + 1].starts_with(hops[i]) && lines[i + 1].ends_with(" ticks")) << lines[i + 1];
    }
    EXPECT_FALSE(a->network().trace_route().running());
    // One probe per hop: sent with time to live 1 it runs out at R1, with 2 at R2, and with 3 it
    // reaches B. Each router counts it on the port facing A, where it came in.
    EXPECT_EQ(counters(*r1, 0).time_exceeded, 1u) << "the first hop's request";
    EXPECT_EQ(counters(*r2, 0).time_exceeded, 1u) << "the second's";
}

TEST_F(ThroughTwoRouters, InARoutingLoopTheTimeToLiveRunsOutAndNothingGrows) {
    // Their routes to 10.0.9.0/24 point at each other.
    ASSERT_TRUE(net.add_route(*r1, "10.0.9.0/24", "10.0.2.2"));
    // Taken although it closes a loop: a router checks the next hop against its own subnets and
    // knows nothing of the other's table.
    ASSERT_TRUE(net.add_route(*r2, "10.0.9.0/24", "10.0.2.1"));
    // The route from SetUp and the new one; connected subnets are not in this list.
    ASSERT_EQ(r1->network().host().routes().routes().size(), 2u);

    ASSERT_TRUE(net.ping(*a, "10.0.9.1"));
    ticks(300'000); // some 40,000 a request, round the loop
    // R1 sees the times to live 64, 62, ... 2; R2 63, 61, ... 1: it is R2 that reports, from the
    // port the datagram came in by.
    const std::string exceeded = "time to live exceeded (from 10.0.2.2)";
    EXPECT_EQ(ping_lines(*a), (std::vector<std::string>{exceeded, exceeded, exceeded, exceeded,
                                                        "4 sent, 0 received, 100% loss"}));
    // R2 receives the request with time to live 1 and cannot pass it on, so each of the four pings
    // adds one.
    EXPECT_EQ(counters(*r2, 0).time_exceeded, 4u);
    // R1 forwards at 64, 62, ... 2, which is 32 values, always out by port 1 towards R2, even when
    // the datagram came in by that same port.
    EXPECT_EQ(counters(*r1, 1).forwarded, 4u * 32) << "each of the four went round 32 times";
    // Each datagram must have left the loop for good: one still queued on a port would show up
    // here.
    for (const auto& r : {r1, r2})
        for (const int port : r->port_ids())
            EXPECT_EQ(r->interface(port)->waiting(), 0u) << "nothing left over";
}

TEST_F(ThroughTwoRouters, ADestinationNeitherRouterKnowsIsNetUnreachableFromTheFirst) {
    ASSERT_TRUE(net.ping(*b, "10.0.7.7"));
    ticks(30'000);
    const std::string unreachable = "destination net unreachable (from 10.0.3.1)";
    EXPECT_EQ(Harness::ping_lines(*b),
              (std::vector<std::string>{unreachable, unreachable, unreachable, unreachable,
                                        "4 sent, 0 received, 100% loss"}));
}

//-----------------------------------------------------------------------------
// The router in the editor and its inspector
//-----------------------------------------------------------------------------

TEST_F(Routed, ARouterIsANodeTitledRouterWithRouterPortsAndNamedAsOthersAre) {
    auto a = net.computer();
    auto r = net.router(2);
    net.cable(a->port_ids()[0], r->port_ids()[0]);
    gui.frame();
    const std::string shown = gui.frame_text();
    // No line between the name and the ports, because no port has an address yet.
    const std::string body =
        "Router\n[ Add port ]\nRouter " + std::to_string(r->node_id()) + "\nRouter port\nRouter port\n";
    EXPECT_NE(shown.find(body), std::string::npos) << shown;
    EXPECT_EQ(World::port_name(r->port_ids()[1]).data(),
              "router " + std::to_string(r->node_id()) + ", port " + std::to_string(r->port_ids()[1]));

    net.inspect(*r);
    const std::string inspected = gui.frame_text();
    EXPECT_NE(inspected.find("Inspecting a router\n{ Router } Name\n"), std::string::npos) << inspected;
    EXPECT_NE(inspected.find("Address " + std::string(Datalink::to_text(hw(*r, 0)).data())),
              std::string::npos);
    ASSERT_TRUE(net.set_address(*r, "10.0.1.1/24", 0));
    const std::string addressed = gui.frame_text();
    EXPECT_NE(addressed.find("| 10.0.1.0/24 | connected | " + std::to_string(r->port_ids()[0]) + " |\n"),
              std::string::npos)
        << "the connected route in the table\n"
        << addressed;
}

TEST_F(Routed, RefusedAddressesAndRoutesSayWhyAndChangeNothing) {
    const Joined j = build();
    ASSERT_TRUE(net.set_address(*j.router, "10.0.0.1/16", 1));
    std::string shown = gui.frame_text();
    EXPECT_NE(shown.find("overlaps"), std::string::npos) << shown;
    EXPECT_NE(shown.find("nothing changed"), std::string::npos) << shown;
    EXPECT_EQ(j.router->network().host().port(*j.router->interface(j.router->port_ids()[1]))->address,
              (Network::Port_address{r_right, 24}));

    ASSERT_TRUE(net.add_route(*j.router, "10.0.5.0/24", "10.0.7.1"));
    shown = gui.frame_text();
    EXPECT_NE(shown.find("nothing changed"), std::string::npos) << "a next hop no connected subnet holds\n"
                                                                << shown;
    EXPECT_TRUE(j.router->network().host().routes().routes().empty());

    // A's address will do as a next hop: it lies in a connected subnet, and that A is no router is
    // not looked at. The second route has the same destination by another hop and is refused, so
    // the first stays.
    ASSERT_TRUE(net.add_route(*j.router, "10.0.5.0/24", "10.0.1.2"));
    ASSERT_TRUE(net.add_route(*j.router, "10.0.5.0/24", "10.0.2.2"));
    shown = gui.frame_text();
    EXPECT_NE(shown.find("10.0.5.0/24 is already a route: via 10.0.1.2: nothing changed"), std::string::npos)
        << shown;
    // A connected subnet blocks an added route to the same destination too, and the refusal names
    // the port instead of a next hop.
    ASSERT_TRUE(net.add_route(*j.router, "10.0.1.0/24", "10.0.2.2"));
    shown = gui.frame_text();
    const int left_port = j.router->port_ids()[0];
    EXPECT_NE(shown.find("10.0.1.0/24 is already a route: connected on port " + std::to_string(left_port) +
                         ": nothing changed"),
              std::string::npos)
        << shown;
    const auto& routes = j.router->network().host().routes().routes();
    ASSERT_EQ(routes.size(), 1u) << "a route to a destination that has one is refused";
    // Still the first hop given, so the refused route did not overwrite it.
    EXPECT_EQ(routes[0].next_hop, a_ip);
    ASSERT_TRUE(gui.click("Remove", "Inspect Node"));
    gui.frames(2);
    EXPECT_TRUE(j.router->network().host().routes().routes().empty());
}
