// address_table.h: where a switch has heard each address, and how long ago.
//
// At most `capacity` entries. Learning an address refreshes its entry, or makes one; an entry is
// forgotten `lifetime` ticks after it was last refreshed. A full table learns nothing new until an
// entry is forgotten. Group addresses are never learned. The table of `capacity` entries is made by
// the first address learned and kept from then on (forgotten too): a switch that never sees a frame
// pays nothing for it, and one that does allocates once.
#pragma once

#include "OSI/datalink/address.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Datalink {
class Address_table {
public:
    static constexpr std::size_t capacity = 1024;
    static constexpr std::uint64_t lifetime = 100'000;

    struct Entry {
        Address address{};
        int port = 0;
        std::uint64_t last_seen = 0; // the tick of the last refresh
    };

    void learn(const Address& a, int port, std::uint64_t tick);
    std::optional<int> port_of(const Address& a, std::uint64_t tick) const; // nullopt: not known
    void forget_all() { count = 0; }

    // Calls f(entry) for every entry still known at `tick`, in table order: a new entry takes the
    // place of a forgotten one.
    template<class F> void for_each(std::uint64_t tick, F f) const {
        for (std::size_t i = 0; i < count; ++i)
            if (alive(entries[i], tick)) f(entries[i]);
    }
    std::size_t size(std::uint64_t tick) const; // entries still known at `tick`

private:
    static bool alive(const Entry& e, std::uint64_t tick) { return tick - e.last_seen < lifetime; }

    std::vector<Entry> entries; // empty until the first address learned, then `capacity`
    std::size_t count = 0;      // slots in use, forgotten ones among them until they are reused
};
} // namespace Datalink
