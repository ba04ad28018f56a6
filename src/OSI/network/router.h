// STUB (coordinator's local placeholder, replaced by the router branch)
#pragma once
#include "OSI/network/host.h"
#include <string_view>
namespace Network {
class Router final : Host_user {
public:
    struct Counters {
        std::uint64_t datagrams_in = 0, forwarded = 0, bad = 0, no_route = 0, time_exceeded = 0,
                      unreachable = 0, queue_full = 0, other_frames = 0;
    };
    Router() : stack(*this) {}
    Host& host() { return stack; }
    const Host& host() const { return stack; }
    void frame_received(Datalink::Interface& port, std::span<const std::uint8_t> frame, std::uint64_t tick) {
        stack.frame_received(port, frame, tick);
    }
    void step(std::uint64_t tick) { if (stack.due(tick)) stack.step(tick); }
    Message add_route(std::string_view, std::string_view) { return {}; }
    void remove_route(const Subnet&) {}
    Counters counters(const Datalink::Interface&) const { return {}; }
private:
    void timers(std::uint64_t) override {}
    void icmp_received(const Ipv4::Header&, const Icmp::Message&, std::uint64_t) override {}
    void udp_received(const Ipv4::Header&, const Udp::Datagram&, std::uint64_t) override {}
    void gave_up(std::span<const std::uint8_t>, std::uint64_t) override {}
    void not_for_host(std::size_t, const Ipv4::Decoded&, std::uint64_t) override {}
    Host stack;
};
}
