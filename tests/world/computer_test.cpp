// Computers and their ports, through the world's windows.
#include "world/computer.h"

#include "gui/imnodes_internal.h"
#include "world/world.h"
#include "world/world_internal.h"

#include "gui_harness.h"

#include <gtest/gtest.h>

#include <iostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

using World::Internal::Entry;

namespace {
struct ComputerFixture : testing::Test {
    Harness::Gui gui{[] { World::draw_gui(); }};

    void SetUp() override {
        gui.frames(2);
        testing::internal::CaptureStdout();
        gui.click("Add Computer");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "id: 1\n");
        gui.frame();
    }

    // Presses the computer's "Add port"; returns the text of the press frame.
    std::string add_port(const std::string& expected_line) {
        const Harness::Item* button = gui.find("Add port", "World View");
        EXPECT_TRUE(button);
        if (!button) return {};
        testing::internal::CaptureStdout();
        std::string text = gui.click_text(button->rect.GetCenter());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), expected_line);
        return text;
    }
};

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}
} // namespace

TEST_F(ComputerFixture, NewComputerHasTitleButtonAndNoPorts) {
    EXPECT_EQ(World::Internal::entry_at(1), Entry::node);
    const std::string text = gui.frame_text();
    EXPECT_NE(text.find("Node"), std::string::npos) << text;
    EXPECT_EQ(count(text, "Output port"), 0u);
}

TEST_F(ComputerFixture, AddPortRegistersFirstAndDrawsThePinInTheSameFrame) {
    const std::string text = add_port("id: 2\n");
    EXPECT_EQ(World::Internal::entry_at(2), Entry::port);
    EXPECT_EQ(World::Internal::node_at(2),
              World::Internal::node_at(1)); // the port entry leads to its computer
    EXPECT_EQ(count(text, "Output port"), 1u) << text;
}

namespace {
// Notes, for every line written to std::cout, whether a node's title bar was open at the time.
struct TitleBarWitness : std::streambuf {
    std::vector<std::pair<std::string, bool>> lines;
    std::string line;
    int overflow(int c) override {
        if (c == '\n') {
            lines.emplace_back(line, (ImNodes::GetCurrentContext()->Scope & ImNodesScope_TitleBar) != 0);
            line.clear();
        } else if (c != EOF) {
            line += char(c);
        }
        return c;
    }
};
} // namespace

// "Add port" registers the port inside the title bar, right after the button, for computers and
// switches alike (they share the title bar).
TEST_F(ComputerFixture, AddPortRegistersThePortInsideTheTitleBar) {
    testing::internal::CaptureStdout();
    gui.click("Add Switch"); // 2, on top of the computer: dragged off it by its title
    testing::internal::GetCapturedStdout();
    gui.frame();
    const ImVec2 title = gui.find_all("Add port", "World View").back()->rect.Min - ImVec2(-2, 8);
    gui.drag(title, title + ImVec2(300, 0));
    for (const std::size_t node : {0, 1}) { // the computer's button, then the switch's
        TitleBarWitness witness;
        std::streambuf* const saved = std::cout.rdbuf(&witness);
        gui.click(gui.find_all("Add port", "World View").at(node)->rect.GetCenter());
        std::cout.rdbuf(saved);
        ASSERT_EQ(witness.lines.size(), 1u);
        EXPECT_EQ(witness.lines[0].first, "id: " + std::to_string(3 + node));
        EXPECT_TRUE(witness.lines[0].second) << "printed after the title bar ended";
        gui.frame();
    }
    EXPECT_EQ(World::Internal::node_at(3), World::Internal::node_at(1));
    EXPECT_EQ(World::Internal::node_at(4), World::Internal::node_at(2));
}

TEST_F(ComputerFixture, PortIdentifiersNeedNotBeConsecutive) {
    add_port("id: 2\n");
    gui.click("Test cable"); // ids 3 and 4; the new node lies on top of the computer
    gui.frame();
    // Drag the test cable away by its title line, above its "Add port" button.
    const Harness::Item* cable_button = gui.find_all("Add port", "World View").back();
    const ImVec2 title(cable_button->rect.Min.x + 2, cable_button->rect.Min.y - 8);
    gui.drag(title, ImVec2(title.x + 300, title.y + 200));
    gui.frame();
    add_port("id: 5\n");
    EXPECT_EQ(World::Internal::entry_at(5), Entry::port);
    EXPECT_EQ(World::Internal::node_at(5), World::Internal::node_at(1));
    const std::string text = gui.frame_text();
    EXPECT_EQ(count(text, "Output port"), 2u) << text;
}

TEST_F(ComputerFixture, InspectShowsItsLine) {
    World::set_inspect_node(1);
    const std::string text = gui.frame_text();
    EXPECT_NE(text.find("Inspecting a computer"), std::string::npos) << text;
    EXPECT_EQ(text.find("No node to inspect"), std::string::npos) << text;
}
