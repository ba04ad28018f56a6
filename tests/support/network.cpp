#include "network.h"

#include "cables/TP4.h"
#include "gui_harness.h"
#include "world/computer.h"
#include "world/switch.h"
#include "world/world.h"
#include "world/world_internal.h"

namespace Harness {

Network::Network(Gui& t_gui) : gui(t_gui) {
    gui.frames(2);
}

void Network::add_ports(int ports) {
    for (int p = 0; p < ports; ++p) {
        gui.frame();
        gui.click(gui.find_all("Add port", "World View").back()->rect.GetCenter());
    }
}

std::shared_ptr<Computer> Network::computer(int ports) {
    gui.click("Add Computer", "Add Nodes");
    auto c = std::dynamic_pointer_cast<Computer>(World::Internal::node_at(World::Internal::last_id()));
    if (c) add_ports(ports);
    return c;
}

std::shared_ptr<Switch> Network::switch_node(int ports) {
    gui.click("Add Switch", "Add Nodes");
    auto s = std::dynamic_pointer_cast<Switch>(World::Internal::node_at(World::Internal::last_id()));
    if (s) add_ports(ports);
    return s;
}

std::shared_ptr<Cables::TP4> Network::tp4() {
    auto cable = std::make_shared<Cables::TP4>(World::generate_id());
    cable->init_ports();
    World::add_node(cable);
    return cable;
}

std::shared_ptr<Cables::TP4> Network::cable(int pin_1, int pin_2) {
    auto c = tp4();
    World::add_link(pin_1, c->port_ids()[0]);
    World::add_link(pin_2, c->port_ids()[1]);
    return c;
}

} // namespace Harness
