/*
 * Maps neighbours' IPv4 addresses to hardware addresses in a small table searched from the front.
 * Entries age by comparison with the caller's tick: an expired one stays in its slot, is skipped
 * by lookups, and is overwritten when a new address needs room.
 */
#include "OSI/network/arp_cache.h"

namespace Network {

std::size_t Arp_cache::index_of(Address a, std::uint64_t tick) const {
    std::size_t i = 0;
    while (i < count && !(entries[i].address == a && alive(entries[i], tick))) ++i;
    return i;
}

bool Arp_cache::refresh(Address a, const Datalink::Address& hardware, std::uint64_t tick) {
    const std::size_t i = index_of(a, tick);
    if (i == count) return false;
    entries[i] = {a, hardware, tick};
    return true;
}

void Arp_cache::write(Address a, const Datalink::Address& hardware, std::uint64_t tick) {
    // A live entry is rewritten in place, so an address never has two live entries.
    if (refresh(a, hardware, tick)) return;
    if (entries.empty()) entries.resize(capacity);
    // A forgotten slot first, then a new one, then the oldest entry's.
    Entry* slot = nullptr;
    for (std::size_t i = 0; i < count && !slot; ++i)
        if (!alive(entries[i], tick)) slot = &entries[i];
    if (!slot && count < capacity) slot = &entries[count++];
    // Reached only when all slots are in use and alive, so scanning the whole table compares real
    // entries only.
    if (!slot) {
        slot = &entries[0];
        for (Entry& e : entries)
            if (e.written < slot->written) slot = &e;
    }
    *slot = {a, hardware, tick};
}

std::optional<Datalink::Address> Arp_cache::find(Address a, std::uint64_t tick) const {
    const std::size_t i = index_of(a, tick);
    if (i == count) return std::nullopt;
    return entries[i].hardware;
}

std::size_t Arp_cache::size(std::uint64_t tick) const {
    std::size_t n = 0;
    for_each(tick, [&](const Entry&) { ++n; });
    return n;
}

} // namespace Network
