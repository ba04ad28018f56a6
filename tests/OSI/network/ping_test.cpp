// Ping on a host of one port, its peer played by the test: the lines, the round trips, timeouts,
// a destination ARP never finds, and one with no route.
#include "OSI/network/ping.h"

#include "packets.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

using namespace Network;
using namespace Packets;

namespace {
const Datalink::Address peer_hw = Datalink::port_address(99);
// Both addresses lie in the /24 that SetUp gives the port, so the peer is reached directly by ARP,
// without a gateway.
constexpr Address own = ip(10, 0, 0, 1), peer = ip(10, 0, 0, 2);

// The fixture is the host's user: what the host reports as timers, ICMP messages and abandoned
// datagrams is passed on to ping, together with the host ping sends through.
struct Pinging : testing::Test, Host_user {
    Host host{*this};
    Ping ping;
    Datalink::Interface port{7, nullptr};
    // The one clock of a test. run_to moves it tick by tick, a test may also set it ahead, and
    // reply delivers its frame at whatever it holds.
    std::uint64_t tick = 0;

    void timers(std::uint64_t t) override { ping.timers(host, t); }
    void icmp_received(const Ipv4::Header& ip, const Icmp::Message& m, std::uint64_t t) override {
        ping.icmp(host, ip, m, t);
    }
    void udp_received(const Ipv4::Header&, const Udp::Datagram&, std::uint64_t) override {}
    void gave_up(std::span<const std::uint8_t> d, std::uint64_t t) override { ping.gave_up(host, d, t); }
    void not_for_host(std::size_t, const Ipv4::Decoded&, std::uint64_t) override {}

    void SetUp() override {
        host.set_address(port, Port_address{own, 24});
        // The peer's own request teaches the host its hardware address, so a first ping can leave
        // without an ARP exchange.
        host.frame_received(port, arp_frame(Arp::Operation::request, peer_hw, peer, own), tick);
        // Draining the line keeps the ARP reply out of later results. It also moves tick to the
        // reply's last bit, which is why tests measure from a saved start.
        take_frames(port, tick); // the ARP reply
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        ping.lines().for_each([&](const char* l) { out.emplace_back(l); });
        return out;
    }
    // Steps to `until`, reading what the port sends and answering ARP requests for the peer;
    // returns the echo requests among it.
    std::vector<Icmp::Message> run_to(std::uint64_t until, std::vector<Bytes>* keep = nullptr) {
        std::vector<Icmp::Message> requests;
        for (; tick < until;) {
            host.step(++tick);
            // take_frames advances the tick it is given through every bit of a frame. Working on a
            // copy lets a whole frame be read at once while the test's clock stays at the tick
            // just stepped.
            std::uint64_t read = tick;
            for (const Bytes& f : take_frames(port, read)) {
                if (Datalink::Frame_view(f).type() == Arp::frame_type) {
                    // Requests for another address stay unanswered, which is what the test of an
                    // address nobody has depends on.
                    if (Arp::decode(Datalink::Frame_view(f).payload())->target == peer)
                        host.frame_received(port,
                                            arp_frame(Arp::Operation::reply, peer_hw, peer, own,
                                                      port.address(), port.address()),
                                            tick);
                    continue;
                }
                // Whatever is not ARP is taken to be an echo request; ARP frames are neither kept
                // nor returned.
                if (keep) keep->push_back(f);
                requests.push_back(echo_of(f));
            }
        }
        return requests;
    }
    static Icmp::Message echo_of(const Bytes& frame) {
        // The frames read in run_to are gone when its loop ends, so a copy is held for the life of
        // the program and bodies from earlier calls remain readable.
        static std::deque<Bytes> held; // the message's body points into the frame
        held.push_back(frame);
        const auto d = Ipv4::decode(Datalink::Frame_view(held.back()).payload());
        return Icmp::decode(d.payload).message;
    }
    // The peer's answer to `request`, its closing flag arriving now.
    void reply(const Icmp::Message& request, std::uint8_t ttl = 64) {
        // The reply echoes the request's identifier, sequence and data. The copy has to live until
        // the frame is built, as the message only views it.
        const Bytes body(request.body.begin(), request.body.end());
        host.frame_received(port,
                            ipv4_frame(port.address(), peer_hw,
                                       datagram(peer, own, Ipv4::Protocol::icmp,
                                                icmp({Icmp::Type::echo_reply, 0, request.rest, body}), ttl)),
                            tick);
    }
};
} // namespace

TEST_F(Pinging, FourRepliesAndTheirSummary) {
    tick = 1000;
    ping.start(host, peer, 0x4242, tick);
    EXPECT_TRUE(ping.running());
    std::vector<Bytes> frames;
    // The sum is 4936, so the average over four is exactly 1234, between the minimum 1200 and the
    // maximum 1260.
    std::vector<std::uint64_t> rtts = {1200, 1260, 1234, 1242};
    for (std::uint16_t seq = 1; seq <= 4; ++seq) {
        const std::uint64_t sent_at = tick;
        // One step must be enough to put the request on the line: at once after start, and again
        // after each reply.
        auto requests = run_to(tick + 1, &frames);
        ASSERT_EQ(requests.size(), 1u) << "request " << seq;
        EXPECT_EQ(Icmp::identifier(requests[0]), 0x4242);
        EXPECT_EQ(Icmp::sequence(requests[0]), seq);
        EXPECT_EQ(requests[0].body.size(), 32u);
        run_to(sent_at + rtts[seq - 1] - 1);
        Icmp::Message stray = requests[0];
        // The identifier is right but the sequence is one ahead. Were it accepted, the line would
        // show ttl=64 and a time one tick short.
        stray.rest = Icmp::echo_rest(0x4242, std::uint16_t(seq + 1));
        reply(stray); // a sequence not out: ignored
        // The clock is set without a step, so the reply lands exactly rtts[seq - 1] ticks after
        // the request's start.
        tick = sent_at + rtts[seq - 1];
        // The ttl falls with each reply, 63 to 60, to show that it is read from the received
        // header.
        reply(requests[0], std::uint8_t(64 - seq));
    }
    EXPECT_FALSE(ping.running());
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "reply from 10.0.0.2: seq=1 ttl=63 time=1200 ticks",
                           "reply from 10.0.0.2: seq=2 ttl=62 time=1260 ticks",
                           "reply from 10.0.0.2: seq=3 ttl=61 time=1234 ticks",
                           "reply from 10.0.0.2: seq=4 ttl=60 time=1242 ticks",
                           "4 sent, 4 received, 0% loss, min/avg/max 1200/1234/1260 ticks",
                       }));
    const auto first = Datalink::Frame_view(frames[0]);
    EXPECT_EQ(first.destination(), peer_hw);
    EXPECT_EQ(Ipv4::decode(first.payload()).header.ttl, 64);
    EXPECT_TRUE(run_to(tick + 200'000).empty()) << "nothing more after the fourth";
}

TEST_F(Pinging, ARequestNotAnsweredInTimeIsLostEvenWhenTheReplyComesInTheSameTick) {
    const std::uint64_t start = tick;
    ping.start(host, peer, 1, tick);
    auto requests = run_to(start + Echo_probe::timeout - 1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(lines().size(), 0u);
    // No step is run for this tick. Delivering the frame must make the host run its timers before
    // it handles the reply, so a round trip of exactly the timeout is already lost.
    tick = start + Echo_probe::timeout;
    reply(requests[0]); // its timer runs first in this tick
    EXPECT_EQ(lines(), std::vector<std::string>{"request timed out"});

    requests = run_to(tick + 1);
    ASSERT_EQ(requests.size(), 1u) << "the second goes out in the tick after";
    // Four waits of one timeout each, with the few ticks between them, fit within five.
    run_to(start + 5 * Echo_probe::timeout);
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"request timed out", "request timed out", "request timed out",
                                        "request timed out", "4 sent, 0 received, 100% loss"}));
}

TEST_F(Pinging, ARepliedRequestAndThreeLostOnesGiveTheLoss) {
    const std::uint64_t start = tick;
    ping.start(host, peer, 1, tick);
    auto requests = run_to(start + 1);
    tick = start + 500;
    reply(requests[0]);
    // The three unanswered requests take one timeout each, counted from the tick of the reply, and
    // a single tick is left over.
    run_to(tick + 3 * Echo_probe::timeout + 1);
    ASSERT_EQ(lines().size(), 5u);
    // Three of four lost is 75%, while the times count answered requests only, so all three are
    // 500.
    EXPECT_EQ(lines()[4], "4 sent, 1 received, 75% loss, min/avg/max 500/500/500 ticks");
}

TEST_F(Pinging, AnAddressNobodyHasIsUnreachableWhenArpGivesUp) {
    const std::uint64_t start = tick;
    // The address is inside the port's /24, so there is a route and ARP is tried, but run_to
    // answers for the peer alone.
    ping.start(host, ip(10, 0, 0, 77), 1, tick);
    // ARP asks at the start and after one and two intervals, then gives up after the third; one
    // tick earlier nothing may be reported.
    run_to(start + 3 * Resolution_queue::interval - 1);
    EXPECT_TRUE(lines().empty());
    run_to(start + 3 * Resolution_queue::interval);
    EXPECT_EQ(lines(), std::vector<std::string>{"destination host unreachable"});
    EXPECT_TRUE(ping.running()) << "and on to the next request";
    // Four requests at three intervals each make 12, as each new request begins its own round of
    // ARP.
    run_to(start + 12 * Resolution_queue::interval);
    EXPECT_EQ(lines().back(), "4 sent, 0 received, 100% loss");
    EXPECT_EQ(lines().size(), 5u);
}

TEST_F(Pinging, NoRouteSendsNothing) {
    ping.start(host, ip(192, 168, 0, 1), 1, tick);
    EXPECT_EQ(lines(), std::vector<std::string>{"no route to host"});
    EXPECT_FALSE(ping.running());
    EXPECT_TRUE(run_to(10).empty());
    // This looks at the port's queue itself, where an ARP request would count as well.
    EXPECT_EQ(port.waiting(), 0u);
}
