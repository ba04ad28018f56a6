// computer.h: computer nodes and their ports.
// Every port has a transceiver: a cable linked to it sends the port's queued bytes and feeds its
// receiver, one bit per tick. The computer itself does nothing on a tick.
#pragma once

#include "OSI/physical/transceiver.h"
#include "world/node.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class Cable;

class Port {
public:
    static constexpr int text_field_bytes = 255;

    explicit Port(int t_id);
    void draw_attribute(); // the port as an output pin labelled "Output port"
    // Where the port leads, its send field and what it received, into the current window.
    void inspect();
    int port_id() const { return id; }

    Unipolar::Transceiver& transceiver() { return line; }
    const Unipolar::Transceiver& transceiver() const { return line; }

private:
    void send();

    int id;
    Cable* cable = nullptr; // the attached cable; recording a link leaves it empty
    Unipolar::Transceiver line;
    // The inspector's send field and what became of its last send.
    std::array<char, text_field_bytes + 1> text{};
    bool send_refused = false;
    std::uint64_t shown_received = 0; // the receive view scrolls to the end when this changes
};

class Computer : public std::enable_shared_from_this<Computer>, public Node {
public:
    explicit Computer(int t_id); // registers nothing; ports come from the node's own button
    void inspect() override;     // "Inspecting a computer", then each port's traffic
    void draw_node() override;
    void step() override;    // a computer does nothing on a tick
    void set_inspect_node(); // no behaviour
    ~Computer() override = default;

    // The port `port_id` of this computer; nullptr for an id that is not one of its ports.
    Port* port(int port_id);
    std::vector<int> port_ids() const; // in order of creation
    int node_id() const { return id; }

private:
    void add_port(); // needs the computer to be owned through a shared_ptr already

    int id;
    std::string name = "PC";
    std::vector<std::unique_ptr<Port>> ports;
};

// Creates a computer under a new identifier, entered in the lookup table under that same key.
void add_computer();
