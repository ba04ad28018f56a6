// Computers speaking IP through a switch, set up through their inspectors as a user does: a ping
// with its ARP exchange frame by frame and tick by tick in every creation order, a ping nobody
// answers, a trace route, a message, and what the inspector shows and refuses.
#include "../OSI/network/packets.h"

#include "OSI/datalink/frame.h"
#include "OSI/application/echo_probe.h"
#include "OSI/network/resolution.h"
#include "cables/TP4.h"
#include "world/computer.h"
#include "world/switch.h"
#include "world/world.h"
#include "world/world_internal.h"

#include "gui_harness.h"
#include "ip_traffic.h"
#include "network.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

using namespace Packets;
using Harness::expect_tshark_finds_all_good;
using Harness::Heard;
using Harness::listen;
using Harness::ticks_of;
using Network::Address;

namespace {
constexpr Address a_ip = ip(10, 0, 0, 1), b_ip = ip(10, 0, 0, 2), c_ip = ip(10, 0, 0, 3);

// The whole IPv4 datagram of an echo message, type 8 for a request and 0 for a reply, with time to
// live 64. The 32 data bytes run from 'a' to 'w' and start over, ending in 'i' (31 % 23 = 8).
// Tests compare frames byte for byte, so these must be the very bytes that a computer's ping sends
// and its peer sends back.
Bytes echo(std::uint8_t type, Address from, Address to, std::uint16_t seq, std::uint16_t id) {
    Bytes data;
    for (int i = 0; i < 32; ++i) data.push_back(std::uint8_t('a' + i % 23));
    return datagram(from, to, Network::Ipv4::Protocol::icmp,
                    icmp({type, 0, Network::Icmp::echo_rest(1, seq), data}), 64, id);
}

// The bare fixture: a display and a network helper, with no node made yet, for tests that build
// their own world. gui comes before net because net is constructed on it. The helpers below look
// at a computer's first port alone.
struct Addressed : testing::Test {
    Harness::Gui gui{[] { World::draw_gui(); }, Harness::Network::tall_display};
    Harness::Network net{gui};

    static Port& port(const std::shared_ptr<Computer>& c) { return *c->port(c->port_ids()[0]); }
    static Datalink::Address hw(const std::shared_ptr<Computer>& c) {
        return Datalink::port_address(c->port_ids()[0]);
    }
    static std::vector<std::string> ping_lines(const std::shared_ptr<Computer>& c) {
        return Harness::ping_lines(*c);
    }
};

// A, B and C on one switch, addressed 10.0.0.1, .2 and .3 /24, each port captured from the start
// (in a scratch directory): when a test ends, tshark reads every frame they sent and received.
struct IpStar : Addressed {
    // Entered while the fixture is constructed, before SetUp clicks "Capture", so that the
    // captures' default file names land in here, where TearDown looks for them.
    Harness::Scratch_dir dir{Harness::Scratch_dir::enter};
    bool sends = true; // the test sends frames, so that the captures hold some
    std::shared_ptr<Computer> a, b, c;
    std::shared_ptr<Switch> hub;

    void SetUp() override {
        a = net.computer(), b = net.computer(), c = net.computer();
        hub = net.switch_node(3);
        net.cable(a->port_ids()[0], hub->port_ids()[0]);
        net.cable(b->port_ids()[0], hub->port_ids()[1]);
        net.cable(c->port_ids()[0], hub->port_ids()[2]);
        // The click goes to whichever node the inspector shows, so each computer is inspected
        // first. The captures start before the addresses are set, so that no IP or ARP frame can
        // come before its capture.
        for (const auto& x : {a, b, c}) {
            net.inspect(*x);
            ASSERT_TRUE(gui.click("Capture", "Inspect Node"));
        }
        ASSERT_TRUE(net.set_address(*a, "10.0.0.1/24"));
        ASSERT_TRUE(net.set_address(*b, "10.0.0.2/24"));
        ASSERT_TRUE(net.set_address(*c, "10.0.0.3/24"));
    }
    // Runs after each IpStar test, and so adds a check of all its traffic to whatever the test
    // itself expects. It finds each file by the port's id, the default name, so a test must not
    // rename a capture.
    void TearDown() override {
        std::size_t frames = 0;
        for (const auto& x : {a, b, c})
            frames += expect_tshark_finds_all_good(
                dir.file("port-" + std::to_string(x->port_ids()[0]) + ".pcapng"));
        // A test that clears `sends` still has its files read by tshark; it is only excused from
        // having frames in them. Without this check a capture that took nothing would pass
        // unnoticed.
        if (sends) {
            EXPECT_GT(frames, 0u) << "nothing captured";
        }
    }
};
} // namespace

//-----------------------------------------------------------------------------
// Ping, frame by frame
//-----------------------------------------------------------------------------

namespace {
// The kinds of things a network is made of. The order they are declared in is the order that the
// permutations below sort by.
enum class Part { computers, switch_node, cables };
// One whole star network, built in one of the creation orders: three computers, a switch and the
// cables between them.
struct Line {
    std::shared_ptr<Computer> a, b, c;
    std::shared_ptr<Switch> hub;
    std::vector<std::shared_ptr<Cables::TP4>> cables;
    std::vector<std::vector<Heard>> heard;
};
} // namespace

// Builds the same star six times in one world, each time creating its computers, switch and cables
// in another order, so that their keys sort differently. The networks share no cable and tick
// together, so each must show the same frames at the same ticks; a difference would mean that the
// result depends on the order of keys.
TEST_F(Addressed, APingFindsItsPeerByArpThenEchoesAtExactTicksWhateverTheOrderOfKeys) {
    // This is the smallest order by the enum's values, and it has to be: next_permutation goes
    // upwards and returns false when it wraps around, so only a start from the smallest gives all
    // 3! = 6 orders.
    std::array<Part, 3> order = {Part::computers, Part::switch_node, Part::cables};
    std::vector<Line> lines;
    do {
        Line l;
        for (const Part part : order) {
            if (part == Part::computers) l.a = net.computer(), l.b = net.computer(), l.c = net.computer();
            if (part == Part::switch_node) l.hub = net.switch_node(3);
            if (part == Part::cables)
                for (int i = 0; i < 3; ++i) l.cables.push_back(net.tp4());
        }
        const std::shared_ptr<Computer> computers[] = {l.a, l.b, l.c};
        for (std::size_t i = 0; i < 3; ++i) {
            // Linked end by end, since the cables must already exist from their own place in the
            // creation order. Computer i gets cable i and switch port i, so A, B and C sit on the
            // same switch ports in all six networks.
            World::add_link(computers[i]->port_ids()[0], l.cables[i]->port_ids()[0]);
            World::add_link(l.hub->port_ids()[i], l.cables[i]->port_ids()[1]);
        }
        lines.push_back(l);
    } while (std::next_permutation(order.begin(), order.end(), [](Part x, Part y) { return x < y; }));
    ASSERT_EQ(lines.size(), 6u);
    for (const Line& l : lines) {
        ASSERT_TRUE(net.set_address(*l.a, "10.0.0.1/24"));
        ASSERT_TRUE(net.set_address(*l.b, "10.0.0.2/24"));
        ASSERT_TRUE(net.set_address(*l.c, "10.0.0.3/24"));
    }
    // The pings start together, after all the addresses are set. The same t4 is expected below
    // both as the tick at which A hears the reply and as the time its ping reports, so no tick may
    // pass between the pings' start and the listening.
    for (const Line& l : lines) ASSERT_TRUE(net.ping(*l.a, "10.0.0.3"));

    for (Line& l : lines) l.heard.resize(3);
    // All six tick together: each network's frames are read after every tick.
    std::vector<std::shared_ptr<Computer>> all;
    // One flat list for listen: network n has A at 3n, B at 3n + 1 and C at 3n + 2, the places
    // that the checks below read from.
    for (const Line& l : lines) all.insert(all.end(), {l.a, l.b, l.c});
    std::vector<std::vector<Heard>> heard;
    listen(all, 12'000, heard);

    for (std::size_t n = 0; n < lines.size(); ++n) {
        const Line& l = lines[n];
        SCOPED_TRACE("network keyed from " + std::to_string(l.a->node_id()));
        // The request asks for C's address and goes to everyone; the reply goes to A's hardware
        // address alone.
        const auto arp_request = arp_frame(Network::Arp::Operation::request, hw(l.a), a_ip, c_ip);
        const auto arp_reply =
            arp_frame(Network::Arp::Operation::reply, hw(l.c), c_ip, a_ip, hw(l.a), hw(l.a));
        const auto request = ipv4_frame(hw(l.c), hw(l.a), echo(8, a_ip, c_ip, 1, 0));
        // The reply carries the request's sequence number and data back; only the type and the
        // direction change.
        const auto reply = ipv4_frame(hw(l.a), hw(l.c), echo(0, c_ip, a_ip, 1, 0));
        // Each frame starts on the line the tick after it was handed over, and the switch passes it
        // on the tick after its closing flag: the far end has it two line lengths later.
        const long t1 = 2 * ticks_of(arp_request), t2 = t1 + 2 * ticks_of(arp_reply);
        // Each frame sets off as soon as the one before has arrived, so the times simply add up.
        // If an ARP frame took 100 ticks on a line and an echo 200, t1 to t4 would be 200, 400,
        // 800 and 1200.
        const long t3 = t2 + 2 * ticks_of(request), t4 = t3 + 2 * ticks_of(reply);

        const std::vector<Heard>&at_a = heard[3 * n], &at_b = heard[3 * n + 1], &at_c = heard[3 * n + 2];
        // A and C may have more than two frames, as the ping goes on to its later requests within
        // the 12,000 ticks. Only the first exchange is held to exact ticks.
        ASSERT_GE(at_a.size(), 2u);
        EXPECT_EQ(at_a[0], (Heard{t2, arp_reply})) << "the reply reaches A";
        EXPECT_EQ(at_a[1], (Heard{t4, reply}));
        // B's list is compared whole, so one frame too many fails. The switch learns A's port from
        // the request and C's from the reply, and from then on has no reason to send their frames
        // to B.
        EXPECT_EQ(at_b, std::vector<Heard>{(Heard{t1, arp_request})}) << "B hears the flooded request alone";
        ASSERT_GE(at_c.size(), 2u);
        EXPECT_EQ(at_c[0], (Heard{t1, arp_request}));
        EXPECT_EQ(at_c[1], (Heard{t3, request}));
        EXPECT_EQ(port(l.b).station().for_others(), 0u) << "the switch sent B nothing after the flood";
        ASSERT_FALSE(ping_lines(l.a).empty());
        EXPECT_EQ(ping_lines(l.a)[0],
                  "reply from 10.0.0.3: seq=1 ttl=64 time=" + std::to_string(t4) + " ticks")
            << "from the tick the ping was started to the reply's closing flag";
    }
}

TEST_F(IpStar, FourRepliesThenTheSummaryAndTheArpCachesShowTheExchange) {
    ASSERT_TRUE(net.ping(*a, "10.0.0.3"));
    // Enough ticks for all four requests and the summary after them. The round-trip times are left
    // out of the comparison: the first includes the ARP exchange, the others do not.
    for (int i = 0; i < 20'000; ++i) World::step();
    const auto lines = ping_lines(a);
    ASSERT_EQ(lines.size(), 5u);
    for (int seq = 1; seq <= 4; ++seq)
        EXPECT_EQ(lines[std::size_t(seq - 1)].rfind(
                      "reply from 10.0.0.3: seq=" + std::to_string(seq) + " ttl=64 time=", 0),
                  0u)
            << lines[std::size_t(seq - 1)];
    EXPECT_EQ(lines[4].rfind("4 sent, 4 received, 0% loss, min/avg/max ", 0), 0u) << lines[4];

    net.inspect(*a);
    std::string text = gui.frame_text();
    EXPECT_NE(text.find("ARP cache: 1 of 256 entries"), std::string::npos) << text;
    EXPECT_NE(text.find(Datalink::to_text(hw(c)).data()), std::string::npos) << "C's hardware address";
    EXPECT_NE(text.find("reply from 10.0.0.3: seq=4"), std::string::npos);
    // The flooded request brought A's pair of addresses to B as well, so an entry here would mean
    // that B learns from requests meant for another.
    net.inspect(*b);
    text = gui.frame_text();
    EXPECT_NE(text.find("ARP cache: 0 of 256 entries"), std::string::npos)
        << "B was not the target: enters nothing";
}

//-----------------------------------------------------------------------------
// A ping nobody answers
//-----------------------------------------------------------------------------

TEST_F(IpStar, APingToAnAddressNobodyHasAsksThreeTimesThenIsUnreachable) {
    ASSERT_TRUE(net.ping(*a, "10.0.0.9"));
    const auto request = arp_frame(Network::Arp::Operation::request, hw(a), a_ip, ip(10, 0, 0, 9));
    std::vector<std::vector<Heard>> heard;
    const long interval = long(Network::Resolution_queue::interval);
    // Exactly three intervals. At 10,000 ticks each, the requests leave at 0, 10,000 and 20,000,
    // and the wait is given up at 30,000, the end of this window; a shorter one would miss the
    // line that the ping writes then.
    listen({a, b, c}, 3 * interval, heard);
    const long flood = 2 * ticks_of(request);
    const std::vector<Heard> three = {
        {flood, request}, {interval + flood, request}, {2 * interval + flood, request}};
    // The indexes follow the list given to listen: 1 is B, 2 is C, and 0 is A, which hears nothing
    // because nobody answers and the switch does not send A's own frames back.
    EXPECT_EQ(heard[1], three);
    EXPECT_EQ(heard[2], three);
    EXPECT_TRUE(heard[0].empty());
    EXPECT_EQ(ping_lines(a), std::vector<std::string>{"destination host unreachable"})
        << "at the third's +10,000";
    // The counter goes by datagrams given up, not by ARP requests: three requests for one waiting
    // echo count as 1.
    EXPECT_EQ(a->network().host().port(port(a).interface())->counters.unresolved, 1u);
}

// At the paced clock's pace the ping's wait (up to its timeout) and the port's wait for ARP (up to
// its giving up) would last minutes: both say so, naming fast forward; at a pace that makes them
// short, or in fast forward, nothing is said.
TEST_F(IpStar, ALongWaitIsToldWhereItWaitsButNotInFastForward) {
    ASSERT_TRUE(net.ping(*a, "10.0.0.9"));
    net.inspect(*a);
    const auto shows = [&](const char* text) { return gui.frame_text().find(text) != std::string::npos; };
    const char* answer = "Up to 28 min more for an answer at 60 ticks/s: check \"Fast forward\" to go faster";
    const char* arp = "Up to 9 min more for ARP at 60 ticks/s: check \"Fast forward\" to go faster";
    // The ping may wait 100,000 ticks, which at 60 a second is 1,667 s, shown as 28 min. ARP gives
    // up after 30,000, which is 500 s or 8.3 min, shown as 9: the minutes are rounded up.
    World::Internal::set_ticks_per_second(60.0);
    EXPECT_TRUE(shows(answer));
    EXPECT_TRUE(shows(arp));
    World::Internal::set_ticks_per_second(20'000.0); // 5 s and 1.5 s
    EXPECT_FALSE(shows("Up to"));
    // Back to the slow pace, at which both notes were shown, so that their absence after the click
    // can only be due to fast forward.
    World::Internal::set_ticks_per_second(60.0);
    ASSERT_TRUE(gui.click("Fast forward", "Add Nodes"));
    EXPECT_FALSE(shows("Up to"));
}

//-----------------------------------------------------------------------------
// Trace route
//-----------------------------------------------------------------------------

namespace {
std::vector<std::string> trace_lines(const std::shared_ptr<Computer>& c) {
    std::vector<std::string> lines;
    c->network().trace_route().lines().for_each([&](const char* l) { lines.emplace_back(l); });
    return lines;
}
} // namespace

TEST_F(IpStar, TraceRouteStopsThePingTakesItsViewAndEndsAtTheDestination) {
    ASSERT_TRUE(net.ping(*a, "10.0.0.3"));
    // The ping must still be running here, or finding it stopped after the trace route starts
    // would prove nothing.
    ASSERT_TRUE(a->network().ping().running());
    ASSERT_TRUE(net.trace_route(*a, "10.0.0.3"));
    EXPECT_FALSE(a->network().ping().running());
    EXPECT_TRUE(a->network().trace_route().running());
    std::string text = gui.frame_text();
    EXPECT_NE(text.find("Trace route, the last lines:"), std::string::npos) << text;
    EXPECT_NE(text.find("traceroute to 10.0.0.3, 16 hops max"), std::string::npos) << text;
    EXPECT_EQ(text.find("Ping, the last lines:"), std::string::npos);

    for (int i = 0; i < 10'000; ++i) World::step();
    const auto lines = trace_lines(a);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "traceroute to 10.0.0.3, 16 hops max");
    // C is on A's own subnet, so it is already the first hop and the trace is done after one line.
    // The time in the middle is left open.
    EXPECT_TRUE(lines[1].starts_with("1  10.0.0.3  ") && lines[1].ends_with(" ticks")) << lines[1];
    EXPECT_FALSE(a->network().trace_route().running()) << "the destination answered the first hop";
    // Both requests waited for the one ARP exchange and went out; C answered the ping's first.
    std::vector<std::pair<std::uint16_t, std::uint8_t>> requests; // identifier, time to live
    // Looks at the frames C's station kept. The ARP request is among them and is passed over by
    // its type, so that only the echo requests are listed, in the order they arrived.
    port(c).station().for_each_kept([&](const Datalink::Frame_view& f) {
        if (f.type() != Network::Ipv4::frame_type) return;
        const auto d = Network::Ipv4::decode(f.payload());
        const auto m = Network::Icmp::decode(d.payload).message;
        if (m.type == Network::Icmp::Type::echo_request)
            requests.emplace_back(Network::Icmp::identifier(m), d.header.ttl);
    });
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].second, 1) << "the trace's";
    EXPECT_NE(requests[0].first, requests[1].first) << "the ping's reply cannot settle the trace's request";

    // The other way round: a new ping takes the view back from the trace route. A is still the
    // inspected node.
    ASSERT_TRUE(net.ping(*a, "10.0.0.3"));
    text = gui.frame_text();
    EXPECT_NE(text.find("Ping, the last lines:"), std::string::npos) << text;
    EXPECT_EQ(text.find("traceroute to"), std::string::npos) << "the ping's lines, not the trace's";
}

TEST_F(IpStar, ATraceRouteThroughAGatewayThatForwardsNothingTimesOutHopByHop) {
    ASSERT_TRUE(net.set_gateway(*a, "10.0.0.3"));
    ASSERT_TRUE(net.trace_route(*a, "172.16.0.1"));
    // Just past one timeout: time for hop 1 to end in "*" and for hop 2's request to reach C, but
    // not for hop 2 to time out as well. That is why there is one "*" line and yet two datagrams
    // are counted at C.
    for (std::uint64_t i = 0; i < Network::Echo_probe::timeout + 5'000; ++i) World::step();
    EXPECT_EQ(trace_lines(a), (std::vector<std::string>{"traceroute to 172.16.0.1, 16 hops max", "1  *"}));
    EXPECT_EQ(c->network().host().port(port(c).interface())->counters.for_others, 2u)
        << "C is no router: it dropped hop 1's request and hop 2's";
}

//-----------------------------------------------------------------------------
// Messages
//-----------------------------------------------------------------------------

TEST_F(IpStar, AMessageFromAToCArrivesOnceAndBSeesNone) {
    // The last two bytes are the line's flag and escape bytes, so the message arrives whole only
    // if they are escaped on the way and restored at the far end.
    ASSERT_TRUE(net.send_message(*a, "10.0.0.3", "Hello, C! \x7e\x7d", "5000"));
    ASSERT_TRUE(net.send_message(*a, "10.0.0.2", "to B", "7"));
    for (int i = 0; i < 10'000; ++i) World::step();
    std::vector<std::string> at_c;
    c->network().inbox().for_each([&](const Network::Inbox::Message& m) {
        EXPECT_EQ(m.source, a_ip);
        EXPECT_EQ(m.source_port, 49152);
        EXPECT_EQ(m.destination_port, 5000);
        at_c.emplace_back(m.data().begin(), m.data().end());
    });
    EXPECT_EQ(at_c, std::vector<std::string>{"Hello, C! \x7e\x7d"});
    // Asserted first, because for_each over an empty inbox would run none of the checks inside it
    // and pass.
    ASSERT_EQ(b->network().inbox().received(), 1u);
    b->network().inbox().for_each([&](const Network::Inbox::Message& m) {
        EXPECT_EQ(m.source_port, 49153) << "the next ephemeral port";
        EXPECT_EQ(m.destination_port, 7);
    });

    net.inspect(*c);
    const std::string text = gui.frame_text();
    EXPECT_NE(text.find("from 10.0.0.1:49152 to port 5000: Hello, C! ~}"), std::string::npos) << text;
    EXPECT_NE(text.find("Received 1 datagrams;"), std::string::npos) << text;
    EXPECT_NE(text.find("Bad packets (checksum, header): 0"), std::string::npos) << text;
}

TEST_F(IpStar, AMessageToTheSubnetsBroadcastReachesEveryOtherComputerWithoutArp) {
    ASSERT_TRUE(net.send_message(*a, "10.0.0.255", "all", "5000"));
    for (int i = 0; i < 5'000; ++i) World::step();
    EXPECT_EQ(b->network().inbox().received(), 1u);
    EXPECT_EQ(c->network().inbox().received(), 1u);
    EXPECT_EQ(a->network().host().port(port(a).interface())->arp.size(World::tick_count()), 0u);
}

//-----------------------------------------------------------------------------
// The inspector's refusals
//-----------------------------------------------------------------------------

TEST_F(IpStar, RefusedAddressesAndDestinationsSayWhyAndChangeNothing) {
    // Nothing typed here may put a frame on the line, so TearDown has to accept empty captures.
    sends = false;
    struct Case {
        const char* typed;
        const char* shown;
    };
    const Case addresses[] = {
        {"10.0.0.1",
         "Not an address: write four decimal octets and a prefix length, as 10.0.0.1/24: nothing changed"},
        {"10.0.0.0/24", "10.0.0.0 is the network address of 10.0.0.0/24: nothing changed"},
        {"10.0.0.255/24", "10.0.0.255 is the broadcast address of 10.0.0.0/24: nothing changed"},
        {"127.0.0.1/8", "127.0.0.1 is in 127.0.0.0/8, a host's own loopback range: nothing changed"},
        {"224.1.1.1/24", "224.1.1.1 is a multicast address (224.0.0.0/4): nothing changed"},
    };
    // Here `c` is the case and hides computer C. A true result from set_address means that the
    // text was entered, not that it was accepted: the refusal shows in the inspector's text and in
    // the old address still being there.
    for (const Case& c : addresses) {
        ASSERT_TRUE(net.set_address(*a, c.typed));
        const std::string text = gui.frame_text();
        EXPECT_NE(text.find(c.shown), std::string::npos) << c.typed << "\n" << text;
        EXPECT_EQ(a->network().host().port(port(a).interface())->address, (Network::Port_address{a_ip, 24}));
    }
    const Case destinations[] = {
        {"10.0.0", "Not an address: write four decimal octets, as 10.0.0.2"},
        {"0.0.0.0", "0.0.0.0 is no host's address"},
        {"10.0.0.1", "10.0.0.1 is this computer's own address"},
    };
    // Taken before the first attempt and compared at the end, so that the one check covers each
    // ping, trace route and message in between.
    const std::uint64_t out = port(a).interface().frames_out();
    for (const Case& c : destinations) {
        ASSERT_TRUE(net.ping(*a, c.typed));
        std::string text = gui.frame_text();
        EXPECT_NE(text.find(c.shown), std::string::npos) << c.typed << "\n" << text;
        ASSERT_TRUE(net.trace_route(*a, c.typed));
        text = gui.frame_text();
        EXPECT_NE(text.find(c.shown), std::string::npos) << c.typed << "\n" << text;
        ASSERT_TRUE(net.send_message(*a, c.typed, "x"));
        text = gui.frame_text();
        EXPECT_NE(text.find(c.shown), std::string::npos) << c.typed << "\n" << text;
    }
    // The address is good this time, so it is the port, above 65535, that is refused.
    ASSERT_TRUE(net.send_message(*a, "10.0.0.3", "x", "70000"));
    EXPECT_NE(gui.frame_text().find("The port is a number from 1 to 65535"), std::string::npos);
    // A well-formed address that may be a host's, so it is not refused as typed. It fails one step
    // later, when no subnet and no gateway leads to it, and the answer therefore comes as a line
    // of the ping's own output.
    ASSERT_TRUE(net.ping(*a, "192.168.1.1"));
    EXPECT_EQ(ping_lines(a), std::vector<std::string>{"no route to host"});
    ASSERT_TRUE(net.trace_route(*a, "192.168.1.1"));
    EXPECT_EQ(trace_lines(a),
              (std::vector<std::string>{"traceroute to 192.168.1.1, 16 hops max", "no route to host"}));
    ASSERT_TRUE(net.send_message(*a, "192.168.1.1", "x"));
    EXPECT_NE(gui.frame_text().find("no route to host"), std::string::npos);
    EXPECT_EQ(port(a).interface().frames_out(), out) << "nothing was sent";
}

TEST_F(IpStar, AGatewayTakesWhatNoSubnetHoldsAndAnEmptyFieldClearsIt) {
    ASSERT_TRUE(net.set_gateway(*a, "10.0.0.3"));
    ASSERT_TRUE(net.send_message(*a, "172.16.0.1", "out", "5000"));
    for (int i = 0; i < 10'000; ++i) World::step();
    std::vector<std::vector<Heard>> heard;
    EXPECT_EQ(c->network().inbox().received(), 0u) << "for another host: C is no router";
    // Together with the empty inbox this tells a datagram that reached C and was dropped there
    // from one that never left A.
    EXPECT_EQ(c->network().host().port(port(c).interface())->counters.for_others, 1u) << "but it came to C";

    // A refused gateway must leave the one set before in place, not clear it.
    ASSERT_TRUE(net.set_gateway(*a, "255.255.255.255"));
    EXPECT_NE(
        gui.frame_text().find("255.255.255.255 is the broadcast address of every network: nothing changed"),
        std::string::npos);
    EXPECT_EQ(a->network().host().gateway(), c_ip);
    ASSERT_TRUE(net.set_gateway(*a, ""));
    EXPECT_EQ(a->network().host().gateway(), std::nullopt);
    ASSERT_TRUE(net.set_address(*a, ""));
    EXPECT_FALSE(a->network().host().has_address()) << "an empty address field clears it";
}

TEST_F(IpStar, AGatewayMustBeANeighbourAndOneThatNoLongerIsSaysSo) {
    sends = false;
    ASSERT_TRUE(net.set_gateway(*a, "10.0.0.3"));
    struct Case {
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"10.0.2.1", "10.0.2.1 is in no subnet of this computer's ports: nothing changed"},
        {"10.0.0.1", "10.0.0.1 is this computer's own address: nothing changed"},
        {"10.0.0.255", "10.0.0.255 is the broadcast address of 10.0.0.0/24: nothing changed"},
        {"10.0.0.0", "10.0.0.0 is the network address of 10.0.0.0/24: nothing changed"},
        {"10.0.0", "Not an address: write four decimal octets, as 10.0.0.2: nothing changed"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(net.set_gateway(*a, c.typed));
        const std::string text = gui.frame_text();
        EXPECT_NE(text.find(c.shown), std::string::npos) << c.typed << "\n" << text;
        EXPECT_EQ(a->network().host().gateway(), c_ip) << c.typed;
    }

    // The port moves to another subnet: the gateway stays, and the inspector says it leads nowhere.
    const char* unused = "10.0.0.3 is in no subnet of this computer's ports: the gateway is not used";
    ASSERT_TRUE(net.set_address(*a, "10.0.1.1/24"));
    const std::string text = gui.frame_text();
    EXPECT_NE(text.find(unused), std::string::npos) << text;
    EXPECT_EQ(a->network().host().gateway(), c_ip);
    // With the old subnet back, the gateway that was kept is a neighbour again: the note goes away
    // without the gateway being typed anew.
    ASSERT_TRUE(net.set_address(*a, "10.0.0.1/24"));
    EXPECT_EQ(gui.frame_text().find(unused), std::string::npos);

    // With no address there is no subnet, so even a gateway that suits A is refused. SetUp did not
    // capture this computer, and TearDown looks for no file of its own.
    auto d = net.computer(); // no address at all
    ASSERT_TRUE(net.set_gateway(*d, "10.0.0.3"));
    EXPECT_NE(gui.frame_text().find("10.0.0.3 is in no subnet of this computer's ports: nothing changed"),
              std::string::npos);
    EXPECT_EQ(d->network().host().gateway(), std::nullopt);
}

// Quick presses while ARP resolves B: the first eight requests wait for it, and every one after
// finds no room; none of those is counted as sent, and nothing times out later.
TEST_F(IpStar, PingsAndATraceRouteThatFindNoRoomToWaitForArpSaySoAndCountNothing) {
    // No tick passes between the presses, so ARP cannot finish: eight requests take all the room
    // there is for one next hop, and the last 10 - 8 = 2 are dropped.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(net.ping(*a, "10.0.0.2"));
    // A reference to the live port, so that the check after the ticks below sees the queue as it
    // is then.
    const Network::Host::Port& out = *a->network().host().port(port(a).interface());
    EXPECT_EQ(out.waiting.waiting(), Network::Resolution_queue::per_next_hop);
    EXPECT_EQ(out.counters.dropped, 2u);
    const std::vector<std::string> not_sent = {"request not sent: no room to wait for ARP"};
    // Each new ping starts its lines afresh, so ten presses leave only the last one's line.
    EXPECT_EQ(ping_lines(a), not_sent);
    EXPECT_FALSE(a->network().ping().running());
    EXPECT_NE(gui.frame_text().find(not_sent[0]), std::string::npos);

    ASSERT_TRUE(net.trace_route(*a, "10.0.0.2"));
    const std::vector<std::string> traced = {"traceroute to 10.0.0.2, 16 hops max",
                                             "1  request not sent: no room to wait for ARP"};
    EXPECT_EQ(trace_lines(a), traced);
    EXPECT_FALSE(a->network().trace_route().running());

    // Twice the timeout, so that a request wrongly noted as sent would have had time to add its
    // line. B's answers to the eight that did go out belong to pings since replaced, and they add
    // nothing either.
    for (std::uint64_t i = 0; i < 2 * Network::Echo_probe::timeout; ++i) World::step();
    EXPECT_EQ(ping_lines(a), not_sent) << "no timeout for a request never sent";
    EXPECT_EQ(trace_lines(a), traced);
    EXPECT_EQ(out.waiting.waiting(), 0u) << "the eight that waited went once B answered";

    // With the queue empty and B resolved, a full ping works again: the refusals have left nothing
    // behind that stands in its way.
    ASSERT_TRUE(net.ping(*a, "10.0.0.2"));
    for (int i = 0; i < 20'000; ++i) World::step();
    ASSERT_FALSE(ping_lines(a).empty());
    EXPECT_EQ(ping_lines(a).back().rfind("4 sent, 4 received, 0% loss", 0), 0u) << ping_lines(a).back();
}

TEST_F(IpStar, AMessageNotSentGivesItsEphemeralPortBack) {
    // Each of these fails for want of a route. If a failed send kept its port, twenty ports would
    // be gone before the first message that can be sent.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(net.send_message(*a, "192.168.1.1", "x"));
        EXPECT_NE(gui.frame_text().find("no route to host"), std::string::npos);
    }
    for (std::size_t i = 0; i < Network::Resolution_queue::per_next_hop; ++i)
        ASSERT_TRUE(net.send_message(*a, "10.0.0.9", "nobody")); // waiting for ARP: sent
    ASSERT_TRUE(net.send_message(*a, "10.0.0.9", "nobody"));
    EXPECT_NE(gui.frame_text().find("Not sent: no room to wait for ARP"), std::string::npos)
        << gui.frame_text();
    ASSERT_TRUE(net.send_message(*a, "10.0.0.3", "hello"));
    // Only the eight waiting messages hold ports, 49152 to 49159, so the next one free is 49152 +
    // 8 = 49160. With a port lost to each of the 21 failures it would be 49181.
    const std::string first_free = "Sent from port " + std::to_string(Computer_ip::first_ephemeral_port + 8);
    EXPECT_NE(gui.frame_text().find(first_free), std::string::npos) << gui.frame_text();
}

TEST_F(Addressed, WithoutAddressesIpFramesAreOnlyFramesAndNothingAnswers) {
    auto a = net.computer(), c = net.computer();
    net.cable(a->port_ids()[0], c->port_ids()[0]);
    net.inspect(*c); // its network layer made, no address set
    // A has no address either and would not ask by itself, so the request is built by hand.
    // arp_frame gives a whole frame, while send_frame wants its parts; the view takes them out.
    const Bytes request = arp_frame(Network::Arp::Operation::request, hw(a), a_ip, c_ip);
    const Datalink::Frame_view f(request);
    ASSERT_TRUE(port(a).interface().send_frame(f.destination(), f.type(), f.payload(), World::tick_count()));
    for (int i = 0; i < 2'000; ++i) World::step();
    // The three counts go together: the request did reach C, C sent nothing, and so nothing came
    // back to A.
    EXPECT_EQ(port(c).station().accepted(), 1u) << "accepted and listed as any frame";
    EXPECT_EQ(port(c).interface().frames_out(), 0u) << "not answered";
    EXPECT_EQ(port(a).station().accepted(), 0u);
}
