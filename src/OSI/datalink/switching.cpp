#include "OSI/datalink/switching.h"

#include <cassert>

namespace Datalink {

void Switching::forward(std::size_t in, std::span<const std::uint8_t> frame, std::uint64_t tick,
                        std::span<const Egress> ports) {
    assert(in < ports.size());
    const Frame_view view(frame);
    addresses.learn(view.source(), int(in), tick);

    const std::optional<int> known =
        view.destination() == broadcast ? std::nullopt : addresses.port_of(view.destination(), tick);
    if (known && std::size_t(*known) == in) return; // it is where it came from already

    // A learned port whose link went away floods, as a switch forgets what lay behind a dead link.
    if (known && ports[std::size_t(*known)].linked) {
        ports[std::size_t(*known)].port->forward(frame, tick);
        return;
    }
    for (std::size_t out = 0; out < ports.size(); ++out)
        if (out != in && ports[out].linked) ports[out].port->forward(frame, tick);
}

} // namespace Datalink
