/*
 * Walks towards a destination one hop at a time: send_next() raises `hop` and sends a request with
 * it, and the host's events pass through the probe to settled(). There an expired time to live or
 * a timeout leads to the next hop, and any other outcome ends the trace. `active` makes events
 * after the end do nothing.
 */
#include "OSI/application/trace_route.h"

namespace Network {

void Trace_route::start(Host& host, Address to, std::uint16_t t_identifier, std::uint64_t tick) {
    probe.cancel();
    text.clear();
    active = true;
    destination = to;
    identifier = t_identifier;
    hop = 0;
    text.add("traceroute to %s, %u hops max", to_text(to).data(), unsigned(max_hops));
    send_next(host, tick);
}

void Trace_route::stop() {
    probe.cancel();
    active = false;
}

void Trace_route::send_next(Host& host, std::uint64_t tick) {
    // Tested before the increment, so hop max_hops is still probed; its own line has been written
    // by now.
    if (hop == max_hops) {
        active = false;
        return;
    }
    ++hop;
    // `hop` serves as both sequence and time to live: request 3 is to expire at the third router.
    const Host::Sent s = probe.send(host, destination, identifier, hop, hop, tick);
    if (Host::went(s)) return;
    active = false;
    if (s == Host::Sent::no_route)
        text.add("no route to host");
    else
        text.add("%u  request not sent: %s", unsigned(hop), Host::why_not_sent(s));
}

void Trace_route::timers(Host& host, std::uint64_t tick) {
    if (active) settled(host, probe.timers(tick), tick);
}

void Trace_route::icmp(Host& host, const Ipv4::Header& ip, const Icmp::Message& m, std::uint64_t tick) {
    if (active) settled(host, probe.icmp(ip, m, tick), tick);
}

void Trace_route::gave_up(Host& host, std::span<const std::uint8_t> datagram, std::uint64_t tick) {
    if (active) settled(host, probe.gave_up(datagram), tick);
}

void Trace_route::settled(Host& host, const std::optional<Echo_probe::Outcome>& o, std::uint64_t tick) {
    if (!o) return;
    // Used for outcomes that carry an answer's source and round trip; `mark` is added after the
    // ticks.
    const auto answered = [&](const char* mark) {
        text.add("%u  %s  %llu ticks%s", unsigned(hop), to_text(o->from).data(),
                 (unsigned long long)o->round_trip, mark);
    };
    using Kind = Echo_probe::Outcome::Kind;
    switch (o->kind) {
    case Kind::ttl_exceeded: // a router on the way
        answered("");
        send_next(host, tick);
        // Returns past the end of the switch, where `active` is cleared; send_next() has already
        // decided whether the trace goes on.
        return;
    case Kind::timed_out:
        text.add("%u  *", unsigned(hop));
        send_next(host, tick);
        return;
    case Kind::reply:
        answered("");
        break;
    case Kind::net_unreachable:
        answered(" !N");
        break;
    case Kind::host_unreachable:
        answered(" !H");
        break;
    case Kind::unreachable:
        text.add("%u  * !H", unsigned(hop));
        break;
    }
    active = false; // the trace ends here
}

} // namespace Network
