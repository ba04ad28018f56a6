/*
 * Keeps waiting datagrams in a shared pool, with a small entry per next hop listing its pool
 * indices in order of arrival. An entry is free when its requests are 0 and a slot when its length
 * is 0; other fields may then be stale. Adding only records: the caller sends the first request,
 * and run() handles repeats and giving up.
 */
#include "OSI/network/resolution.h"

#include <algorithm>

namespace Network {

Resolution_queue::Hop* Resolution_queue::hop_of(Address next_hop) {
    for (Hop& hop : hops)
        if (hop.requests != 0 && hop.next_hop == next_hop) return &hop;
    return nullptr;
}

Resolution_queue::Added Resolution_queue::add(Address next_hop, std::span<const std::uint8_t> datagram,
                                              std::uint64_t tick, std::size_t came_in) {
    Hop* hop = hop_of(next_hop);
    const bool first = !hop;
    if (first) {
        hop = std::find_if(hops.begin(), hops.end(), [](const Hop& h) { return h.requests == 0; });
        if (hop == hops.end()) return Added::dropped;
    } else if (hop->count == per_next_hop) {
        return Added::dropped;
    }
    if (pool.empty()) pool.resize(slots); // the first datagram to wait, kept from then on
    const auto free = std::find_if(pool.begin(), pool.end(), [](const Slot& s) { return s.length == 0; });
    if (free == pool.end()) return Added::dropped;

    // The entry is claimed only after a slot is found, so a drop leaves no hop without a datagram.
    if (first) {
        *hop = {next_hop, tick, 1, 0, {}};
        // Only ever lowered here; run() works it out afresh.
        next_due = std::min(next_due, tick + interval);
    }
    free->length = datagram.size();
    free->came_in = came_in;
    std::copy(datagram.begin(), datagram.end(), free->bytes.begin());
    hop->slot[hop->count++] = std::uint8_t(free - pool.begin());
    return first ? Added::ask : Added::waiting;
}

std::size_t Resolution_queue::waiting() const {
    std::size_t n = 0;
    for (const Hop& hop : hops) n += hop.requests != 0 ? hop.count : 0;
    return n;
}

// A next hop asked `requests` times, the last at `asked`, is given up `interval` after the last of
// all its requests.
std::optional<std::uint64_t> Resolution_queue::settled_by() const {
    std::optional<std::uint64_t> by;
    for (const Hop& hop : hops) {
        if (hop.requests == 0) continue;
        // Asked once, at tick 0: 0 + (3 - 1 + 1) * 10,000 = 30,000, after repeats at 10,000 and
        // 20,000.
        const std::uint64_t given_up = hop.asked + std::uint64_t(requests - hop.requests + 1) * interval;
        by = std::max(by.value_or(0), given_up);
    }
    return by;
}

void Resolution_queue::clear() {
    for (Hop& hop : hops) hop.requests = 0;
    for (Slot& s : pool) s.length = 0;
    // With nothing waiting, the largest tick lets run() return at once.
    next_due = ~std::uint64_t(0);
}

} // namespace Network
