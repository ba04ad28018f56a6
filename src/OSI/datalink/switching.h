// switching.h: store and forward, as a learning switch does it.
//
// A good frame received on port i teaches the table that its source lives behind port i. A frame
// to broadcast, or to an address not learned, then goes out on every other linked port (flooding);
// a frame to a learned address goes out on that port only, and is dropped when that is port i
// (a learned port no longer linked floods).
// A frame that finds an egress queue full is dropped for that port alone, and counted there.
#pragma once

#include "OSI/datalink/address_table.h"
#include "OSI/datalink/interface.h"

#include <cstdint>
#include <span>

namespace Datalink {
class Switching {
public:
    // A port of the switch, and whether it is linked into a cable that carries signals.
    struct Egress {
        Interface* port = nullptr;
        bool linked = false;
    };

    // Learns from, and forwards, a good frame that came in on ports[in] in tick `tick`.
    void forward(std::size_t in, std::span<const std::uint8_t> frame, std::uint64_t tick,
                 std::span<const Egress> ports);

    const Address_table& table() const { return addresses; }
    void forget_all() { addresses.forget_all(); }

private:
    Address_table addresses;
};
} // namespace Datalink
