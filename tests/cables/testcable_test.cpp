// The test cable: identifiers, its "Add port" button, "My Window", inspection.
#include "cables/testcable.h"

#include "gui/imnodes.h"
#include "world/world.h"
#include "world/world_internal.h"

#include "gui_harness.h"

#include <gtest/gtest.h>

using World::Internal::Entry;

namespace {
// Members are built in the order they are declared, and the tests rely on it: the cable takes
// identifier 1, World::add_node() then returns 2 as its key, and the gui callback draws a cable
// that already exists.
struct TestCableFixture : testing::Test {
    std::shared_ptr<Cables::TestCable> cable = std::make_shared<Cables::TestCable>(World::generate_id());
    int key = World::add_node(cable);
    Harness::Gui gui{[this] {
        Harness::begin_full_window("Editor");
        ImNodes::BeginNodeEditor();
        cable->draw_node();
        ImNodes::EndNodeEditor();
        ImGui::End();
    }};
};
} // namespace

TEST_F(TestCableFixture, PlacedWithoutPortsAndNoWindow) {
    EXPECT_EQ(cable->node_id(), 1);
    EXPECT_EQ(key, 2);
    gui.frame();
    EXPECT_TRUE(cable->port_ids().empty());
    EXPECT_EQ(gui.find("My Window"), nullptr);
    const std::string text = gui.frame_text();
    EXPECT_NE(text.find("TestCable"), std::string::npos) << text;
    // The search for "TestCable" would also match inside "TestCable port", so this second search
    // is what shows that no pin is drawn yet.
    EXPECT_EQ(text.find("TestCable port"), std::string::npos) << text;
}

TEST_F(TestCableFixture, EachPressAddsOnePortDrawnInTheSameFrame) {
    gui.frames(2);
    for (int press = 1; press <= 3; ++press) {
        const Harness::Item* button = gui.find("Add port");
        ASSERT_TRUE(button);
        testing::internal::CaptureStdout();
        const std::string text = gui.click_text(button->rect.GetCenter());
        // The fixture has used up identifiers 1 and 2, so press 1 prints "id: 3" and press 3
        // prints "id: 5".
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "id: " + std::to_string(2 + press) + "\n");
        EXPECT_EQ(cable->port_ids().size(), size_t(press));
        EXPECT_EQ(World::Internal::entry_at(cable->port_ids().back()), Entry::port);
        // The new pin is drawn in the press frame, and "My Window" with it.
        size_t pins = 0;
        // Each search resumes one character past the last match, so every pin label counts exactly
        // once.
        for (size_t at = text.find("TestCable port"); at != std::string::npos;
             at = text.find("TestCable port", at + 1))
            ++pins;
        EXPECT_EQ(pins, size_t(press)) << text;
        EXPECT_EQ(gui.find_all("My Window").size(), 1u);
        gui.mouse_move(ImVec2(1, 1)); // away, so the next press starts fresh
        gui.frame();
    }
    EXPECT_EQ(cable->port_ids(), (std::vector<int>{3, 4, 5}));
}

TEST_F(TestCableFixture, InspectShowsOneLine) {
    // inspect() gets a Gui and a plain window of its own, with no node editor around it.
    Harness::Gui inspect([&] {
        ImGui::Begin("Inspect");
        cable->inspect();
        ImGui::End();
    });
    const std::string text = inspect.frame_text();
    EXPECT_NE(text.find("Inspecting a cable"), std::string::npos) << text;
}
