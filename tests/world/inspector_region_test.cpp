// "Inspect Node" while the world ticks, headless: its controls stay where they are as ARP entries
// come and go and a capture starts, counts and stops; the wheel over a list scrolls the list to its
// end, then the inspector.
#include "OSI/network/arp_cache.h"
#include "world/computer.h"
#include "world/router.h"
#include "world/world.h"

#include "gui_harness.h"
#include "network.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
ImGuiWindow* inspector() {
    return ImGui::FindWindowByName("Inspect Node");
}

// The child window of the inspector whose name holds `id`.
ImGuiWindow* region_of(const char* id) {
    for (ImGuiWindow* window : GImGui->Windows)
        if (window->RootWindow == inspector() && window != inspector() && std::strstr(window->Name, id))
            return window;
    return nullptr;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
} // namespace

//-----------------------------------------------------------------------------
// Controls that stay still
//-----------------------------------------------------------------------------
// A (ports 2, 3) and B on a TP4 in 10.0.0.0/24, A and router R on another in 10.0.1.0/24; A
// inspected, in a scratch directory for its captures.

namespace {
struct StillInspector : testing::Test {
    Harness::Scratch_dir dir{Harness::Scratch_dir::enter};
    // Taller than the network helper's: A's two ports with their addresses fit in view.
    Harness::Gui gui{[] { World::draw_gui(); }, ImVec2(1280, 3600)};
    Harness::Network net{gui};
    std::shared_ptr<Computer> a, b;
    std::shared_ptr<Router> r;

    struct Control {
        std::string label;
        ImRect rect;
        bool operator==(const Control& o) const {
            return label == o.label && rect.Min == o.rect.Min && rect.Max == o.rect.Max;
        }
    };
    std::vector<Control> before;

    void SetUp() override {
        testing::internal::CaptureStdout();
        a = net.computer(2);
        b = net.computer(1);
        r = net.router(2);
        net.cable(a->port_ids()[0], b->port_ids()[0]);
        net.cable(a->port_ids()[1], r->port_ids()[0]);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(net.set_address(*b, "10.0.0.2/24"));
        ASSERT_TRUE(net.set_address(*r, "10.0.1.254/24"));
        ASSERT_TRUE(net.set_address(*a, "10.0.0.1/24"));
        ASSERT_TRUE(net.set_address(*a, "10.0.1.1/24", 1));
        gui.frames(3); // what a list holds shows in its size a frame later
        before = controls();
        ASSERT_GT(before.size(), 20u);
    }

    // Every labelled item of the inspector in view, in drawing order, where it stands.
    std::vector<Control> controls() const {
        std::vector<Control> found;
        for (const Harness::Item& item : gui.items())
            if (item.window == "Inspect Node" && !item.label.empty() && item.label != "Inspect Node")
                found.push_back({item.label, item.rect});
        return found;
    }

    // `ticks` ticks, a frame after every `every` of them, each frame's controls where they were.
    void run_expecting_still(long ticks, long every, const char* what) {
        for (long t = 0; t < ticks; t += every) {
            for (long i = 0; i < every; ++i) World::step();
            gui.frame();
            const std::vector<Control> now = controls();
            ASSERT_EQ(now.size(), before.size()) << what << ", tick " << World::tick_count();
            for (std::size_t i = 0; i < now.size(); ++i)
                ASSERT_EQ(now[i], before[i])
                    << "\"" << now[i].label << "\" moved " << what << ", tick " << World::tick_count()
                    << ": from y=" << before[i].rect.Min.y << " to y=" << now[i].rect.Min.y;
        }
    }
};
} // namespace

TEST_F(StillInspector, ArpEntriesComeAndGoAndNothingMoves) {
    ASSERT_TRUE(net.ping(*a, "10.0.0.2"));
    gui.frames(2);
    before = controls(); // the ping's own lines are in
    run_expecting_still(20'000, 250, "while the ping runs");
    ASSERT_TRUE(has(gui.frame_text(), "ARP cache: 1 of 256 entries"));
    run_expecting_still(long(Network::Arp_cache::lifetime), 20'000, "while the entry ages");
    ASSERT_TRUE(has(gui.frame_text(), "ARP cache: 0 of 256 entries"));
}

// The router's ARP table stands above its port's capture.
TEST_F(StillInspector, ARoutersArpEntriesComeAndGoAndNothingMoves) {
    ASSERT_TRUE(net.ping(*a, "10.0.1.254"));
    net.inspect(*r);
    gui.frames(3);
    before = controls();
    ASSERT_TRUE(gui.find("Capture", "Inspect Node"));
    run_expecting_still(20'000, 250, "while the router answers");
    ASSERT_TRUE(has(gui.frame_text(), "ARP cache: 1 of 256 entries"));
    run_expecting_still(long(Network::Arp_cache::lifetime), 20'000, "while the entry ages");
    ASSERT_TRUE(has(gui.frame_text(), "ARP cache: 0 of 256 entries"));
}

TEST_F(StillInspector, ACaptureStartsCountsStopsAndIsRefusedAndNothingMoves) {
    const auto capture = [&] { return gui.find_all("Capture", "Inspect Node").front(); };
    gui.click(capture()->rect.GetCenter());
    gui.frame();
    ASSERT_TRUE(has(gui.frame_text(), "Capturing to port-2.pcapng: 0 frames"));
    gui.frame();         // a frame's text holds what lies out of view too
    before = controls(); // the first start made room for the status below the checkbox
    ASSERT_TRUE(net.ping(*a, "10.0.0.2"));
    run_expecting_still(20'000, 500, "while the capture counts");
    const std::string counted = gui.frame_text();
    ASSERT_TRUE(has(counted, "Capturing to port-2.pcapng: ") && !has(counted, ": 0 frames")) << counted;
    gui.click(capture()->rect.GetCenter());
    run_expecting_still(1, 1, "once the capture stopped");
    ASSERT_FALSE(has(gui.frame_text(), "Capturing to"));

    gui.fill(*gui.find("##capture file", "Inspect Node"), "no/such/directory/at/all/port-2.pcapng");
    gui.click(capture()->rect.GetCenter());
    ASSERT_TRUE(has(gui.frame_text(), "Cannot open no/such/directory/at/all/port-2.pcapng"));
    run_expecting_still(1, 1, "once the capture was refused");
}

//-----------------------------------------------------------------------------
// The wheel
//-----------------------------------------------------------------------------
// A (port 2) and B (port 5) on a TP4; B has sent A more bytes than the four lines of A's receive
// view show. The inspector, at its first-use size, is shorter than A's details.

namespace {
struct WheelOverARegion : testing::Test {
    Harness::Gui gui{[] { World::draw_gui(); }};
    Harness::Network net{gui};
    std::shared_ptr<Computer> a, b;
    ImGuiWindow* received = nullptr;

    void SetUp() override {
        testing::internal::CaptureStdout();
        a = net.computer(1);
        b = net.computer(1);
        net.cable(a->port_ids()[0], b->port_ids()[0]);
        testing::internal::GetCapturedStdout();
        std::string text;
        while (text.size() < 250) text += "0123456789 ";
        ASSERT_TRUE(
            b->port(b->port_ids()[0])
                ->interface()
                .line()
                .transmitter.queue({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
        for (int t = 0; t < 3000; ++t) World::step();
        World::set_inspect_node(a->node_id());
        gui.frames(4);
        received = region_of("##received");
        ASSERT_TRUE(received);
        ASSERT_GT(received->ScrollMax.y, 0.0f) << "the bytes fill more than the view";
        ASSERT_EQ(received->Scroll.y, received->ScrollMax.y) << "the view follows what arrives";
        ASSERT_GT(inspector()->ScrollMax.y, 0.0f);
        ASSERT_EQ(inspector()->Scroll.y, 0.0f);
        gui.mouse_move(received->Rect().GetCenter());
        gui.frame();
    }

    void wheel(float notches) {
        gui.mouse_wheel(notches);
        gui.frame();
    }
};
} // namespace

TEST_F(WheelOverARegion, ScrollsTheRegionToItsEndThenTheInspector) {
    wheel(1.0f);
    EXPECT_EQ(received->Scroll.y, 0.0f) << "up: the region first";
    EXPECT_EQ(inspector()->Scroll.y, 0.0f);
    wheel(-1.0f);
    EXPECT_EQ(received->Scroll.y, received->ScrollMax.y) << "down: back to the region's end";
    EXPECT_EQ(inspector()->Scroll.y, 0.0f);
    wheel(-1.0f);
    EXPECT_EQ(received->Scroll.y, received->ScrollMax.y);
    const float scrolled = inspector()->Scroll.y;
    EXPECT_GT(scrolled, 0.0f) << "at the region's end the wheel scrolls the inspector";
    wheel(-1.0f);
    EXPECT_GT(inspector()->Scroll.y, scrolled) << "and goes on with it";
}

TEST_F(WheelOverARegion, UpAtTheRegionsTopScrollsTheInspectorUp) {
    ImGui::SetScrollY(inspector(), 40.0f);
    gui.frame();
    gui.mouse_move(received->Rect().GetCenter());
    gui.frame();
    wheel(1.0f);
    EXPECT_EQ(received->Scroll.y, 0.0f) << "the region first";
    EXPECT_EQ(inspector()->Scroll.y, 40.0f);
    wheel(1.0f);
    EXPECT_EQ(received->Scroll.y, 0.0f);
    EXPECT_EQ(inspector()->Scroll.y, 0.0f) << "at the region's top the wheel scrolls the inspector";
}

// Once the wheel went on to the inspector it stays with it for that turn of the wheel; a new turn
// (after the mouse moved) over the region scrolls the region again.
TEST_F(WheelOverARegion, ANewTurnOfTheWheelBeginsWithTheRegionAgain) {
    wheel(-1.0f);
    ASSERT_GT(inspector()->Scroll.y, 0.0f);
    wheel(1.0f);
    EXPECT_EQ(inspector()->Scroll.y, 0.0f) << "the same turn: the inspector";
    EXPECT_EQ(received->Scroll.y, received->ScrollMax.y);
    gui.mouse_move(received->Rect().GetCenter() + ImVec2(0.0f, 10.0f));
    gui.frame();
    wheel(1.0f);
    EXPECT_EQ(received->Scroll.y, 0.0f) << "a new turn: the region";
}
