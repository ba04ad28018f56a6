// Unsaved changes: which of the user's actions are changes a saved network keeps, and how the
// window's title tells the file and its changes.
#include "gui/imnodes_internal.h"
#include "world/computer.h"
#include "world/document.h"
#include "world/router.h"
#include "world/world.h"

#include "gui_harness.h"
#include "network.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
// Checks which user actions set Document's unsaved flag and which title the window gets. The
// fixture builds a small network in a headless GUI, and two tables of actions run on it, one row
// after another on the same network, with Document::started_new() clearing the flag before each
// row. Rows of the first table must set the flag, rows of the second must leave it clear. The
// title test draws nothing and walks Document through a sequence of states, each row starting from
// what the row before left.
constexpr const char* program = "Dear ImGui SDL2+OpenGL3 example";

// Computer A (id 1, port 2) and a router (3, port 4) on TP4 5 (key 8), apart in the editor.
struct Changes : testing::Test {
    // Declared before `net`, which is constructed from it: members are built in order of
    // declaration.
    Harness::Gui gui{[] { World::draw_gui(); }, Harness::Network::tall_display};
    Harness::Network net{gui};
    std::shared_ptr<Computer> a;
    std::shared_ptr<Router> router;

    void SetUp() override {
        testing::internal::CaptureStdout();
        // Ids follow the order of creation, and the numbers used below (pin 7, nodes 1, 3 and 5)
        // rely on it; anything created earlier would shift them.
        a = net.computer(1);
        router = net.router(1);
        net.cable(2, 4);
        ImNodes::SetNodeGridSpacePos(1, ImVec2(0, 0));
        ImNodes::SetNodeGridSpacePos(3, ImVec2(0, 300));
        ImNodes::SetNodeGridSpacePos(5, ImVec2(300, 0));
        // Draws the nodes at their new places, so that the rectangles title_of() reads are up to
        // date.
        gui.frames(2);
        testing::internal::GetCapturedStdout();
        // Comes last, so that whatever the set-up itself marked as changed does not reach the
        // test.
        Document::started_new();
    }

    // The screen point of a node's title bar.
    ImVec2 title_of(int node_id) const {
        // Eight pixels below the top edge: a node whose top is at y = 100 is grabbed at y = 108,
        // above the controls inside it.
        const ImRect r = ImNodes::GetNodeScreenRect(node_id);
        return ImVec2(r.GetCenter().x, r.Min.y + 8.0f);
    }
    // Returns a reference, so ASSERT_TRUE, which needs a void function, cannot be used. A missing
    // field is recorded as a failure and an empty static item stands in, which avoids
    // dereferencing null.
    const Harness::Item& field(const char* label) {
        const Harness::Item* item = gui.find(label, "Inspect Node");
        EXPECT_TRUE(item) << label;
        static const Harness::Item none;
        return item ? *item : none;
    }
    // Return goes down in one frame and up in the next, so that ImGui sees both states and a later
    // call gets a fresh press.
    void enter(const char* label, const char* text) {
        gui.fill(field(label), text);
        gui.key(ImGuiKey_Enter, true);
        gui.frame();
        gui.key(ImGuiKey_Enter, false);
        gui.frame();
    }
};

struct Action {
    const char* what;
    std::function<void(Changes&)> act;
};

TEST_F(Changes, EveryEditASavedNetworkKeepsIsAnUnsavedChange) {
    const Action edits[] = {
        {"Add Computer", [](Changes& t) { ASSERT_TRUE(t.gui.click("Add Computer")); }},
        {"Add port", [](Changes& t) { ASSERT_TRUE(t.gui.click("Add port", "World View")); }},
        {"TP4", [](Changes& t) { ASSERT_TRUE(t.gui.click("TP4")); }},
        {"a link moved", [](Changes&) { World::add_link(2, 7); }}, // from pin 6 of TP4 5 to its pin 7
        {"a node dragged elsewhere",
         [](Changes& t) { t.gui.drag(t.title_of(1), t.title_of(1) + ImVec2(40, 30)); }},
        {"a name",
         [](Changes& t) {
             t.net.inspect(*t.a);
             t.enter("Name", "A");
         }},
        {"an address", [](Changes& t) { ASSERT_TRUE(t.net.set_address(*t.a, "10.0.1.2/24")); }},
        {"a gateway", [](Changes& t) { ASSERT_TRUE(t.net.set_gateway(*t.a, "10.0.1.1")); }},
        {"a route", [](Changes& t) { ASSERT_TRUE(t.net.add_route(*t.router, "10.0.3.0/24", "10.0.1.9")); }},
        {"a capture's file name",
         [](Changes& t) {
             t.net.inspect(*t.a);
             t.gui.fill(t.field("##capture file"), "a.pcapng");
         }},
    };
    // The address and the route need the router's port addressed first.
    ASSERT_TRUE(net.set_address(*router, "10.0.1.1/24"));
    // The edits pile up on one network. The check before each act shows the flag was really
    // cleared, so no row can pass on the change of an earlier one.
    for (const Action& edit : edits) {
        Document::started_new();
        ASSERT_FALSE(Document::unsaved()) << edit.what;
        // An ASSERT that fails inside the lambda leaves only the lambda; the loop goes on to the
        // check below.
        edit.act(*this);
        EXPECT_TRUE(Document::unsaved()) << edit.what << " is no change";
    }
}

TEST_F(Changes, WhatASavedNetworkDoesNotKeepIsNone) {
    // For the refused address, true from set_address() cannot mean that it was accepted, since 300
    // does not fit in an octet.
    const Action others[] = {
        {"ticks",
         [](Changes&) {
             for (int i = 0; i < 1000; ++i) World::step();
         }},
        {"inspecting a node", [](Changes& t) { t.gui.click(t.title_of(3)); }},
        {"a click on a node that stays", [](Changes& t) { t.gui.drag(t.title_of(1), t.title_of(1)); }},
        {"panning",
         [](Changes& t) {
             // 200 pixels below the title of the TP4, away from the other two nodes, so that the
             // drag moves the canvas and not a node.
             const ImVec2 empty = t.title_of(5) + ImVec2(0, 200);
             t.gui.drag(empty, empty + ImVec2(50, 50));
         }},
        {"the speed", [](Changes& t) { ASSERT_TRUE(t.gui.type_into("Simulation Speed", "2")); }},
        {"a name refused",
         [](Changes& t) {
             t.net.inspect(*t.a);
             t.enter("Name", "   ");
         }},
        {"an address refused", [](Changes& t) { ASSERT_TRUE(t.net.set_address(*t.a, "10.0.1.300/24")); }},
        {"a ping", [](Changes& t) { ASSERT_TRUE(t.net.ping(*t.a, "10.0.1.1")); }},
    };
    for (const Action& other : others) {
        Document::started_new();
        other.act(*this);
        gui.frames(2);
        EXPECT_FALSE(Document::unsaved()) << other.what << " counts as a change";
    }
}

//-----------------------------------------------------------------------------
// The window's title
//-----------------------------------------------------------------------------

TEST(Title, NamesTheFileAndMarksUnsavedChanges) {
    struct Case {
        const char* what;
        std::function<void()> then;
        const char* title;
        const char* name;
    };
    // The order matters: "then changed" shows network.netsandbox only because the row before
    // opened it. The first row does nothing and so needs a new, unchanged document. That state
    // alone gives the bare program name; otherwise it is name, star if changed, then program.
    const Case cases[] = {
        {"at start", [] {}, program, "Untitled"},
        {"a new network changed", [] { World::note_change(); }, "Untitled* - Dear ImGui SDL2+OpenGL3 example",
         "Untitled"},
        {"opened", [] { Document::opened("/tmp/lessons/network.netsandbox"); },
         "network.netsandbox - Dear ImGui SDL2+OpenGL3 example", "network.netsandbox"},
        {"then changed", [] { World::note_change(); },
         "network.netsandbox* - Dear ImGui SDL2+OpenGL3 example", "network.netsandbox"},
        {"saved elsewhere", [] { Document::saved("/tmp/b.netsandbox"); },
         "b.netsandbox - Dear ImGui SDL2+OpenGL3 example", "b.netsandbox"},
        {"an example's copy", [] { Document::opened_copy("two-networks.netsandbox"); },
         "two-networks.netsandbox - Dear ImGui SDL2+OpenGL3 example", "two-networks.netsandbox"},
        {"new", [] { Document::started_new(); }, program, "Untitled"},
    };
    for (const Case& c : cases) {
        c.then();
        EXPECT_EQ(Document::window_title(program), c.title) << c.what;
        EXPECT_EQ(Document::name(), c.name) << c.what;
    }
    // Opened again because the last row went back to a new document.
    Document::opened_copy("two-networks.netsandbox");
    EXPECT_EQ(Document::path(), "") << "an example's copy has no file of its own";
}
} // namespace
