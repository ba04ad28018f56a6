/*
 * Runs a ping as a chain: start() sends the first request, and each host event goes through the
 * probe, which yields an outcome once that request is settled. settled() writes its line, then
 * send_next() sends the next request or, when all were sent, has the summary written. `active`
 * gates the events; stop(), the summary and a failed send clear it.
 */
#include "OSI/application/ping.h"

#include <algorithm>

namespace Network {

void Ping::start(Host& host, Address to, std::uint16_t t_identifier, std::uint64_t tick,
                 std::uint16_t t_requests) {
    // Comes first, so that an answer to the old ping's request is not counted for the new one.
    probe.cancel();
    requests = t_requests == 0 ? 1 : t_requests;
    text.clear();
    active = true;
    destination = to;
    identifier = t_identifier;
    sent = received = 0;
    min = max = total = 0;
    send_next(host, tick);
}

void Ping::stop() {
    probe.cancel();
    active = false;
}

void Ping::send_next(Host& host, std::uint64_t tick) {
    if (sent == requests) {
        summary();
        return;
    }
    // Sequences start at 1, and `sent` moves on only if the request went.
    const std::uint16_t sequence = sent + 1;
    const Host::Sent s = probe.send(host, destination, identifier, sequence, Ipv4::default_ttl, tick);
    if (Host::went(s)) {
        sent = sequence;
        return;
    }
    // A request that never left is not counted: the ping ends, with its summary if any went.
    if (s == Host::Sent::no_route) {
        text.add("no route to host");
        active = false;
        return;
    }
    text.add("request not sent: %s", Host::why_not_sent(s));
    // summary() divides by `sent`, so it must not be called before a request went.
    if (sent > 0)
        summary();
    else
        active = false;
}

void Ping::timers(Host& host, std::uint64_t tick) {
    if (active) settled(host, probe.timers(tick), tick);
}

void Ping::icmp(Host& host, const Ipv4::Header& ip, const Icmp::Message& m, std::uint64_t tick) {
    if (active) settled(host, probe.icmp(ip, m, tick), tick);
}

void Ping::gave_up(Host& host, std::span<const std::uint8_t> datagram, std::uint64_t tick) {
    if (active) settled(host, probe.gave_up(datagram), tick);
}

void Ping::settled(Host& host, const std::optional<Echo_probe::Outcome>& o, std::uint64_t tick) {
    if (!o) return;
    using Kind = Echo_probe::Outcome::Kind;
    switch (o->kind) {
    case Kind::reply:
        text.add("reply from %s: seq=%u ttl=%u time=%llu ticks", to_text(o->from).data(),
                 unsigned(o->sequence), unsigned(o->ttl), (unsigned long long)o->round_trip);
        // `min` starts at 0, which no round trip would undercut, so the first reply sets it
        // outright.
        min = received == 0 ? o->round_trip : std::min(min, o->round_trip);
        max = std::max(max, o->round_trip);
        total += o->round_trip;
        ++received;
        break;
    case Kind::timed_out:
        text.add("request timed out");
        break;
    case Kind::unreachable:
        text.add("destination host unreachable");
        break;
    case Kind::net_unreachable:
        text.add("destination net unreachable (from %s)", to_text(o->from).data());
        break;
    case Kind::host_unreachable:
        text.add("destination host unreachable (from %s)", to_text(o->from).data());
        break;
    case Kind::ttl_exceeded:
        text.add("time to live exceeded (from %s)", to_text(o->from).data());
        break;
    }
    // Errors and timeouts do not end a ping; the next request follows at once.
    send_next(host, tick);
}

void Ping::summary() {
    active = false;
    // Rounded down: 3 sent and 1 received is 200 / 3, shown as 66%.
    const unsigned loss = unsigned((sent - received) * 100 / sent);
    if (received == 0) {
        text.add("%u sent, 0 received, %u%% loss", unsigned(sent), loss);
        return;
    }
    // Adding half the divisor rounds to the nearest tick: round trips of 2 and 3 give (5 + 1) / 2
    // = 3.
    const std::uint64_t average = (total + received / 2) / received;
    text.add("%u sent, %u received, %u%% loss, min/avg/max %llu/%llu/%llu ticks", unsigned(sent),
             unsigned(received), loss, (unsigned long long)min, (unsigned long long)average,
             (unsigned long long)max);
}

} // namespace Network
