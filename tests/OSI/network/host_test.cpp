// The host stack on one port, without a world: ARP answered and learnt, echo requests answered,
// datagrams waiting for ARP, what it passes to its user, and what it drops and counts.
#include "OSI/network/host.h"

#include "OSI/network/checksum.h"

#include "packets.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Network;
using namespace Packets;

namespace {
const Datalink::Address peer_hw = Datalink::port_address(99);
constexpr Address own = ip(10, 0, 0, 1), peer = ip(10, 0, 0, 2), other = ip(10, 0, 0, 3);

// Stands in for the host's user and notes each callback in order. Payloads are copied into Bytes
// because a span does not own what it points to.
struct Recorder final : Host_user {
    std::vector<std::uint64_t> timer_ticks;
    std::vector<std::uint8_t> icmp_types;
    std::vector<Bytes> udp_data;
    std::vector<Bytes> given_up;
    std::vector<Address> for_others;

    void timers(std::uint64_t tick) override { timer_ticks.push_back(tick); }
    void icmp_received(const Ipv4::Header&, const Icmp::Message& m, std::uint64_t) override {
        icmp_types.push_back(m.type);
    }
    void udp_received(const Ipv4::Header&, const Udp::Datagram& d, std::uint64_t) override {
        udp_data.emplace_back(d.data.begin(), d.data.end());
    }
    void gave_up(std::span<const std::uint8_t> d, std::size_t, std::uint64_t) override {
        given_up.emplace_back(d.begin(), d.end());
    }
    void not_for_host(std::size_t, const Ipv4::Decoded& d, std::uint64_t) override {
        for_others.push_back(d.header.destination);
    }
};

// One host with one addressed port. Frames go straight into the host and replies are read off the
// port, so a test controls both sides and the tick.
struct OnePort : testing::Test {
    // Declared before host, which is built with a reference to it, and so also destroyed after it.
    Recorder user;
    Host host{user};
    Datalink::Interface port{7, nullptr};
    std::uint64_t tick = 0;

    void SetUp() override { ASSERT_EQ(host.set_address(port, Port_address{own, 24}), Refusal::none); }

    void receive(const Bytes& frame) { host.frame_received(port, frame, tick); }
    // Drains the port: each call yields only what was sent since the one before.
    std::vector<Bytes> sent() { return take_frames(port, tick); }
    // Dereferences what host.port returns, which is null for an interface the host has no state
    // for. Use it only while the host knows this port.
    const Host::Counters& counters() const { return host.port(port)->counters; }
    Bytes echo_request_from(Address source, Address to, std::uint16_t seq = 1) {
        const Bytes data = {1, 2, 3};
        return ipv4_frame(port.address(), peer_hw,
                          datagram(source, to, Ipv4::Protocol::icmp,
                                   icmp({Icmp::Type::echo_request, 0, Icmp::echo_rest(0x0102, seq), data})));
    }
    // The peer's address in the cache, as its request for ours would enter it.
    void peer_known() {
        // The request makes the host both enter the peer and answer it. Draining that answer below
        // keeps it out of the frames the test looks at next.
        receive(arp_frame(Arp::Operation::request, peer_hw, peer, own));
        sent();
    }
};
} // namespace

//-----------------------------------------------------------------------------
// ARP
//-----------------------------------------------------------------------------

TEST_F(OnePort, ARequestForItsAddressIsAnsweredToTheAskerAloneAndTheAskerEntered) {
    receive(arp_frame(Arp::Operation::request, peer_hw, peer, own));
    const auto frames = sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], arp_frame(Arp::Operation::reply, port.address(), own, peer, peer_hw, peer_hw))
        << "a reply from this port to the asker, 28 bytes unpadded";
    EXPECT_EQ(host.port(port)->arp.find(peer, tick), peer_hw);
}

// A sender is newly entered only when the packet's target is this port; a sender already in the
// cache is refreshed whatever the target.
TEST_F(OnePort, OtherArpPacketsOnlyRefreshWhatItKnows) {
    receive(arp_frame(Arp::Operation::request, peer_hw, peer, other)); // for someone else
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(host.port(port)->arp.size(tick), 0u) << "not entered: the target is not this port";

    peer_known();
    tick += 1000;
    const Datalink::Address moved = Datalink::port_address(98);
    // The target is again someone else, so only the refresh can have changed the hardware address
    // from 99 to 98.
    receive(arp_frame(Arp::Operation::request, moved, peer, other)); // the peer, asking someone else
    EXPECT_EQ(host.port(port)->arp.find(peer, tick), moved) << "known, so refreshed";
    receive(arp_frame(Arp::Operation::reply, peer_hw, ip(10, 0, 0, 9), own, port.address(), port.address()));
    EXPECT_EQ(host.port(port)->arp.find(ip(10, 0, 0, 9), tick), peer_hw) << "a reply to this port enters";
    EXPECT_TRUE(sent().empty()) << "and is not answered";

    // Senders no one can answer are never entered, nor answered.
    receive(arp_frame(Arp::Operation::request, peer_hw, unspecified, own)); // a probe
    receive(arp_frame(Arp::Operation::request, Datalink::broadcast, ip(10, 0, 0, 8), own));
    receive(arp_frame(Arp::Operation::request, peer_hw, own, own)); // someone claims our address
    EXPECT_TRUE(sent().empty());
    // The two are the peer and 10.0.0.9. The three senders above added nothing, and being well
    // formed they did not count as bad either.
    EXPECT_EQ(host.port(port)->arp.size(tick), 2u);
    EXPECT_EQ(counters().bad, 0u);

    Bytes malformed = arp_frame(Arp::Operation::request, peer_hw, peer, own);
    // The Ethernet header takes 14 bytes and the ARP operation is bytes 6 and 7 of what follows,
    // so this sets its low byte. Only 1 and 2, request and reply, are used elsewhere here.
    malformed[14 + 7] = 3; // operation 3
    // The last four bytes are the old frame check. They are cut off and made anew, so that the
    // operation is the only thing wrong with the frame.
    receive(Frames::with_check(Bytes(malformed.begin(), malformed.end() - 4)));
    EXPECT_EQ(counters().bad, 1u);
}

TEST_F(OnePort, APortWithoutAnAddressIgnoresEverything) {
    // Two ways to be without an address: bare was never given one, while port had one and loses it
    // through nullopt. Both must stay silent.
    Datalink::Interface bare{8, nullptr};
    host.frame_received(bare, arp_frame(Arp::Operation::request, peer_hw, peer, own), tick);
    host.set_address(port, std::nullopt);
    receive(arp_frame(Arp::Operation::request, peer_hw, peer, own));
    receive(echo_request_from(peer, own));
    EXPECT_TRUE(sent().empty());
    std::uint64_t t = 0;
    EXPECT_TRUE(take_frames(bare, t).empty());
    EXPECT_EQ(host.port(bare), nullptr) << "no state made for it";
    EXPECT_FALSE(host.has_address());
}

//-----------------------------------------------------------------------------
// ICMP echo
//-----------------------------------------------------------------------------

TEST_F(OnePort, AnEchoRequestIsAnsweredWithItsIdentifierSequenceAndData) {
    // With the peer already in the cache the reply can leave at once; otherwise an ARP request
    // would come out first.
    peer_known();
    receive(echo_request_from(peer, own, 5));
    const auto frames = sent();
    ASSERT_EQ(frames.size(), 1u);
    const Bytes data = {1, 2, 3};
    EXPECT_EQ(
        frames[0],
        ipv4_frame(peer_hw, port.address(),
                   datagram(own, peer, Ipv4::Protocol::icmp,
                            icmp({Icmp::Type::echo_reply, 0, Icmp::echo_rest(0x0102, 5), data}), 64, 0)))
        << "ttl 64, identification 0: the node's first datagram";
    EXPECT_TRUE(user.icmp_types.empty()) << "answered by the stack, not passed on";

    receive(echo_request_from(peer, own, 6));
    const auto second = sent();
    ASSERT_EQ(second.size(), 1u);
    // The identification goes up by one for each datagram sent. The ARP reply in peer_known used
    // none, which is why the first echo reply had 0.
    EXPECT_EQ(Ipv4::decode(Datalink::Frame_view(second[0]).payload()).header.identification, 1);
    // ARP frames are not datagrams: the exchange in peer_known is in neither count.
    EXPECT_EQ(counters().datagrams_in, 2u);
    EXPECT_EQ(counters().datagrams_out, 2u);
}

TEST_F(OnePort, NoAnswerToABroadcastNorToASourceNoAnswerCanReach) {
    peer_known();
    receive(echo_request_from(peer, ip(10, 0, 0, 255)));
    receive(echo_request_from(peer, limited_broadcast));
    receive(echo_request_from(unspecified, own));
    receive(echo_request_from(limited_broadcast, own));
    EXPECT_TRUE(sent().empty());
    // Leaving a request unanswered is not an error: all four are counted as received and none as
    // bad.
    EXPECT_EQ(counters().datagrams_in, 4u);
    EXPECT_EQ(counters().bad, 0u);
}

TEST_F(OnePort, BadDatagramsAndMessagesAreDroppedAndCounted) {
    peer_known();
    Bytes bad_icmp = echo_request_from(peer, own);
    // 14 bytes of Ethernet header, 20 of IPv4 and 8 of ICMP come first, so this is data byte 0,
    // turned from 0x01 into 0xFE.
    bad_icmp[14 + 20 + 8] ^= 0xFF; // a data byte: the ICMP checksum no longer holds
    receive(Frames::with_check(Bytes(bad_icmp.begin(), bad_icmp.end() - 4)));
    Bytes bad_header = echo_request_from(peer, own);
    // Damages the IPv4 header itself, so this datagram is counted as bad but not in datagrams_in.
    bad_header[14 + 8] = 1; // the ttl: the header checksum no longer holds
    receive(Frames::with_check(Bytes(bad_header.begin(), bad_header.end() - 4)));
    Bytes bad_udp = ipv4_frame(port.address(), peer_hw,
                               datagram(peer, own, Ipv4::Protocol::udp, udp(peer, other, 1, 2, {'x'})));
    receive(bad_udp); // its checksum was made for another destination
    EXPECT_EQ(counters().bad, 3u);

    Bytes fragment = datagram(peer, own, Ipv4::Protocol::udp, udp(peer, own, 1, 2, {'x'}));
    // There is no Ethernet header in front yet, so the offsets count from the start of the IPv4
    // header. Its checksum must be right again, or the datagram would be dropped as bad before
    // being seen as a fragment.
    fragment[6] = 0x20; // more fragments, the header checksum made anew
    fragment[10] = fragment[11] = 0;
    const std::uint16_t sum = checksum(std::span(fragment).first(20));
    fragment[10] = std::uint8_t(sum >> 8), fragment[11] = std::uint8_t(sum);
    receive(ipv4_frame(port.address(), peer_hw, fragment));
    EXPECT_EQ(counters().fragments, 1u);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(user.udp_data.empty());
    // These are the ones with the bad ICMP and the bad UDP checksum. The fragment has a good
    // header too, but is counted only under fragments.
    EXPECT_EQ(counters().datagrams_in, 2u) << "the two whose IPv4 headers were good";
}

//-----------------------------------------------------------------------------
// What it passes on
//-----------------------------------------------------------------------------

TEST_F(OnePort, UdpForItAndItsBroadcastsIsPassedOnDatagramsForOthersGoToTheHook) {
    receive(ipv4_frame(port.address(), peer_hw,
                       datagram(peer, own, Ipv4::Protocol::udp, udp(peer, own, 1, 2, {'a'}))));
    receive(ipv4_frame(
        Datalink::broadcast, peer_hw,
        datagram(peer, ip(10, 0, 0, 255), Ipv4::Protocol::udp, udp(peer, ip(10, 0, 0, 255), 1, 2, {'b'}))));
    receive(ipv4_frame(
        Datalink::broadcast, peer_hw,
        datagram(peer, limited_broadcast, Ipv4::Protocol::udp, udp(peer, limited_broadcast, 1, 2, {'c'}))));
    receive(ipv4_frame(
        port.address(), peer_hw,
        datagram(peer, ip(10, 0, 1, 1), Ipv4::Protocol::udp, udp(peer, ip(10, 0, 1, 1), 1, 2, {'d'}))));
    EXPECT_EQ(user.udp_data, (std::vector<Bytes>{{'a'}, {'b'}, {'c'}}));
    EXPECT_EQ(user.for_others, std::vector<Address>{ip(10, 0, 1, 1)});
    EXPECT_EQ(counters().for_others, 1u);
}

// Whichever comes first in a tick, a frame or step, runs the timers, and the rest of that tick
// does not run them again. Here the first frame does it for tick 5, so step(5) and the second
// frame add nothing, and step(6) adds the 6.
TEST_F(OnePort, ItsTimersRunOnceATickBeforeAnythingReceivedInIt) {
    tick = 5;
    receive(arp_frame(Arp::Operation::request, peer_hw, peer, other));
    host.step(5);
    receive(arp_frame(Arp::Operation::request, peer_hw, peer, other));
    host.step(6);
    EXPECT_EQ(user.timer_ticks, (std::vector<std::uint64_t>{5, 6}));
}

//-----------------------------------------------------------------------------
// Sending
//-----------------------------------------------------------------------------

TEST_F(OnePort, ADatagramWaitsForArpAndGoesOutBehindTheReply) {
    const Bytes data = {'h', 'i'};
    // The peer is not in the cache, so the datagram is held and only an ARP request goes out. The
    // reply below both enters the peer and releases what waited.
    EXPECT_EQ(host.send_udp(peer, {49152, 5000, data}, tick), Host::Sent::waiting);
    auto frames = sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], arp_frame(Arp::Operation::request, port.address(), own, peer))
        << "broadcast, the target's hardware address zero";

    receive(arp_frame(Arp::Operation::reply, peer_hw, peer, own, port.address(), port.address()));
    frames = sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0],
              ipv4_frame(peer_hw, port.address(),
                         datagram(own, peer, Ipv4::Protocol::udp, udp(own, peer, 49152, 5000, data))));
    EXPECT_EQ(host.send_udp(peer, {49152, 5000, data}, tick), Host::Sent::sent) << "known now";
    EXPECT_EQ(sent().size(), 1u);
}

// Both datagrams wait for the same address and share one series of requests, yet each is handed
// back and counted on its own.
TEST_F(OnePort, WhenArpGivesUpTheWaitingDatagramsGoToTheUser) {
    const Bytes data = {'x'};
    host.send_udp(other, {1, 2, data}, tick);
    host.send_udp(other, {1, 3, data}, tick);
    std::vector<std::uint64_t> requests_at;
    // Every tick is stepped, since the ticks at which requests leave are what is checked. The
    // range is long enough for three requests and the giving up after them.
    for (std::uint64_t t = 1; t <= 3 * Resolution_queue::interval; ++t) {
        host.step(t);
        // A copy, so that reading the port cannot move the loop's own tick.
        std::uint64_t read_at = t;
        if (!take_frames(port, read_at).empty()) requests_at.push_back(t);
    }
    EXPECT_EQ(requests_at, (std::vector<std::uint64_t>{1, 10'000, 20'000}))
        << "the first, handed over between ticks 0 and 1, goes in tick 1";
    ASSERT_EQ(user.given_up.size(), 2u);
    // What is handed back is the IPv4 datagram without a frame header, so it can be decoded
    // directly.
    EXPECT_EQ(Ipv4::decode(user.given_up[1]).header.destination, other);
    EXPECT_EQ(counters().unresolved, 2u);
}

// A broadcast has a known hardware address and is sent at once. A destination off the network is
// refused until there is a gateway, and then it is the gateway's address that ARP asks for, not
// the destination's.
TEST_F(OnePort, BroadcastsNeedNoArpAndOtherNetworksNeedAGateway) {
    const Bytes data = {'b'};
    EXPECT_EQ(host.send_udp(ip(10, 0, 0, 255), {1, 2, data}, tick), Host::Sent::sent);
    EXPECT_EQ(host.send_udp(limited_broadcast, {1, 2, data}, tick), Host::Sent::sent);
    auto frames = sent();
    ASSERT_EQ(frames.size(), 2u);
    for (const Bytes& f : frames) EXPECT_EQ(Datalink::Frame_view(f).destination(), Datalink::broadcast);

    EXPECT_EQ(host.send_udp(ip(8, 8, 8, 8), {1, 2, data}, tick), Host::Sent::no_route);
    // The refused gateway is not the one used: the request below asks for 10.0.0.254.
    EXPECT_EQ(host.set_gateway(limited_broadcast), Refusal::limited_broadcast);
    EXPECT_EQ(host.set_gateway(ip(10, 0, 0, 254)), Refusal::none);
    EXPECT_EQ(host.send_udp(ip(8, 8, 8, 8), {1, 2, data}, tick), Host::Sent::waiting);
    frames = sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], arp_frame(Arp::Operation::request, port.address(), own, ip(10, 0, 0, 254)))
        << "ARP for the gateway";
    EXPECT_TRUE(sent().empty());
    // The datagram refused with no_route does not count as dropped on this port; its caller was
    // told by the return value.
    EXPECT_EQ(counters().dropped, 0u);
}

// Cached addresses and waiting datagrams belong to the old network, so a new address clears both.
// A refused one must leave everything as it was.
TEST_F(OnePort, AChangedAddressForgetsTheCacheAndWhatWaited) {
    peer_known();
    host.send_udp(other, {1, 2, {}}, tick);
    EXPECT_EQ(host.set_address(port, Port_address{ip(10, 0, 0, 0), 24}), Refusal::network_address);
    EXPECT_EQ(host.port(port)->address, (Port_address{own, 24})) << "refused: nothing changed";
    EXPECT_EQ(host.set_address(port, Port_address{ip(192, 168, 0, 1), 16}), Refusal::none);
    EXPECT_EQ(host.port(port)->arp.size(tick), 0u);
    EXPECT_EQ(host.port(port)->waiting.waiting(), 0u);
    EXPECT_EQ(host.routes().connected().size(), 1u);
    // A /16 leaves the last two bytes to the host, so the broadcast is 192.168.255.255. The old
    // network's broadcast is no longer for this host.
    EXPECT_TRUE(host.is_for_host(ip(192, 168, 255, 255)));
    EXPECT_FALSE(host.is_for_host(ip(10, 0, 0, 255)));
}
