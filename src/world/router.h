// router.h: router nodes, which join networks: they forward datagrams between their ports by a
// routing table.
// A router's ports are output pins labelled "Router port", linked into cable pins as a computer's
// are, each with a transceiver, a data-link layer, and an IPv4 address set in the inspector. Above
// them one host stack, the same as a computer's, and the forwarding (OSI/network/router.h).
#pragma once

#include "OSI/datalink/interface.h"
#include "OSI/network/router.h"
#include "world/dhcp_section.h"
#include "world/node.h"
#include "world/node_name.h"
#include "world/port_inspector.h"
#include "world/port_owner.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class Router : public std::enable_shared_from_this<Router>,
               public Node,
               public Port_owner,
               Datalink::Frame_sink {
public:
    explicit Router(int t_id); // registers nothing; ports come from the node's own button
    // "Inspecting a router", its "Name", each port's line, address, counts and ARP cache, then the
    // routing table with the fields that add a route.
    void inspect() override;
    void draw_node() override;
    void step() override; // the network layer's timers
    ~Router() override = default;

    int node_id() const { return id; }
    std::vector<int> port_ids() const; // in order of creation
    Network::Router& network() { return forwarding; }
    const Network::Router& network() const { return forwarding; }
    // A port under `t_id`, entered nowhere: for a router built aside, whose ports the world
    // enters with it (World::replace).
    void add_port_with_id(int t_id);

    // Port_owner
    Datalink::Interface* interface(int port_id) override;
    std::size_t port_count() const override { return ports.size(); }
    Datalink::Interface& port_at(std::size_t index) override { return ports[index]->link; }
    const Node_name& node_name() const override { return name; }
    Node_name& node_name() override { return name; }
    const Network::Host* host_stack() const override { return &forwarding.host(); }
    Port_inspector::Capture_section* capture_section(int port_id) override;

private:
    // A port and what its part of the inspector keeps.
    struct Router_port {
        Router_port(int port_id, Datalink::Frame_sink* sink) : link(port_id, sink), capture_view(port_id) {}
        Datalink::Interface link;
        Port_inspector::Capture_section capture_view; // after `link`, whose tap it may be: released first
        Port_inspector::Network_section network_view;
        Port_inspector::Dhcp_section dhcp_view;
    };

    void add_port(); // needs the router to be owned through a shared_ptr already
    void frame_received(Datalink::Interface& port, std::span<const std::uint8_t> frame,
                        std::uint64_t tick) override;
    void inspect_port(Router_port& port);
    void inspect_routes();
    void add_route();

    int id;
    Network::Router forwarding; // near the start: every tick reads it
    Node_name name;             // "Router" at first
    std::vector<std::unique_ptr<Router_port>> ports;

    // The route fields and what the last "Add route" said.
    std::array<char, 32> destination_field{}, next_hop_field{};
    Port_inspector::Refusal_line route_refusal{};
};

// Creates a router under a new identifier, entered in the lookup table under that same key.
void add_router();
