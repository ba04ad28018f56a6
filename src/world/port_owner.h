// port_owner.h: nodes whose ports carry a line: computers, switches, routers and taps.
// Their ports are output pins; a cable linked to one drives the port's transceiver. Each such node
// has a name (node_name.h), by which the program refers to it and to its ports, and may have a
// host stack, where its ports' IPv4 addresses are kept.
#pragma once

#include "OSI/network/address.h"

#include <cstddef>
#include <optional>

namespace Datalink {
class Interface;
}
namespace Network {
class Host;
}
class Node_name;
namespace Port_inspector {
class Capture_section;
}

class Port_owner {
public:
    // The data-link layer of port `port_id`; nullptr for an id that is not one of this node's ports.
    virtual Datalink::Interface* interface(int port_id) = 0;
    // The ports in order of creation, index from 0 to port_count() - 1.
    virtual std::size_t port_count() const = 0;
    virtual Datalink::Interface& port_at(std::size_t index) = 0;
    virtual const Node_name& node_name() const = 0;
    virtual Node_name& node_name() = 0; // to rename the node
    // The node's host stack, once it has one; nullptr for a node that speaks no IP (yet).
    virtual const Network::Host* host_stack() const { return nullptr; }
    // The capture of port `port_id`, as its "Capture" box runs it; nullptr for an id that is not
    // one of this node's ports.
    virtual Port_inspector::Capture_section* capture_section(int port_id) = 0;

protected:
    ~Port_owner() = default;
};

// The IPv4 address of `port`, one of `owner`'s ports, when it has been given one.
std::optional<Network::Port_address> ipv4_address(const Port_owner& owner, const Datalink::Interface& port);
// That of the first of `owner`'s ports, in order of creation, that has one.
std::optional<Network::Port_address> first_ipv4_address(Port_owner& owner);
