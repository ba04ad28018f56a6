// port_owner.h: nodes whose ports carry a line: computers and switches.
// Their ports are output pins; a cable linked to one drives the port's transceiver.
#pragma once

namespace Datalink {
class Interface;
}

class Port_owner {
public:
    // The data-link layer of port `port_id`; nullptr for an id that is not one of this node's ports.
    virtual Datalink::Interface* interface(int port_id) = 0;

protected:
    ~Port_owner() = default;
};
