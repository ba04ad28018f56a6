// The node editor driven through the headless harness with simulated input.
#include "gui/imnodes.h"
#include "gui/imnodes_internal.h"
#include "gui_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

void PrintTo(const ImVec2& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ")";
}

namespace {

// A node as the program's computer draws it: a title with an "Add port" button, one input pin,
// then one output pin per port.
struct TestNode {
    int id = 0;
    int input = 0;
    std::vector<int> outputs;
    int presses = 0;
    ImNodesPinSide input_side = ImNodesPinSide_Left;
};

// A window "W" holding an editor with the given nodes, submitted in `order` (ids), and links.
struct Scene {
    std::vector<TestNode> nodes;
    std::vector<int> order; // submission order by node id; empty means as listed
    std::vector<std::pair<int, int>> links;
    std::vector<int> live; // output pins whose links are drawn live
    bool minimap = true;
    std::function<void()> extra; // more GUI after the editor's window
    int next_id = 1000;

    std::vector<std::pair<int, int>> created; // every link IsLinkCreated reported
    int hovered = -1;                         // IsNodeHovered of the last frame, -1 for none

    TestNode& add(int id, int input, std::vector<int> outputs = {}) {
        nodes.push_back(TestNode{id, input, std::move(outputs), 0});
        return nodes.back();
    }
    TestNode& node(int id) {
        for (TestNode& n : nodes)
            if (n.id == id) return n;
        throw std::out_of_range("no such node");
    }

    void draw_node(TestNode& n) {
        ImNodes::BeginNode(n.id);
        ImNodes::BeginNodeTitleBar();
        ImGui::Text("Node");
        if (ImGui::Button("Add port")) {
            n.presses++;
            n.outputs.push_back(next_id++);
        }
        ImNodes::EndNodeTitleBar();
        ImNodes::BeginInputAttribute(n.input, ImNodesPinShape_CircleFilled, n.input_side);
        ImGui::Dummy(ImVec2(80, 45));
        ImNodes::EndInputAttribute();
        for (int port : n.outputs) {
            ImNodes::BeginOutputAttribute(port);
            ImGui::Text("Output port");
            ImNodes::EndOutputAttribute();
        }
        ImNodes::EndNode();
    }

    void draw() {
        ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Once);
        ImGui::SetNextWindowSize(ImVec2(1000, 700), ImGuiCond_Once);
        ImGui::Begin("W");
        ImNodes::BeginNodeEditor();
        if (order.empty())
            for (TestNode& n : nodes) draw_node(n);
        else
            for (int id : order) draw_node(node(id));
        if (minimap) ImNodes::MiniMap(0.2f, ImNodesMiniMapLocation_TopLeft);
        for (auto [out, in] : links) {
            const bool is_live = std::find(live.begin(), live.end(), out) != live.end();
            ImNodes::Link(out, out, in, is_live ? ImNodesLinkFlags_Live : ImNodesLinkFlags_None);
        }
        ImNodes::EndNodeEditor();
        ImGui::End();
        int start = 0, end = 0;
        bool snap = true;
        if (ImNodes::IsLinkCreated(&start, &end, &snap)) {
            created.emplace_back(start, end);
            EXPECT_FALSE(snap);
        }
        if (extra) extra();
        int id = -1;
        hovered = ImNodes::IsNodeHovered(&id) ? id : -1;
    }
};

struct ImNodesTest : ::testing::Test {
    Scene scene;
    Harness::Gui gui{[this] { scene.draw(); }};

    ImNodesContext& ctx() { return *ImNodes::GetCurrentContext(); }
    ImRect rect(int node_id) { return ImNodes::GetNodeScreenRect(node_id); }
    ImVec2 grid_pos(int node_id) { return ImNodes::GetNodeGridSpacePos(node_id); }
    // A point on the title bar clear of the title's widgets.
    ImVec2 title_point(int node_id) { return rect(node_id).Min + ImVec2(rect(node_id).GetWidth() - 6, 6); }
    ImVec2 pin(int node_id, int ordinal) {
        const int index = int(ctx().NodeIndexById.GetInt(ImGuiID(node_id))) - 1;
        return rect(node_id).Min + ctx().Nodes[index].PinOffsets[ordinal];
    }
    ImVec2 window_pos() { return ImGui::FindWindowByName("W")->Pos; }
};

//-----------------------------------------------------------------------------
// Layout
//-----------------------------------------------------------------------------

TEST_F(ImNodesTest, NewNodeStandsAtOriginClearOfTheMiniMapWithPinsOnItsEdges) {
    scene.add(1, 10, {11, 12});
    gui.frames(2);
    const ImRect canvas = ctx().CanvasRect;
    const ImRect node = rect(1);
    EXPECT_EQ(node.Min, canvas.Min + ImFloor(canvas.GetSize() * 0.2f) + ImVec2(24, 24));
    EXPECT_FALSE(node.Overlaps(ctx().MiniMapRectPrev));
    EXPECT_GE(node.GetWidth(), 80 + 2 * ctx().Style.NodePadding);

    EXPECT_EQ(pin(1, 0).x, node.Min.x);
    EXPECT_EQ(pin(1, 1).x, node.Max.x);
    EXPECT_EQ(pin(1, 2).x, node.Max.x);
    EXPECT_LT(pin(1, 0).y, pin(1, 1).y);
    EXPECT_LT(pin(1, 1).y, pin(1, 2).y);
    EXPECT_LT(pin(1, 2).y, node.Max.y);

    // Usable at once: its button takes a click without panning first.
    ASSERT_TRUE(gui.click("Add port"));
    EXPECT_EQ(scene.node(1).presses, 1);
}

TEST_F(ImNodesTest, NodeGrowsWithAPortAddedInTheSameFrame) {
    scene.add(1, 10);
    gui.frames(2);
    const float height = rect(1).GetHeight();
    ASSERT_TRUE(gui.click("Add port"));
    EXPECT_GT(rect(1).GetHeight(), height);
    EXPECT_EQ(ctx().Nodes[0].PinOffsets.Size, 2);
}

//-----------------------------------------------------------------------------
// Node drag, selection, z-order, hover
//-----------------------------------------------------------------------------

TEST_F(ImNodesTest, DragOnTitleMovesNodeByMouseDeltaNotTheWindow) {
    scene.add(1, 10);
    gui.frames(2);
    const ImVec2 start = grid_pos(1), window = window_pos();
    gui.drag(title_point(1), title_point(1) + ImVec2(120, 45));
    EXPECT_EQ(grid_pos(1), start + ImVec2(120, 45));
    EXPECT_EQ(window_pos(), window);
    EXPECT_EQ(ctx().SelectedNode, 0);
}

TEST_F(ImNodesTest, ButtonInsideNodeIsClickableAndNeverDragsTheNode) {
    scene.add(1, 10);
    gui.frames(2);
    const ImVec2 start = grid_pos(1);
    ASSERT_TRUE(gui.click("Add port"));
    EXPECT_EQ(scene.node(1).presses, 1);
    EXPECT_EQ(scene.node(1).outputs.size(), 1u);

    const ImVec2 button = gui.find("Add port")->rect.GetCenter();
    gui.drag(button, button + ImVec2(100, 80));
    EXPECT_EQ(grid_pos(1), start);
}

// Nodes 1 and 2 both at the origin; 2 was seen last, so it is on top.
TEST_F(ImNodesTest, StackedNodesOnlyTheTopOneTakesTheMouse) {
    struct Case {
        const char* name;
        std::vector<int> order; // submission order after the first frame
        int lower_ports;        // a taller lower node sticks out below the top one
    };
    const Case cases[] = {
        {"top submitted last, lower covered", {1, 2}, 0},
        {"top submitted first, lower covered", {2, 1}, 0},
        {"top submitted last, lower sticking out", {1, 2}, 2},
        {"top submitted first, lower sticking out", {2, 1}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene fresh;
        scene = fresh;
        Harness::Gui g([&] { scene.draw(); });
        scene.add(1, 10, std::vector<int>(size_t(c.lower_ports), 11));
        scene.add(2, 20);
        g.frames(2);
        scene.order = c.order;
        g.frames(2);
        ASSERT_EQ(ImNodes::GetNodeDepth(2), 1);

        const ImVec2 button = g.find("Add port")->rect.GetCenter();
        for (const Harness::Item* item : g.find_all("Add port")) ASSERT_EQ(item->rect.GetCenter(), button);
        g.click(button);
        EXPECT_EQ(scene.node(1).presses, 0);
        EXPECT_EQ(scene.node(2).presses, 1);

        g.mouse_move(title_point(2));
        g.frames(2);
        EXPECT_EQ(scene.hovered, 2);

        const ImVec2 p = title_point(2);
        g.drag(p, p + ImVec2(200, 0));
        EXPECT_EQ(grid_pos(1), ImVec2(0, 0));
        EXPECT_EQ(grid_pos(2), ImVec2(200, 0));

        // Uncovered now, the lower node's widgets work again.
        g.click(button);
        EXPECT_EQ(scene.node(1).presses, 1);
        EXPECT_EQ(scene.node(2).presses, 1);
    }
}

TEST_F(ImNodesTest, PressingALowerNodeBringsItToTheFront) {
    scene.add(1, 10);
    scene.add(2, 20);
    gui.frame();
    ImNodes::SetNodeGridSpacePos(2, ImVec2(60, 40)); // 2 overlaps 1's lower right part
    gui.frames(2);
    const ImVec2 overlap = rect(2).Min + ImVec2(5, 5);
    ASSERT_TRUE(rect(1).Contains(overlap));
    gui.mouse_move(overlap);
    gui.frames(2);
    EXPECT_EQ(scene.hovered, 2);

    gui.click(rect(1).Min + ImVec2(5, 5));
    EXPECT_EQ(ImNodes::GetNodeDepth(1), 1);
    EXPECT_EQ(ctx().SelectedNode, 0);
    gui.mouse_move(overlap);
    gui.frames(2);
    EXPECT_EQ(scene.hovered, 1);
}

TEST_F(ImNodesTest, HoveredNodeOnlyWhenTheEditorItselfIsUnderTheMouse) {
    scene.add(1, 10);
    bool cover = false;
    scene.extra = [&] {
        if (!cover) return;
        ImGui::SetNextWindowPos(rect(1).Min - ImVec2(10, 10));
        ImGui::SetNextWindowSize(ImVec2(60, 60));
        ImGui::Begin("Cover");
        ImGui::End();
    };
    gui.frames(2);
    gui.mouse_move(rect(1).GetCenter());
    gui.frames(2);
    EXPECT_EQ(scene.hovered, 1);

    gui.mouse_move(rect(1).Max + ImVec2(100, 100));
    gui.frames(2);
    EXPECT_EQ(scene.hovered, -1);

    cover = true;
    gui.mouse_move(rect(1).Min + ImVec2(10, 10));
    gui.frames(3);
    EXPECT_EQ(scene.hovered, -1);
}

// A text field keeps ImGui's active id while it has the keyboard, and lets other items be hovered
// meanwhile; so must the editor: the first click on a node takes it, and the field lets go.
TEST_F(ImNodesTest, AClickReachesANodeWhileATextFieldOfAnotherWindowHasTheKeyboard) {
    scene.add(1, 10);
    std::array<char, 16> text{};
    scene.extra = [&] {
        ImGui::SetNextWindowPos(ImVec2(1010, 10));
        ImGui::SetNextWindowSize(ImVec2(200, 80));
        ImGui::Begin("Field");
        ImGui::InputText("##field", text.data(), text.size());
        ImGui::End();
    };
    gui.frames(2);
    ASSERT_TRUE(gui.click("##field"));
    gui.type("x");
    gui.frame();
    const ImGuiID field = gui.find("##field")->id;
    ASSERT_EQ(GImGui->ActiveId, field);

    gui.mouse_move(title_point(1));
    gui.frame();
    EXPECT_EQ(scene.hovered, 1) << "hovered while the field has the keyboard";
    gui.mouse_down();
    gui.frame();
    EXPECT_EQ(ctx().SelectedNode, 0);
    EXPECT_EQ(ctx().Drag, ImNodesDrag_Node);
    gui.mouse_up();
    gui.frame();
    EXPECT_NE(GImGui->ActiveId, field);
    EXPECT_STREQ(text.data(), "x");
}

//-----------------------------------------------------------------------------
// Link creation
//-----------------------------------------------------------------------------

TEST_F(ImNodesTest, LinkCreation) {
    // Node 1 (input 10, outputs 11 and 12) at the origin, node 2 (input 20, output 21) to its right.
    struct Case {
        const char* name;
        int from_node, from_pin;
        int to_node, to_pin; // to_node 0: empty canvas
        std::vector<std::pair<int, int>> expected;
    };
    const Case cases[] = {
        {"output to input", 1, 1, 2, 0, {{11, 20}}}, {"input to output", 2, 0, 1, 2, {{12, 20}}},
        {"output to output", 1, 1, 2, 1, {}},        {"input to input", 1, 0, 2, 0, {}},
        {"to empty canvas", 1, 1, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene fresh;
        scene = fresh;
        Harness::Gui g([&] { scene.draw(); });
        scene.add(1, 10, {11, 12});
        scene.add(2, 20, {21});
        g.frame();
        ImNodes::SetNodeGridSpacePos(2, ImVec2(300, 0));
        g.frames(2);
        const ImVec2 to = c.to_node ? pin(c.to_node, c.to_pin) : rect(2).Max + ImVec2(80, 80);
        g.drag(pin(c.from_node, c.from_pin), to);
        EXPECT_EQ(scene.created, c.expected);
        EXPECT_EQ(ImNodes::GetNodeScreenRect(2).Min.x - ImNodes::GetNodeScreenRect(1).Min.x, 300.0f)
            << "a link drag moved a node";
        g.frames(2);
        EXPECT_EQ(scene.created, c.expected) << "reported past the release frame";
    }
}

TEST_F(ImNodesTest, LinkCurveFollowsTheMouseWhileDragging) {
    scene.add(1, 10, {11});
    gui.frames(2);
    const ImVec2 from = pin(1, 1);
    gui.mouse_move(from);
    gui.frame();
    gui.mouse_down();
    gui.frame();
    gui.mouse_move(from + ImVec2(150, 90));
    gui.frame();
    EXPECT_EQ(ctx().Drag, ImNodesDrag_Link);
    EXPECT_EQ(ctx().DragPin, 1);
    gui.mouse_up();
    gui.frame();
    EXPECT_EQ(ctx().Drag, ImNodesDrag_None);
    EXPECT_EQ(GImGui->ActiveId, 0u);
}

namespace {
// The extent of what the canvas drew in colour `col` (a link's, say).
ImRect drawn_in(const ImNodesContext& ctx, ImU32 col) {
    ImRect r(ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX));
    for (const ImDrawVert& v : ctx.Canvas->DrawList->VtxBuffer)
        if (v.col == col) r.Add(v.pos);
    return r;
}
} // namespace

// Node 1's input pin 10 on its right edge; node 2 (input 20, output 21) to its right.
TEST_F(ImNodesTest, AnInputPinOnTheRightIsHitThereAndItsLinksLeaveAndEnterItFromTheRight) {
    scene.add(1, 10, {11}).input_side = ImNodesPinSide_Right;
    scene.add(2, 20, {21});
    gui.frame();
    ImNodes::SetNodeGridSpacePos(2, ImVec2(300, 0));
    gui.frames(2);
    const ImVec2 in = pin(1, 0);
    EXPECT_EQ(in.x, rect(1).Max.x);
    EXPECT_LT(in.y, pin(1, 1).y) << "above the output pin, on the same edge";

    // Hit where it is drawn: just outside the node's right edge, the pin takes the mouse.
    gui.mouse_move(in + ImVec2(ctx().Style.PinHoverRadius - 2, 0));
    gui.frame();
    EXPECT_EQ(ctx().OwnerNode, 0) << "node 1, by its pin";
    gui.drag(pin(2, 1), in);
    EXPECT_EQ(scene.created, (std::vector<std::pair<int, int>>{{21, 10}}));

    // A link into it comes in from the right: nothing of it lies left of the pin. The minimap
    // draws it to the pin as well.
    scene.links = {{21, 10}};
    gui.mouse_move(rect(2).Max + ImVec2(200, 200));
    gui.frames(2);
    ImRect link = drawn_in(ctx(), ctx().Style.Colors[ImNodesCol_Link]);
    link.Add(drawn_in(ctx(), ctx().Style.Colors[ImNodesCol_LinkSelected])); // node 2 took the press
    ASSERT_FALSE(link.IsInverted()) << "the link was drawn";
    EXPECT_GE(link.Min.x, in.x - ctx().Style.LinkThickness);
    EXPECT_GE(link.Max.x, pin(2, 1).x + ctx().Style.LinkMinReach * 0.5f) << "and leaves 21 rightwards";
    ASSERT_EQ(ctx().LinkEnds.Size, 1);
    EXPECT_EQ(ctx().LinkEnds[0].z, in.x - ctx().Origin.x);
    EXPECT_EQ(ctx().LinkEnds[0].w, in.y - ctx().Origin.y);

    // Dragged from it, the curve leaves it rightwards too, whichever way the mouse goes.
    scene.links.clear();
    gui.mouse_move(in);
    gui.frame();
    gui.mouse_down();
    gui.frame();
    gui.mouse_move(in + ImVec2(-150, 90));
    gui.frame();
    ASSERT_EQ(ctx().Drag, ImNodesDrag_Link);
    const ImRect dragged = drawn_in(ctx(), ctx().Style.Colors[ImNodesCol_LinkHovered]);
    ASSERT_FALSE(dragged.IsInverted());
    EXPECT_GT(dragged.Max.x, in.x + 4 * ctx().Style.LinkThickness) << "not from the left";
    gui.mouse_up();
    gui.frame();
}

TEST_F(ImNodesTest, DuplicatePinIdsAndLinksToUndrawnPinsAreHarmless) {
    // Both nodes carry the placeholder pin 0; a link naming 0 attaches to the first one drawn.
    scene.add(1, 0, {11});
    scene.add(2, 0, {21});
    scene.links = {{11, 0}, {21, 999}, {998, 0}};
    gui.frame();
    ImNodes::SetNodeGridSpacePos(2, ImVec2(300, 0));
    gui.frames(2);
    ASSERT_EQ(ctx().LinkEnds.Size, 1);
    const ImVec4 ends = ctx().LinkEnds[0];
    EXPECT_EQ(ImVec2(ends.z, ends.w), pin(1, 0) - ctx().Origin);

    // A link dragged onto the second node's pin 0 still reports its id.
    gui.drag(pin(1, 1), pin(2, 0));
    ASSERT_EQ(scene.created.size(), 1u);
    EXPECT_EQ(scene.created[0], std::make_pair(11, 0));
}

namespace {
// The bounds of the canvas's vertices of colour `col`; empty when there are none.
ImRect drawn_in(ImU32 col) {
    ImRect r(ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX));
    for (const ImDrawVert& v : ImNodes::GetCurrentContext()->Canvas->DrawList->VtxBuffer)
        if (v.col == col) r.Add(v.pos);
    return r;
}
bool none(const ImRect& drawn) {
    return drawn.Min.x > drawn.Max.x;
}
} // namespace

// Two links of one shape, node 1's first output into node 2 (live) and its second into node 3
// (quiet), one text line apart: the live one takes the style's live colour and thickness, unless
// hovered or selected.
TEST_F(ImNodesTest, LiveLinksTakeTheirStyleUnlessHoveredOrSelected) {
    scene.add(1, 10, {11, 12});
    scene.add(2, 20);
    scene.add(3, 30);
    scene.links = {{11, 20}, {12, 30}};
    scene.live = {11};
    gui.frame();
    const float apart = pin(1, 2).y - pin(1, 1).y;
    ImNodes::SetNodeGridSpacePos(2, ImVec2(300, 0));
    ImNodes::SetNodeGridSpacePos(3, ImVec2(300, apart));
    const ImVec2 off_links = rect(1).Max + ImVec2(100, 300);
    gui.mouse_move(off_links);
    gui.frames(2);
    const ImNodesStyle& style = ImNodes::GetStyle();
    const ImRect live = drawn_in(style.Colors[ImNodesCol_LinkLive]);
    const ImRect quiet = drawn_in(style.Colors[ImNodesCol_Link]);
    ASSERT_FALSE(none(live));
    ASSERT_FALSE(none(quiet));
    EXPECT_NEAR(live.GetCenter().y, pin(1, 1).y + (pin(2, 0).y - pin(1, 1).y) / 2, 0.5f);
    EXPECT_NEAR(quiet.GetCenter().y - live.GetCenter().y, apart, 0.5f) << "each colour on its own link";
    EXPECT_NEAR(live.GetHeight() - quiet.GetHeight(), style.LinkLiveThickness - style.LinkThickness, 0.5f);

    // Hovered: the hover colour, not the live one.
    gui.mouse_move(ImLerp(pin(1, 1), pin(2, 0), 0.5f));
    gui.frames(2);
    EXPECT_TRUE(none(drawn_in(style.Colors[ImNodesCol_LinkLive]))) << "hovered, yet live";
    EXPECT_NEAR(drawn_in(style.Colors[ImNodesCol_LinkHovered]).GetCenter().y, live.GetCenter().y, 0.5f);

    // A user's colours: a selected node's links take its own, a live one elsewhere the live one.
    ImNodes::GetStyle().Colors[ImNodesCol_LinkSelected] = IM_COL32(1, 2, 3, 255);
    ImNodes::GetStyle().Colors[ImNodesCol_LinkLive] = IM_COL32(4, 5, 6, 255);
    gui.click(title_point(2));
    gui.mouse_move(off_links);
    gui.frames(2);
    EXPECT_NEAR(drawn_in(IM_COL32(1, 2, 3, 255)).GetCenter().y, live.GetCenter().y, 0.5f)
        << "node 2 selected";
    EXPECT_TRUE(none(drawn_in(IM_COL32(4, 5, 6, 255))));
    scene.live = {12};
    gui.frame();
    EXPECT_NEAR(drawn_in(IM_COL32(4, 5, 6, 255)).GetCenter().y, quiet.GetCenter().y, 0.5f);
}

// Links drawn once per place (a stack of identical nodes) still show a live one over quiet ones.
TEST_F(ImNodesTest, ALiveLinkShowsOverQuietOnesInTheSamePlace) {
    scene.add(1, 10, {11});
    scene.add(2, 20);
    scene.add(3, 30, {31});
    scene.add(4, 40);
    scene.links = {{11, 20}, {31, 40}};
    scene.live = {31};
    gui.frame();
    ImNodes::SetNodeGridSpacePos(2, ImVec2(300, 0));
    ImNodes::SetNodeGridSpacePos(4, ImVec2(300, 0));
    gui.frames(2);
    ASSERT_EQ(pin(1, 1), pin(3, 1));
    EXPECT_FALSE(none(drawn_in(ImNodes::GetStyle().Colors[ImNodesCol_LinkLive])));
}

//-----------------------------------------------------------------------------
// Panning and minimap
//-----------------------------------------------------------------------------

TEST_F(ImNodesTest, Panning) {
    struct Case {
        const char* name;
        ImGuiMouseButton button;
        bool over_node;
    };
    const Case cases[] = {
        {"middle drag on empty canvas", ImGuiMouseButton_Middle, false},
        {"middle drag over a node", ImGuiMouseButton_Middle, true},
        {"left drag on empty canvas", ImGuiMouseButton_Left, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene fresh;
        scene = fresh;
        Harness::Gui g([&] { scene.draw(); });
        scene.add(1, 10);
        g.frames(2);
        const ImVec2 panning = ImNodes::GetPanning(), node = rect(1).Min, window = window_pos();
        const ImVec2 from = c.over_node ? rect(1).GetCenter() : rect(1).Max + ImVec2(200, 150);
        g.drag(from, from + ImVec2(-70, 55), c.button);
        EXPECT_EQ(ImNodes::GetPanning(), panning + ImVec2(-70, 55));
        EXPECT_EQ(rect(1).Min, node + ImVec2(-70, 55));
        EXPECT_EQ(grid_pos(1), ImVec2(0, 0));
        EXPECT_EQ(window_pos(), window);
    }
}

TEST_F(ImNodesTest, MiniMapClickCentresTheViewThereAndTakesTheMouseOnlyWhereDrawn) {
    scene.add(1, 10);
    gui.frame();
    // Under the minimap: a press there goes to the minimap, not to the node.
    ImNodes::SetNodeGridSpacePos(1, ImVec2(-120, -100));
    gui.frames(2);
    const ImRect map = ctx().MiniMapRectPrev;
    ASSERT_TRUE(map.Overlaps(rect(1)));

    // The grid point under the click comes to the middle of the view.
    const ImVec2 target = ImVec2(-120, -100) + rect(1).GetSize() * 0.5f;
    gui.click(ctx().MiniMapFit.ToMap(target));
    EXPECT_EQ(grid_pos(1), ImVec2(-120, -100));
    EXPECT_EQ(ctx().SelectedNode, -1);
    const ImVec2 centre = ctx().CanvasRect.GetCenter();
    EXPECT_NEAR(rect(1).GetCenter().x, centre.x, 1.0f / ctx().MiniMapFit.Scale + 1.0f);
    EXPECT_NEAR(rect(1).GetCenter().y, centre.y, 1.0f / ctx().MiniMapFit.Scale + 1.0f);

    // Dragging keeps the fit of the press, so the view follows the mouse instead of its own outline.
    gui.frame(); // the map refits to the view the click moved
    const ImNodesMiniMapTransform fit = ctx().MiniMapFit;
    const ImVec2 to(400, 300);
    gui.drag(fit.ToMap(target), fit.ToMap(to));
    EXPECT_NEAR(ctx().CanvasRect.GetCenter().x - ctx().CanvasRect.Min.x - ImNodes::GetPanning().x, to.x,
                1.0f / fit.Scale + 1.0f);
    EXPECT_NEAR(ctx().CanvasRect.GetCenter().y - ctx().CanvasRect.Min.y - ImNodes::GetPanning().y, to.y,
                1.0f / fit.Scale + 1.0f);
    ImNodes::SetPanning(ImNodes::GetPanning() + (to - target));
    gui.frames(2);

    // Outside the map, a press on the node takes it again.
    const ImVec2 p = rect(1).Min + ImVec2(4, 4);
    ASSERT_FALSE(map.Contains(p));
    gui.drag(p, p + ImVec2(10, 10));
    EXPECT_EQ(grid_pos(1), ImVec2(-110, -90));
}

TEST_F(ImNodesTest, MiniMapDragBeyondTheMapHoldsTheViewAtItsEdge) {
    scene.add(1, 10);
    gui.frames(2);
    const ImRect map = ctx().MiniMapRectPrev;
    const ImNodesMiniMapTransform fit = ctx().MiniMapFit;
    gui.drag(map.GetCenter(), map.Max + ImVec2(5000, 5000));
    EXPECT_EQ(ImNodes::GetPanning(), ImFloor(ctx().CanvasRect.GetSize() * 0.5f - fit.ToGrid(map.Max)));
}

TEST_F(ImNodesTest, MiniMapReportsTheNodeUnderTheMouse) {
    static int reported;
    reported = -1;
    scene.add(1, 10);
    Harness::Gui g([&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(800, 600));
        ImGui::Begin("W");
        ImNodes::BeginNodeEditor();
        scene.draw_node(scene.node(1));
        ImNodes::MiniMap(
            0.3f, ImNodesMiniMapLocation_BottomRight, [](int id, void*) { reported = id; }, nullptr);
        ImNodes::EndNodeEditor();
        ImGui::End();
    });
    g.frames(2);
    const ImRect map = ctx().MiniMapRectPrev;
    EXPECT_NEAR(map.Max.x, ctx().CanvasRect.Max.x - ctx().Style.MiniMapMargin, 0.5f);
    EXPECT_NEAR(map.GetWidth(), ImFloor(ctx().CanvasRect.GetWidth() * 0.3f), 0.5f);
    g.mouse_move(ctx().MiniMapFit.ToMap(ImVec2(4, 4)));
    g.frames(2);
    EXPECT_EQ(reported, 1);
}

//-----------------------------------------------------------------------------
// Culling and occlusion
//-----------------------------------------------------------------------------

TEST_F(ImNodesTest, NodesComingIntoViewWorkAtOnce) {
    scene.add(1, 10);
    scene.add(2, 20);
    gui.frame();
    ImNodes::SetNodeGridSpacePos(2, ImVec2(3000, 2000)); // off screen
    gui.frames(2);
    const ImVec2 where = rect(1).Min;
    ImNodes::SetPanning(ImNodes::GetPanning() - ImVec2(3000, 2000)); // 2 now stands where 1 stood
    gui.frames(2);
    ASSERT_EQ(rect(2).Min, where);
    ImVec2 target(-1, -1);
    for (const Harness::Item* item : gui.find_all("Add port"))
        if (ctx().CanvasRect.Contains(item->rect.GetCenter())) target = item->rect.GetCenter();
    gui.click(target);
    EXPECT_EQ(scene.node(2).presses, 1);
    EXPECT_EQ(scene.node(1).presses, 0);
}

TEST_F(ImNodesTest, OffScreenNodesKeepTheirPinsAndCatchUpWithTheirSize) {
    scene.add(1, 10, {11});
    scene.add(2, 20, {21});
    scene.links = {{11, 20}};
    gui.frame();
    ImNodes::SetNodeGridSpacePos(2, ImVec2(4000, 0));
    gui.frames(2);
    const ImVec2 input = pin(2, 0) - ctx().Origin;
    const float height = rect(2).GetHeight();
    ImNodes::SetPanning(ImNodes::GetPanning() + ImVec2(0, 3000)); // both off screen
    gui.frames(2);
    ASSERT_FALSE(rect(2).Overlaps(ctx().CanvasRect));
    ASSERT_EQ(ctx().LinkEnds.Size, 1);
    EXPECT_EQ(ImVec2(ctx().LinkEnds[0].z, ctx().LinkEnds[0].w), input);

    // A port added while nobody looks: the node is measured again within a few frames.
    scene.node(2).outputs.push_back(22);
    gui.frames(16);
    EXPECT_GT(rect(2).GetHeight(), height);
    EXPECT_EQ(ctx().Nodes[1].PinOffsets.Size, 3);
}

//-----------------------------------------------------------------------------
// Content scale
//-----------------------------------------------------------------------------
// The program scales ImGui's style by the display's content scale and sets no editor style: the
// editor must follow, or pins stay 1x-sized under 2x fonts.

TEST_F(ImNodesTest, LayoutFollowsTheGuiScaleButTheNodesOwnSpacerDoesNot) {
    struct Measure {
        ImVec2 origin_gap; // of a fresh editor, past the minimap's share of the canvas
        float map_margin;
        float pin_gap; // between two output pins
        float pin_radius, hit_radius;
        ImVec2 bare_node; // a node holding only an 80 by 45 spacer
    };
    auto measure = [this](float scale) {
        Scene fresh;
        scene = fresh;
        scene.add(1, 10, {11, 12});
        const auto bare = [] {
            ImNodes::BeginNode(2);
            ImNodes::BeginInputAttribute(20);
            ImGui::Dummy(ImVec2(80, 45));
            ImNodes::EndInputAttribute();
            ImNodes::EndNode();
        };
        Harness::Gui g(
            [&] {
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::SetNextWindowSize(ImVec2(1200, 700));
                ImGui::Begin("W");
                ImNodes::BeginNodeEditor();
                scene.draw_node(scene.node(1));
                bare();
                ImNodes::MiniMap(0.2f, ImNodesMiniMapLocation_TopLeft);
                ImNodes::EndNodeEditor();
                ImGui::End();
            },
            Harness::Gui::default_display, scale);
        g.frames(2);
        const ImRect canvas = ctx().CanvasRect;
        Measure m;
        m.origin_gap = rect(1).Min - canvas.Min - ImFloor(canvas.GetSize() * 0.2f);
        m.map_margin = ctx().MiniMapRectPrev.Min.x - canvas.Min.x;
        m.pin_gap = pin(1, 2).y - pin(1, 1).y;
        m.pin_radius = ctx().Style.PinCircleRadius;
        m.hit_radius = ctx().Style.PinHoverRadius;
        m.bare_node = rect(2).GetSize();
        return m;
    };
    const Measure one = measure(1.0f), two = measure(2.0f);
    EXPECT_EQ(one.origin_gap, ImVec2(24, 24)); // as at 1x all along
    EXPECT_EQ(two.origin_gap, one.origin_gap * 2.0f);
    EXPECT_EQ(two.map_margin, one.map_margin * 2.0f);
    EXPECT_EQ(two.pin_gap, one.pin_gap * 2.0f);
    EXPECT_EQ(two.pin_radius, one.pin_radius * 2.0f);
    EXPECT_EQ(two.hit_radius, one.hit_radius * 2.0f);
    // Twice the padding around a spacer of the same size.
    EXPECT_EQ(one.bare_node, ImVec2(80 + 16, 45 + 16));
    EXPECT_EQ(two.bare_node, ImVec2(80 + 32, 45 + 32));
}

TEST_F(ImNodesTest, PinsTakeThePressWithinTheScaledRadius) {
    // A drag from beside output pin 11 to beside input pin 20, both `distance` out from the node.
    struct Case {
        float scale;
        float distance;
        bool links;
    };
    const Case cases[] = {
        {1.0f, 6.0f, true},   {1.0f, 12.0f, false}, // outside the 1x radius: pans instead
        {2.0f, 12.0f, true},  {2.0f, 15.0f, true},  // inside the 2x radius only
        {2.0f, 18.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", distance " << c.distance);
        Scene fresh;
        scene = fresh;
        Harness::Gui g([&] { scene.draw(); }, Harness::Gui::default_display, c.scale);
        scene.add(1, 10, {11});
        scene.add(2, 20);
        g.frame();
        ImNodes::SetNodeGridSpacePos(2, ImVec2(300, 0) * c.scale);
        g.frames(2);
        ASSERT_FALSE(rect(1).Overlaps(rect(2)));
        g.drag(pin(1, 1) + ImVec2(c.distance, 0), pin(2, 0) - ImVec2(c.distance, 0));
        const std::vector<std::pair<int, int>> link{{11, 20}}, none;
        EXPECT_EQ(scene.created, c.links ? link : none);
    }
}

TEST_F(ImNodesTest, HiddenNodesAreMeasuredAgainAsSoonAsTheirPinsChange) {
    // Node 2 (two ports) stands on node 1 (none yet): same width, taller, so it hides node 1 wholly.
    struct Case {
        const char* name;
        ImVec2 pos;    // of both nodes
        int hidden_as; // an ImNodesVisibility_
    };
    const Case cases[] = {
        {"covered", ImVec2(0, 0), ImNodesVisibility_Occluded},
        {"off screen", ImVec2(4000, 0), ImNodesVisibility_Culled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene fresh;
        scene = fresh;
        Harness::Gui g([&] { scene.draw(); });
        scene.add(1, 10);
        scene.add(2, 20, {21, 22});
        g.mouse_move(ImVec2(990, 690)); // far from both
        g.frame();
        ImNodes::SetNodeGridSpacePos(1, c.pos);
        ImNodes::SetNodeGridSpacePos(2, c.pos);
        g.frames(3);
        ASSERT_EQ(ctx().Nodes[0].Visibility, c.hidden_as);

        // A port that appears without a press, as a program may add one.
        scene.node(1).outputs.push_back(11);
        g.frames(2);
        EXPECT_EQ(ctx().Nodes[0].Visibility, c.hidden_as);
        ASSERT_EQ(ctx().Nodes[0].PinOffsets.Size, 2);
        EXPECT_EQ(pin(1, 1), pin(2, 1)); // laid out like the node above it
        EXPECT_EQ(rect(1).GetHeight(), rect(2).GetHeight() - (pin(2, 2).y - pin(2, 1).y));
    }
}

} // namespace

//-----------------------------------------------------------------------------
// Calling order
//-----------------------------------------------------------------------------

namespace {

struct Misuse {
    const char* message;
    std::function<void()> inside_editor; // runs between BeginNodeEditor and EndNodeEditor
    std::function<void()> after_editor = nullptr;
};

void run_misuse(const Misuse& m) {
    Harness::Gui gui([&] {
        ImGui::Begin("W");
        ImNodes::BeginNodeEditor();
        m.inside_editor();
        ImNodes::EndNodeEditor();
        ImGui::End();
        if (m.after_editor) m.after_editor();
    });
    gui.frame();
}

} // namespace

TEST(ImNodesDeathTest, CallingOrderViolationsAssert) {
    using namespace ImNodes;
    const Misuse cases[] = {
        {"BeginNode: nodes do not nest", [] { BeginNode(1), BeginNode(2); }},
        {"attributes go inside a node", [] { BeginInputAttribute(1), EndInputAttribute(); }},
        {"attributes do not nest", [] { BeginNode(1), BeginInputAttribute(2), BeginOutputAttribute(3); }},
        {"the open attribute is of the other kind",
         [] { BeginNode(1), BeginInputAttribute(2), EndOutputAttribute(); }},
        {"EndNode: an attribute is still open", [] { BeginNode(1), BeginInputAttribute(2), EndNode(); }},
        {"EndNode: the title bar is still open", [] { BeginNode(1), BeginNodeTitleBar(), EndNode(); }},
        {"EndNodeEditor: a node is still open", [] { BeginNode(1); }},
        {"EndNode: no node is open", [] { EndNode(); }},
        {"Link: call it outside nodes", [] { BeginNode(1), Link(1, 2, 3); }},
        {"MiniMap: call it outside nodes", [] { BeginNode(1), MiniMap(); }},
        {"IsLinkCreated: call it after EndNodeEditor", [] { IsLinkCreated(nullptr, nullptr); }},
        {"IsNodeHovered: call it after EndNodeEditor", [] { IsNodeHovered(nullptr); }},
        {"BeginNodeEditor: the last editor was not ended", [] { BeginNodeEditor(); }},
        {"BeginNode: call it between BeginNodeEditor and EndNodeEditor", [] {}, [] { BeginNode(1); }},
        {"Link: call it between BeginNodeEditor and EndNodeEditor", [] {}, [] { Link(1, 2, 3); }},
        {"MiniMap: call it between BeginNodeEditor and EndNodeEditor", [] {}, [] { MiniMap(); }},
        {"EndNodeEditor: no editor is open", [] {}, [] { EndNodeEditor(); }},
    };
    for (const Misuse& m : cases) {
        SCOPED_TRACE(m.message);
        EXPECT_DEATH(run_misuse(m), m.message);
    }
}

TEST(ImNodesDeathTest, CorrectOrderDoesNotAssert) {
    // The program's own sequence, test cable included: a window begun and ended inside an attribute.
    Harness::Gui gui([] {
        ImGui::Begin("W");
        ImNodes::BeginNodeEditor();
        ImNodes::BeginNode(1);
        ImNodes::BeginNodeTitleBar();
        ImGui::Text("TestCable");
        ImNodes::EndNodeTitleBar();
        ImNodes::BeginInputAttribute(2);
        ImGui::Text("TestCable port");
        ImGui::Begin("My Window");
        ImGui::End();
        ImNodes::EndInputAttribute();
        ImNodes::BeginOutputAttribute(0);
        ImGui::Dummy(ImVec2(80, 45));
        ImNodes::EndOutputAttribute();
        ImNodes::EndNode();
        EXPECT_EQ(ImNodes::GetLastNodeId(), 1);
        ImNodes::MiniMap();
        ImNodes::Link(3, 0, 2);
        ImNodes::EndNodeEditor();
        ImGui::End();
        ImNodes::IsLinkCreated(nullptr, nullptr);
        ImNodes::IsNodeHovered(nullptr);
    });
    EXPECT_EQ(ImNodes::GetLastNodeId(), -1);
    gui.frames(3);
    EXPECT_EQ(ImNodes::GetCurrentContext()->LinkEnds.Size, 1);
}
