#include "OSI/transport/congestion.h"

#include <algorithm>

namespace Tcp {

// RFC 5681, section 3.1: IW = min(4 * SMSS, max(2 * SMSS, 4380 bytes)).
Congestion::Congestion(std::uint32_t t_smss, Seq iss)
    : smss(t_smss), window(std::min(4 * t_smss, std::max(2 * t_smss, 4380u))), recover(iss) {}

// RFC 5681, equation (4): ssthresh = max(FlightSize / 2, 2 * SMSS).
std::uint32_t Congestion::halved(std::uint32_t flight) const {
    return std::max(flight / 2, 2 * smss);
}

Congestion::Action Congestion::acknowledged(Seq ack, std::uint32_t acked, std::uint32_t flight) {
    dupacks = 0;
    if (recovering) {
        if (at_or_after(ack, recover)) {
            // RFC 6582, section 3.2, step 5, a full acknowledgment.
            window = std::min(threshold, std::max(flight, smss) + smss);
            recovering = false;
            return Action::none;
        }
        // A partial acknowledgment: the next hole is resent, cwnd deflated by what was acked.
        window = window > acked ? window - acked : 0;
        if (acked >= smss) window += smss;
        window = std::max(window, smss);
        return Action::retransmit;
    }
    if (window < threshold)
        window += std::min(acked, smss); // slow start, RFC 5681 equation (2)
    else
        window += std::max(1u, smss * smss / window); // congestion avoidance, equation (3)
    window = std::min(window, largest);
    return Action::none;
}

Congestion::Action Congestion::duplicate(Seq ack, std::uint32_t flight, Seq sent) {
    ++dupacks;
    if (recovering) {
        window = std::min(window + smss, largest); // RFC 6582, step 4: inflation
        return Action::none;
    }
    // RFC 6582, section 3.2, step 2: a third duplicate that does not cover more than `recover`
    // belongs to a loss already recovered from; no second fast retransmit for it.
    if (dupacks != 3 || !after(ack, recover)) return Action::none;
    threshold = halved(flight);
    recover = sent;
    window = threshold + 3 * smss;
    recovering = true;
    return Action::retransmit;
}

// RFC 5681, section 3.1, equation (4) and the loss window of one segment; RFC 6582, section 4:
// recover is set so that the duplicates of what was in flight start no fast retransmit.
void Congestion::timed_out(std::uint32_t flight, Seq sent) {
    threshold = halved(flight);
    window = smss;
    recover = sent;
    recovering = false;
    dupacks = 0;
}

} // namespace Tcp
