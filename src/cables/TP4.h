// TP4.h: the twisted-pair cable, four conductors and exactly two ports ("RJ45" input pins).
#pragma once

#include "cables/conductor.h"
#include "world/cable.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Unipolar {
class Transceiver;
}

namespace Cables {
class Scope;

// Pin 1 of the cable (its first port) is end 0, on the node's left edge; pin 2 is end 1, on its
// right edge (both input pins). Each end's computer port sends on its own conductor; the other
// two conductors are the returns and stay at 0 V.

class TP4 : public Cable, public std::enable_shared_from_this<TP4> {
public:
    static constexpr int conductor_count = 4;
    static constexpr int port_count = 2;

    explicit TP4(int t_id); // registers nothing: ports need the cable to be shared-owned first

    // Registers the two ports. Call once, right after the cable is owned through a shared_ptr.
    void init_ports();
    // Or, for a cable built aside whose ports the world enters with it (World::replace): its two
    // ports under these ids, entered nowhere.
    void init_ports_with_ids(int pin_1, int pin_2);

    void inspect() override; // the cable's scope (see scope.h)
    void draw_node() override;
    // Steps the four conductors, then drives them for this tick: one bit from each end's
    // transmitter onto its conductor, whose sample the other end's receiver takes.
    void step() override;
    std::uint64_t last_high_tick() const override { return last_high; }
    ~TP4() override;

    // The conductor that end `end` sends on.
    static constexpr int sending_conductor(int end) { return end == 0 ? 0 : 2; }

    // Which pin sends on conductor c: "Conductor 1 (pin 1 sends)", "Conductor 2 (return)", ...
    static const char* conductor_label(int c);
    // The four conductors' sparklines, each under its label, into the current window.
    void draw_sparklines();

    // Read-only views, for views and tests.
    const std::vector<int>& port_ids() const { return ports; }
    int node_id() const { return id; }
    const Scope* scope() const { return scope_view.get(); } // nullptr until first inspected

    std::array<Conductor, conductor_count> conductor;

private:
    void add_port();
    // The transceivers linked into the two pins, as the link table has them now; one whose link
    // went away is told so.
    void find_ends();

    std::vector<int> ports;
    int id;
    // The transceiver linked into each pin, and the link-table version they were found at.
    std::array<Unipolar::Transceiver*, port_count> ends{};
    std::uint64_t ends_version = ~std::uint64_t(0);
    std::uint64_t last_high = 0;
    std::unique_ptr<Scope> scope_view; // made by the first inspection: most cables are never inspected
};

} // namespace Cables
