#include "world/port_view.h"

#include "gui/imnodes.h"

#include "imgui.h"

namespace {
// Every computer's and switch's body is at least this large, around its placeholder pin.
constexpr ImVec2 body_size = ImVec2(80, 45);
} // namespace

namespace Port_view {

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

} // namespace Port_view
