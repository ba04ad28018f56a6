// retransmission.h: the retransmission timeout of a connection (RFC 6298), in ticks.
//
// SRTT and RTTVAR from round-trip samples of segments sent once (Karn's rule is the sender's: it
// never samples a retransmitted one); RTO = SRTT + max(G, 4 * RTTVAR), a clock granularity G of
// one tick, held between a floor and a ceiling; doubled at each expiry, up to the ceiling, until a
// new sample sets it afresh.
//
// The values, for lines of one bit a tick (ten ticks a byte): a full segment takes some 15,200
// ticks a hop, a SYN some 600, and a computer lets two full frames wait in its line's queue before
// its TCP holds the rest back.
// - floor: 100,000 ticks. A SYN's round trip samples a few thousand, but the first full segment
//   behind two others, across two routers, takes some 80,000: a floor below that fires on every
//   connection's first window (RFC 6298's one second is there for the same reason). A segment lost
//   on that path is sent again about a round trip and a half later.
// - initial: 100,000 ticks before any sample, the floor (RFC 6298's one second).
// - ceiling: 1,000,000 ticks, RFC 6298's 60 seconds scaled as the floor is, more than the 64 KiB
//   a router's port queues (some 660,000 ticks of line) takes to drain.
#pragma once

#include <cstdint>

namespace Tcp {
class Retransmission {
public:
    static constexpr std::uint64_t initial = 100'000, floor = 100'000, ceiling = 1'000'000;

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
