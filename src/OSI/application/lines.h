// lines.h: a fixed ring of short lines of text, as a ping or a trace route prints them.
//
// The ring is made by the first line added and kept from then on (cleared too): a host that never
// pings or traces pays nothing for it, and one that does allocates once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace Network {
class Lines {
public:
    static constexpr std::size_t capacity = 20; // the oldest goes when a line comes beyond them
    static constexpr std::size_t width = 96;    // longer lines are cut

    template<class... Args> void add(const char* format, Args... args) {
        if (ring.empty()) ring.resize(capacity);
        std::snprintf(ring[added++ % capacity].data(), width, format, args...);
    }
    void clear() { added = 0; }

    std::size_t size() const { return added < capacity ? std::size_t(added) : capacity; }
    // f(const char*) for every line kept, oldest first.
    template<class F> void for_each(F f) const {
        for (std::uint64_t i = added - size(); i < added; ++i) f(ring[i % capacity].data());
    }
    std::uint64_t count() const { return added; } // lines added since the last clear

private:
    std::vector<std::array<char, width>> ring; // empty until the first line, then `capacity`
    std::uint64_t added = 0;
};
} // namespace Network
