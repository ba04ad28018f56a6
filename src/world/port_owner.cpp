/*
 * Looks up a port's IPv4 address in the state its owner's host stack keeps for it; no stack, no
 * state for the port and no address set all give nullopt.
 */
#include "world/port_owner.h"

#include "OSI/network/host.h"

std::optional<Network::Port_address> ipv4_address(const Port_owner& owner, const Datalink::Interface& port) {
    const Network::Host* host = owner.host_stack();
    const Network::Host::Port* state = host ? host->port(port) : nullptr;
    return state ? state->address : std::nullopt;
}

std::optional<Network::Port_address> first_ipv4_address(Port_owner& owner) {
    if (!owner.host_stack()) return std::nullopt; // most nodes: no port to look at
    for (std::size_t i = 0; i < owner.port_count(); ++i)
        if (const auto a = ipv4_address(owner, owner.port_at(i))) return a;
    return std::nullopt;
}
