// port_view.cpp: computers, switches and routers in the node editor.
//
// Index of this file:
// [SECTION] Title bar, body and pins
// [SECTION] Tooltip

#include "world/port_view.h"

#include "OSI/datalink/interface.h"
#include "gui/imnodes.h"
#include "world/node_name.h"
#include "world/node_text.h"
#include "world/port_inspector.h"
#include "world/port_owner.h"

#include "imgui.h"
#include "imgui_internal.h"

#include <cstring>

//-----------------------------------------------------------------------------
// [SECTION] Title bar, body and pins
//-----------------------------------------------------------------------------

namespace {
// Every computer's and switch's body is at least this large (at a GUI scale of 1), around its
// placeholder pin.
constexpr ImVec2 body_size = ImVec2(80, 45);

// Lines of text inside `area`, at the font's size, centred top to bottom and cut short with an
// ellipsis at its right edge.
void draw_lines(const ImRect& area, const char* const* lines, int count) {
    const float line = ImGui::GetFontSize();
    ImVec2 pos(area.Min.x, ImFloor(area.GetCenter().y - line * float(count) * 0.5f));
    ImDrawList* draw_list = ImGui::GetWindowDrawList();
    for (int i = 0; i < count; ++i, pos.y += line) // with its end: a name may hold "##"
        ImGui::RenderTextEllipsis(draw_list, pos, ImVec2(area.Max.x, pos.y + line), area.Max.x, lines[i],
                                  lines[i] + std::strlen(lines[i]), nullptr);
}

// The body's spacer: as tall as its lines at the font's size, and as wide as the second line (an
// address, never cut); a first line wider than that is cut, whole in the tooltip.
ImVec2 spacer_size(const char* second, int count) {
    const float scale = ImGui::GetStyle().FontScaleDpi;
    const float width = second ? ImGui::CalcTextSize(second).x : 0.0f;
    return ImVec2(ImCeil(ImMax(body_size.x * scale, width)),
                  ImCeil(ImMax(body_size.y * scale, ImGui::GetFontSize() * float(count))));
}
} // namespace

namespace Port_view {

bool begin_title(const char* title) {
    ImNodes::BeginNodeTitleBar();
    ImGui::TextUnformatted(title);
    return ImGui::Button("Add port", ImVec2(0, 0));
}

void end_title() {
    ImNodes::EndNodeTitleBar();
}

void draw_body(const char* first, const char* second) {
    ImNodes::BeginInputAttribute(0, ImNodesPinShape_CircleFilled);
    // A node the editor skips (off screen, covered) lays out nothing: its spacer has no place.
    const bool laid_out = !ImGui::GetCurrentWindowRead()->SkipItems;
    const int count = second ? 2 : 1;
    ImGui::Dummy(spacer_size(second, count));
    // ImGui's text log reads what a covered node shows too, as it does the node's items.
    if (laid_out && (ImGui::IsItemVisible() || GImGui->LogEnabled)) {
        const char* const lines[] = {first, second};
        draw_lines(ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()), lines, count);
    }
    ImNodes::EndInputAttribute();
}

void draw_pin(int port_id, const char* label) {
    ImNodes::BeginOutputAttribute(port_id, ImNodesPinShape_CircleFilled);
    ImGui::TextUnformatted(label);
    ImNodes::EndOutputAttribute();
}

//-----------------------------------------------------------------------------
// [SECTION] Tooltip
//-----------------------------------------------------------------------------

void draw_body(Port_owner& node) {
    const std::optional<Network::Port_address> ipv4 = first_ipv4_address(node);
    draw_body(node.node_name().body(), ipv4 ? Network::to_text(ipv4->address).data() : nullptr);
}

// A separator above each line that is not indented, but the first.
void draw_tooltip(Port_owner& node) {
    ImGui::BeginTooltip();
    bool first = true;
    for (const Node_text::Line& line : Node_text::describe(node)) {
        if (line.indented) ImGui::Indent();
        if (!line.indented && !first) ImGui::Separator();
        ImGui::TextUnformatted(line.text.c_str());
        if (line.indented) ImGui::Unindent();
        first = false;
    }
    ImGui::EndTooltip();
}

} // namespace Port_view
