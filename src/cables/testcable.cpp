/*
 * Draws the cable as a node and hands its ports to the world: a press in draw_node runs add_port,
 * which keeps the id that later becomes a pin's id.
 */
#include "cables/testcable.h"

#include "gui/imnodes.h"
#include "world/window_layout.h"
#include "world/world.h"

#include "imgui.h"

namespace Cables {

namespace {
constexpr ImVec2 body_size = ImVec2(80, 45);
} // namespace

TestCable::TestCable(int t_id) : id(t_id) {}

void TestCable::add_port() {
    std::shared_ptr<TestCable> self = shared_from_this(); // throws when not shared-owned
    // The world is handed a weak_ptr, so this call gives it no share in owning the cable.
    ports.push_back(World::add_port(std::weak_ptr<Cable>(self)));
}

void TestCable::inspect() {
    ImGui::Text("Inspecting a cable");
}

void TestCable::draw_node() {
    ImNodes::BeginNode(id);
    ImNodes::BeginNodeTitleBar();
    ImGui::Text("TestCable");
    if (ImGui::Button("Add port", ImVec2(0, 0))) add_port();
    ImNodes::EndNodeTitleBar();
    for (const int port : ports) { // includes a port added by this frame's press
        ImNodes::BeginInputAttribute(port, ImNodesPinShape_CircleFilled);
        ImGui::Text("TestCable port");
        Window_layout::place(Window_layout::Window::my_window);
        ImGui::Begin("My Window", nullptr, ImGuiWindowFlags_None);
        ImGui::End();
        ImNodes::EndInputAttribute();
    }
    ImNodes::BeginOutputAttribute(0, ImNodesPinShape_CircleFilled);
    // This empty item reserves 80 by 45 pixels, so the node has a body even with no ports.
    ImGui::Dummy(body_size);
    ImNodes::EndOutputAttribute();
    ImNodes::EndNode();
}

void TestCable::step() {}

} // namespace Cables
