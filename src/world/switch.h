// switch.h: switch nodes, which learn where addresses live and forward frames there.
// A switch's ports are output pins labelled "Switch port", linked into cable pins as a
// computer's are, each with a transceiver and a data-link layer. Frames are forwarded as their
// closing flag arrives and start on an idle egress line in the next tick.
#pragma once

#include "OSI/datalink/interface.h"
#include "OSI/datalink/switching.h"
#include "world/node.h"
#include "world/node_name.h"
#include "world/port_inspector.h"
#include "world/port_owner.h"

#include <cstdint>
#include <memory>
#include <vector>

class Switch : public std::enable_shared_from_this<Switch>,
               public Node,
               public Port_owner,
               Datalink::Frame_sink {
public:
    explicit Switch(int t_id); // registers nothing; ports come from the node's own button
    // "Inspecting a switch", its "Name", where each port leads and its counts, then the address
    // table.
    void inspect() override;
    void draw_node() override;
    void step() override; // forwarding happens as frames arrive; nothing waits for the switch's turn
    ~Switch() override = default;

    int node_id() const { return id; }
    std::vector<int> port_ids() const; // in order of creation
    const Datalink::Address_table& table() const { return switching.table(); }
    void forget_all() { switching.forget_all(); }
    // A port under `t_id`, entered nowhere: for a switch built aside, whose ports the world
    // enters with it (World::replace).
    void add_port_with_id(int t_id);

    // Port_owner
    Datalink::Interface* interface(int port_id) override;
    std::size_t port_count() const override { return ports.size(); }
    Datalink::Interface& port_at(std::size_t index) override { return *ports[index]; }
    const Node_name& node_name() const override { return name; }
    Node_name& node_name() override { return name; }
    Port_inspector::Capture_section* capture_section(int port_id) override;

private:
    void add_port(); // needs the switch to be owned through a shared_ptr already
    void frame_received(Datalink::Interface& port, std::span<const std::uint8_t> frame,
                        std::uint64_t tick) override;
    void find_links(); // which ports are linked into a cable that carries signals

    int id;
    Node_name name; // "Switch" at first
    std::vector<std::unique_ptr<Datalink::Interface>> ports;
    std::vector<Datalink::Switching::Egress> egress; // beside ports, with their links
    // Beside ports too; after them, since a running capture is its port's tap: released first.
    std::vector<Port_inspector::Capture_section> captures;
    std::uint64_t links_version = ~std::uint64_t(0);
    Datalink::Switching switching;
};

// Creates a switch under a new identifier, entered in the lookup table under that same key.
void add_switch();
