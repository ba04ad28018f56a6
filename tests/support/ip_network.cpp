// ip_network.cpp: the networks speaking IP of the long run and the fast-forward benchmarks.
//
// Index of this file:
// [SECTION] Plans
// [SECTION] Building

#include "ip_network.h"

#include "OSI/network/host.h"
#include "network.h"
#include "world/computer.h"
#include "world/router.h"
#include "world/switch.h"
#include "world/tap.h"

namespace Harness {

//-----------------------------------------------------------------------------
// [SECTION] Plans
//-----------------------------------------------------------------------------

Ip_plan Ip_plan::one_subnet() {
    Ip_plan p;
    p.name = "30 computers on 3 switches";
    p.switches = {{0, 10}, {0, 10}, {0, 10}};
    // The middle switch sits in both links, so build() gives it 12 ports: 10 for computers and 2
    // for cables to its neighbours.
    p.links = {{0, 1}, {1, 2}};
    return p;
}

Ip_plan Ip_plan::three_subnets() {
    Ip_plan p;
    p.name = "3 subnets of 10 computers, each on a switch, joined by 2 routers";
    p.switches = {{0, 10}, {1, 10}, {2, 10}};
    // Both routers have a port in subnet 1, told apart as .254 and .253, and each one's only route
    // names the other's port there as next hop. A route can therefore rely on a subnet its router
    // is attached to.
    p.routers = {{{{0, "10.0.0.254/24"}, {1, "10.0.1.254/24"}}, {{"10.0.2.0/24", "10.0.1.253"}}},
                 {{{1, "10.0.1.253/24"}, {2, "10.0.2.254/24"}}, {{"10.0.0.0/24", "10.0.1.254"}}}};
    p.gateways = {"10.0.0.254", "10.0.1.254", "10.0.2.254"};
    p.crossed = {{0, 1, 2}, {1, 0, 2}, {2, 1, 0}};
    return p;
}

Ip_plan Ip_plan::three_subnets_switched() {
    Ip_plan p;
    p.name = "30 computers on 3 switches joined by 2 two-port switches";
    // Switches 1 and 3 hold no computers and get their two ports from the links alone. With
    // crossed left empty, routers_crossed() answers 0 for every pair.
    p.switches = {{0, 10}, {0, 0}, {0, 10}, {0, 0}, {0, 10}};
    p.links = {{0, 1}, {1, 2}, {2, 3}, {3, 4}};
    return p;
}

//-----------------------------------------------------------------------------
// [SECTION] Building
//-----------------------------------------------------------------------------

namespace {
std::string with_prefix(::Network::Address a) {
    return std::string(::Network::to_text(a).data()) + "/24";
}

// What the inspector took: an address on one of the stack's ports.
bool has_address(const ::Network::Host& host, ::Network::Address a) {
    for (const auto& port : host.ports())
        if (port->address && port->address->address == a) return true;
    return false;
}
} // namespace

// Stops at the first step that does not take, returning what was built so far with `fault` set, so
// callers must check `fault` before using the rest.
Ip_network build(Network& net, const Ip_plan& plan) {
    Ip_network n;
    n.crossed = plan.crossed;
    // Ports each switch needs, and the next one to cable, in the order the plan gives them.
    std::vector<int> ports(plan.switches.size()), next(plan.switches.size());
    // Ports are counted before anything is placed, because each switch gets all of its ports when
    // it is made. For three_subnets the computers give 10, 10, 10 and the router ports raise that
    // to 11, 12, 11.
    for (std::size_t s = 0; s < plan.switches.size(); ++s) ports[s] = plan.switches[s].computers;
    for (const auto& [a, b] : plan.links) ++ports[std::size_t(a)], ++ports[std::size_t(b)];
    for (const Ip_plan::Router_node& r : plan.routers)
        for (const Ip_plan::Router_port& p : r.ports) ++ports[std::size_t(p.on_switch)];
    for (const int s : plan.doors) ++ports[std::size_t(s)];
    // Each call uses up a port of switch `s`. The index stays in range because the cabling below
    // asks for exactly the ports counted above.
    const auto free_port = [&](int s) {
        return n.switches[std::size_t(s)]->port_ids()[std::size_t(next[std::size_t(s)]++)];
    };

    for (const int p : ports) {
        n.switches.push_back(net.switch_node(p));
        if (!n.switches.back()) return n.fault = "no switch placed", n;
    }
    // Sized so that a plan without gateways still has an entry for subnet 0. A subnet number must
    // not exceed the number of gateways.
    std::vector<std::uint32_t> in_subnet(plan.gateways.size() + 1); // computers addressed so far
    for (std::size_t s = 0; s < plan.switches.size(); ++s) {
        const int subnet = plan.switches[s].subnet;
        for (int c = 0; c < plan.switches[s].computers; ++c) {
            auto computer = net.computer();
            if (!computer) return n.fault = "no computer placed", n;
            net.cable(computer->port_ids()[0], free_port(int(s)));
            // The count runs on across switches of the same subnet: in one_subnet the second
            // switch starts at 10.0.0.11. Incrementing first makes the first host .1, and the
            // third computer of subnet 2 gets 0x0A000203, which is 10.0.2.3.
            const ::Network::Address address{0x0A000000u | std::uint32_t(subnet) << 8 |
                                             ++in_subnet[std::size_t(subnet)]};
            const std::string text = with_prefix(address);
            // A true result from set_address() only says that the field and button were found, so
            // the host's own state is read back to see whether the text was accepted.
            if (!net.set_address(*computer, text.c_str()) ||
                !has_address(computer->network().host(), address))
                return n.fault = "address " + text + " not taken", n;
            if (!plan.gateways.empty()) {
                const char* gateway = plan.gateways[std::size_t(subnet)];
                if (!net.set_gateway(*computer, gateway) ||
                    computer->network().host().gateway() != ::Network::parse_address(gateway))
                    return n.fault = std::string("gateway ") + gateway + " not taken", n;
            }
            n.computers.push_back(std::move(computer));
            n.subnet.push_back(subnet);
            n.address.push_back(address);
        }
    }
    // The compiler may evaluate the two free_port() calls in either order. That makes no
    // difference when a link joins two different switches, as each has its own counter.
    for (const auto& [a, b] : plan.links) net.cable(free_port(a), free_port(b));
    for (const Ip_plan::Router_node& plan_router : plan.routers) {
        auto router = net.router(int(plan_router.ports.size()));
        if (!router) return n.fault = "no router placed", n;
        for (std::size_t p = 0; p < plan_router.ports.size(); ++p) {
            net.cable(router->port_ids()[p], free_port(plan_router.ports[p].on_switch));
            const char* text = plan_router.ports[p].address;
            // The parsed result is dereferenced at once, so a plan's router address must be well
            // formed, prefix included. The comparison itself covers the address and not the
            // prefix.
            if (!net.set_address(*router, text, p) ||
                !has_address(router->network().host(), ::Network::parse_port_address(text)->address))
                return n.fault = std::string("router address ") + text + " not taken", n;
        }
        // Routes are added one at a time to a new router, so after route r the table must hold r +
        // 1 entries; a refused one leaves the count short.
        for (std::size_t r = 0; r < plan_router.routes.size(); ++r) {
            const Ip_plan::Route& route = plan_router.routes[r];
            if (!net.add_route(*router, route.destination, route.next_hop) ||
                router->network().host().routes().routes().size() != r + 1)
                return n.fault = std::string("route to ") + route.destination + " not taken", n;
        }
        n.routers.push_back(std::move(router));
    }
    for (const int s : plan.doors) {
        auto tap = net.tap();
        if (!tap) return n.fault = "no tap placed", n;
        net.cable(tap->port_id(), free_port(s));
        n.taps.push_back(std::move(tap));
    }
    return n;
}

} // namespace Harness
