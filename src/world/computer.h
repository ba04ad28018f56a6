// computer.h: computer nodes and their ports.
#pragma once

#include "world/node.h"

#include <memory>
#include <string>
#include <vector>

class Cable;

class Port {
public:
    explicit Port(int t_id);
    void draw_attribute(); // the port as an output pin labelled "Output port"
    int port_id() const { return id; }
    float output_voltage() const; // the level the port drives onto a linked cable

private:
    int id;
    Cable* cable = nullptr; // the attached cable; recording a link leaves it empty
};

class Computer : public std::enable_shared_from_this<Computer>, public Node {
public:
    explicit Computer(int t_id); // registers nothing; ports come from the node's own button
    void inspect() override;     // "Inspecting a computer"
    void draw_node() override;
    void step() override;    // a computer does nothing on a tick
    void set_inspect_node(); // no behaviour
    ~Computer() override = default;

    // The level port `port_id` of this computer drives; 0 for an id that is not one of its ports.
    float output_voltage(int port_id) const;
    std::vector<int> port_ids() const; // in order of creation

private:
    void add_port(); // needs the computer to be owned through a shared_ptr already

    int id;
    std::string name = "PC";
    std::vector<std::unique_ptr<Port>> ports;
};

// Creates a computer under a new identifier, entered in the lookup table under that same key.
void add_computer();
