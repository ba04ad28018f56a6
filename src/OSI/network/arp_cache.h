// arp_cache.h: a port's ARP cache, the hardware addresses of its neighbours.
//
// At most `capacity` entries, each forgotten `lifetime` ticks after it was last written. Writing
// an address refreshes its entry or makes one; a full cache drops its oldest entry for it. The
// table of `capacity` entries is made by the first address written and kept from then on (cleared
// too): a port that never learns a neighbour pays nothing for it, and one that does allocates once.
#pragma once

#include "OSI/datalink/address.h"
#include "OSI/network/address.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Network {
class Arp_cache {
public:
    static constexpr std::size_t capacity = 256;
    static constexpr std::uint64_t lifetime = 200'000;

    struct Entry {
        Address address;
        Datalink::Address hardware{};
        std::uint64_t written = 0; // the tick
    };

    void write(Address a, const Datalink::Address& hardware, std::uint64_t tick);
    // Writes only an address already known; true when it was.
    bool refresh(Address a, const Datalink::Address& hardware, std::uint64_t tick);
    std::optional<Datalink::Address> find(Address a, std::uint64_t tick) const;
    void clear() { count = 0; }

    // Calls f(entry) for every entry still known at `tick`, in table order.
    template<class F> void for_each(std::uint64_t tick, F f) const {
        for (std::size_t i = 0; i < count; ++i)
            if (alive(entries[i], tick)) f(entries[i]);
    }
    std::size_t size(std::uint64_t tick) const;

private:
    static bool alive(const Entry& e, std::uint64_t tick) { return tick - e.written < lifetime; }
    std::size_t index_of(Address a, std::uint64_t tick) const; // count when not known

    std::vector<Entry> entries; // empty until the first write, then `capacity`
    std::size_t count = 0;      // slots in use, forgotten ones among them until they are reused
};
} // namespace Network
