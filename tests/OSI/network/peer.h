// peer.h: a host of one port, 10.0.0.1/24, and its peer 10.0.0.2 played by the test: the peer
// answers ARP, echoes requests, and stands in for a router with its errors. A fixture puts what it
// tests above the host (a ping, a trace route) by passing the host's events on to it.
#pragma once

#include "packets.h"

#include "OSI/network/host.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace Peer {
using namespace Network;
using namespace Packets;

inline const Datalink::Address peer_hw = Datalink::port_address(99);
constexpr Address own = ip(10, 0, 0, 1), peer = ip(10, 0, 0, 2);

struct Played : testing::Test, Host_user {
    Host host{*this};
    Datalink::Interface port{7, nullptr};
    std::uint64_t tick = 0;

    void udp_received(const Ipv4::Header&, const Udp::Datagram&, std::uint64_t) override {}
    void not_for_host(std::size_t, const Ipv4::Decoded&, std::uint64_t) override {}

    void SetUp() override {
        host.set_address(port, Port_address{own, 24});
        peer_asks();
    }
    // The peer's ARP request for the host: the host's entry for the peer written afresh.
    void peer_asks() {
        host.frame_received(port, arp_frame(Arp::Operation::request, peer_hw, peer, own), tick);
        take_frames(port, tick); // the ARP reply
    }
    static std::vector<std::string> lines_of(const Lines& lines) {
        std::vector<std::string> out;
        lines.for_each([&](const char* l) { out.emplace_back(l); });
        return out;
    }
    // Steps to `until`, reading what the port sends and answering ARP requests for the peer;
    // returns the echo requests among it, and keeps their frames in `keep`.
    std::vector<Icmp::Message> run_to(std::uint64_t until, std::vector<Bytes>* keep = nullptr) {
        std::vector<Icmp::Message> requests;
        for (; tick < until;) {
            host.step(++tick);
            std::uint64_t read = tick;
            for (const Bytes& f : take_frames(port, read)) {
                if (Datalink::Frame_view(f).type() == Arp::frame_type) {
                    if (Arp::decode(Datalink::Frame_view(f).payload())->target == peer)
                        host.frame_received(port,
                                            arp_frame(Arp::Operation::reply, peer_hw, peer, own,
                                                      port.address(), port.address()),
                                            tick);
                    continue;
                }
                if (keep) keep->push_back(f);
                requests.push_back(echo_of(f));
            }
        }
        return requests;
    }
    static Icmp::Message echo_of(const Bytes& frame) {
        static std::deque<Bytes> held; // the message's body points into the frame
        held.push_back(frame);
        const auto d = Ipv4::decode(Datalink::Frame_view(held.back()).payload());
        return Icmp::decode(d.payload).message;
    }
    static Ipv4::Header header_of(const Bytes& frame) {
        return Ipv4::decode(Datalink::Frame_view(frame).payload()).header;
    }
    // The answer to `request` from `from` (the peer, or a host behind it), its closing flag
    // arriving now.
    void reply(const Icmp::Message& request, std::uint8_t ttl = 64, Address from = peer) {
        const Bytes body(request.body.begin(), request.body.end());
        host.frame_received(port,
                            ipv4_frame(port.address(), peer_hw,
                                       datagram(from, own, Ipv4::Protocol::icmp,
                                                icmp({Icmp::Type::echo_reply, 0, request.rest, body}), ttl)),
                            tick);
    }
    // A router's error about the datagram in `frame`, quoting it as a router does, from `from`
    // through the peer, its closing flag arriving now.
    void error(Address from, std::uint8_t type, std::uint8_t code, const Bytes& frame) {
        const auto offending = Ipv4::decode(Datalink::Frame_view(frame).payload());
        const std::span<const std::uint8_t> q = Icmp::quote(offending);
        error_quoting(from, type, code, Bytes(q.begin(), q.end()));
    }
    // The same with `quoted` for its body.
    void error_quoting(Address from, std::uint8_t type, std::uint8_t code, const Bytes& quoted) {
        host.frame_received(
            port,
            ipv4_frame(port.address(), peer_hw,
                       datagram(from, own, Ipv4::Protocol::icmp, icmp({type, code, 0, quoted}))),
            tick);
    }
};
} // namespace Peer
