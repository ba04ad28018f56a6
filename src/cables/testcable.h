// testcable.h: a cable without conductors that grows an input pin per press of "Add port".
#pragma once

#include "world/cable.h"

#include <memory>
#include <vector>

namespace Cables {

class TestCable : public Cable, public std::enable_shared_from_this<TestCable> {
public:
    explicit TestCable(int t_id); // registers nothing

    void inspect() override; // "Inspecting a cable"
    // Also submits the empty window "My Window" once per port, so it shows while any test
    // cable has a port.
    void draw_node() override;
    void step() override; // nothing
    ~TestCable() override = default;

    // Read-only views, for views and tests.
    const std::vector<int>& port_ids() const { return ports; }
    int node_id() const { return id; }
    // A port under `t_id`, entered nowhere: for a cable built aside, whose ports the world enters
    // with it (World::replace).
    void add_port_with_id(int t_id) { ports.push_back(t_id); }

private:
    void add_port(); // needs the cable to be owned through a shared_ptr already

    std::vector<int> ports;
    int id;
};

} // namespace Cables
