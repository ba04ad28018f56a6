// A computer's or switch's body: who it is, written at the font's size inside a spacer of at least
// 80 by 45 (times the GUI scale), which only an address wider than that widens.
#include "world/port_view.h"

#include "gui/imnodes.h"
#include "gui/imnodes_internal.h"

#include "gui_harness.h"

#include <gtest/gtest.h>

#include <string>

namespace {
struct Body {
    const char* name;
    const char* first;
    const char* second; // nullptr for none
};

class PortViewBody : public testing::TestWithParam<float> {};
} // namespace

TEST_P(PortViewBody, TheTextStaysInsideTheSpacerAtTheFontsSize) {
    const std::string longest(32, 'W');
    const Body bodies[] = {
        {"empty", "", nullptr},
        {"short", "PC 5", nullptr},
        {"ImGui's id separator", "A##B", nullptr}, // shown whole: it is no label
        {"two lines", "PC 5", "10.0.0.1"},
        {"two short lines", "Ay", "qQ"},
        {"too long", longest.c_str(), "10.0.0.1"},     // the name cut
        {"a long address", "PC 5", "255.255.255.255"}, // wider than 80: widens the body
        {"both long", longest.c_str(), "255.255.255.255"},
    };
    const float scale = GetParam();
    ImVec2 size_when_empty;
    for (const Body& body : bodies) {
        SCOPED_TRACE(body.name);
        float reference_width = 0.0f; // of the second line, and of the first drawn by ImGui itself
        Harness::Gui gui(
            [&] {
                Harness::begin_full_window("W");
                if (body.second) reference_width = ImGui::CalcTextSize(body.second).x;
                ImNodes::BeginNodeEditor();
                ImNodes::BeginNode(1);
                Port_view::begin_title("Node");
                Port_view::end_title();
                Port_view::draw_body(body.first, body.second);
                Port_view::draw_pin(2, "Output port");
                ImNodes::EndNode();
                ImNodes::EndNodeEditor();
                ImGui::End();
            },
            Harness::Gui::default_display, scale);
        gui.frames(2);
        const std::string text = gui.frame_text();
        const ImNodesContext& ctx = *ImNodes::GetCurrentContext();
        const ImRect node = ImNodes::GetNodeScreenRect(1);
        if (body.first[0] == '\0') size_when_empty = node.GetSize();
        const float font = ImGui::GetFontSize();
        const ImVec2 spacer_size(ImMax(ImCeil(80.0f * scale), ImCeil(reference_width)),
                                 ImCeil(45.0f * scale));
        EXPECT_EQ(node.GetSize(), size_when_empty + ImVec2(spacer_size.x - ImCeil(80.0f * scale), 0.0f))
            << "only a wide address widens it";
        std::string expected = std::string("Node\n[ Add port ]\n") + body.first + "\n";
        if (body.second) expected += std::string(body.second) + "\n";
        if (body.first[0] != '\0') {
            EXPECT_NE(text.find(expected + "Output port"), std::string::npos) << text;
        }

        // The spacer, around the placeholder pin at its middle; its rows with the item spacing
        // above and below, where nothing but the body's text is written.
        const ImNodesPin* placeholder = nullptr;
        for (const ImNodesPin& pin : ctx.Pins)
            if (pin.Id == 0) placeholder = &pin;
        ASSERT_TRUE(placeholder);
        const ImVec2 min(node.Min.x + ctx.Style.NodePadding, placeholder->Pos.y - spacer_size.y * 0.5f);
        ImRect spacer(min, min + spacer_size);
        spacer.Expand(1.0f); // the pin's centre is rounded to the pixel
        const float gap = ImGui::GetStyle().ItemSpacing.y;
        const ImRect rows(ImVec2(-FLT_MAX, spacer.Min.y - gap), ImVec2(FLT_MAX, spacer.Max.y + gap));
        const ImU32 text_colour = ImGui::GetColorU32(ImGuiCol_Text);
        int inside = 0;
        ImRect drawn(ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX));
        for (const ImDrawVert& v : ctx.Canvas->DrawList->VtxBuffer) {
            if (v.col != text_colour || !rows.Contains(v.pos)) continue;
            EXPECT_TRUE(spacer.Contains(v.pos)) << "text at (" << v.pos.x << ", " << v.pos.y << ")";
            drawn.Add(v.pos);
            ++inside;
        }
        EXPECT_EQ(inside > 0, body.first[0] != '\0');
        // At the font's size: the second line, never cut, is as wide as ImGui measures it.
        if (body.second) {
            EXPECT_GE(drawn.GetWidth(), reference_width - 2.0f * scale) << "not drawn smaller";
            EXPECT_GE(drawn.GetHeight(), font) << "two lines of the font's height";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scale, PortViewBody, testing::Values(1.0f, 2.0f),
                         [](const testing::TestParamInfo<float>& info) {
                             return "x" + std::to_string(int(info.param));
                         });
