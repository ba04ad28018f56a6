/*
 * Keeps connected routes and routes with a next hop in two unsorted lists and scans them on each
 * lookup. way_out() finds the best of each kind, then picks between them.
 */
#include "OSI/network/routing.h"

#include <algorithm>

namespace Network {

void Routing_table::connect(std::size_t port, int port_id, std::optional<Subnet> subnet) {
    // Erased first, so a port has at most one connected route.
    std::erase_if(direct, [&](const Connected& c) { return c.port == port; });
    if (subnet) direct.push_back({*subnet, port, port_id});
}

void Routing_table::add(const Subnet& destination, Address next_hop) {
    remove(destination);
    via.push_back({destination, next_hop});
}

void Routing_table::remove(const Subnet& destination) {
    std::erase_if(via, [&](const Via& v) { return v.destination == destination; });
}

const Routing_table::Connected* Routing_table::connected_route(Address a) const {
    const Connected* best = nullptr;
    for (const Connected& c : direct) {
        if (!c.subnet.contains(a)) continue;
        if (!best || c.subnet.length > best->subnet.length ||
            (c.subnet.length == best->subnet.length && c.port_id < best->port_id))
            best = &c;
    }
    return best;
}

std::optional<Routing_table::Way_out> Routing_table::way_out(Address destination) const {
    const Connected* direct_route = connected_route(destination);
    const Via* best = nullptr;
    for (const Via& v : via)
        if (v.destination.contains(destination) && (!best || v.destination.length > best->destination.length))
            best = &v;
    if (direct_route && (!best || direct_route->subnet.length >= best->destination.length))
        return Way_out{direct_route->port, destination};
    if (!best) return std::nullopt;
    // Only connected routes are searched here, so a next hop can't lead to another one and the
    // lookup can't loop.
    const Connected* to_next_hop = connected_route(best->next_hop);
    if (!to_next_hop) return std::nullopt;
    return Way_out{to_next_hop->port, best->next_hop};
}

} // namespace Network
