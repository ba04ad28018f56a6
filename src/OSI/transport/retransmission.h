// retransmission.h: the retransmission timeout of a connection (RFC 6298), in ticks.
//
// SRTT and RTTVAR from round-trip samples of segments sent once (Karn's rule is the sender's: it
// never samples a retransmitted one); RTO = SRTT + max(G, 4 * RTTVAR), a clock granularity G of
// one tick, held between a floor and a ceiling; doubled at each expiry, up to the ceiling, until a
// new sample sets it afresh.
//
// The values, for lines of one bit a tick (ten ticks a byte): a full segment takes some 15,200
// ticks a hop, so its round trip across two routers is about 48,000 ticks, and a SYN's a few
// thousand with ARP on every hop.
// - initial: 100,000 ticks before any sample (RFC 6298's one second, as a ping waits for its reply:
//   a SYN lost on a two-router path is sent again after a couple of full-segment round trips);
// - floor: 30,000 ticks, two full segments on one line: a steady path whose RTTVAR has shrunk to
//   nothing must not fire on the next segment queued behind one in flight (RFC 6298 takes one
//   second for the same reason);
// - ceiling: 1,000,000 ticks, RFC 6298's 60 seconds scaled as the initial value is, more than the
//   64 KiB a port queues (some 660,000 ticks of line) can take to drain.
#pragma once

#include <cstdint>

namespace Tcp {
class Retransmission {
public:
    static constexpr std::uint64_t initial = 100'000, floor = 30'000, ceiling = 1'000'000;

    void sample(std::uint64_t rtt); // a round trip measured, in ticks
    void back_off();                // the timer expired
    std::uint64_t rto() const { return timeout; }
    bool measured() const { return samples > 0; }
    double srtt() const { return smoothed; }
    double rttvar() const { return variation; }

private:
    void set(double value);

    double smoothed = 0, variation = 0;
    std::uint64_t timeout = initial;
    std::uint64_t samples = 0;
};
} // namespace Tcp
