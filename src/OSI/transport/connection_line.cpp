/*
 * Formats a connection or a listening port as text in a fixed array of 192 characters, returned by
 * value and ended with a zero.
 */
#include "OSI/transport/connection_line.h"

#include <cmath>
#include <cstdio>

namespace Tcp {

Line line_of(const Connection& c) {
    Line l{};
    const Congestion& cc = c.congestion();
    // snprintf cuts what does not fit and still writes the final zero; the error text stands last,
    // so it is cut first.
    std::snprintf(
        l.data(), l.size(),
        "%s %s:%u %s:%u send-q %zu recv-q %zu cwnd %u ssthresh %u srtt %.0f rto %llu retrans %llu%s%s",
        name(c.state()), Network::to_text(c.local().address).data(), unsigned(c.local().port),
        Network::to_text(c.remote().address).data(), unsigned(c.remote().port), c.send_queued(),
        c.receive_queued(), unsigned(cc.cwnd()), unsigned(cc.ssthresh()), std::round(c.timer().srtt()),
        (unsigned long long)c.timer().rto(), (unsigned long long)c.counters().retransmissions,
        c.error()[0] != '\0' ? ": " : "", c.error());
    return l;
}

Line listening_line(std::uint16_t port) {
    Line l{};
    std::snprintf(l.data(), l.size(), "LISTEN 0.0.0.0:%u", unsigned(port));
    return l;
}

} // namespace Tcp
