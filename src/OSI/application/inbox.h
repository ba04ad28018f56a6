// inbox.h: the UDP datagrams a host received, the last `kept` of them, newest last.
//
// The ring of `kept` full messages is made by the first datagram taken and kept from then on: a
// host that never receives one pays nothing for it, and one that does allocates once.
#pragma once

#include "OSI/network/ipv4.h"
#include "OSI/transport/udp.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Network {
class Inbox {
public:
    static constexpr std::size_t kept = 16;
    static constexpr std::size_t max_data = Ipv4::max_datagram - Ipv4::header_bytes - Udp::header_bytes;

    struct Message {
        Address source;
        std::uint16_t source_port = 0, destination_port = 0;
        std::size_t length = 0;
        std::array<std::uint8_t, max_data> bytes;

        std::span<const std::uint8_t> data() const { return std::span(bytes.data(), length); }
    };

    void take(const Ipv4::Header& ip, const Udp::Datagram& d);
    std::uint64_t received() const { return count; }

    // The last min(kept, received()) messages, oldest first: f(const Message&).
    template<class F> void for_each(F f) const {
        const std::uint64_t n = count < kept ? count : kept;
        for (std::uint64_t i = count - n; i < count; ++i) f(ring[std::size_t(i % kept)]);
    }

private:
    std::vector<Message> ring; // empty until the first datagram, then `kept`
    std::uint64_t count = 0;
};
} // namespace Network
