#include "OSI/datalink/address_table.h"

namespace Datalink {

// A linear table: a switch sees one frame in tens of ticks at most, and 1024 six-byte compares are
// cheaper than keeping a hash in step with forgetting.
void Address_table::learn(const Address& a, int port, std::uint64_t tick) {
    if (is_group(a)) return;
    Entry* free_slot = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        Entry& e = entries[i];
        if (!alive(e, tick)) {
            if (!free_slot) free_slot = &e;
        } else if (e.address == a) {
            e.port = port;
            e.last_seen = tick;
            return;
        }
    }
    if (entries.empty()) entries.resize(capacity);
    if (!free_slot && count < capacity) free_slot = &entries[count++];
    if (free_slot) *free_slot = Entry{a, port, tick};
}

std::optional<int> Address_table::port_of(const Address& a, std::uint64_t tick) const {
    for (std::size_t i = 0; i < count; ++i)
        if (entries[i].address == a && alive(entries[i], tick)) return entries[i].port;
    return std::nullopt;
}

std::size_t Address_table::size(std::uint64_t tick) const {
    std::size_t n = 0;
    for_each(tick, [&](const Entry&) { ++n; });
    return n;
}

} // namespace Datalink
