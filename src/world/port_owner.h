// port_owner.h: nodes whose ports carry a line: computers and switches.
// Their ports are output pins; a cable linked to one drives the port's transceiver. Each such node
// has a name (node_name.h), by which the program refers to it and to its ports.
#pragma once

#include <cstddef>

namespace Datalink {
class Interface;
}
class Node_name;

class Port_owner {
public:
    // The data-link layer of port `port_id`; nullptr for an id that is not one of this node's ports.
    virtual Datalink::Interface* interface(int port_id) = 0;
    // The ports in order of creation, index from 0 to port_count() - 1.
    virtual std::size_t port_count() const = 0;
    virtual Datalink::Interface& port_at(std::size_t index) = 0;
    virtual const Node_name& node_name() const = 0;

protected:
    ~Port_owner() = default;
};
