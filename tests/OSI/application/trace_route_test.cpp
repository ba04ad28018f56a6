// Trace route on a host of one port whose peer is its gateway, the routers behind it played by the
// test: the requests' times to live, a line per hop for answers and timeouts, and where a trace
// ends.
#include "OSI/application/trace_route.h"

#include "../network/peer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Peer;

namespace {
// far_host is reached through the gateway. The other two serve only as source addresses for the
// errors the tests make up, so no machine has to exist behind them.
constexpr Address far_host = ip(10, 0, 2, 2), router = ip(10, 0, 1, 1), far_router = ip(10, 0, 5, 1);

// Once started, the trace learns of passing time, ICMP messages and datagrams given up on through
// these three overrides, with the host passed in each time. A test moves the tick with run_to()
// and injects answers with error() and reply().
struct Tracing : Played {
    Trace_route trace;

    void timers(std::uint64_t t) override { trace.timers(host, t); }
    void icmp_received(const Ipv4::Header& ip, const Icmp::Message& m, std::uint64_t t) override {
        trace.icmp(host, ip, m, t);
    }
    void gave_up(std::span<const std::uint8_t> d, std::size_t, std::uint64_t t) override {
        trace.gave_up(host, d, t);
    }

    void SetUp() override {
        Played::SetUp();
        // Without a gateway start() finds no route to far_host and ends at once, as the last test
        // shows.
        ASSERT_EQ(host.set_gateway(peer), Refusal::none);
    }
    std::vector<std::string> lines() const { return lines_of(trace.lines()); }
};

// What comes back for one hop's request, and when.
struct Answer {
    // After time_exceeded or nothing the trace goes on to the next hop, up to the sixteenth. The
    // two unreachables end it with !N or !H, and a reply ends it with a plain line.
    enum class Kind { time_exceeded, net_unreachable, host_unreachable, reply, nothing } kind;
    Address from;
    std::uint64_t after = 0; // ticks after the request was queued
};
} // namespace

TEST_F(Tracing, SixteenHopsOfSilenceAskWithTimesToLiveOneToSixteenThenStop) {
    const std::uint64_t start = tick;
    trace.start(host, far_host, 0x77, tick);
    std::vector<Bytes> frames;
    // A silent hop takes one full timeout, and the next request is queued in the tick it runs out:
    // hop 3's at start + 2 * timeout. The run ends in the tick where the sixteenth runs out, so
    // the stop itself is covered.
    run_to(start + Trace_route::max_hops * Echo_probe::timeout, &frames);
    ASSERT_EQ(frames.size(), 16u);
    std::vector<std::string> want = {"traceroute to 10.0.2.2, 16 hops max"};
    for (std::uint8_t hop = 1; hop <= 16; ++hop) {
        SCOPED_TRACE("hop " + std::to_string(hop));
        const Bytes& f = frames[hop - 1];
        EXPECT_EQ(Datalink::Frame_view(f).destination(), peer_hw) << "to the gateway";
        EXPECT_EQ(header_of(f).destination, far_host);
        EXPECT_EQ(header_of(f).ttl, hop);
        const Icmp::Message m = echo_of(f);
        EXPECT_EQ(m.type, Icmp::Type::echo_request);
        EXPECT_EQ(Icmp::identifier(m), 0x77);
        // The sequence number equals the time to live, which ties an answer to its hop.
        EXPECT_EQ(Icmp::sequence(m), hop);
        want.push_back(std::to_string(hop) + "  *");
    }
    EXPECT_EQ(lines(), want);
    EXPECT_FALSE(trace.running());
    EXPECT_TRUE(run_to(tick + 2 * Echo_probe::timeout).empty()) << "nothing after the sixteenth";
}

TEST_F(Tracing, ALinePerHopUntilTheOneThatEndsIt) {
    using K = Answer::Kind;
    struct Case {
        const char* what;
        std::vector<Answer> answers; // a hop each
        std::vector<std::string> hops;
    };
    // The last answer of each case is one that ends the trace. A wait of 30'842 ticks still lies
    // within Echo_probe::timeout, since that hop gets a time and not a star.
    const Case cases[] = {
        {"two routers, a silent hop, then the destination",
         {{K::time_exceeded, router, 842},
          {K::time_exceeded, far_router, 1500},
          {K::nothing, {}},
          {K::reply, far_host, 2100}},
         {"1  10.0.1.1  842 ticks", "2  10.0.5.1  1500 ticks", "3  *", "4  10.0.2.2  2100 ticks"}},
        {"the destination at once", {{K::reply, far_host, 600}}, {"1  10.0.2.2  600 ticks"}},
        {"no route beyond the second router",
         {{K::time_exceeded, router, 842}, {K::net_unreachable, far_router, 1300}},
         {"1  10.0.1.1  842 ticks", "2  10.0.5.1  1300 ticks !N"}},
        {"no such host behind the first router",
         {{K::host_unreachable, router, 30'842}},
         {"1  10.0.1.1  30842 ticks !H"}},
        {"a timeout, then no route",
         {{K::nothing, {}}, {K::net_unreachable, router, 700}},
         {"1  *", "2  10.0.1.1  700 ticks !N"}},
    };
    // The cases share one trace object and take identifiers 1 to 5, so start() also has to clear
    // the lines of the case before.
    std::uint16_t identifier = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        peer_asks(); // the last case's entry may be old
        trace.start(host, far_host, ++identifier, tick);
        // The tick the current hop's request was queued in. Its timeout and its printed time both
        // count from here, not from the tick after, when the frame leaves.
        std::uint64_t sent_at = tick;
        std::vector<Bytes> frames;
        for (std::size_t h = 0; h < c.answers.size(); ++h) {
            // A request queued in one tick is on the wire in the next. The frames gather over the
            // whole case, so frames[h] is the request of hop h + 1.
            run_to(tick + 1, &frames);
            ASSERT_EQ(frames.size(), h + 1) << "hop " << h + 1 << "'s request, in the tick after the last";
            EXPECT_EQ(header_of(frames[h]).ttl, h + 1);
            const Answer& a = c.answers[h];
            if (a.kind == K::nothing) {
                // run_to() includes its last tick, so the timeout fires here and the next request
                // is queued in this same tick.
                run_to(sent_at + Echo_probe::timeout, &frames);
                sent_at = tick;
                continue;
            }
            // Stops one tick short and then sets the tick by hand, so that the answer arrives
            // exactly on time: for 842, run to sent_at + 841, answer at sent_at + 842, and the
            // line reads "842 ticks".
            run_to(sent_at + a.after - 1, &frames);
            tick = sent_at + a.after;
            switch (a.kind) {
            case K::time_exceeded:
                // An ICMP error quotes the datagram it is about, so it has to be built from this
                // hop's own request; one quoting an earlier hop's is ignored, as the next test
                // shows.
                error(a.from, Icmp::Type::time_exceeded, Icmp::Code::ttl_exceeded, frames[h]);
                break;
            case K::net_unreachable:
                error(a.from, Icmp::Type::destination_unreachable, Icmp::Code::net_unreachable, frames[h]);
                break;
            case K::host_unreachable:
                error(a.from, Icmp::Type::destination_unreachable, Icmp::Code::host_unreachable, frames[h]);
                break;
            case K::reply:
                reply(echo_of(frames[h]), 60, a.from);
                break;
            case K::nothing:
                break;
            }
            // The answer has already made the trace queue its next request, in this very tick.
            sent_at = tick;
        }
        std::vector<std::string> want = {"traceroute to 10.0.2.2, 16 hops max"};
        want.insert(want.end(), c.hops.begin(), c.hops.end());
        EXPECT_EQ(lines(), want);
        EXPECT_FALSE(trace.running()) << "ended";
        EXPECT_TRUE(run_to(tick + Echo_probe::timeout + 1).empty()) << "nothing after the end";
    }
}

TEST_F(Tracing, AnAnswerToAnotherHopsRequestOrAnotherIdentifierSettlesNothing) {
    const std::uint64_t start = tick;
    trace.start(host, far_host, 9, tick);
    std::vector<Bytes> frames;
    run_to(start + 400, &frames);
    ASSERT_EQ(frames.size(), 1u);
    error(router, Icmp::Type::time_exceeded, Icmp::Code::ttl_exceeded, frames[0]);
    run_to(start + 800, &frames);
    ASSERT_EQ(frames.size(), 2u);
    // Hop 2 is waiting with sequence number 2 while this error quotes number 1. If it counted, the
    // same router would get a second line.
    error(router, Icmp::Type::time_exceeded, Icmp::Code::ttl_exceeded, frames[0]); // hop 1's, late
    Icmp::Message other = echo_of(frames[1]);
    // The sequence number is the one hop 2 waits for, so identifier 10 against 9 is the only
    // mismatch. If it counted, a reply from far_host would end the trace.
    other.rest = Icmp::echo_rest(10, 2); // a ping's of the next identifier
    reply(other, 60, far_host);
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"traceroute to 10.0.2.2, 16 hops max", "1  10.0.1.1  400 ticks"}));
    EXPECT_TRUE(trace.running());
}

TEST_F(Tracing, ArpGivingUpOnTheFirstHopEndsIt) {
    const std::uint64_t start = tick;
    // This target is on the host's own link, so ARP asks for the target itself and not for the
    // gateway.
    trace.start(host, ip(10, 0, 0, 77), 1, tick);
    // Three ARP requests get an interval each to be answered, and the third runs out one tick
    // after this.
    run_to(start + 3 * Resolution_queue::interval - 1);
    EXPECT_EQ(lines(), std::vector<std::string>{"traceroute to 10.0.0.77, 16 hops max"});
    run_to(start + 3 * Resolution_queue::interval);
    EXPECT_EQ(lines(), (std::vector<std::string>{"traceroute to 10.0.0.77, 16 hops max", "1  * !H"}));
    EXPECT_FALSE(trace.running());
    // Time enough for another full round of ARP requests, which a trace going on to hop 2 would
    // send.
    run_to(tick + 4 * Resolution_queue::interval);
    EXPECT_EQ(port.frames_out(), 1u + 3u) << "the peer's ARP reply and three requests, no more";
}

TEST_F(Tracing, NoRouteSendsNothingAndAStopForgetsTheRequestOut) {
    ASSERT_EQ(host.set_gateway(std::nullopt), Refusal::none);
    // The failure is found inside start(), so the lines are complete before any tick has run.
    trace.start(host, far_host, 1, tick);
    EXPECT_EQ(lines(), (std::vector<std::string>{"traceroute to 10.0.2.2, 16 hops max", "no route to host"}));
    EXPECT_FALSE(trace.running());
    EXPECT_EQ(port.waiting(), 0u);

    ASSERT_EQ(host.set_gateway(peer), Refusal::none);
    trace.start(host, far_host, 2, tick);
    std::vector<Bytes> frames;
    run_to(tick + 1, &frames);
    // Hop 1's request is already on the wire, so its error below comes back to a trace that no
    // longer waits for it.
    trace.stop();
    EXPECT_FALSE(trace.running());
    error(router, Icmp::Type::time_exceeded, Icmp::Code::ttl_exceeded, frames[0]);
    EXPECT_EQ(lines(), std::vector<std::string>{"traceroute to 10.0.2.2, 16 hops max"})
        << "kept, and no more";
    EXPECT_TRUE(run_to(tick + 2 * Echo_probe::timeout).empty());
}
