// ip_network.h: the networks speaking IP that the long run and the fast-forward benchmarks share:
// computers on switches, in one subnet or in several joined by routers, built and addressed
// through the inspectors as a user does (Harness::Network).
//
//   Harness::Gui gui([] { World::draw_gui(); }, Harness::Network::tall_display);
//   Harness::Network net(gui);
//   const Harness::Ip_network n = Harness::build(net, Harness::Ip_plan::three_subnets());
//   if (!n.fault.empty()) ...
//
// The computers of subnet k are 10.0.k.1 upwards, in the order their switches come in the plan;
// routers take the top of each subnet they join.
#pragma once

#include "OSI/network/address.h"

#include <memory>
#include <string>
#include <vector>

class Computer;
class Switch;
class Router;
class Tap;

namespace Harness {
class Network;

// What to build, and what a datagram meets on its way.
struct Ip_plan {
    struct Switch_node {
        int subnet;    // of the computers on it: 10.0.<subnet>.0/24
        int computers; // on its first ports
    };
    struct Router_port {
        int on_switch;       // cabled into that switch
        const char* address; // "10.0.0.254/24"
    };
    struct Route {
        const char* destination; // "10.0.2.0/24"
        const char* next_hop;
    };
    struct Router_node {
        std::vector<Router_port> ports;
        std::vector<Route> routes;
    };

    const char* name; // for what a run prints
    std::vector<Switch_node> switches;
    std::vector<std::pair<int, int>> links; // cables between switches, after the computers' ports
    std::vector<Router_node> routers;       // on the switches' ports after the links
    std::vector<const char*> gateways;      // by subnet; none when empty
    std::vector<int> doors;                 // switches with a tap on a port of their own, last; closed
    // Routers a datagram from a computer of subnet i to one of subnet j goes through: [i][j].
    std::vector<std::vector<int>> crossed;
    // How often each computer starts a ping and sends a message, in ticks.
    long ping_every = 100'000;
    long message_every = 50'000;

    // 30 computers on a line of 3 switches, all in 10.0.0.0/24.
    static Ip_plan one_subnet();
    // 10.0.0.0/24, 10.0.1.0/24 and 10.0.2.0/24, 10 computers each on a switch of their own, joined
    // by two routers in a line: net0 - R1 - net1 - R2 - net2. The middle subnet's gateway is R1, so
    // what it sends to net2 goes through R1 and out of the port it came in by, to R2.
    static Ip_plan three_subnets();
    // three_subnets with a two-port switch for each router: one subnet, as many nodes and cables.
    static Ip_plan three_subnets_switched();
};

struct Ip_network {
    std::vector<std::shared_ptr<Computer>> computers;
    std::vector<int> subnet;                 // by computer
    std::vector<::Network::Address> address; // by computer
    std::vector<std::shared_ptr<Switch>> switches;
    std::vector<std::shared_ptr<Router>> routers;
    std::vector<std::shared_ptr<Tap>> taps; // the plan's doors
    std::vector<std::vector<int>> crossed;  // the plan's
    std::string fault;                      // what went wrong building it; empty when nothing did

    int routers_crossed(int from, int to) const {
        return crossed.empty()
                   ? 0
                   : crossed[std::size_t(subnet[std::size_t(from)])][std::size_t(subnet[std::size_t(to)])];
    }
};

// Places the switches, then each computer with its cable and address (and gateway), then the
// cables between the switches, then each router with its cables, addresses and routes, then the
// taps with theirs.
Ip_network build(Network& net, const Ip_plan& plan);
} // namespace Harness
