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
// Every computer's and switch's body is at least this large, around its placeholder pin.
constexpr ImVec2 body_size = ImVec2(80, 45);
// Sizes of the body's text, as fractions of the font's: the largest at which the lines fit the
// spacer's width, and never more than fits its height.
constexpr float body_text_scales[] = {1.0f, 0.85f, 0.7f};

// Lines of text inside `area`, at one size, centred top to bottom and cut short at its right edge.
void draw_lines(const ImRect& area, const char* const* lines, int count) {
    float widest = 0.0f;
    for (int i = 0; i < count; ++i) widest = ImMax(widest, ImGui::CalcTextSize(lines[i]).x);
    const float font = ImGui::GetFontSize();
    const float tallest = ImMin(1.0f, area.GetHeight() / (font * float(count)));
    float scale = 0.0f;
    for (const float s : body_text_scales) {
        scale = ImMin(s, tallest);
        if (widest * scale <= area.GetWidth()) break;
    }
    ImGuiContext& g = *GImGui;
    if (scale != 1.0f) ImGui::PushFont(nullptr, g.FontSizeBase * scale);
    const float line = ImGui::GetFontSize();
    ImVec2 pos(area.Min.x, ImFloor(area.GetCenter().y - line * float(count) * 0.5f));
    ImDrawList* draw_list = ImGui::GetWindowDrawList();
    for (int i = 0; i < count; ++i, pos.y += line) // with its end: a name may hold "##"
        ImGui::RenderTextEllipsis(draw_list, pos, ImVec2(area.Max.x, pos.y + line), area.Max.x, lines[i],
                                  lines[i] + std::strlen(lines[i]), nullptr);
    if (scale != 1.0f) ImGui::PopFont();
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
    ImGui::Dummy(body_size);
    // ImGui's text log reads what a covered node shows too, as it does the node's items.
    if (laid_out && (ImGui::IsItemVisible() || GImGui->LogEnabled)) {
        const char* const lines[] = {first, second};
        draw_lines(ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()), lines, second ? 2 : 1);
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
