// routing.h: the way out for a datagram, the one place where a next hop is chosen.
//
// Connected routes: a port's subnet, reached directly. Routes with a next hop: a subnet reached
// through a neighbour (a computer's gateway is its route to 0.0.0.0/0). The longest prefix that
// holds the destination wins; at equal lengths a connected route before one with a next hop, and
// of two connected routes the port with the lower id. A next hop is reached through the connected
// route that holds it; one that none holds leads nowhere.
#pragma once

#include "OSI/network/address.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace Network {
class Routing_table {
public:
    struct Connected {
        Subnet subnet;
        std::size_t port = 0; // the owner's index of the port
        int port_id = 0;
    };
    struct Via {
        Subnet destination;
        Address next_hop;
    };
    struct Way_out {
        std::size_t port = 0;
        Address next_hop; // the destination itself on a connected subnet
    };

    // The port's connected route, replaced or made; nullopt removes it.
    void connect(std::size_t port, int port_id, std::optional<Subnet> subnet);
    // A route through `next_hop`, replacing one to the same destination.
    void add(const Subnet& destination, Address next_hop);
    void remove(const Subnet& destination);

    std::optional<Way_out> way_out(Address destination) const;
    // The connected route that holds `a` (longest prefix, lower port id), if any.
    const Connected* connected_route(Address a) const;

    const std::vector<Connected>& connected() const { return direct; }
    const std::vector<Via>& routes() const { return via; }

private:
    std::vector<Connected> direct; // changed by the user only: no tick allocates
    std::vector<Via> via;
};
} // namespace Network
