// station.h: what a computer's port does with the frames it receives.
//
// As a network card filters: a good frame to the port's own address or to broadcast is accepted,
// any other is counted as for another address and dropped. The last `kept` accepted frames are
// kept for display, and the sources the port has heard frames from.
#pragma once

#include "OSI/datalink/address.h"
#include "OSI/datalink/frame.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Datalink {
class Station {
public:
    static constexpr std::size_t kept = 16;
    static constexpr std::size_t heard_kept = 8;

    explicit Station(const Address& own) : own(own) {}

    bool take(std::span<const std::uint8_t> frame); // a good frame; true when it is accepted

    std::uint64_t accepted() const { return accepted_count; }
    std::uint64_t for_others() const { return others_count; }

    // The last min(kept, accepted()) frames, oldest first: f(Frame_view).
    template<class F> void for_each_kept(F f) const {
        const std::size_t n = std::size_t(accepted_count < kept ? accepted_count : kept);
        for (std::size_t i = 0; i < n; ++i) {
            const Kept& k = frames[(accepted_count - n + i) % kept];
            f(Frame_view(std::span(k.bytes.data(), k.length)));
        }
    }
    // Sources heard from, the most recent first.
    std::span<const Address> heard() const { return std::span(sources.data(), sources_count); }

private:
    struct Kept {
        Frame_buffer bytes;
        std::size_t length = 0;
    };

    Address own;
    std::vector<Kept> frames; // a ring of `kept`, made on the first accepted frame
    std::uint64_t accepted_count = 0, others_count = 0;
    std::array<Address, heard_kept> sources{};
    std::size_t sources_count = 0;
};
} // namespace Datalink
