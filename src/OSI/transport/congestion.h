// congestion.h: a sender's congestion window (RFC 5681) with NewReno's fast recovery (RFC 6582).
//
// Slow start while cwnd < ssthresh (cwnd grows by the bytes acknowledged, at most one SMSS an ACK),
// congestion avoidance above (about one SMSS a round trip: SMSS * SMSS / cwnd an ACK). The third
// duplicate ACK retransmits and enters fast recovery; a partial ACK retransmits the next hole and
// stays; an ACK of everything sent before recovery began ends it. A retransmission timeout sets
// cwnd to one segment. The initial window is RFC 5681's: three segments of 1460 bytes; ssthresh
// starts at the largest window a peer can offer without scaling.
#pragma once

#include "OSI/transport/sequence.h"

#include <cstdint>

namespace Tcp {
class Congestion {
public:
    static constexpr std::uint32_t initial_ssthresh = 65535;
    static constexpr std::uint32_t largest = 4 * 65535; // no window can use more: cwnd stops here

    Congestion(std::uint32_t smss, Seq iss);

    enum class Action : std::uint8_t { none, retransmit };
    // An ACK of `acked` new bytes, up to `ack`; `flight` is what remains in flight after it.
    Action acknowledged(Seq ack, std::uint32_t acked, std::uint32_t flight);
    // A duplicate ACK (RFC 5681, section 2); `flight` the bytes in flight, `sent` the sequence
    // number after the highest sent.
    Action duplicate(Seq ack, std::uint32_t flight, Seq sent);
    // The retransmission timer expired.
    void timed_out(std::uint32_t flight, Seq sent);

    std::uint32_t cwnd() const { return window; }
    std::uint32_t ssthresh() const { return threshold; }
    bool in_recovery() const { return recovering; }
    int duplicates() const { return dupacks; }

private:
    std::uint32_t halved(std::uint32_t flight) const;

    std::uint32_t smss;
    std::uint32_t window, threshold = initial_ssthresh;
    Seq recover;
    int dupacks = 0;
    bool recovering = false;
};
} // namespace Tcp
