#include "world/computer.h"

#include "gui/imnodes.h"
#include "world/world.h"

#include "imgui.h"

namespace {
// Every computer's body is at least this large, around its placeholder pin.
constexpr ImVec2 body_size = ImVec2(80, 45);
} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Port
//-----------------------------------------------------------------------------

Port::Port(int t_id) : id(t_id) {}

void Port::draw_attribute() {
    ImNodes::BeginOutputAttribute(id, ImNodesPinShape_CircleFilled);
    ImGui::Text("Output port");
    ImNodes::EndOutputAttribute();
}

// Computers send nothing yet: every port holds its line idle.
float Port::output_voltage() const {
    return 0.0f;
}

//-----------------------------------------------------------------------------
// [SECTION] Computer
//-----------------------------------------------------------------------------

Computer::Computer(int t_id) : id(t_id) {}

void Computer::inspect() {
    ImGui::Text("Inspecting a computer");
}

void Computer::draw_node() {
    ImNodes::BeginNode(id);
    ImNodes::BeginNodeTitleBar();
    ImGui::Text("Node");
    if (ImGui::Button("Add port", ImVec2(0, 0))) add_port();
    ImNodes::EndNodeTitleBar();

    ImNodes::BeginInputAttribute(0, ImNodesPinShape_CircleFilled);
    ImGui::Dummy(body_size);
    ImNodes::EndInputAttribute();

    // After the button, so that a port added by this frame's press is drawn in this frame.
    for (const auto& port : ports) port->draw_attribute();
    ImNodes::EndNode();
}

void Computer::step() {}

void Computer::set_inspect_node() {}

float Computer::output_voltage(int port_id) const {
    for (const auto& port : ports)
        if (port->port_id() == port_id) return port->output_voltage();
    return 0.0f;
}

std::vector<int> Computer::port_ids() const {
    std::vector<int> ids;
    ids.reserve(ports.size());
    for (const auto& port : ports) ids.push_back(port->port_id());
    return ids;
}

void Computer::add_port() {
    const int m = World::add_port(std::weak_ptr<Computer>(shared_from_this()));
    ports.push_back(std::make_unique<Port>(m));
}
