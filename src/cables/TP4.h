// TP4.h: the twisted-pair cable, four conductors and exactly two ports ("RJ45" input pins).
#pragma once

#include "cables/conductor.h"
#include "world/cable.h"

#include <array>
#include <memory>
#include <vector>

namespace Cables {

class TP4 : public Cable, public std::enable_shared_from_this<TP4> {
public:
    static constexpr int conductor_count = 4;
    static constexpr int port_count = 2;

    explicit TP4(int t_id); // registers nothing: ports need the cable to be shared-owned first

    // Registers the two ports. Call once, right after the cable is owned through a shared_ptr.
    void init_ports();

    void inspect() override; // draws nothing
    void draw_node() override;
    // Steps the four conductors, then sets both port voltages of each from what drives the
    // cable's ports, ready for the next tick.
    void step() override;
    ~TP4() override = default;

    // The four conductors' sparklines, one line each labelled "Conductor 1" to "Conductor 4",
    // into the current window (the node's hover tooltip).
    void draw_sparklines();

    // Read-only views, for views and tests.
    const std::vector<int>& port_ids() const { return ports; }
    int node_id() const { return id; }

    std::array<Conductor, conductor_count> conductor;

private:
    void add_port();

    std::vector<int> ports;
    int id;
};

} // namespace Cables
