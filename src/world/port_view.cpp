#include "world/port_view.h"

#include "OSI/datalink/interface.h"
#include "gui/imnodes.h"
#include "world/world.h"

#include "imgui.h"

namespace {
// Every computer's and switch's body is at least this large, around its placeholder pin.
constexpr ImVec2 body_size = ImVec2(80, 45);
} // namespace

namespace Port_view {

//-----------------------------------------------------------------------------
// [SECTION] Node editor
//-----------------------------------------------------------------------------

bool draw_title(const char* title) {
    ImNodes::BeginNodeTitleBar();
    ImGui::TextUnformatted(title);
    const bool pressed = ImGui::Button("Add port", ImVec2(0, 0));
    ImNodes::EndNodeTitleBar();
    return pressed;
}

void draw_body() {
    ImNodes::BeginInputAttribute(0, ImNodesPinShape_CircleFilled);
    ImGui::Dummy(body_size);
    ImNodes::EndInputAttribute();
}

void draw_pin(int port_id, const char* label) {
    ImNodes::BeginOutputAttribute(port_id, ImNodesPinShape_CircleFilled);
    ImGui::TextUnformatted(label);
    ImNodes::EndOutputAttribute();
}

//-----------------------------------------------------------------------------
// [SECTION] Inspector
//-----------------------------------------------------------------------------

void text_destination(int port_id) {
    const World::Destination to = World::destination_of(port_id);
    using Kind = World::Destination::Kind;
    switch (to.kind) {
    case Kind::tp4:
        ImGui::Text("Port %d: TP4 %d, pin %d", port_id, to.node_id, to.pin);
        break;
    case Kind::test_cable:
        ImGui::Text("Port %d: a test cable: carries no signal", port_id);
        break;
    case Kind::other:
        ImGui::Text("Port %d: a pin that carries no signal", port_id);
        break;
    case Kind::none:
        ImGui::Text("Port %d: not linked", port_id);
        break;
    }
}

void text_address(const Datalink::Interface& port) {
    ImGui::Text("Address %s", Datalink::to_text(port.address()).data());
}

} // namespace Port_view
