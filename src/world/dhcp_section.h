// dhcp_section.h: DHCP in a port's part of "Inspect Node", below its "IPv4 address".
//
// On a computer's port, the checkbox "Obtain automatically (DHCP)": while it is checked the
// typed address gives way to the lease, and the client's state and lease are shown. On a port
// with a fixed address, a computer's or a router's, the "DHCP server" section: its checkbox, the
// pool's first and last address, the lease time in ticks, the gateway and DNS server it hands
// out, "Apply", its counts and its leases.
#pragma once

#include "world/port_inspector.h"

#include <array>
#include <cstdint>

namespace Network {
class Host;
namespace Dhcp {
class Service;
}
} // namespace Network

namespace Port_inspector {
class Dhcp_section {
public:
    static constexpr float field_width_em = 10.0f; // at most: less when the inspector is narrower

    void draw_client(const Network::Dhcp::Service& dhcp,
                     const Datalink::Interface& port); // its state, when on
    void draw_server(Network::Dhcp::Service& dhcp, const Network::Host& host, Datalink::Interface& port);

private:
    void fill_defaults(const Network::Dhcp::Service& dhcp, const Network::Host& host,
                       const Datalink::Interface& port);
    void apply(Network::Dhcp::Service& dhcp, Datalink::Interface& port);
    static void draw_leases(const Network::Dhcp::Service& dhcp, const Datalink::Interface& port);

    std::array<char, 32> first{}, last{}, gateway{}, dns{};
    std::uint32_t lease_time = 0; // made the server's default with the other fields
    bool filled = false;
    Refusal_line refusal{}; // of the last start or "Apply", empty when it was taken
};
} // namespace Port_inspector
