#include "cables/TP4.h"

#include "gui/imnodes.h"
#include "world/world.h"

#include "imgui.h"

#include <cassert>

namespace Cables {

TP4::TP4(int t_id)
    : conductor{Conductor(port_count), Conductor(port_count), Conductor(port_count), Conductor(port_count)},
      id(t_id) {}

void TP4::init_ports() {
    add_port();
    add_port();
}

void TP4::add_port() {
    std::shared_ptr<TP4> self = shared_from_this(); // throws when not shared-owned yet
    ports.push_back(World::add_port(std::weak_ptr<Cable>(self)));
    // Checked after the registration, so a third call has already issued its id when it stops.
    assert(ports.size() <= 2);
}

void TP4::inspect() {}

void TP4::draw_node() {
    ImNodes::BeginNode(id);
    ImNodes::BeginNodeTitleBar();
    ImGui::Text("TP4");
    ImNodes::EndNodeTitleBar();
    assert(ports.size() == 2);
    for (const int port : ports) {
        ImNodes::BeginInputAttribute(port, ImNodesPinShape_CircleFilled);
        ImGui::Text("RJ45");
        ImNodes::EndInputAttribute();
    }
    ImNodes::BeginOutputAttribute(0, ImNodesPinShape_CircleFilled);
    ImGui::Dummy(ImVec2(0, 0));
    ImNodes::EndOutputAttribute();
    ImNodes::EndNode();
}

void TP4::draw_sparklines() {
    for (int i = 0; i < conductor_count; ++i) {
        ImGui::PushID(i); // every sparkline has the same plot label
        ImGui::Text("Conductor %d", i + 1);
        conductor[size_t(i)].draw_graph_view();
        ImGui::PopID();
    }
}

void TP4::step() {
    for (Conductor& c : conductor) c.step();
    // Port j of the cable is port j of every conductor. A cable without ports sets nothing, and
    // its next step breaks the conductors' contract.
    for (size_t j = 0; j < ports.size(); ++j) {
        const float u = World::drive_voltage(ports[j]);
        for (Conductor& c : conductor) c.set_voltage(int(j), u);
    }
}

} // namespace Cables
