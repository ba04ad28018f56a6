// The twisted-pair cable: its identifiers, its two ports, its drawing contract and its ticks.
#include "cables/TP4.h"

#include "gui/imnodes.h"
#include "gui/imnodes_internal.h"
#include "world/world.h"
#include "world/world_internal.h"

#include "gui_harness.h"

#include <gtest/gtest.h>

#include <unistd.h>

using World::Internal::Entry;

namespace {
// What the palette does for a "TP4" press.
std::shared_ptr<Cables::TP4> place_tp4() {
    auto cable = std::make_shared<Cables::TP4>(World::generate_id());
    cable->init_ports();
    World::add_node(cable);
    return cable;
}

void draw_in_editor(Node& node) {
    Harness::Gui gui([&] {
        Harness::begin_full_window("Editor");
        ImNodes::BeginNodeEditor();
        node.draw_node();
        ImNodes::EndNodeEditor();
        ImGui::End();
    });
    gui.frame();
}
} // namespace

TEST(TP4, FirstCableTakesFourConsecutiveIdentifiers) {
    testing::internal::CaptureStdout();
    auto cable = place_tp4();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "id: 1\nid: 2\nid: 3\nid: 4\n");
    EXPECT_EQ(cable->node_id(), 1);
    EXPECT_EQ(cable->port_ids(), (std::vector<int>{2, 3}));
    EXPECT_EQ(World::Internal::entry_at(2), Entry::port);
    EXPECT_EQ(World::Internal::node_at(2), cable);
    EXPECT_EQ(World::Internal::entry_at(4), Entry::node);
    EXPECT_EQ(World::Internal::key_of_node(1), 0) << "not drawn yet";
}

TEST(TP4, StepsSurviveLongRunsWithLinksMadeAndReplaced) {
    auto a = place_tp4(), b = place_tp4();
    const int a0 = a->port_ids()[0], a1 = a->port_ids()[1], b0 = b->port_ids()[0];
    for (int tick = 1; tick <= 5000; ++tick) {
        switch (tick % 1000) {
        case 100:
            World::add_link(100, a0);
            break; // an output pin that is no computer's port
        case 300:
            World::add_link(101, a0);
            break; // the link into a0 moves
        case 500:
            World::add_link(101, b0);
            break; // 101 now drives b0, a0 is free again
        case 700:
            World::add_link(102, a1);
            break;
        }
        World::step();
    }
    // 5000 ticks bring every ring back to position 0; an idle line sums to 0.
    for (const auto* cable : {a.get(), b.get()})
        for (const Conductor& c : cable->conductor) {
            EXPECT_EQ(c.history_index(), 0);
            for (float sample : c.history()) ASSERT_EQ(sample, 0.0f);
        }
}

TEST(TP4, DrawsTitleBarThenTwoInputPinsAndThePlaceholder) {
    auto cable = place_tp4();
    std::string text;
    Harness::Gui gui([&] {
        Harness::begin_full_window("Editor");
        ImNodes::BeginNodeEditor();
        cable->draw_node();
        ImNodes::EndNodeEditor();
        ImGui::End();
    });
    gui.frame();
    text = gui.frame_text();
    const auto title = text.find("TP4"), first = text.find("RJ45"), second = text.find("RJ45", first + 1);
    EXPECT_NE(title, std::string::npos) << text;
    EXPECT_LT(title, first);
    EXPECT_NE(second, std::string::npos) << text;
    EXPECT_EQ(ImNodes::GetLastNodeId(), cable->node_id());

    // Pin 1 on the left edge, pin 2 and the placeholder on the right; all but the placeholder
    // input pins, and the placeholder below pin 2.
    gui.frame();
    const ImNodesContext& ctx = *ImNodes::GetCurrentContext();
    const ImRect node = ImNodes::GetNodeScreenRect(cable->node_id());
    ASSERT_EQ(ctx.Pins.Size, 3);
    const ImNodesPin &pin_1 = ctx.Pins[0], &pin_2 = ctx.Pins[1], &placeholder = ctx.Pins[2];
    EXPECT_EQ(pin_1.Id, cable->port_ids()[0]);
    EXPECT_EQ(pin_2.Id, cable->port_ids()[1]);
    EXPECT_FALSE(pin_1.Output || pin_2.Output);
    EXPECT_EQ(pin_1.Pos.x, node.Min.x);
    EXPECT_EQ(pin_2.Pos.x, node.Max.x);
    EXPECT_EQ(placeholder.Id, 0);
    EXPECT_EQ(placeholder.Pos.x, node.Max.x);
    EXPECT_GT(placeholder.Pos.y, pin_2.Pos.y);
}

TEST(TP4DeathTest, DrawingWithoutPortsAsserts) {
    Cables::TP4 cable(7);
    EXPECT_DEATH(draw_in_editor(cable), "ports.size\\(\\) == 2");
}

TEST(TP4DeathTest, ThirdPortAssertsAfterItsIdentifierWasIssued) {
    auto cable = place_tp4(); // ids 1 to 4
    EXPECT_DEATH(
        {
            dup2(2, 1); // let the death test see the id line next to the report
            cable->init_ports();
        },
        "id: 5(.|\n)*ports.size\\(\\) <= 2");
}

TEST(TP4DeathTest, PortsNeedASharedOwner) {
    Cables::TP4 cable(7);
    EXPECT_THROW(cable.init_ports(), std::bad_weak_ptr);
}

TEST(TP4DeathTest, SecondStepWithoutPortsBreaksTheConductorContract) {
    Cables::TP4 cable(7); // no ports: nothing sets the conductors' voltages
    cable.step();
    EXPECT_DEATH(cable.step(), "Did not set the voltage on all conductor ports");
}
