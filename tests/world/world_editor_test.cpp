// "World View" end to end: links dragged between real nodes, inspection by click, the cable
// tooltip. Nodes are placed with the palette as a user would, then spread apart by dragging.
#include "OSI/datalink/address.h"
#include "OSI/physical/transceiver.h"
#include "cables/TP4.h"
#include "gui/imnodes_internal.h"
#include "gui/implot_internal.h"
#include "world/computer.h"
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
    // The placeholder pin (0) of node `node_id`, as drawn in the last frame.
    ImVec2 placeholder(int node_id) const {
        const ImNodesContext& ctx = *ImNodes::GetCurrentContext();
        const int index = int(ctx.NodeIndexById.GetInt(ImGuiID(node_id))) - 1;
        for (const ImNodesPin& p : ctx.Pins)
            if (p.Id == 0 && p.Node == index) return p.Pos;
        ADD_FAILURE() << "no placeholder on node " << node_id;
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

// A placeholder pin (0, at the left of a computer's body, at the right of a TP4's) is no port: a
// link dropped on one, from either end, is none, and the port dragged from stays plugged in.
TEST_F(WorldEditor, ALinkDroppedOnAPlaceholderPinIsNoneAndUnplugsNothing) {
    gui.click("Add Computer"); // 7, port 8
    gui.frame();
    gui.click(gui.find_all("Add port", "World View").back()->rect.GetCenter());
    const ImRect b = ImNodes::GetNodeScreenRect(7);
    gui.drag(b.Min + ImVec2(20, 6), b.Min + ImVec2(20, 256));
    World::add_link(2, 4);
    World::add_link(8, 5);
    gui.frames(2);
    const std::map<int, int> plugged{{2, 4}, {8, 5}};
    auto a = std::dynamic_pointer_cast<Computer>(World::Internal::node_at(1));
    auto receiver = std::dynamic_pointer_cast<Computer>(World::Internal::node_at(7));

    struct Case {
        const char* name;
        bool from_placeholder;
        int node;    // whose placeholder
        int port;    // the pin at the other end
        bool output; // of that pin
    };
    const Case cases[] = {
        {"a port onto a computer's placeholder", false, 7, 2, true},
        {"a computer's placeholder onto a port", true, 7, 2, true},
        {"an RJ45 pin onto the TP4's placeholder", false, 3, 4, false},
        {"the TP4's placeholder onto an RJ45 pin", true, 3, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImVec2 placeholder_pin = placeholder(c.node), other = pin(c.port, c.output);
        gui.drag(c.from_placeholder ? placeholder_pin : other, c.from_placeholder ? other : placeholder_pin);
        gui.frames(2);
        EXPECT_EQ(World::Internal::links(), plugged);
        EXPECT_EQ(ImNodes::GetCurrentContext()->Drag, ImNodesDrag_None);
        EXPECT_EQ(GImGui->ActiveId, 0u);

        const std::uint64_t accepted = receiver->port(8)->station().accepted();
        ASSERT_TRUE(a->port(2)->send_frame(Datalink::port_address(8), {}));
        for (int t = 0; t < 30 * Unipolar::frame_bits; ++t) World::step();
        EXPECT_EQ(receiver->port(8)->station().accepted(), accepted + 1) << "a frame still crosses";
    }
    // A link between two ports is still taken afterwards.
    gui.drag(pin(8, true), pin(4, false));
    EXPECT_EQ(World::Internal::links(), (std::map<int, int>{{8, 4}}));
}

// A text field that keeps the keyboard after Return (the byte and frame sends) let the click
// after it go by: the editor took no click while any other item was active.
TEST_F(WorldEditor, AfterReturnInAnInspectorFieldOneClickOnANodeInspectsIt) {
    const ImRect tp4 = ImNodes::GetNodeScreenRect(3);
    const ImVec2 tp4_title(tp4.GetCenter().x, tp4.Min.y + 6),
        computer = ImNodes::GetNodeScreenRect(1).GetCenter();
    for (const char* field : {"##text", "Payload", "To", "Name"}) {
        SCOPED_TRACE(field);
        gui.click(computer);
        ASSERT_EQ(World::Internal::inspected_node(), World::Internal::node_at(1));
        gui.frame();
        const Harness::Item* item = gui.find(field, "Inspect Node");
        ASSERT_TRUE(item);
        gui.click(item->rect.GetCenter());
        gui.type("x");
        gui.frame();
        gui.key(ImGuiKey_Enter, true);
        gui.frame();
        gui.key(ImGuiKey_Enter, false);
        gui.frame();
        gui.click(tp4_title);
        EXPECT_EQ(World::Internal::inspected_node(), World::Internal::node_at(6));
    }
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

namespace {
// The bounds of what "World View"'s canvas drew in colour `col`; empty (Min beyond Max) if nothing.
ImRect canvas_drawn_in(ImU32 col) {
    ImRect r(ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX));
    for (const ImDrawVert& v : ImNodes::GetCurrentContext()->Canvas->DrawList->VtxBuffer)
        if (v.col == col) r.Add(v.pos);
    return r;
}
} // namespace

// Port 2 into the TP4 sends one byte, 0x00: its last high level is its stop bit, in tick 10. Its
// link is live until 30 ticks have passed without a high level; port 7 into a second, quiet TP4
// keeps the quiet look throughout.
TEST_F(WorldEditor, ALinkIsLiveForThirtyTicksAfterAHighLevel) {
    gui.click(gui.find("Add port", "World View")->rect.GetCenter()); // port 7
    gui.click("TP4");                                                // 8, pins 9 and 10, key 11
    gui.frame();
    const ImRect second = ImNodes::GetNodeScreenRect(8);
    gui.drag(second.Min + ImVec2(20, 6), second.Min + ImVec2(320, 206));
    World::add_link(2, 4);
    World::add_link(7, 9);
    auto computer = std::dynamic_pointer_cast<Computer>(World::Internal::node_at(1));
    const std::uint8_t zero = 0;
    ASSERT_TRUE(computer->port(2)->transceiver().transmitter.queue({&zero, 1}));
    gui.click(ImNodes::GetCurrentContext()->CanvasRect.Max - ImVec2(30, 30)); // no node selected
    gui.mouse_move(ImVec2(5, 5));                                             // nor any link hovered
    gui.frame();

    const ImNodesStyle& style = ImNodes::GetStyle();
    const ImVec2 busy_from = pin(2, true), busy_to = pin(4, false), quiet_to = pin(9, false);
    ASSERT_GT(quiet_to.y, busy_to.y + 100);
    for (const auto& [tick, live] :
         std::initializer_list<std::pair<int, bool>>{{0, false}, {1, true}, {39, true}, {40, false}}) {
        SCOPED_TRACE(tick);
        while (World::tick_count() < std::uint64_t(tick)) World::step();
        gui.frame();
        const ImRect accent = canvas_drawn_in(style.Colors[ImNodesCol_LinkLive]);
        const ImRect quiet = canvas_drawn_in(style.Colors[ImNodesCol_Link]);
        EXPECT_EQ(accent.Min.x <= accent.Max.x, live);
        if (live) {
            EXPECT_NEAR(accent.Min.x, busy_from.x, 4.0f);
            EXPECT_NEAR(accent.Max.x, busy_to.x, 4.0f);
            EXPECT_LT(accent.Max.y, quiet_to.y - 50) << "the accent reaches the quiet link";
        }
        EXPECT_GT(quiet.Max.y, quiet_to.y - 4) << "the quiet link keeps its colour";
    }

    // The other way: port 7 moved into pin 2 sends, and the link into pin 1 carries that too.
    World::add_link(7, 5);
    ASSERT_TRUE(computer->port(7)->transceiver().transmitter.queue({&zero, 1}));
    World::step();
    gui.frame();
    const ImRect accent = canvas_drawn_in(style.Colors[ImNodesCol_LinkLive]);
    EXPECT_TRUE(accent.Contains(busy_from - ImVec2(-2, 0))) << "port 2's link is live";
}

// A link dropped on a pin that is already linked replaces that pin's link: the editor says which
// for a few seconds, and the inspector of the node left unlinked says so until it is linked again.
TEST_F(WorldEditor, ALinkThatReplacesAnotherSaysWhichInTheEditorAndInTheInspector) {
    gui.click("Add Computer"); // 7, port 8
    gui.frame();
    gui.click(gui.find_all("Add port", "World View").back()->rect.GetCenter());
    const ImRect b = ImNodes::GetNodeScreenRect(7);
    gui.drag(b.Min + ImVec2(20, 6), b.Min + ImVec2(20, 256)); // and inspected
    gui.drag(pin(2, true), pin(4, false));
    const auto has = [](const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    };
    const std::string into_same_pin =
        "The link from computer 1, port 2 into TP4 3, pin 1 was replaced by one from computer 7, port 8";
    const std::string from_same_port =
        "The link from computer 7, port 8 into TP4 3, pin 1 was replaced by one into TP4 3, pin 2";
    EXPECT_FALSE(has(gui.frame_text(), "was replaced")) << "the first link replaced none";

    gui.drag(pin(8, true), pin(4, false));
    ASSERT_EQ(World::Internal::links(), (std::map<int, int>{{8, 4}}));
    World::set_inspect_node(7);
    gui.frame();
    std::string text = gui.frame_text();
    EXPECT_TRUE(has(text, into_same_pin)) << "the editor's notice: " << text;
    const ImGuiWindow* notice = nullptr;
    for (const ImGuiWindow* w : GImGui->Windows)
        if (w->Active && std::string_view(w->Name).find("##link notice") != std::string_view::npos)
            notice = w;
    ASSERT_TRUE(notice);
    EXPECT_TRUE(ImNodes::GetCurrentContext()->CanvasRect.Contains(notice->Rect())) << "over the editor";
    gui.mouse_move(notice->Rect().GetCenter());
    gui.frame();
    ASSERT_TRUE(GImGui->HoveredWindow);
    EXPECT_STREQ(GImGui->HoveredWindow->RootWindow->Name, "World View");
    EXPECT_NE(GImGui->HoveredWindow, notice) << "it lets the mouse through to the editor";
    World::set_inspect_node(1);
    text = gui.frame_text();
    EXPECT_TRUE(has(text, "Port 2: not linked\n" + into_same_pin)) << "under the port's line: " << text;

    World::set_inspect_node(7);
    gui.frames(6 * 60); // six seconds of frames
    EXPECT_FALSE(has(gui.frame_text(), "was replaced")) << "the notice is gone";
    World::set_inspect_node(1);
    EXPECT_TRUE(has(gui.frame_text(), into_same_pin)) << "the inspector still says it";

    gui.drag(pin(8, true), pin(5, false)); // port 8 leaves pin 1 for pin 2
    ASSERT_EQ(World::Internal::links(), (std::map<int, int>{{8, 5}}));
    World::set_inspect_node(6);
    gui.frame();
    text = gui.frame_text();
    EXPECT_TRUE(has(text, "Pin 1: not linked\n" + from_same_port)) << "the TP4's scope: " << text;

    gui.drag(pin(2, true), pin(4, false)); // both left unlinked, linked again: replaces nothing
    World::set_inspect_node(1);
    gui.frame();
    EXPECT_FALSE(has(gui.frame_text(), "was replaced"));
    World::set_inspect_node(6);
    EXPECT_FALSE(has(gui.frame_text(), "was replaced"));
}
