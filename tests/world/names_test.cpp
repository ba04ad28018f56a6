// Who is who: a node renamed in its inspector is called by that name wherever the program refers
// to it; its body says who it is; hovering it lists its ports; the pickers offer every port.
#include "OSI/network/host.h"
#include "cables/TP4.h"
#include "gui/imnodes_internal.h"
#include "world/computer.h"
#include "world/switch.h"
#include "world/world.h"
#include "world/world_internal.h"

#include "gui_harness.h"
#include "network.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Computer A (id 1, ports 2 and 3) and B (4, port 5), switch 6 (ports 7 and 8); TP4 9 (key 12)
// from A's port 2 to the switch's port 7, TP4 13 (key 16) from B's port 5 to port 8. Port 3 is
// not linked. The nodes stand apart, A top left.
struct Names : testing::Test {
    Harness::Gui gui{[] { World::draw_gui(); }};
    Harness::Network net{gui};
    std::shared_ptr<Computer> a, b;
    std::shared_ptr<Switch> hub;

    void SetUp() override {
        a = net.computer(2);
        b = net.computer();
        hub = net.switch_node(2);
        net.cable(2, 7);
        net.cable(5, 8);
        const std::pair<int, ImVec2> places[] = {
            {1, {0, 0}}, {4, {0, 250}}, {9, {200, 0}}, {13, {200, 250}}, {6, {400, 0}}};
        for (const auto& [node, place] : places) ImNodes::SetNodeGridSpacePos(node, place);
        gui.frames(2);
    }

    void inspect(int key) {
        World::set_inspect_node(key);
        gui.frames(2);
    }
    // Replaces what the inspector's field `label` holds with `text`, then presses Return.
    void enter(const char* label, const std::string& text) {
        replace(label, text);
        gui.key(ImGuiKey_Enter, true);
        gui.frame();
        gui.key(ImGuiKey_Enter, false);
        gui.frame();
    }
    void replace(const char* label, const std::string& text) {
        const Harness::Item* field = gui.find(label, "Inspect Node");
        ASSERT_TRUE(field) << label;
        gui.click(field->rect.GetCenter());
        gui.key(ImGuiMod_Ctrl, true);
        gui.key(ImGuiKey_A, true);
        gui.frame();
        gui.key(ImGuiKey_A, false);
        gui.key(ImGuiMod_Ctrl, false);
        gui.frame();
        gui.key(ImGuiKey_Delete, true);
        gui.frame();
        gui.key(ImGuiKey_Delete, false);
        gui.type(text.c_str());
        gui.frame();
    }
    std::string text() { return gui.frame_text(); }
    static bool has(const std::string& text, const std::string& what) {
        return text.find(what) != std::string::npos;
    }
    // The labels the open pick list offers.
    std::vector<std::string> offered() const {
        std::vector<std::string> labels;
        for (const Harness::Item& item : gui.items())
            if (item.window.starts_with("##Combo") && item.label != item.window) labels.push_back(item.label);
        return labels;
    }
    // Opens the pick list beside the last "To" field the inspector shows (the arrow is the item
    // after the field).
    void open_picker() {
        const auto& items = gui.items();
        for (std::size_t i = items.size() - 1; i-- > 0;)
            if (items[i].label == "To" && items[i].window == "Inspect Node") {
                gui.click(items[i + 1].rect.GetCenter());
                gui.frame();
                return;
            }
        ADD_FAILURE() << "no \"To\" field shown";
    }
};
} // namespace

TEST_F(Names, ARenamedNodeIsCalledByItsNameEverywhereItsTitleStays) {
    inspect(1);
    EXPECT_TRUE(has(text(), "Inspecting a computer\n{ PC } Name\n"))
        << "the field right after the first line";
    enter("Name", "A");
    EXPECT_EQ(a->node_name().text(), "A");

    std::string shown = text();
    EXPECT_TRUE(has(shown, "Node\n[ Add port ]\nA\nOutput port\nOutput port\n")) << shown;
    EXPECT_TRUE(has(shown, "Node\n[ Add port ]\nPC 4\nOutput port\n")) << "B is as it was\n" << shown;
    EXPECT_TRUE(has(shown, "Switch\n[ Add port ]\nSwitch 6\nSwitch port\n")) << shown;
    EXPECT_TRUE(has(shown, "Port 2: TP4 9, pin 1, to switch 6, port 7\n")) << shown;
    EXPECT_TRUE(has(shown, "Port 3: not linked\n")) << shown;

    inspect(12);
    shown = text();
    EXPECT_TRUE(has(shown, "Pin 1: A, port 2\nPin 2: switch 6, port 7\n")) << shown;

    inspect(6);
    shown = text();
    EXPECT_TRUE(has(shown, "Inspecting a switch\n{ Switch } Name\n")) << shown;
    EXPECT_TRUE(has(shown, "Port 7: TP4 9, pin 2, to A, port 2\n")) << shown;
    EXPECT_TRUE(has(shown, "Port 8: TP4 13, pin 2, to computer 4, port 5\n")) << shown;

    enter("Name", "Hub");
    EXPECT_EQ(hub->node_name().text(), "Hub");
    shown = text();
    EXPECT_TRUE(has(shown, "Switch\n[ Add port ]\nHub\nSwitch port\n")) << shown;
    inspect(12);
    EXPECT_TRUE(has(text(), "Pin 2: Hub, port 7\n"));
    inspect(4);
    EXPECT_TRUE(has(text(), "Port 5: TP4 13, pin 1, to Hub, port 8\n"));
}

TEST_F(Names, ARefusedNameLeavesTheNameAndTheFieldShowsItAgain) {
    ASSERT_TRUE(a->node_name().rename("A"));
    inspect(1);
    for (const char* refused : {"", "   "}) {
        SCOPED_TRACE(std::string("\"") + refused + "\"");
        enter("Name", refused);
        EXPECT_EQ(a->node_name().text(), "A");
        EXPECT_TRUE(has(text(), "Inspecting a computer\n{ A } Name\n"));
    }
    // A name too long is refused, and stays in the field to be mended.
    const std::string too_long(Node_name::max_bytes + 8, 'x');
    enter("Name", too_long);
    EXPECT_EQ(a->node_name().text(), "A");
    const std::string shown = text();
    EXPECT_TRUE(has(shown, "{ " + too_long +
                               " } Name\nA name has at most 32 bytes; this one has 40: nothing changed\n"))
        << shown;
    enter("Name", std::string(Node_name::max_bytes, 'x'));
    EXPECT_EQ(a->node_name().text(), std::string(Node_name::max_bytes, 'x'));
    EXPECT_FALSE(has(text(), "nothing changed")) << "the refusal went with the edit";

    // Leaving the field after an edit renames too.
    replace("Name", "Left");
    EXPECT_EQ(a->node_name().text(), std::string(Node_name::max_bytes, 'x')) << "not while typing";
    gui.click(ImNodes::GetCurrentContext()->CanvasRect.Max - ImVec2(20, 20));
    EXPECT_EQ(a->node_name().text(), "Left");
}

TEST_F(Names, TheTooltipListsTheNodesPortsWhereTheTP4sIs) {
    ASSERT_TRUE(a->node_name().rename("A"));
    const ImRect tp4 = ImNodes::GetNodeScreenRect(9);
    const ImVec2 on_tp4(tp4.GetCenter().x, tp4.Min.y + 6); // its title
    gui.mouse_move(on_tp4);
    gui.frames(2);
    const ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_TRUE(tooltip && tooltip->Active);
    const ImVec2 tp4_offset = tooltip->Pos - on_tp4;

    const ImVec2 on_a = ImNodes::GetNodeScreenRect(1).Min + ImVec2(6, 6);
    gui.mouse_move(on_a);
    gui.frame();
    const std::string shown = text();
    EXPECT_TRUE(has(shown, "Computer \"A\", node 1\n"
                           "--------------------------------\n"
                           "Port 2, address 02:00:00:00:00:02\n"
                           "TP4 9, pin 1, to switch 6, port 7\n"
                           "--------------------------------\n"
                           "Port 3, address 02:00:00:00:00:03\n"
                           "not linked"))
        << shown;
    EXPECT_FALSE(has(shown, "Conductor 1"));
    ASSERT_TRUE(tooltip->Active);
    EXPECT_EQ(tooltip->Pos - on_a, tp4_offset);

    gui.mouse_move(ImNodes::GetNodeScreenRect(6).Min + ImVec2(6, 6));
    gui.frame();
    EXPECT_TRUE(has(text(), "Switch \"Switch\", node 6\n"
                            "--------------------------------\n"
                            "Port 7, address 02:00:00:00:00:07\n"
                            "TP4 9, pin 2, to A, port 2\n"));
}

TEST_F(Names, ThePickersOfferEveryOtherPortInTheWorld) {
    ASSERT_TRUE(a->node_name().rename("A"));
    inspect(1);
    open_picker(); // port 2's: the inspector shows no more
    EXPECT_EQ(offered(), (std::vector<std::string>{
                             "ff:ff:ff:ff:ff:ff (broadcast)", "A, port 3: 02:00:00:00:00:03",
                             "computer 4, port 5: 02:00:00:00:00:05", "switch 6, port 7: 02:00:00:00:00:07",
                             "switch 6, port 8: 02:00:00:00:00:08"}));
    gui.key(ImGuiKey_Escape, true);
    gui.frame();
    gui.key(ImGuiKey_Escape, false);
    gui.frame();
    const ImGuiWindow* inspector = ImGui::FindWindowByName("Inspect Node");
    gui.mouse_move(inspector->Rect().GetCenter());
    // Down, a notch at a time, until the second port's "To" shows whole (the computer's network
    // layer follows its ports).
    const ImGuiID first_to = gui.find("To", "Inspect Node")->id;
    const auto second_to_shown = [&] {
        for (const Harness::Item* to : gui.find_all("To", "Inspect Node"))
            if (to->id != first_to && inspector->InnerRect.Contains(to->rect)) return true;
        return false;
    };
    for (int notch = 0; notch < 40 && !second_to_shown(); ++notch) {
        gui.mouse_wheel(-1.0f);
        gui.frames(2);
    }
    open_picker(); // port 3's
    EXPECT_EQ(offered(), (std::vector<std::string>{
                             "ff:ff:ff:ff:ff:ff (broadcast)", "A, port 2: 02:00:00:00:00:02",
                             "computer 4, port 5: 02:00:00:00:00:05", "switch 6, port 7: 02:00:00:00:00:07",
                             "switch 6, port 8: 02:00:00:00:00:08"}));
    ASSERT_TRUE(gui.click("computer 4, port 5: 02:00:00:00:00:05"));
    EXPECT_TRUE(has(text(), "{ 02:00:00:00:00:05 } To"));
}

// Once a port has an IPv4 address, the node's body shows the first such address under its name,
// the tooltip shows it under its port, and the destination fields' pickers offer it by name.
TEST_F(Names, AddressedPortsShowInTheBodyTheTooltipAndTheDestinationPickers) {
    ASSERT_TRUE(a->node_name().rename("A"));
    const auto address = [](std::uint32_t value, int length) {
        return Network::Port_address{{value}, length};
    };
    EXPECT_TRUE(has(text(), "Node\n[ Add port ]\nA\nOutput port\n")) << "no address, no line";

    // Port 3 first: the body shows the first port, in order of creation, that has an address.
    ASSERT_EQ(a->network().host().set_address(a->port(3)->interface(), address(0x0A000103, 24)),
              Network::Refusal::none);
    EXPECT_TRUE(has(text(), "Node\n[ Add port ]\nA\n10.0.1.3\nOutput port\n")) << text();
    ASSERT_EQ(a->network().host().set_address(a->port(2)->interface(), address(0x0A000001, 24)),
              Network::Refusal::none);
    ASSERT_EQ(b->network().host().set_address(b->port(5)->interface(), address(0x0A000002, 24)),
              Network::Refusal::none);
    std::string shown = text();
    EXPECT_TRUE(has(shown, "Node\n[ Add port ]\nA\n10.0.0.1\nOutput port\n")) << shown;
    EXPECT_TRUE(has(shown, "Node\n[ Add port ]\nPC 4\n10.0.0.2\nOutput port\n")) << shown;
    EXPECT_TRUE(has(shown, "Switch\n[ Add port ]\nSwitch 6\nSwitch port\n")) << shown;

    gui.mouse_move(ImNodes::GetNodeScreenRect(1).Min + ImVec2(6, 6));
    gui.frame();
    EXPECT_TRUE(has(text(), "Port 2, address 02:00:00:00:00:02\n"
                            "IPv4 address 10.0.0.1/24\n"
                            "TP4 9, pin 1, to switch 6, port 7\n"
                            "--------------------------------\n"
                            "Port 3, address 02:00:00:00:00:03\n"
                            "IPv4 address 10.0.1.3/24\n"
                            "not linked"))
        << text();
    gui.mouse_move(ImVec2(1, 1));

    // The ping's and the message's pickers: every addressed port, this computer's own included.
    inspect(4);
    // Each picker's arrow is the item after its field (a combo registers no label).
    const auto after = [&](const char* field) -> const Harness::Item* {
        const auto& items = gui.items();
        for (std::size_t i = 0; i + 1 < items.size(); ++i)
            if (items[i].label == field && items[i].window == "Inspect Node") return &items[i + 1];
        return nullptr;
    };
    for (const char* field : {"##ping_to", "##message_to"}) {
        SCOPED_TRACE(field);
        const ImGuiWindow* inspector = ImGui::FindWindowByName("Inspect Node");
        gui.mouse_move(inspector->Rect().GetCenter());
        const auto on_view = [&] {
            const Harness::Item* arrow = after(field);
            return arrow && inspector->InnerClipRect.Contains(arrow->rect);
        };
        for (int notch = 0; notch < 60 && !on_view(); ++notch) {
            gui.mouse_wheel(-1.0f);
            gui.frames(2);
        }
        const Harness::Item* arrow = after(field);
        ASSERT_TRUE(arrow);
        gui.click(arrow->rect.GetCenter());
        gui.frame();
        EXPECT_EQ(offered(), (std::vector<std::string>{"A, port 2: 10.0.0.1", "A, port 3: 10.0.1.3",
                                                       "computer 4, port 5: 10.0.0.2"}));
        ASSERT_TRUE(gui.click("A, port 3: 10.0.1.3"));
        EXPECT_TRUE(has(text(), "10.0.1.3")) << "written into the field";
    }
}
