// "World View" end to end: links dragged between real nodes, inspection by click, the cable
// tooltip. Nodes are placed with the palette as a user would, then spread apart by dragging.
#include "cables/TP4.h"
#include "gui/imnodes_internal.h"
#include "gui/implot_internal.h"
#include "world/world.h"
#include "world/world_internal.h"

#include "gui_harness.h"

#include <gtest/gtest.h>

namespace {
struct WorldEditor : testing::Test {
    Harness::Gui gui{[] { World::draw_gui(); }};

    // Computer 1 with port 2, then TP4 3 (ports 4 and 5, key 6) dragged off the computer.
    void SetUp() override {
        testing::internal::CaptureStdout();
        gui.frames(2);
        gui.click("Add Computer");
        gui.frame();
        gui.click(gui.find("Add port", "World View")->rect.GetCenter());
        gui.click("TP4");
        gui.frame();
        const ImRect tp4 = ImNodes::GetNodeScreenRect(3);
        gui.drag(tp4.Min + ImVec2(20, 6), tp4.Min + ImVec2(320, 46));
        gui.frame();
        ASSERT_EQ(testing::internal::GetCapturedStdout(), "id: 1\nid: 2\nid: 3\nid: 4\nid: 5\nid: 6\n");
        ASSERT_FALSE(ImNodes::GetNodeScreenRect(3).Overlaps(ImNodes::GetNodeScreenRect(1)));
    }

    // The screen position of the first pin drawn with `id` and the given kind in the last frame.
    ImVec2 pin(int id, bool output) const {
        for (const ImNodesPin& p : ImNodes::GetCurrentContext()->Pins)
            if (p.Id == id && p.Output == output) return p.Pos;
        ADD_FAILURE() << "no pin " << id;
        return ImVec2(-100, -100);
    }
    int links_drawn() const { return ImNodes::GetCurrentContext()->LinkEnds.Size; }
};
} // namespace

TEST_F(WorldEditor, LinkFromOutputToInputIsRecordedThenDrawnFromTheNextFrame) {
    gui.mouse_move(pin(2, true));
    gui.frame();
    gui.mouse_down();
    gui.frame();
    gui.mouse_move(pin(4, false));
    gui.frame();
    gui.mouse_up();
    gui.frame(); // the release frame: recorded after "World View" ended, not yet drawn
    EXPECT_EQ(World::Internal::links(), (std::map<int, int>{{2, 4}}));
    EXPECT_EQ(links_drawn(), 0);
    gui.frame();
    EXPECT_EQ(links_drawn(), 1);
}

TEST_F(WorldEditor, LinkDraggedFromInputToOutputRecordsTheOutputFirst) {
    gui.drag(pin(4, false), pin(2, true));
    EXPECT_EQ(World::Internal::links(), (std::map<int, int>{{2, 4}}));
    gui.drag(pin(5, false), pin(2, true)); // the output pin's link moves to the other RJ45
    EXPECT_EQ(World::Internal::links(), (std::map<int, int>{{2, 5}}));
}

TEST_F(WorldEditor, ClickingANodeInspectsItClickingCanvasChangesNothing) {
    gui.click(ImNodes::GetNodeScreenRect(1).GetCenter());
    EXPECT_EQ(World::Internal::inspected_node(), World::Internal::node_at(1));
    EXPECT_NE(gui.frame_text().find("Inspecting a computer"), std::string::npos);

    const ImRect tp4 = ImNodes::GetNodeScreenRect(3);
    gui.click(ImVec2(tp4.GetCenter().x, tp4.Min.y + 6)); // its title: a cable's key is not its id
    EXPECT_EQ(World::Internal::inspected_node(), World::Internal::node_at(6));

    gui.click(tp4.Max + ImVec2(150, 150)); // empty canvas
    EXPECT_EQ(World::Internal::inspected_node(), World::Internal::node_at(6));
    const std::string text = gui.frame_text();
    EXPECT_EQ(text.find("No node to inspect"), std::string::npos) << text;
    EXPECT_NE(text.find("Inspecting a TP4 cable"), std::string::npos) << text;
}

TEST_F(WorldEditor, HoveringACableShowsItsFourSparklines) {
    gui.click(ImNodes::GetNodeScreenRect(1).GetCenter()); // inspect the computer, not the cable's scope
    gui.mouse_move(ImNodes::GetNodeScreenRect(3).GetCenter());
    gui.frame();
    const std::string text = gui.frame_text();
    size_t at = 0;
    for (const char* label : {"Conductor 1 (pin 1 sends)", "Conductor 2 (return)",
                              "Conductor 3 (pin 2 sends)", "Conductor 4 (return)"}) {
        at = text.find(label, at);
        ASSERT_NE(at, std::string::npos) << label << " in\n" << text;
    }
    // One plot per conductor, each its own: four plot areas inside the tooltip.
    const ImRect tooltip = ImGui::FindWindowByName("##Tooltip_00")->Rect();
    ImPool<ImPlotPlot>& plots = ImPlot::GetCurrentContext()->Plots;
    int inside = 0;
    for (int i = 0; i < plots.GetMapSize(); ++i)
        if (const ImPlotPlot* plot = plots.TryGetMapData(i)) inside += tooltip.Contains(plot->PlotRect);
    EXPECT_EQ(inside, 4);

    gui.mouse_move(ImNodes::GetNodeScreenRect(1).GetCenter()); // a computer has no tooltip
    EXPECT_EQ(gui.frame_text().find("Conductor 1"), std::string::npos);
}
