// Ping on a host of one port, its peer played by the test: the lines, the round trips, timeouts,
// a destination ARP never finds, and one with no route.
#include "OSI/application/ping.h"

#include "../network/peer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Peer;

namespace {
// Passes what happens on the host to the ping under test: each tick's timers, ICMP messages
// received, and datagrams ARP gave up on. Ping is handed the host on each call, so the fixture has
// to forward all three for a request to be answered, time out or fail.
struct Pinging : Played {
    Ping ping;

    void timers(std::uint64_t t) override { ping.timers(host, t); }
    void icmp_received(const Ipv4::Header& ip, const Icmp::Message& m, std::uint64_t t) override {
        ping.icmp(host, ip, m, t);
    }
    // Gets the datagram whose next hop was never resolved; from this call comes the "destination
    // host unreachable" line when no router is involved.
    void gave_up(std::span<const std::uint8_t> d, std::size_t, std::uint64_t t) override {
        ping.gave_up(host, d, t);
    }

    std::vector<std::string> lines() const { return lines_of(ping.lines()); }
};
} // namespace

TEST_F(Pinging, FourRepliesAndTheirSummary) {
    // A start away from 0 makes a round trip differ from the absolute tick, so mixing up the two
    // would show in the lines.
    tick = 1000;
    ping.start(host, peer, 0x4242, tick);
    EXPECT_TRUE(ping.running());
    std::vector<Bytes> frames;
    // Their sum is 4936, so the average is exactly 1234 and no rounding enters the summary.
    std::vector<std::uint64_t> rtts = {1200, 1260, 1234, 1242};
    for (std::uint16_t seq = 1; seq <= 4; ++seq) {
        // The round trip counts from the tick the request was handed over, not from when it is
        // seen on the line. For requests after the first, that is the tick of the reply before.
        const std::uint64_t sent_at = tick;
        auto requests = run_to(tick + 1, &frames);
        ASSERT_EQ(requests.size(), 1u) << "request " << seq;
        EXPECT_EQ(Icmp::identifier(requests[0]), 0x4242);
        EXPECT_EQ(Icmp::sequence(requests[0]), seq);
        EXPECT_EQ(requests[0].body.size(), 32u);
        // Stops one tick short of the reply. Had the stray below been accepted, the line would
        // show one tick less.
        run_to(sent_at + rtts[seq - 1] - 1);
        Icmp::Message stray = requests[0];
        stray.rest = Icmp::echo_rest(0x4242, std::uint16_t(seq + 1));
        reply(stray); // a sequence not out: ignored
        tick = sent_at + rtts[seq - 1];
        // A different TTL for each reply, 63 down to 60, shows that a line takes it from its own
        // reply and not from the request's 64.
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
    EXPECT_EQ(ping.settled_by(), start + Echo_probe::timeout) << "the latest it may wait";
    // The last tick in which the request is still out: sent, and no line yet.
    auto requests = run_to(start + Echo_probe::timeout - 1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(lines().size(), 0u);
    tick = start + Echo_probe::timeout;
    reply(requests[0]); // its timer runs first in this tick
    EXPECT_EQ(lines(), std::vector<std::string>{"request timed out"});

    requests = run_to(tick + 1);
    ASSERT_EQ(requests.size(), 1u) << "the second goes out in the tick after";
    // Three more requests time out one after another; five timeouts from the start leave room for
    // the ticks between them.
    run_to(start + 5 * Echo_probe::timeout);
    // With nothing received there is no round trip to sum up, so the summary ends after the loss.
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"request timed out", "request timed out", "request timed out",
                                        "request timed out", "4 sent, 0 received, 100% loss"}));
    EXPECT_EQ(ping.settled_by(), std::nullopt) << "nothing waits once it ended";
}

TEST_F(Pinging, ARepliedRequestAndThreeLostOnesGiveTheLoss) {
    const std::uint64_t start = tick;
    ping.start(host, peer, 1, tick);
    auto requests = run_to(start + 1);
    tick = start + 500;
    reply(requests[0]);
    // The reply at 500 sets off the second request in that same tick, so the three that go
    // unanswered are over three timeouts later. One reply, three timeouts and the summary make
    // five lines.
    run_to(tick + 3 * Echo_probe::timeout + 1);
    ASSERT_EQ(lines().size(), 5u);
    EXPECT_EQ(lines()[4], "4 sent, 1 received, 75% loss, min/avg/max 500/500/500 ticks");
}

TEST_F(Pinging, AnAddressNobodyHasIsUnreachableWhenArpGivesUp) {
    const std::uint64_t start = tick;
    ping.start(host, ip(10, 0, 0, 77), 1, tick);
    // ARP tries for three intervals, and up to the tick before the end nothing is reported. That
    // wait must not outlast the ping's own timeout, or the line would read "request timed out".
    run_to(start + 3 * Resolution_queue::interval - 1);
    EXPECT_TRUE(lines().empty());
    run_to(start + 3 * Resolution_queue::interval);
    EXPECT_EQ(lines(), std::vector<std::string>{"destination host unreachable"});
    EXPECT_TRUE(ping.running()) << "and on to the next request";
    // Each of the four requests goes through its own three intervals of ARP, 12 in all.
    run_to(start + 12 * Resolution_queue::interval);
    EXPECT_EQ(lines().back(), "4 sent, 0 received, 100% loss");
    EXPECT_EQ(lines().size(), 5u);
}

TEST_F(Pinging, NoRouteSendsNothing) {
    // The address is outside the host's network and no gateway is set, so start itself reports the
    // failure and ends the ping, with no summary.
    ping.start(host, ip(192, 168, 0, 1), 1, tick);
    EXPECT_EQ(lines(), std::vector<std::string>{"no route to host"});
    EXPECT_FALSE(ping.running());
    EXPECT_TRUE(run_to(10).empty());
    EXPECT_EQ(port.waiting(), 0u);
}

// Frames to the peer until the port's send queue has no room for an echo request: large ones,
// then the smallest.
void fill_send_queue(Datalink::Interface& port, std::uint64_t tick) {
    // Large frames use up most of the room and empty ones the remainder that a large frame no
    // longer fits, so even a small echo request is refused.
    for (const std::size_t size : {Datalink::max_payload, std::size_t(0)}) {
        const Bytes filler(size, 0);
        // A refusal by send_frame ends the loop; the bound keeps a queue that never refuses from
        // hanging the test.
        for (int i = 0; i < 10'000 && port.send_frame(peer_hw, 0x88B5, filler, tick); ++i) {
        }
    }
}

TEST_F(Pinging, ARequestTheHostCouldNotSendIsNotCountedAndEndsThePingWithTheSummaryOfTheOthers) {
    fill_send_queue(port, tick);
    ping.start(host, peer, 1, tick);
    EXPECT_EQ(lines(), std::vector<std::string>{"request not sent: the send queue is full"});
    EXPECT_FALSE(ping.running()) << "none sent: no summary";

    take_frames(port, tick); // the line sends it all, in a long time
    peer_asks();             // the peer known afresh
    const std::uint64_t start = tick;
    ping.start(host, peer, 2, tick);
    auto requests = run_to(start + 1);
    ASSERT_EQ(requests.size(), 1u);
    tick = start + 500;
    // Filled before the reply is delivered, because the reply makes the ping send its second
    // request at once, and that one must find no room.
    fill_send_queue(port, tick);
    reply(requests[0]);
    // The line from the first ping is gone: start clears the old ones. The second request never
    // left, so the summary counts 1 sent and no loss.
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "reply from 10.0.0.2: seq=1 ttl=64 time=500 ticks",
                           "request not sent: the send queue is full",
                           "1 sent, 1 received, 0% loss, min/avg/max 500/500/500 ticks",
                       }));
    EXPECT_FALSE(ping.running());
    take_frames(port, tick);
    EXPECT_TRUE(run_to(tick + 2 * Echo_probe::timeout).empty()) << "nothing timed out: nothing was out";
    EXPECT_EQ(lines().size(), 3u);
}

//-----------------------------------------------------------------------------
// Routers' errors
//-----------------------------------------------------------------------------

namespace {
// far_host lies beyond the gateway. The errors come from two different routers, neither of them
// the gateway's own address, so the lines must name the sender of the error.
constexpr Address far_host = ip(10, 0, 2, 2), router = ip(10, 0, 1, 1), far_router = ip(10, 0, 5, 1);
} // namespace

TEST_F(Pinging, ErrorsAboutTheRequestOutAreLostAndTheNextGoesOutInTheTickAfter) {
    // Without a gateway far_host has no route and the ping would end in start.
    ASSERT_EQ(host.set_gateway(peer), Refusal::none);
    struct Case {
        std::uint8_t type, code;
        Address from;
        const char* line;
    };
    const Case errors[] = {
        {Icmp::Type::time_exceeded, Icmp::Code::ttl_exceeded, router,
         "time to live exceeded (from 10.0.1.1)"},
        {Icmp::Type::destination_unreachable, Icmp::Code::net_unreachable, far_router,
         "destination net unreachable (from 10.0.5.1)"},
        {Icmp::Type::destination_unreachable, Icmp::Code::host_unreachable, router,
         "destination host unreachable (from 10.0.1.1)"},
    };
    ping.start(host, far_host, 3, tick);
    std::vector<Bytes> frames;
    std::vector<std::string> want;
    // One ping runs through the whole table: its first three requests each meet an error, and the
    // fourth, after the loop, is answered.
    for (const Case& c : errors) {
        const std::size_t sent = frames.size();
        run_to(tick + 1, &frames);
        ASSERT_EQ(frames.size(), sent + 1) << c.line << ": one request in the tick after";
        EXPECT_EQ(header_of(frames.back()).destination, far_host);
        run_to(tick + 700);
        // Quotes the request sent last, the one still out; an error about an earlier one would be
        // ignored.
        error(c.from, c.type, c.code, frames.back());
        want.push_back(c.line);
        EXPECT_EQ(lines(), want);
    }
    const std::uint64_t sent_at = tick;
    auto requests = run_to(tick + 1, &frames);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Icmp::sequence(requests[0]), 4);
    tick = sent_at + 900;
    reply(requests[0], 62, far_host);
    want.push_back("reply from 10.0.2.2: seq=4 ttl=62 time=900 ticks");
    // The three errors count as lost, 3 of 4, and the one reply is minimum, average and maximum
    // alike.
    want.push_back("4 sent, 1 received, 75% loss, min/avg/max 900/900/900 ticks");
    EXPECT_EQ(lines(), want);
    EXPECT_FALSE(ping.running());
}

TEST_F(Pinging, ErrorsThatQuoteAnythingButTheRequestOutAreIgnored) {
    ASSERT_EQ(host.set_gateway(peer), Refusal::none);
    // constexpr lets the lambdas below use it without a capture; with one they would not convert
    // to the plain function pointer in Case.
    constexpr std::size_t icmp_at = Ipv4::header_bytes; // in what an error quotes
    struct Case {
        const char* what;
        std::uint8_t type, code;
        void (*change)(Bytes& quoted);
    };
    // In the ICMP header the type is byte 0, the identifier bytes 4 and 5, the sequence 6 and 7,
    // so +5 and +7 change their low bytes. Byte 9 of the IP header is the protocol. Four bytes of
    // ICMP end before the identifier, leaving nothing to match. The last two rows quote the
    // request unchanged: there the error's code alone must keep it from counting.
    const Case cases[] = {
        {"another sequence", Icmp::Type::time_exceeded, 0, [](Bytes& q) { ++q[icmp_at + 7]; }},
        {"another identifier", Icmp::Type::time_exceeded, 0, [](Bytes& q) { ++q[icmp_at + 5]; }},
        {"an echo reply of its identifier and sequence", Icmp::Type::destination_unreachable, 1,
         [](Bytes& q) { q[icmp_at] = Icmp::Type::echo_reply; }},
        {"a UDP datagram of the same bytes", Icmp::Type::destination_unreachable, 0,
         [](Bytes& q) { q[9] = Ipv4::Protocol::udp; }},
        {"4 bytes of its data only", Icmp::Type::time_exceeded, 0, [](Bytes& q) { q.resize(icmp_at + 4); }},
        {"no IP header", Icmp::Type::time_exceeded, 0,
         [](Bytes& q) { q.erase(q.begin(), q.begin() + icmp_at); }},
        {"it, as port unreachable", Icmp::Type::destination_unreachable, 3, [](Bytes&) {}},
        {"it, as reassembly time exceeded", Icmp::Type::time_exceeded, 1, [](Bytes&) {}},
    };
    std::uint16_t identifier = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new identifier for each case, so nothing left over from the ping before can match this
        // one.
        ping.start(host, far_host, ++identifier, tick);
        const std::uint64_t sent_at = tick;
        std::vector<Bytes> frames;
        const auto requests = run_to(tick + 1, &frames);
        ASSERT_EQ(requests.size(), 1u);
        // The quote is made from the frame really sent, so without the change it would match the
        // request.
        const auto offending = Ipv4::decode(Datalink::Frame_view(frames[0]).payload());
        const auto q = Icmp::quote(offending);
        Bytes quoted(q.begin(), q.end());
        c.change(quoted);
        run_to(tick + 300);
        error_quoting(router, c.type, c.code, quoted);
        EXPECT_TRUE(lines().empty());
        // The reply proves the request was not settled by the error: it is still taken, with its
        // time counted from the start.
        tick = sent_at + 500;
        reply(requests[0], 62, far_host);
        EXPECT_EQ(lines(), std::vector<std::string>{"reply from 10.0.2.2: seq=1 ttl=62 time=500 ticks"})
            << "still out";
        ping.stop();
        // Takes that request off the line; otherwise the next case would see two where it asserts
        // one.
        run_to(tick + 1); // the second request, on the line already
    }
}
