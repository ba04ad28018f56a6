// resolution.h: the datagrams of a port that wait for their next hop's hardware address.
//
// The first datagram for a next hop not in the ARP cache asks for it: a request goes out at once,
// and again every `interval` ticks, `requests` in all; `interval` ticks after the last, the next
// hop is given up and its datagrams dropped. At most `per_next_hop` datagrams wait for one next
// hop, `next_hops` next hops at once, `slots` datagrams in all; beyond that a datagram is dropped.
//
// Memory: the queue itself is small (its next hops); the slots' storage, `slots` full datagrams,
// is made by the first datagram that has to wait and kept from then on, even when the queue is
// empty again or cleared. A port that never waits for ARP (most of a large network's) pays nothing
// for it, and a busy one allocates once, never per tick.
#pragma once

#include "OSI/network/address.h"
#include "OSI/network/ipv4.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Network {
class Resolution_queue {
public:
    static constexpr std::size_t per_next_hop = 8;
    static constexpr std::size_t next_hops = 16;
    static constexpr std::size_t slots = 32;
    static constexpr std::uint64_t interval = 10'000;
    static constexpr int requests = 3;

    enum class Added : std::uint8_t {
        ask,     // the first for its next hop: the caller sends the first request now
        waiting, // behind others for the same next hop
        dropped, // no room
    };
    // `came_in` travels with the datagram: the owner's index of the port another host's datagram
    // came in on, or none for the owner's own.
    static constexpr std::size_t none = ~std::size_t(0);
    Added add(Address next_hop, std::span<const std::uint8_t> datagram, std::uint64_t tick,
              std::size_t came_in = none);

    // The datagrams waiting for `next_hop`, now known: send(datagram) for each, oldest first; the
    // queue forgets them.
    template<class F> void release(Address next_hop, F send);

    // What is due by `tick`: ask(next_hop) for each request to repeat, and for each next hop given
    // up, drop(datagram, came_in) for each of its datagrams, oldest first. Either may add to the
    // queue.
    template<class Ask, class Drop> void run(std::uint64_t tick, Ask ask, Drop drop);

    std::size_t waiting() const; // datagrams
    // The tick by which every next hop waited for is known or given up, at the latest; none when
    // nothing waits.
    std::optional<std::uint64_t> settled_by() const;
    void clear();
    // No request is due and no next hop given up before this tick (earlier when in doubt).
    std::uint64_t due() const { return next_due; }

private:
    struct Hop {
        Address next_hop;
        std::uint64_t asked = 0; // the tick of the last request
        int requests = 0;        // 0: the entry is free
        std::size_t count = 0;
        std::array<std::uint8_t, per_next_hop> slot{}; // its datagrams, oldest first
    };
    struct Slot {
        std::size_t length = 0; // 0: free
        std::size_t came_in = none;
        Ipv4::Datagram_buffer bytes;
    };

    Hop* hop_of(Address next_hop);
    // Frees the hop and its slots, each datagram copied out first and passed to f with where it
    // came in: f may add.
    template<class F> void empty(Hop& hop, F f);

    std::uint64_t next_due = ~std::uint64_t(0); // first: read on every tick
    std::array<Hop, next_hops> hops{};
    std::vector<Slot> pool; // empty, or `slots` of them once a datagram has waited
};

//-----------------------------------------------------------------------------
// Templates
//-----------------------------------------------------------------------------

template<class F> void Resolution_queue::empty(Hop& hop, F f) {
    const Hop taken = hop;
    hop.requests = 0;
    for (std::size_t i = 0; i < taken.count; ++i) {
        Slot& s = pool[taken.slot[i]];
        Ipv4::Datagram_buffer copy;
        const std::size_t length = s.length;
        std::copy_n(s.bytes.begin(), length, copy.begin());
        s.length = 0;
        f(std::span<const std::uint8_t>(copy.data(), length), s.came_in);
    }
}

template<class F> void Resolution_queue::release(Address next_hop, F send) {
    if (Hop* hop = hop_of(next_hop))
        empty(*hop, [&](std::span<const std::uint8_t> datagram, std::size_t) { send(datagram); });
}

template<class Ask, class Drop> void Resolution_queue::run(std::uint64_t tick, Ask ask, Drop drop) {
    if (tick < next_due) return;
    next_due = ~std::uint64_t(0);
    for (Hop& hop : hops) {
        if (hop.requests == 0) continue;
        if (tick >= hop.asked + interval) {
            if (hop.requests == requests) {
                empty(hop, drop);
                continue;
            }
            ++hop.requests;
            hop.asked = tick;
            ask(hop.next_hop);
        }
        if (hop.requests != 0 && hop.asked + interval < next_due) next_due = hop.asked + interval;
    }
}
} // namespace Network
