#include "OSI/transport/retransmission.h"

#include <algorithm>
#include <cmath>

namespace Tcp {

namespace {
constexpr double alpha = 1.0 / 8, beta = 1.0 / 4, k = 4, granularity = 1;
}

// RFC 6298, section 2: the first sample sets SRTT and RTTVAR, later ones are smoothed into them,
// RTTVAR first (it uses the SRTT before this sample).
void Retransmission::sample(std::uint64_t rtt) {
    const double r = double(rtt);
    if (samples++ == 0) {
        smoothed = r;
        variation = r / 2;
    } else {
        variation = (1 - beta) * variation + beta * std::abs(smoothed - r);
        smoothed = (1 - alpha) * smoothed + alpha * r;
    }
    set(smoothed + std::max(granularity, k * variation));
}

// RFC 6298, section 5.5.
void Retransmission::back_off() {
    timeout = std::min(timeout * 2, ceiling);
}

void Retransmission::set(double value) {
    timeout = std::clamp(std::uint64_t(std::ceil(value)), floor, ceiling);
}

} // namespace Tcp
