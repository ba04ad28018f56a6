// A router on two bare ports, without a world: what it forwards and how, the ICMP errors it sends
// and those it must not, what it answers itself, its routes, its ports' subnets and its counts;
// and two routers whose routes point at each other.
#include "OSI/network/router.h"

#include "OSI/network/checksum.h"

#include "packets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Network;
using namespace Packets;

namespace {
// Link addresses of the stations the tests play on either side. The router's own ports are made
// with 7 and 8, so these cannot be mistaken for them.
const Datalink::Address near_hw = Datalink::port_address(99), far_hw = Datalink::port_address(98);
constexpr Address near_port = ip(10, 0, 1, 1), far_port = ip(10, 0, 2, 1);
constexpr Address near_host = ip(10, 0, 1, 2), far_host = ip(10, 0, 2, 2);

// The result holds views into the frame, so the frame must outlive it.
Ipv4::Decoded ip_of(const Bytes& frame) {
    return Ipv4::decode(Datalink::Frame_view(frame).payload());
}

// `d` with its header checksum made anew, after a test changed the header.
Bytes rechecked(Bytes d) {
    // The field counts as zero while the sum is taken, or the old checksum would enter the new
    // one.
    d[10] = d[11] = 0;
    // The low half of the first byte counts 32-bit words: 45 gives 20 bytes, 46 gives 24. Options
    // are thus covered too.
    const std::uint16_t sum = checksum(std::span(d).first(std::size_t(d[0] & 0x0F) * 4));
    d[10] = std::uint8_t(sum >> 8), d[11] = std::uint8_t(sum);
    return d;
}

// `d` with four bytes of options (no-operations and an end of list) after its 20-byte header.
Bytes with_options(Bytes d) {
    d.insert(d.begin() + 20, {1, 1, 1, 0});
    d[0] = 0x46;
    // Total length, high byte first, read after the insertion so that it includes the four new
    // bytes: 40 becomes 44. The UDP checksum needs no change, since it covers neither the options
    // nor this header's length.
    d[3] = std::uint8_t(d.size()), d[2] = std::uint8_t(d.size() >> 8);
    return rechecked(d);
}

// `d` with its flags and fragment offset field set to `field`.
Bytes fragment(Bytes d, std::uint16_t field) {
    // The upper three bits are flags, the lower thirteen the offset in units of eight bytes: 185
    // stands for byte 1480.
    d[6] = std::uint8_t(field >> 8), d[7] = std::uint8_t(field);
    return rechecked(d);
}

// Set on every fragment but the last. Alone it means a first fragment, with 185 a middle one; 185
// without it is the last.
constexpr std::uint16_t more_fragments = 0x2000;

// Ports, identification and data are fixed, so two calls that differ only in ttl give the same
// datagram before and after a hop. That is how the tests build what they expect to be forwarded.
// By default it is 20 + 8 + 12 = 40 bytes long.
Bytes udp_datagram(Address from, Address to, std::uint8_t ttl = 64, std::size_t data_bytes = 12) {
    Bytes data(data_bytes);
    for (std::size_t i = 0; i < data_bytes; ++i) data[i] = std::uint8_t(0xA0 + i);
    return datagram(from, to, Ipv4::Protocol::udp, udp(from, to, 49152, 5000, data), ttl, 0x1234);
}

Bytes icmp_datagram(Address from, Address to, std::uint8_t type, std::uint8_t ttl = 64) {
    const Bytes body = {1, 2, 3, 4};
    // Only an echo request gets an identifier and sequence number here; for the other types the
    // second word of the header stays zero.
    const std::uint32_t rest = type == Icmp::Type::echo_request ? Icmp::echo_rest(7, 1) : 0;
    return datagram(from, to, Ipv4::Protocol::icmp, icmp({type, 0, rest, body}), ttl, 0x4321);
}

// A router whose port 7 is 10.0.1.1/24 (the near side) and port 8 10.0.2.1/24 (the far side).
struct TwoPorts : testing::Test {
    Router router;
    Datalink::Interface near{7, nullptr}, far{8, nullptr};
    // One clock for both ports. Reading a port's line moves it on, so a test that needs the tick
    // of arrival has to save it first.
    std::uint64_t tick = 1000;

    void SetUp() override {
        ASSERT_EQ(router.host().set_address(near, Port_address{near_port, 24}), Refusal::none);
        ASSERT_EQ(router.host().set_address(far, Port_address{far_port, 24}), Refusal::none);
    }

    void receive(Datalink::Interface& port, const Bytes& frame) { router.frame_received(port, frame, tick); }
    void from_near(const Bytes& d) { receive(near, ipv4_frame(near.address(), near_hw, d)); }
    void from_far(const Bytes& d) { receive(far, ipv4_frame(far.address(), far_hw, d)); }
    // What the port sent since the last look; time runs on to the last bit of it.
    std::vector<Bytes> sent(Datalink::Interface& port) { return take_frames(port, tick); }
    // `a` in the port's ARP cache, as its request for the port's address would enter it.
    void known(Datalink::Interface& port, Address a, const Datalink::Address& hw) {
        const Address own = router.host().port(port)->address->address;
        // The sender of a request is entered in the cache along with being answered. The answer is
        // then read off and thrown away, so that the next look at the port shows only what the
        // test itself caused.
        receive(port, arp_frame(Arp::Operation::request, hw, a, own));
        sent(port);
    }
    void both_known() {
        known(near, near_host, near_hw);
        known(far, far_host, far_hw);
    }
};
} // namespace

//-----------------------------------------------------------------------------
// Forwarding
//-----------------------------------------------------------------------------

TEST_F(TwoPorts, ADatagramGoesOutOfItsRoutesPortInTheNextTickItsTimeToLiveOneLess) {
    both_known();
    from_near(udp_datagram(near_host, far_host, 64));
    // Kept because take_frames moves the tick on to the last bit it reads.
    const std::uint64_t received = tick;
    std::uint64_t first_bit = 0;
    auto frames = take_frames(far, tick, &first_bit);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(first_bit, received + 1) << "on an idle line, in the tick after the closing flag";
    EXPECT_EQ(frames[0], ipv4_frame(far_hw, far.address(), udp_datagram(near_host, far_host, 63)))
        << "the same datagram, ttl 63, the header checksum as if computed anew";
    EXPECT_TRUE(sent(near).empty());

    // With options, and a fragment (forwarded as it is: nothing reassembles on the way).
    for (const Bytes& d : {with_options(udp_datagram(near_host, far_host, 9)),
                           fragment(udp_datagram(near_host, far_host, 9), 185)}) {
        from_near(d);
        frames = sent(far);
        ASSERT_EQ(frames.size(), 1u);
        const Ipv4::Decoded out = ip_of(frames[0]);
        EXPECT_FALSE(Ipv4::is_bad(out.verdict)) << "the checksum holds";
        Bytes expected = d;
        // Byte 8 is the time to live, 9 before the hop. With the checksum renewed, everything else
        // has to come out byte for byte, options and fragment field included.
        expected[8] = 8;
        EXPECT_EQ(Bytes(out.datagram.begin(), out.datagram.end()), rechecked(expected));
    }
    // A datagram is counted in on the port it arrived at and forwarded on the port it leaves by,
    // so each of the three shows once on either side.
    EXPECT_EQ(router.counters(near).datagrams_in, 3u);
    EXPECT_EQ(router.counters(far).forwarded, 3u);
    EXPECT_EQ(router.counters(near).forwarded, 0u);
}

TEST_F(TwoPorts, BeyondAConnectedSubnetItAsksForTheNextHopNotTheDestination) {
    known(near, near_host, near_hw);
    // An empty text means the route was taken; a refusal would come back as a message.
    ASSERT_EQ(router.add_route("10.0.3.0/24", "10.0.2.9")[0], '\0');
    const Bytes d = udp_datagram(near_host, ip(10, 0, 3, 5));
    from_near(d);
    auto frames = sent(far);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], arp_frame(Arp::Operation::request, far.address(), far_port, ip(10, 0, 2, 9)));
    EXPECT_EQ(router.counters(far).forwarded, 1u) << "waiting for ARP on the far port";

    const Datalink::Address hop_hw = Datalink::port_address(97);
    // The reply settles the wait, and the datagram goes out without another one arriving. Only its
    // link destination is the next hop's: the IP destination is still 10.0.3.5.
    receive(far, arp_frame(Arp::Operation::reply, hop_hw, ip(10, 0, 2, 9), far_port, far.address(),
                           far.address()));
    frames = sent(far);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], ipv4_frame(hop_hw, far.address(), udp_datagram(near_host, ip(10, 0, 3, 5), 63)));
}

TEST_F(TwoPorts, BroadcastsAndDatagramsInALinkBroadcastAreNotForwarded) {
    both_known();
    from_near(udp_datagram(near_host, limited_broadcast));
    from_near(udp_datagram(near_host, ip(10, 0, 2, 255)));    // the far subnet's broadcast
    from_near(udp_datagram(near_host, ip(10, 0, 2, 255), 1)); // ... nor an error about it
    // The IP destination here is an ordinary host the router could reach, so the link broadcast
    // alone has to stop it. With ttl 1 in the next line, that must also come before the time to
    // live is looked at.
    receive(near, ipv4_frame(Datalink::broadcast, near_hw, udp_datagram(near_host, far_host)));
    receive(near, ipv4_frame(Datalink::broadcast, near_hw, udp_datagram(near_host, far_host, 1)));
    EXPECT_TRUE(sent(far).empty());
    EXPECT_TRUE(sent(near).empty());
    EXPECT_EQ(router.counters(far).forwarded, 0u);
    EXPECT_EQ(router.counters(near).time_exceeded, 0u);
}

TEST_F(TwoPorts, BadDatagramsAndThoseToNoHostsAddressAreDroppedAndCounted) {
    both_known();
    const Bytes good = udp_datagram(near_host, far_host);
    Bytes bad_checksum = good, bad_version = good, bad_length = good;
    // Goes from 64 to 9 with the old checksum kept, so this is the one case of a wrong sum. The
    // other two altered headers get a new sum, to be refused for their version or length alone.
    bad_checksum[8] = 9; // the ttl, the checksum not made anew
    // Version 5, while the header length stays five words, so rechecked still covers the right 20
    // bytes.
    bad_version[0] = 0x55;
    // Claims 41 bytes where 40 arrive.
    bad_length[3] = std::uint8_t(good.size() + 1);
    const Bytes cases[] = {
        bad_checksum,
        rechecked(bad_version),
        rechecked(bad_length),
        udp_datagram(near_host, ip(127, 0, 0, 1)),
        udp_datagram(near_host, unspecified),
        udp_datagram(near_host, ip(224, 0, 0, 9)),
        udp_datagram(near_host, ip(240, 0, 0, 1)),
        udp_datagram(near_host, ip(224, 0, 0, 9), 1),
    };
    for (const Bytes& d : cases) from_near(d);
    // Every row counts as bad, the multicast one with ttl 1 too: the destination is judged before
    // the time to live, or that row would count as time exceeded.
    EXPECT_EQ(router.counters(near).bad, std::size(cases));
    EXPECT_TRUE(sent(far).empty());
    EXPECT_TRUE(sent(near).empty()) << "no error about any of them";
}

TEST_F(TwoPorts, ADatagramWithNoRoomOnTheEgressPortIsCountedQueueFullThere) {
    both_known();
    // 28 is the 20-byte IP header and the 8 of UDP, so each datagram has the largest size allowed.
    constexpr std::size_t data_bytes = Ipv4::max_datagram - 28;
    // Built just as the router will send it, ttl 63 included, because its length on the line is
    // what is measured next.
    const Bytes big = ipv4_frame(far_hw, far.address(), udp_datagram(near_host, far_host, 63, data_bytes));
    struct Case {
        const char* what;
        Address to;
        std::size_t fit, sent;
    };
    // The far host known: its send queue fills, never drained here. Another not: its ARP wait does.
    const std::size_t fit_on_line = Unipolar::Transmitter::capacity / Frames::wire_of(big).size();
    const Case cases[] = {
        {"the send queue", far_host, fit_on_line, fit_on_line + 5},
        {"the ARP wait", ip(10, 0, 2, 50), Resolution_queue::per_next_hop,
         Resolution_queue::per_next_hop + 3},
    };
    // The counters are compared before and after each case, since the far port's counts from the
    // first case are still there in the second. The line is left unread throughout, so no room
    // comes free.
    for (const Case& c : cases) {
        const Router::Counters before = router.counters(far);
        for (std::size_t i = 0; i < c.sent; ++i) from_near(udp_datagram(near_host, c.to, 64, data_bytes));
        const Router::Counters after = router.counters(far);
        // Waiting for ARP counts as forwarded just as being queued on the line does. In the second
        // case 8 of 11 are taken and 3 counted as queue full.
        EXPECT_EQ(after.forwarded - before.forwarded, c.fit) << c.what;
        EXPECT_EQ(after.queue_full - before.queue_full, c.sent - c.fit) << c.what;
    }
    // A full queue is charged to the port that had no room, not to the one the datagram came in
    // on.
    EXPECT_EQ(router.counters(near).queue_full, 0u);
}

//-----------------------------------------------------------------------------
// ICMP errors
//-----------------------------------------------------------------------------

TEST_F(TwoPorts, AnErrorGoesToTheSourceFromTheIngressPortQuotingTheDatagramAsItCameIn) {
    both_known();
    // Sources beyond the far side, whose way back is not the port they came in on.
    const Datalink::Address hop_hw = Datalink::port_address(97);
    ASSERT_EQ(router.add_route("10.0.5.0/24", "10.0.2.9")[0], '\0');
    // With the next hop known in advance, the error can leave at once and the frame read below is
    // the error itself, not an ARP request.
    known(far, ip(10, 0, 2, 9), hop_hw);
    struct Case {
        const char* what;
        bool in_far; // came in on the far port, else on the near one
        Bytes offending;
        std::uint8_t type, code;
        // A pointer to a member lets each row name the counter it should move.
        std::uint64_t Router::Counters::*counter;
        bool back_far; // the way back to the source
        Datalink::Address back_hw;
    };
    // Only a shorter name for the table; the counter read through it is that of the port the
    // offending datagram came in on.
    const auto ttl = &Router::Counters::time_exceeded;
    constexpr std::uint8_t exceeded = Icmp::Type::time_exceeded, in_transit = Icmp::Code::ttl_exceeded;
    const Case cases[] = {
        {"ttl 1", false, udp_datagram(near_host, far_host, 1), exceeded, in_transit, ttl, false, near_hw},
        {"ttl 0", false, udp_datagram(near_host, far_host, 0), exceeded, in_transit, ttl, false, near_hw},
        {"ttl 1, from the far side", true, udp_datagram(far_host, near_host, 1), exceeded, in_transit, ttl,
         true, far_hw},
        {"ttl 1, with options", false, with_options(udp_datagram(near_host, far_host, 1)), exceeded,
         in_transit, ttl, false, near_hw},
        {"ttl 1, 3 bytes of data", false, datagram(near_host, far_host, Ipv4::Protocol::udp, {1, 2, 3}, 1),
         exceeded, in_transit, ttl, false, near_hw},
        {"ttl 1, in on the near port from beyond the far one", false,
         udp_datagram(ip(10, 0, 5, 5), far_host, 1), exceeded, in_transit, ttl, true, hop_hw},
        {"no route", false, udp_datagram(near_host, ip(192, 168, 5, 5)), Icmp::Type::destination_unreachable,
         Icmp::Code::net_unreachable, &Router::Counters::no_route, false, near_hw},
    };
    for (const Case& c : cases) {
        Datalink::Interface& in = c.in_far ? far : near;
        Datalink::Interface& back = c.back_far ? far : near;
        const Router::Counters before = router.counters(in);
        receive(in, ipv4_frame(in.address(), c.in_far ? far_hw : near_hw, c.offending));
        // The port the error does not use must stay silent, which also shows that the offending
        // datagram itself was not forwarded.
        EXPECT_TRUE(sent(c.back_far ? near : far).empty()) << c.what;
        const auto frames = sent(back);
        ASSERT_EQ(frames.size(), 1u) << c.what;
        EXPECT_EQ(Datalink::Frame_view(frames[0]).destination(), c.back_hw) << c.what;
        const Ipv4::Decoded error = ip_of(frames[0]);
        ASSERT_EQ(error.verdict, Ipv4::Verdict::ok) << c.what;
        // The source is the address of the port the datagram came in on, even in the row where the
        // error leaves by the other port: in on near and out on far still gives 10.0.1.1.
        EXPECT_EQ(error.header.source, router.host().port(in)->address->address) << c.what;
        EXPECT_EQ(error.header.destination, Ipv4::decode(c.offending).header.source) << c.what;
        // An error is a new datagram of the router's own and starts at 64, whatever was left of
        // the offending one.
        EXPECT_EQ(error.header.ttl, 64) << c.what;
        const Icmp::Decoded m = Icmp::decode(error.payload);
        ASSERT_EQ(m.verdict, Icmp::Verdict::ok) << c.what;
        EXPECT_EQ(m.message.type, c.type) << c.what;
        EXPECT_EQ(m.message.code, c.code) << c.what;
        EXPECT_EQ(m.message.rest, 0u) << c.what;
        // Header plus eight bytes, or the whole datagram when that is shorter: 28 of 40 for a
        // plain one, 24 + 8 = 32 with options, and all 23 with three bytes of data.
        const std::size_t quoted = std::min(c.offending.size(), std::size_t(c.offending[0] & 0x0F) * 4 + 8);
        // Compared with the bytes as they arrived, so a time to live already lowered or a renewed
        // checksum would show.
        EXPECT_EQ(Bytes(m.message.body.begin(), m.message.body.end()),
                  Bytes(c.offending.begin(), c.offending.begin() + std::ptrdiff_t(quoted)))
            << c.what << ": the header as it came in, and 8 bytes of data";
        EXPECT_EQ(router.counters(in).*c.counter, before.*c.counter + 1) << c.what;
    }
}

TEST_F(TwoPorts, NoErrorAboutAnErrorALaterFragmentOrToASourceNoAnswerMayGoTo) {
    both_known();
    struct Case {
        const char* what;
        Bytes offending;
        bool answered;
    };
    // The two answered rows keep the rules from being too wide: an echo request is ICMP but no
    // error, and a first fragment has offset 0 even with its flag set. Every row has ttl 1, so
    // each would draw an error if no rule held it back.
    const Case cases[] = {
        {"an echo request", icmp_datagram(near_host, far_host, Icmp::Type::echo_request, 1), true},
        {"a first fragment", fragment(udp_datagram(near_host, far_host, 1), more_fragments), true},
        {"a time exceeded", icmp_datagram(near_host, far_host, Icmp::Type::time_exceeded, 1), false},
        {"a destination unreachable",
         icmp_datagram(near_host, far_host, Icmp::Type::destination_unreachable, 1), false},
        {"a parameter problem", icmp_datagram(near_host, far_host, Icmp::Type::parameter_problem, 1), false},
        {"a later fragment", fragment(udp_datagram(near_host, far_host, 1), more_fragments | 185), false},
        {"the last fragment", fragment(udp_datagram(near_host, far_host, 1), 185), false},
        {"from 0.0.0.0", udp_datagram(unspecified, far_host, 1), false},
        {"from 255.255.255.255", udp_datagram(limited_broadcast, far_host, 1), false},
        {"from the near subnet's broadcast", udp_datagram(ip(10, 0, 1, 255), far_host, 1), false},
        {"from a multicast address", udp_datagram(ip(224, 0, 0, 5), far_host, 1), false},
        {"from the router's own address", udp_datagram(near_port, far_host, 1), false},
    };
    for (const Case& c : cases) {
        from_near(c.offending);
        EXPECT_EQ(sent(near).size(), c.answered ? 1u : 0u) << c.what;
        EXPECT_TRUE(sent(far).empty()) << c.what;
    }
    // No route for any of them: the same rules.
    from_near(icmp_datagram(near_host, ip(192, 168, 5, 5), Icmp::Type::time_exceeded));
    // The time to live is the default 64 here, so the missing route is the only reason to drop
    // these two.
    from_near(fragment(udp_datagram(near_host, ip(192, 168, 5, 5)), 185));
    EXPECT_TRUE(sent(near).empty());
    // Counted although no error goes out: the counter tells of the drop, not of the message.
    EXPECT_EQ(router.counters(near).no_route, 2u);
}

TEST_F(TwoPorts, WhenArpGivesUpEachWaitingForwardedDatagramDrawsHostUnreachable) {
    // Only the near host is known. The errors can then go back at once, while everything for the
    // far side has to wait for ARP.
    known(near, near_host, near_hw);
    const Address missing = ip(10, 0, 2, 50), asker = ip(10, 0, 2, 77);
    const Bytes first = udp_datagram(near_host, missing);
    const Bytes second = icmp_datagram(near_host, missing, Icmp::Type::echo_request);
    from_near(first);
    from_near(second);
    // The router's own answer to someone it cannot reach: given up too, but no error about it.
    from_far(icmp_datagram(asker, far_port, Icmp::Type::echo_request));

    const std::uint64_t start = tick;
    std::vector<std::uint64_t> requests_at;
    std::vector<Bytes> errors;
    for (std::uint64_t t = start; t <= start + 3 * Resolution_queue::interval; ++t) {
        router.step(t);
        // A copy, because take_frames moves the tick it is given and the loop must still step
        // through every tick once.
        std::uint64_t read_at = t; // what was handed over with t
        for (const Bytes& f : take_frames(far, read_at)) {
            EXPECT_EQ(Datalink::Frame_view(f).type(), Arp::frame_type);
            if (Arp::decode(Datalink::Frame_view(f).payload())->target == missing) requests_at.push_back(t);
        }
        read_at = t;
        for (Bytes& f : take_frames(near, read_at)) errors.push_back(std::move(f));
    }
    // The first request was queued when the first datagram arrived and is read in the loop's first
    // round. The second datagram adds none. Giving up follows one more interval after the third
    // request.
    EXPECT_EQ(requests_at, (std::vector<std::uint64_t>{start, start + 10'000, start + 20'000}));
    ASSERT_EQ(errors.size(), 2u) << "one for each forwarded datagram, none for the router's own";
    for (std::size_t i = 0; i < 2; ++i) {
        const Bytes& offending = i == 0 ? first : second;
        const Ipv4::Decoded error = ip_of(errors[i]);
        ASSERT_EQ(error.verdict, Ipv4::Verdict::ok);
        EXPECT_EQ(error.header.source, near_port);
        EXPECT_EQ(error.header.destination, near_host);
        EXPECT_EQ(error.header.ttl, 64);
        const Icmp::Decoded m = Icmp::decode(error.payload);
        EXPECT_EQ(m.message.type, Icmp::Type::destination_unreachable);
        EXPECT_EQ(m.message.code, Icmp::Code::host_unreachable);
        // 28 bytes are the plain header and eight of data. A forwarded datagram leaves with ttl
        // 63, so the quote has to restore the 64 it came with, and the header checksum that
        // belongs to it.
        EXPECT_EQ(Bytes(m.message.body.begin(), m.message.body.end()),
                  Bytes(offending.begin(), offending.begin() + 28))
            << "quoted with the time to live it came in with, 64";
    }
    // Counted on the port where the wait was. The forwarded count stays at two: it was raised when
    // the datagrams began to wait, and giving up does not take it back.
    EXPECT_EQ(router.counters(far).unreachable, 3u) << "the router's own answer among them";
    EXPECT_EQ(router.counters(far).forwarded, 2u);
}

// A source on the far side whose datagram came in on the near one: the error goes back the far
// way, still from the address of the port the datagram came in on.
TEST_F(TwoPorts, HostUnreachableIsFromTheIngressPortWhicheverWayTheErrorLeaves) {
    const Address stray = ip(10, 0, 2, 9), missing = ip(10, 0, 2, 50);
    // The stray source is known on the far port, so the error needs no ARP wait of its own.
    known(far, stray, far_hw);
    from_near(udp_datagram(stray, missing));
    std::vector<Bytes> errors;
    // The tick member is not touched in the loop, so the end it is compared with stays fixed.
    for (std::uint64_t t = tick; t <= tick + 3 * Resolution_queue::interval; ++t) {
        router.step(t);
        std::uint64_t read_at = t;
        // The ARP requests for the missing host leave by the same port as the error, so the frames
        // are sorted by type.
        for (Bytes& f : take_frames(far, read_at))
            if (Datalink::Frame_view(f).type() == Ipv4::frame_type) errors.push_back(std::move(f));
    }
    ASSERT_EQ(errors.size(), 1u);
    const Ipv4::Decoded error = ip_of(errors[0]);
    // The way back runs over the far port, yet the address is the near one's. The ingress port
    // therefore has to be remembered all through the wait.
    EXPECT_EQ(error.header.source, near_port);
    EXPECT_EQ(error.header.destination, stray);
    EXPECT_EQ(Icmp::decode(error.payload).message.code, Icmp::Code::host_unreachable);
}

//-----------------------------------------------------------------------------
// What it answers, what it ignores
//-----------------------------------------------------------------------------

TEST_F(TwoPorts, ItAnswersEchoRequestsToEachOfItsAddresses) {
    both_known();
    // The second address belongs to the far port but is asked for from the near side. The answer
    // returns by the near port, and nothing crosses the router or counts as forwarded.
    for (const Address to : {near_port, far_port}) {
        from_near(icmp_datagram(near_host, to, Icmp::Type::echo_request));
        const auto frames = sent(near);
        ASSERT_EQ(frames.size(), 1u);
        const Ipv4::Decoded reply = ip_of(frames[0]);
        EXPECT_EQ(reply.header.source, to) << "from the address asked";
        EXPECT_EQ(reply.header.ttl, 64);
        EXPECT_EQ(Icmp::decode(reply.payload).message.type, Icmp::Type::echo_reply);
    }
    EXPECT_TRUE(sent(far).empty());
    EXPECT_EQ(router.counters(far).forwarded, 0u);
}

TEST_F(TwoPorts, OtherFrameTypesAreCountedAndFramesForOtherPortsIgnored) {
    both_known();
    // Three frames that do reach this port, one of them by broadcast, and carry neither ARP nor
    // IPv4: these are the ones counted as other.
    receive(near, Frames::frame_of(near.address(), near_hw, {'h', 'i'}));
    receive(near, Frames::frame_of(Datalink::broadcast, near_hw, {'h', 'i'}));
    receive(near, Frames::frame_of(near.address(), near_hw, {1, 2}, 0x86DD));
    // A station that is not the router. Frames to it are passed over before their type is looked
    // at, so none of the next three moves a counter, whatever it carries.
    const Datalink::Address elsewhere = Datalink::port_address(50);
    receive(near, Frames::frame_of(elsewhere, near_hw, {'h', 'i'}));
    receive(near, ipv4_frame(elsewhere, near_hw, udp_datagram(near_host, far_host)));
    receive(near, arp_frame(Arp::Operation::request, near_hw, near_host, near_port, elsewhere));
    EXPECT_TRUE(sent(near).empty()) << "an ARP request in a frame to another port is not answered";
    EXPECT_TRUE(sent(far).empty());
    const Router::Counters c = router.counters(near);
    // The ARP requests that filled the caches at the start are not among them.
    EXPECT_EQ(c.other_frames, 3u);
    EXPECT_EQ(c.datagrams_in, 0u);

    // This port was never given an address on the router. The datagram sent in on it could be
    // forwarded to the far host, so its silence comes from the port alone.
    Datalink::Interface bare{9, nullptr};
    router.frame_received(bare, Frames::frame_of(bare.address(), near_hw, {'h', 'i'}), tick);
    router.frame_received(bare, ipv4_frame(bare.address(), near_hw, udp_datagram(near_host, far_host)), tick);
    const Router::Counters none = router.counters(bare);
    EXPECT_EQ(none.other_frames + none.datagrams_in + none.forwarded, 0u) << "never addressed: zeros";
    EXPECT_TRUE(sent(far).empty());
}

//-----------------------------------------------------------------------------
// Routes and the ports' subnets
//-----------------------------------------------------------------------------

TEST_F(TwoPorts, StaticRoutesAreCheckedAsTypedAndOneToADestinationThatHasARouteIsRefused) {
    struct Case {
        const char* destination;
        const char* next_hop;
        const char* refusal; // empty: taken
    };
    const Case cases[] = {
        {"10.0.3.0/24", "10.0.2.9", ""},
        {" 0.0.0.0/0 ", "10.0.1.254", ""},
        {"10.0.3.5/24", "10.0.2.9", "10.0.3.5/24 has host bits set: write its network, 10.0.3.0/24"},
        {"10.0.3.0", "10.0.2.9", "Not a destination: write a network and a prefix length, as 10.0.2.0/24"},
        {"10.0.3.0/33", "10.0.2.9", "Not a destination: write a network and a prefix length, as 10.0.2.0/24"},
        {"10.0.4.0/24", "10.0.9.1", "10.0.9.1 is in no subnet of this router's ports"},
        {"10.0.4.0/24", "10.0.2.1", "10.0.2.1 is this router's own address"},
        {"10.0.4.0/24", "10.0.2.255", "10.0.2.255 is the broadcast address of 10.0.2.0/24"},
        {"10.0.4.0/24", "10.0.2.0", "10.0.2.0 is the network address of 10.0.2.0/24"},
        {"10.0.4.0/24", "224.0.0.1", "224.0.0.1 is a multicast address (224.0.0.0/4)"},
        {"10.0.4.0/24", "next", "Not an address: write four decimal octets, as 10.0.0.2"},
        // A destination that is a route already, as `ip route add` refuses it.
        {"10.0.3.0/24", "10.0.1.9", "10.0.3.0/24 is already a route: via 10.0.2.9"},
        {"0.0.0.0/0", "10.0.2.9", "0.0.0.0/0 is already a route: via 10.0.1.254"},
        {"10.0.1.0/24", "10.0.2.9", "10.0.1.0/24 is already a route: connected on port 7"},
        {"10.0.2.0/24", "10.0.1.9", "10.0.2.0/24 is already a route: connected on port 8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(router.add_route(c.destination, c.next_hop).data()), c.refusal)
            << c.destination << " via " << c.next_hop;
    // A reference to the router's own table, so the check for empty at the end sees the removals
    // made in between.
    const auto& routes = router.host().routes().routes();
    ASSERT_EQ(routes.size(), 2u) << "the refused ones changed nothing";

    const Subnet to_3{ip(10, 0, 3, 0), 24};
    EXPECT_EQ(router.host().routes().way_out(ip(10, 0, 3, 1))->next_hop, ip(10, 0, 2, 9)) << "not replaced";
    router.remove_route(to_3);
    EXPECT_EQ(router.host().routes().way_out(ip(10, 0, 3, 1))->next_hop, ip(10, 0, 1, 254)) << "the default";
    EXPECT_EQ(router.add_route("10.0.3.0/24", "10.0.1.9")[0], '\0') << "taken once the one before went";
    EXPECT_EQ(router.host().routes().way_out(ip(10, 0, 3, 1))->next_hop, ip(10, 0, 1, 9));
    router.remove_route(to_3);

    // More specific than a connected subnet: taken, and the longest prefix wins inside it.
    EXPECT_EQ(router.add_route("10.0.2.128/25", "10.0.1.9")[0], '\0');
    EXPECT_EQ(router.host().routes().way_out(ip(10, 0, 2, 200))->next_hop, ip(10, 0, 1, 9));
    EXPECT_EQ(router.host().routes().way_out(ip(10, 0, 2, 100))->next_hop, ip(10, 0, 2, 100)) << "connected";
    router.remove_route(Subnet{ip(10, 0, 2, 128), 25});
    router.remove_route(Subnet{});
    EXPECT_TRUE(routes.empty());
    // The ports' subnets are kept apart from the static routes: both are still there when the
    // static table is empty.
    EXPECT_EQ(router.host().routes().connected().size(), 2u);
}

TEST_F(TwoPorts, ASubnetThatOverlapsAnotherPortsIsRefusedSayingWhich) {
    struct Case {
        Port_address typed;
        const char* refusal; // empty: taken
    };
    const Case cases[] = {
        {{ip(10, 0, 1, 5), 24}, "10.0.1.0/24 overlaps port 7's subnet 10.0.1.0/24"},
        {{ip(10, 0, 0, 1), 16}, "10.0.0.0/16 overlaps port 7's subnet 10.0.1.0/24"},
        {{ip(10, 0, 1, 130), 25}, "10.0.1.128/25 overlaps port 7's subnet 10.0.1.0/24"},
        {{ip(10, 0, 1, 9), 32}, "10.0.1.9/32 overlaps port 7's subnet 10.0.1.0/24"},
        {{ip(10, 0, 1, 0), 24}, "10.0.1.0 is the network address of 10.0.1.0/24"},
        {{ip(10, 0, 3, 1), 24}, ""},
        {{ip(10, 0, 2, 1), 24}, ""},
    };
    for (const Case& c : cases) {
        const Refusal r = router.host().set_address(far, c.typed);
        EXPECT_EQ(std::string(router.host().message(r, far, c.typed).data()), c.refusal);
        EXPECT_EQ(router.host().port(far)->address,
                  (r == Refusal::none ? c.typed : Port_address{far_port, 24}))
            << "nothing changed when refused";
    }
    EXPECT_EQ(router.host().set_address(near, Port_address{ip(10, 0, 1, 7), 23}), Refusal::none)
        << "a port's own old subnet is no obstacle";
    EXPECT_EQ(router.host().set_address(near, Port_address{ip(10, 0, 0, 1), 22}), Refusal::overlapping_subnet)
        << "10.0.0.0/22 holds the far port's 10.0.2.0/24";

    // A host needs someone to report to. This one ignores everything, since only the setting of
    // addresses is tried.
    struct Nobody final : Host_user {
        void timers(std::uint64_t) override {}
        void icmp_received(const Ipv4::Header&, const Icmp::Message&, std::uint64_t) override {}
        void udp_received(const Ipv4::Header&, const Udp::Datagram&, std::uint64_t) override {}
        void gave_up(std::span<const std::uint8_t>, std::size_t, std::uint64_t) override {}
        void not_for_host(std::size_t, const Ipv4::Decoded&, std::uint64_t) override {}
    } user;
    Host computer(user);
    EXPECT_EQ(computer.set_address(near, Port_address{near_port, 24}), Refusal::none);
    EXPECT_EQ(computer.set_address(far, Port_address{ip(10, 0, 1, 3), 16}), Refusal::none)
        << "a computer's may";
}

//-----------------------------------------------------------------------------
// A routing loop
//-----------------------------------------------------------------------------

// Router a: 10.0.1.1/24 toward a host, 10.0.9.1/24 toward b; b: 10.0.9.2/24 only. Each sends
// 10.0.7.0/24 to the other, and b everything else to a.
TEST(TwoRouters, ARoutingLoopEndsWhenTheTimeToLiveRunsOutWithATimeExceeded) {
    Router a, b;
    Datalink::Interface a_host{1, nullptr}, a_link{2, nullptr}, b_link{3, nullptr};
    ASSERT_EQ(a.host().set_address(a_host, Port_address{near_port, 24}), Refusal::none);
    ASSERT_EQ(a.host().set_address(a_link, Port_address{ip(10, 0, 9, 1), 24}), Refusal::none);
    ASSERT_EQ(b.host().set_address(b_link, Port_address{ip(10, 0, 9, 2), 24}), Refusal::none);
    ASSERT_EQ(a.add_route("10.0.7.0/24", "10.0.9.2")[0], '\0');
    ASSERT_EQ(b.add_route("10.0.7.0/24", "10.0.9.1")[0], '\0');
    ASSERT_EQ(b.add_route("0.0.0.0/0", "10.0.9.1")[0], '\0');
    std::uint64_t tick = 1000;
    // Lets a know the near host before the loop starts, so the error at the end goes straight out
    // to it. The two routers do not know each other yet, so ARP frames cross the link as well.
    a.frame_received(a_host, arp_frame(Arp::Operation::request, near_hw, near_host, near_port), tick);
    take_frames(a_host, tick);

    a.frame_received(a_host, ipv4_frame(a_host.address(), near_hw, udp_datagram(near_host, ip(10, 0, 7, 7))),
                     tick);
    // The link between them, a frame at a time, both ways, until it is quiet.
    std::size_t carried = 0;
    // A round that carries no frame in either direction ends the loop. Until then, whatever one
    // router queues for the link is handed to the other.
    for (bool busy = true; busy;) {
        busy = false;
        for (const Bytes& f : take_frames(a_link, tick)) {
            b.frame_received(b_link, f, tick);
            busy = true, ++carried;
        }
        for (const Bytes& f : take_frames(b_link, tick)) {
            a.frame_received(a_link, f, tick);
            busy = true, ++carried;
        }
        // Keeps the test from running on for good if the time to live were not lowered. The
        // expected traffic is far below the bound: 63 crossings of the datagram, one of the error,
        // and a few ARP frames.
        ASSERT_LT(carried, 200u) << "the loop ends";
    }
    // The datagram reaches a with an even ttl and b with an odd one. 32 forwards by a and 31 by b
    // use up 63 of the 64, and it comes to b with 1, which may not be forwarded.
    EXPECT_EQ(a.counters(a_link).forwarded, 32u) << "at ttl 64, 62, ... 2";
    EXPECT_EQ(b.counters(b_link).forwarded, 31u) << "at ttl 63, 61, ... 3";
    EXPECT_EQ(b.counters(b_link).time_exceeded, 1u) << "the datagram came to b with ttl 1";
    EXPECT_EQ(a.counters(a_host).forwarded, 1u) << "b's error";

    const auto frames = take_frames(a_host, tick);
    ASSERT_EQ(frames.size(), 1u);
    const Ipv4::Decoded error = ip_of(frames[0]);
    EXPECT_EQ(error.header.source, ip(10, 0, 9, 2)) << "from b's port it came in on";
    // The error starts at 64 in b and is forwarded once by a. The sender therefore sees 63, and
    // learns b's address from the source field.
    EXPECT_EQ(error.header.ttl, 63) << "64, through a";
    EXPECT_EQ(Icmp::decode(error.payload).message.type, Icmp::Type::time_exceeded);
    // No datagram is left waiting for ARP on either end of the link; the next check covers the
    // ports' send queues.
    EXPECT_EQ(a.host().port(a_link)->waiting.waiting() + b.host().port(b_link)->waiting.waiting(), 0u);
    EXPECT_EQ(a_link.waiting() + b_link.waiting() + a_host.waiting(), 0u) << "nothing left anywhere";
}
