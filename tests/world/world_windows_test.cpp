// The world's windows, driven through the headless harness as a user would.
#include "cables/testcable.h"
#include "world/world.h"
#include "world/world_internal.h"

#include "gui_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using World::Internal::Entry;

namespace {
// Google Test builds a new fixture for each test, so each one gets its own harness. Its callback
// draws the world's windows on every frame.
struct WorldWindows : testing::Test {
    Harness::Gui gui{[] { World::draw_gui(); }};
    // Frames are drawn before the test body so that labels can be looked up straight away.
    void SetUp() override { gui.frames(2); }

    // Presses a button and returns what it printed.
    std::string press(const char* label) {
        testing::internal::CaptureStdout();
        // The result is stored and checked only after the capture has ended, so a failure message
        // is not swallowed into the returned text.
        const bool found = gui.click(label);
        std::string out = testing::internal::GetCapturedStdout();
        // A fatal assertion cannot be used in a function that returns a value, so a missing label
        // is reported and the test carries on.
        EXPECT_TRUE(found) << "no item labelled " << label;
        return out;
    }
};
} // namespace

TEST_F(WorldWindows, EmptyWorldShowsTheThreeWindowsAndNothingToInspect) {
    const std::string text = gui.frame_text();
    for (const char* title : {"Add Nodes", "World View", "Inspect Node"})
        EXPECT_TRUE(gui.find(title)) << title;
    EXPECT_EQ(gui.find("My Window"), nullptr);
    EXPECT_NE(text.find("No node to inspect"), std::string::npos) << text;
    EXPECT_NE(text.find("1.000"), std::string::npos) << text; // the slider, three decimals
    // Positions in the frame's text stand in for drawing order: the computers heading comes before
    // the cables heading.
    EXPECT_LT(text.find("Add Computers:"), text.find("Add Cables:"));
}

TEST_F(WorldWindows, AddComputerEntersComputerUnderItsOwnId) {
    // A single printed id means the computer's own id doubles as its table key, unlike a cable,
    // which gets a separate key.
    EXPECT_EQ(press("Add Computer"), "id: 1\n");
    EXPECT_EQ(World::Internal::entry_at(1), Entry::node);
    EXPECT_TRUE(gui.find("Add port", "World View"));
}

TEST_F(WorldWindows, NewComputerIsDrawnInThePressFrame) {
    const Harness::Item* button = gui.find("Add Computer");
    ASSERT_TRUE(button);
    testing::internal::CaptureStdout();
    // The text is that of the click itself, with no further frame requested, so a computer that
    // only appeared later would fail the check.
    const std::string text = gui.click_text(button->rect.GetCenter());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "id: 1\n");
    EXPECT_NE(text.find("Node"), std::string::npos) << text;
}

TEST_F(WorldWindows, PaletteIssuesIdentifiersInOrder) {
    // One press uses four ids: 1 for the cable, 2 and 3 for its ports, 4 for its node key.
    EXPECT_EQ(press("TP4"), "id: 1\nid: 2\nid: 3\nid: 4\n");
    EXPECT_EQ(World::Internal::entry_at(1), Entry::none); // the cable's own id is not a key
    EXPECT_EQ(World::Internal::entry_at(2), Entry::port);
    EXPECT_EQ(World::Internal::entry_at(3), Entry::port);
    EXPECT_EQ(World::Internal::entry_at(4), Entry::node);

    // A test cable starts without ports, so it takes just two ids, its own and its key.
    EXPECT_EQ(press("Test cable"), "id: 5\nid: 6\n");
    EXPECT_EQ(World::Internal::entry_at(5), Entry::none);
    EXPECT_EQ(World::Internal::entry_at(6), Entry::node);

    testing::internal::CaptureStdout();
    gui.frames(3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ""); // no press, no identifier
}

struct TypedSpeed {
    const char* name;
    const char* typed;
    float stored;
};

class WorldSpeed : public testing::TestWithParam<TypedSpeed> {};

TEST_P(WorldSpeed, TypedValueIsStoredAsTheTickClockCanUseIt) {
    // This suite does not derive from the fixture above, so it sets up its own harness and first
    // frames.
    Harness::Gui gui([] { World::draw_gui(); });
    gui.frames(2);
    ASSERT_TRUE(gui.type_into("Simulation Speed", GetParam().typed));
    gui.frames(2);
    const float speed = World::simulation_speed();
    // Exact comparison also works for infinity, while a stored NaN would fail because it equals
    // nothing.
    EXPECT_EQ(speed, GetParam().stored) << "typed " << GetParam().typed;
    // Negative zero compares equal to zero, so the sign bit has to be tested separately for the
    // "-0" case.
    EXPECT_FALSE(std::signbit(speed));
}

// clang-format off: one case a line
INSTANTIATE_TEST_SUITE_P(
    Values, WorldSpeed,
    testing::Values(TypedSpeed{"InRange", "2.5", 2.5f}, TypedSpeed{"AboveSliderKept", "7", 7.0f},
                    TypedSpeed{"HugeKept", "1e30", 1e30f}, TypedSpeed{"InfinityKept", "inf", INFINITY},
                    TypedSpeed{"NegativeIsZero", "-1", 0.0f}, TypedSpeed{"NegativeZeroIsZero", "-0", 0.0f},
                    TypedSpeed{"NanIsZero", "nan", 0.0f}, TypedSpeed{"TextLeavesItUnchanged", "fast", 1.0f}),
    [](const testing::TestParamInfo<TypedSpeed>& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(WorldWindows, MyWindowShowsOnceWhileAnyTestCableHasAPort) {
    // The two presses use ids 1 to 4, leaving the cables under keys 2 and 4 and making 5 the next
    // id.
    press("Test cable");
    press("Test cable");
    gui.frame();
    EXPECT_EQ(gui.find("My Window"), nullptr);
    // Both test cables sit at the origin; each press goes to the one on top.
    for (int i = 0; i < 3; ++i) {
        testing::internal::CaptureStdout();
        // Both cables show a button with this label, so the click goes by position, using the last
        // match.
        gui.click(gui.find_all("Add port", "World View").back()->rect.GetCenter());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "id: " + std::to_string(5 + i) + "\n");
        // The count stays at one as the ports grow from one to three, so the window is not
        // repeated per port.
        EXPECT_EQ(gui.find_all("My Window").size(), 1u);
    }
    auto cable = [](int key) {
        // The cast gives null if the key leads to some other kind of node.
        return std::dynamic_pointer_cast<Cables::TestCable>(World::Internal::node_at(key));
    };
    EXPECT_EQ(cable(4)->port_ids(), (std::vector<int>{5, 6, 7})); // placed last, so on top
    EXPECT_TRUE(cable(2)->port_ids().empty());
}
