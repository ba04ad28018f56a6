// computer.h: computer nodes and their ports.
// Every port has a transceiver and, above it, a data-link layer: a cable linked to the port sends
// its queued bytes and feeds its receiver, one bit per tick; the frames among the received bytes
// are filtered by address and kept for display. Above them the computer's network layer, once
// made (computer_ip.h), takes the IPv4 and ARP frames its ports accept and runs its timers on a tick.
#pragma once

#include "OSI/datalink/interface.h"
#include "OSI/datalink/station.h"
#include "world/computer_ip.h"
#include "world/dhcp_section.h"
#include "world/node.h"
#include "world/node_name.h"
#include "world/port_inspector.h"
#include "world/port_owner.h"

#include <memory>
#include <span>
#include <vector>

class Cable;

class Port final : public Datalink::Frame_sink {
public:
    explicit Port(int t_id);
    void draw_attribute(); // the port as an output pin labelled "Output port"
    // Where the port leads, its send fields and what it received, into the current window.
    void inspect();
    int port_id() const { return id; }

    Unipolar::Transceiver& transceiver() { return link.line(); }
    const Unipolar::Transceiver& transceiver() const { return link.line(); }
    Datalink::Interface& interface() { return link; }
    Port_inspector::Capture_section& capture() { return capture_view; }
    const Datalink::Station& station() const { return frames; }

    // Queues one frame of type text to `to`, with this port's address as its source. False, and
    // nothing queued, when it does not fit the send queue. At most Datalink::max_payload bytes.
    bool send_frame(const Datalink::Address& to, std::span<const std::uint8_t> payload);

    // The network layer whose host stack takes this port's IPv4 and ARP frames from now on.
    void attach(Computer_ip& ip) {
        host = &ip.host();
        dhcp = &ip.dhcp();
    }

    // Datalink::Frame_sink
    void frame_received(Datalink::Interface& port, std::span<const std::uint8_t> frame,
                        std::uint64_t tick) override;

private:
    int id;
    Cable* cable = nullptr; // the attached cable; recording a link leaves it empty
    Datalink::Interface link;
    Datalink::Station frames;
    Network::Host* host = nullptr;
    Network::Dhcp::Service* dhcp = nullptr; // with `host`
    Port_inspector::Bytes_section bytes_view;
    Port_inspector::Frames_section frames_view;
    Port_inspector::Capture_section capture_view; // after `link`, whose tap it may be: released before it
    Port_inspector::Network_section network_view;
    Port_inspector::Dhcp_section dhcp_view;
};

class Computer : public std::enable_shared_from_this<Computer>, public Node, public Port_owner {
public:
    explicit Computer(int t_id); // registers nothing; ports come from the node's own button
    void inspect() override;     // "Inspecting a computer", its "Name", then each port's traffic
    void draw_node() override;
    void step() override;    // the network layer's timers, once it is made
    void set_inspect_node(); // no behaviour
    ~Computer() override = default;

    // The port `port_id` of this computer; nullptr for an id that is not one of its ports.
    Port* port(int port_id);
    std::vector<int> port_ids() const; // in order of creation
    int node_id() const { return id; }
    // A port under `t_id`, entered nowhere: for a computer built aside, whose ports the world
    // enters with it (World::replace).
    void add_port_with_id(int t_id);
    // The network layer, made by the first call (or the first inspection).
    Computer_ip& network();
    const Computer_ip* network_layer() const { return ip.get(); } // nullptr until made

    // Port_owner
    Datalink::Interface* interface(int port_id) override;
    std::size_t port_count() const override { return ports.size(); }
    Datalink::Interface& port_at(std::size_t index) override { return ports[index]->interface(); }
    const Node_name& node_name() const override { return name; }
    Node_name& node_name() override { return name; }
    const Network::Host* host_stack() const override { return ip ? &ip->host() : nullptr; }
    Port_inspector::Capture_section* capture_section(int port_id) override;

private:
    void add_port(); // needs the computer to be owned through a shared_ptr already

    int id;
    std::unique_ptr<Computer_ip> ip; // near the start: every tick reads it
    Node_name name;                  // "PC" at first
    std::vector<std::unique_ptr<Port>> ports;
};

// Creates a computer under a new identifier, entered in the lookup table under that same key.
void add_computer();
