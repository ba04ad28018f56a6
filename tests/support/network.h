// network.h: networks built as a user builds them, for tests and benchmarks.
//
// Computers and switches are placed with their buttons in "Add Nodes" and given ports with their
// own "Add port" (a new node lies on top of the others at the editor's origin, so the last "Add
// port" drawn is its). Cables are placed directly and linked through the world.
//
//   Harness::Gui gui([] { World::draw_gui(); });
//   Harness::Network net(gui);
//   auto a = net.computer(1), b = net.computer(1);
//   net.cable(a->port_ids()[0], b->port_ids()[0]);
#pragma once

#include <memory>

class Computer;
class Switch;
namespace Cables {
class TP4;
}

namespace Harness {
class Gui;

class Network {
public:
    explicit Network(Gui& gui);

    std::shared_ptr<Computer> computer(int ports = 1);
    std::shared_ptr<Switch> switch_node(int ports);
    static std::shared_ptr<Cables::TP4> tp4();
    // A new TP4 with `pin_1` linked into its first pin and `pin_2` into its second.
    static std::shared_ptr<Cables::TP4> cable(int pin_1, int pin_2);

private:
    void add_ports(int ports);

    Gui& gui;
};
} // namespace Harness
