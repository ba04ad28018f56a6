// Where the world's windows open, and how a damaged or lost layout comes back, headless.
#include "OSI/datalink/frame.h"
#include "OSI/physical/unipolar.h"
#include "world/computer.h"
#include "world/switch.h"
#include "world/window_layout.h"
#include "world/world.h"

#include "gui_harness.h"
#include "network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

using Window_layout::Window;

// Readable failures; internal, since another test file prints ImVec2 its own way.
static void PrintTo(const ImVec2& v, std::ostream* os) {
    *os << "(" << v.x << "," << v.y << ")";
}

namespace {
ImGuiWindow* window_of(Window window) {
    return ImGui::FindWindowByName(Window_layout::title(window));
}

ImRect rect_of(const ImGuiWindow& window) {
    return ImRect(window.Pos, window.Pos + window.SizeFull);
}

ImRect first_use_rect(Window window) {
    const Window_layout::Rect rect = Window_layout::first_use(window);
    return ImRect(rect.pos, rect.pos + rect.size);
}

// ImGui truncates what SetNextWindowPos and SetNextWindowSize give it to whole pixels.
void expect_at_first_use(Window window) {
    const ImGuiWindow* shown = window_of(window);
    ASSERT_TRUE(shown) << Window_layout::title(window);
    const ImRect expected = first_use_rect(window);
    EXPECT_EQ(shown->Pos, ImTrunc(expected.Min)) << Window_layout::title(window);
    EXPECT_EQ(shown->SizeFull, ImTrunc(expected.GetSize())) << Window_layout::title(window);
}

// What `window` shows of its items lies inside it, left to right, labels included; every table
// header fits its column; and neither the window's contents nor those of the lists in it are wider
// than it. (ImGui rounds a text's width up to the next pixel: a wrapped line that fills its width
// may measure one pixel more.)
void expect_whole(const Harness::Gui& gui, const ImGuiWindow& window) {
    const float left = window.InnerRect.Min.x, right = window.InnerRect.Max.x;
    for (const Harness::Item& item : gui.items()) {
        if (item.window != window.Name || item.label.empty() || item.label == window.Name) continue;
        EXPECT_TRUE(item.rect.Min.x >= left && item.rect.Max.x <= right)
            << "\"" << item.label << "\" is cut off";
    }
    ImGuiContext& g = *GImGui;
    for (int i = 0; i < g.Tables.GetMapSize(); ++i) {
        const ImGuiTable* table = g.Tables.TryGetMapData(i);
        if (!table || table->LastFrameActive != g.FrameCount || table->OuterWindow->RootWindow != &window)
            continue;
        for (int c = 0; c < table->ColumnsCount; ++c)
            EXPECT_LE(table->Columns[c].ContentMaxXHeadersIdeal, table->Columns[c].MaxX)
                << "the header of column " << c << " is cut short";
    }
    for (const ImGuiWindow* shown : GImGui->Windows) {
        if (shown->RootWindow != &window || !shown->WasActive) continue;
        const float room = shown->InnerRect.GetWidth() - shown->WindowPadding.x * 2.0f;
        EXPECT_LE(shown->ContentSize.x, room + 1.0f) << shown->Name;
    }
}

// A test cable with a port brings up "My Window".
void add_test_cable_with_port(Harness::Gui& gui) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(gui.click("Test cable"));
    ASSERT_TRUE(gui.click("Add port", "World View"));
    testing::internal::GetCapturedStdout();
    gui.frame();
    ASSERT_TRUE(window_of(Window::my_window) && window_of(Window::my_window)->WasActive);
}
} // namespace

//-----------------------------------------------------------------------------
// First use
//-----------------------------------------------------------------------------

class FirstUse : public testing::TestWithParam<float> {
protected:
    // The program's window at this DPI scale, styled as the program styles it.
    Harness::Gui gui{[] { World::draw_gui(); }, ImVec2(1280, 720) * GetParam()};
    void SetUp() override {
        ImGuiStyle& style = gui.context()->Style;
        style.ScaleAllSizes(GetParam());
        style.FontScaleDpi = GetParam();
        gui.frames(2);
    }
};

TEST_P(FirstUse, EveryWindowOpensAtItsOwnPlaceAndNoneCoversAnother) {
    add_test_cable_with_port(gui);
    for (const Window window : Window_layout::all_windows) expect_at_first_use(window);
    for (const Window a : Window_layout::all_windows)
        for (const Window b : Window_layout::all_windows)
            if (a < b) {
                EXPECT_FALSE(rect_of(*window_of(a)).Overlaps(rect_of(*window_of(b))))
                    << Window_layout::title(a) << " covers " << Window_layout::title(b);
            }
}

// Every widget lies inside its window, and no window's contents outgrow it: a label cut off at
// the right edge would widen its window's contents beyond the window.
TEST_P(FirstUse, EveryLabelIsWhole) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(gui.click("Add Computer"));
    testing::internal::GetCapturedStdout();
    World::set_inspect_node(1);
    add_test_cable_with_port(gui);
    for (const Window window : Window_layout::all_windows) {
        const ImGuiWindow& shown = *window_of(window);
        const ImRect inner = shown.InnerRect;
        for (const Harness::Item& item : gui.items()) {
            // Labelled widgets; the title bar's and borders' items carry no label or the title.
            if (item.window != shown.Name || item.label.empty() || item.label == shown.Name) continue;
            EXPECT_TRUE(inner.Contains(item.rect)) << shown.Name << ": \"" << item.label << "\" is cut off";
        }
        const ImVec2 room = inner.GetSize() - shown.WindowPadding * 2.0f;
        EXPECT_LE(shown.ContentSize.x, room.x) << shown.Name;
        EXPECT_LE(shown.ContentSize.y, room.y) << shown.Name;
    }
}

// Every field, message and table a port's inspector has, at their longest: names of 32 bytes,
// a frame of 255 bytes listed, an address table, the error of a "To" that is no address. Lines
// wrap within the inspector (and within its lists), each field keeps its label beside it, and
// every table header fits its column.
TEST_P(FirstUse, TheInspectorReadsWholeWithEveryField) {
    testing::internal::CaptureStdout();
    Harness::Network net(gui);
    // A (1; ports 2, 3) and B (4; port 5) on switch 6 (ports 7, 8), through TP4s 9 (key 12) and 13.
    auto a = net.computer(2), b = net.computer(1);
    auto hub = net.switch_node(2);
    net.cable(2, 7);
    net.cable(5, 8);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(a->node_name().rename(std::string(Node_name::max_bytes, 'W')));
    ASSERT_TRUE(hub->node_name().rename(std::string(Node_name::max_bytes, 'M')));
    const std::string payload(Port_inspector::Frames_section::payload_field_bytes,
                              'W'); // as much as "Payload" takes
    ASSERT_TRUE(a->port(2)->send_frame(
        Datalink::port_address(5), {reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()}));
    for (int t = 0; t < 2 * 300 * Unipolar::frame_bits; ++t) World::step();
    ASSERT_EQ(b->port(5)->station().accepted(), 1u);

    World::set_inspect_node(1);
    gui.frames(2);
    const Harness::Item* to = gui.find("To", "Inspect Node");
    ASSERT_TRUE(to);
    gui.click(to->rect.GetCenter());
    gui.type("hello");
    gui.frame();
    ASSERT_TRUE(gui.click("Send frame", "Inspect Node")); // "To" is no address: the error shows
    ASSERT_NE(gui.frame_text().find("is no address"), std::string::npos);

    ImGuiWindow& inspector = *window_of(Window::inspect_node);
    for (const int key : {1, 4, 6, 12}) {
        SCOPED_TRACE("inspecting " + std::to_string(key));
        World::set_inspect_node(key);
        ImGui::SetScrollY(&inspector, 0.0f);
        gui.frames(3); // what a list holds shows in its size a frame later, and its scroll bar then
        // Page by page, from the top to the end.
        for (float scroll = 0.0f;;
             scroll = std::min(scroll + inspector.InnerRect.GetHeight() * 0.5f, inspector.ScrollMax.y)) {
            SCOPED_TRACE("scrolled to " + std::to_string(int(scroll)));
            ImGui::SetScrollY(&inspector, scroll);
            gui.frames(3);
            expect_whole(gui, inspector);
            if (scroll >= inspector.ScrollMax.y) break;
        }
    }
}

// "My Window" once stood at ImGui's default place, over the right end of "Add Computer", and took
// its clicks.
TEST_P(FirstUse, MyWindowLeavesAddComputerItsClicks) {
    add_test_cable_with_port(gui);
    const Harness::Item* button = gui.find("Add Computer", "Add Nodes");
    ASSERT_TRUE(button);
    testing::internal::CaptureStdout();
    gui.click(ImVec2(button->rect.Max.x - 2.0f, button->rect.GetCenter().y));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "id: 4\n");
}

INSTANTIATE_TEST_SUITE_P(Scale, FirstUse, testing::Values(1.0f, 2.0f),
                         [](const testing::TestParamInfo<float>& info) {
                             return "x" + std::to_string(int(info.param));
                         });

//-----------------------------------------------------------------------------
// A layout file as loaded
//-----------------------------------------------------------------------------

namespace {
struct SavedCase {
    const char* name;
    const char* add_nodes; // the section's lines, nullptr for none
    bool kept;             // else back at its first-use place and size
};

// The other two windows' sections, sane and unlike their first use, must be kept as they are.
constexpr const char* sane_others = "[Window][World View]\nPos=420,30\nSize=820,640\nCollapsed=0\n\n"
                                    "[Window][Inspect Node]\nPos=30,330\nSize=350,300\nCollapsed=1\n\n";
} // namespace

class SavedLayout : public testing::TestWithParam<SavedCase> {};

TEST_P(SavedLayout, UnusableWindowGoesBackToFirstUseOthersAreKept) {
    Harness::Gui gui([] { World::draw_gui(); });
    std::string ini = sane_others;
    if (GetParam().add_nodes) ini += std::string("[Window][Add Nodes]\n") + GetParam().add_nodes + "\n";
    ImGui::LoadIniSettingsFromMemory(ini.c_str(), ini.size());
    gui.frames(3);

    const ImGuiWindow* add_nodes = window_of(Window::add_nodes);
    ASSERT_TRUE(add_nodes);
    if (GetParam().kept) {
        EXPECT_EQ(add_nodes->Pos, ImVec2(1100, 100));
        EXPECT_EQ(add_nodes->SizeFull, ImVec2(340, 220));
    } else {
        expect_at_first_use(Window::add_nodes);
    }
    const ImGuiWindow* world_view = window_of(Window::world_view);
    EXPECT_EQ(world_view->Pos, ImVec2(420, 30));
    EXPECT_EQ(world_view->SizeFull, ImVec2(820, 640));
    EXPECT_FALSE(world_view->Collapsed);
    const ImGuiWindow* inspect_node = window_of(Window::inspect_node);
    EXPECT_EQ(inspect_node->Pos, ImVec2(30, 330));
    EXPECT_EQ(inspect_node->SizeFull, ImVec2(350, 300));
    EXPECT_TRUE(inspect_node->Collapsed);

    // What the program would write on exit says the same.
    const std::string saved = ImGui::SaveIniSettingsToMemory();
    const std::string section = "[Window][Add Nodes]\nPos=" + std::to_string(int(add_nodes->Pos.x)) + "," +
                                std::to_string(int(add_nodes->Pos.y)) +
                                "\nSize=" + std::to_string(int(add_nodes->SizeFull.x)) + "," +
                                std::to_string(int(add_nodes->SizeFull.y)) + "\n";
    EXPECT_NE(saved.find(section), std::string::npos) << saved;
}

// At 1280x720 with the default style: title bar 19 px, a text line 17 px, an em 13 px.
// clang-format off: one case a line
INSTANTIATE_TEST_SUITE_P(
    Cases, SavedLayout,
    testing::Values(SavedCase{"PartlyOffScreenTitleBarReachable", "Pos=1100,100\nSize=340,220\nCollapsed=0",
                              true},
                    SavedCase{"Absent", nullptr, false},
                    SavedCase{"FarOff", "Pos=99999,99999\nSize=340,220", false},
                    SavedCase{"FarOffNegative", "Pos=-30000,-30000\nSize=340,220", false},
                    SavedCase{"SizeNotANumber", "Pos=1100,100\nSize=nan,inf", false},
                    SavedCase{"SizeMissing", "Pos=1100,100", false},
                    SavedCase{"SizeOnePixel", "Pos=1100,100\nSize=1,1", false},
                    SavedCase{"SizeNegative", "Pos=1100,100\nSize=-340,-220", false},
                    SavedCase{"TitleBarOnly", "Pos=100,100\nSize=340,40", false},
                    SavedCase{"TooNarrow", "Pos=100,100\nSize=60,220", false},
                    SavedCase{"Huge", "Pos=0,0\nSize=30000,30000", false},
                    SavedCase{"MostlyOffTheRight", "Pos=1180,100\nSize=340,220", false},
                    SavedCase{"TitleBarAboveTheTop", "Pos=100,-18\nSize=340,220", false},
                    SavedCase{"TitleBarBelowTheBottom", "Pos=100,710\nSize=340,220", false},
                    SavedCase{"CorruptLines", "Pos=left,top\nSize=,\nCollapsed=maybe", false}),
    [](const testing::TestParamInfo<SavedCase>& info) { return std::string(info.param.name); });
// clang-format on

#ifdef IMGUI_HAS_VIEWPORT
//-----------------------------------------------------------------------------
// A window in a viewport of its own, as loaded (docking branch)
//-----------------------------------------------------------------------------
// Such a window is measured against the monitors, not the main window: here two side by side, the
// main window filling the first. Its Pos counts from its ViewportPos. (The harness has no platform
// windows, so ImGui pulls a kept window back into the main window: its size tells it was kept.)

namespace {
struct OwnViewportCase {
    const char* name;
    const char* add_nodes; // the section's lines, Size=340,220 besides
    bool kept;             // else back at its first-use place and size
};

void add_monitor(ImVec2 pos, ImVec2 size) {
    ImGuiPlatformMonitor monitor;
    monitor.MainPos = monitor.WorkPos = pos;
    monitor.MainSize = monitor.WorkSize = size;
    ImGui::GetPlatformIO().Monitors.push_back(monitor);
}
} // namespace

class SavedOwnViewport : public testing::TestWithParam<OwnViewportCase> {};

TEST_P(SavedOwnViewport, WindowOffEveryMonitorGoesBackToFirstUse) {
    Harness::Gui gui([] { World::draw_gui(); });
    add_monitor(ImVec2(0, 0), ImVec2(1280, 720));
    add_monitor(ImVec2(1280, 0), ImVec2(1920, 1080));
    const std::string ini = std::string("[Window][Add Nodes]\nViewportId=0x0BADF00D\n") +
                            GetParam().add_nodes + "\nSize=340,220\n";
    ImGui::LoadIniSettingsFromMemory(ini.c_str(), ini.size());
    gui.frames(3);

    if (GetParam().kept) {
        ASSERT_TRUE(window_of(Window::add_nodes));
        EXPECT_EQ(window_of(Window::add_nodes)->SizeFull, ImVec2(340, 220));
    } else {
        expect_at_first_use(Window::add_nodes);
    }
}

// clang-format off: one case a line
INSTANTIATE_TEST_SUITE_P(
    Cases, SavedOwnViewport,
    testing::Values(OwnViewportCase{"OnTheSecondMonitor", "ViewportPos=2000,500", true},
                    OwnViewportCase{"OnTheFirstMonitor", "ViewportPos=100,100", true},
                    OwnViewportCase{"PosBringsItOntoTheSecond", "ViewportPos=3300,100\nPos=-1800,20", true},
                    OwnViewportCase{"PosTakesItOffTheSecond", "ViewportPos=1500,100\nPos=3000,0", false},
                    OwnViewportCase{"OffEveryMonitor", "ViewportPos=30000,30000", false},
                    OwnViewportCase{"BelowTheFirstBesideTheSecond", "ViewportPos=900,800", false},
                    OwnViewportCase{"TitleBarAboveTheSecond", "ViewportPos=2000,-18", false}),
    [](const testing::TestParamInfo<OwnViewportCase>& info) { return std::string(info.param.name); });
// clang-format on
#endif

//-----------------------------------------------------------------------------
// While the program runs
//-----------------------------------------------------------------------------

namespace {
struct WhileRunning : testing::Test {
    Harness::Gui gui{[] { World::draw_gui(); }};
    void SetUp() override { gui.frames(2); }
    ImVec2 title_bar_of(Window window) {
        const ImGuiWindow& shown = *window_of(window);
        return ImVec2(shown.Pos.x + 40.0f, shown.Pos.y + shown.TitleBarHeight * 0.5f);
    }
};
} // namespace

// ImGui pushes every window to (-18,-18) in a main window of 1x1; once the main window is back,
// the windows are back at their places, not piled in the corner with their title bars off screen.
TEST_F(WhileRunning, WindowsComeBackAfterTheMainWindowWasTiny) {
    ImGui::GetIO().DisplaySize = ImVec2(1, 1);
    gui.frames(3);
    EXPECT_EQ(window_of(Window::world_view)->Pos, ImVec2(-18, -18));
    ImGui::GetIO().DisplaySize = ImVec2(1280, 720);
    gui.frames(2);
    for (const Window window : {Window::add_nodes, Window::world_view, Window::inspect_node})
        expect_at_first_use(window);
}

TEST_F(WhileRunning, WindowDraggedPartlyOffScreenStaysWhereItWasDropped) {
    const ImVec2 from = title_bar_of(Window::add_nodes), by(1100, 300);
    gui.drag(from, from + by);
    gui.frames(2);
    EXPECT_EQ(window_of(Window::add_nodes)->Pos, ImTrunc(first_use_rect(Window::add_nodes).Min + by));
}

// ImGui lets a window go up until only its lowest pixels show; it comes back once dropped, not
// while it is still being dragged.
TEST_F(WhileRunning, WindowDraggedAboveTheTopComesBackWhenDropped) {
    const ImVec2 from = title_bar_of(Window::inspect_node), to(from.x, -400.0f);
    gui.mouse_move(from);
    gui.frame();
    gui.mouse_down();
    gui.frame();
    for (int i = 1; i <= 4; ++i) {
        gui.mouse_move(ImLerp(from, to, float(i) / 4.0f));
        gui.frame();
    }
    EXPECT_LT(window_of(Window::inspect_node)->Pos.y, 0.0f); // still under the mouse
    gui.mouse_up();
    gui.frames(2);
    expect_at_first_use(Window::inspect_node);
}

//-----------------------------------------------------------------------------
// Following the main window
//-----------------------------------------------------------------------------

namespace {
constexpr ImVec2 maximised(1920, 1080);
}

// Maximised and back: the windows still at their first-use places follow in proportion; one the
// user moved and one the user resized stay as the user left them.
TEST_F(WhileRunning, WindowsAtFirstUseFollowTheMainWindowThoseMovedOrResizedStay) {
    add_test_cable_with_port(gui);
    ImGui::GetIO().DisplaySize = maximised;
    gui.frames(2);
    for (const Window window : Window_layout::all_windows) expect_at_first_use(window);

    const ImVec2 from = title_bar_of(Window::add_nodes);
    gui.drag(from, from + ImVec2(60, 40));
    const ImGuiWindow& inspector = *window_of(Window::inspect_node);
    const ImVec2 corner = inspector.Pos + inspector.SizeFull - ImVec2(3, 3); // its resize grip
    gui.drag(corner, corner + ImVec2(80, 50));
    gui.frame();
    const ImRect moved = rect_of(*window_of(Window::add_nodes)), resized = rect_of(inspector);
    ASSERT_EQ(moved.Min, ImTrunc(first_use_rect(Window::add_nodes).Min + ImVec2(60, 40)));
    ASSERT_EQ(resized.GetSize(), ImTrunc(first_use_rect(Window::inspect_node).GetSize()) + ImVec2(80, 50));

    for (const ImVec2 display : {ImVec2(1280, 720), ImVec2(1366, 768)}) {
        SCOPED_TRACE("main window " + std::to_string(int(display.x)));
        ImGui::GetIO().DisplaySize = display;
        gui.frames(2);
        expect_at_first_use(Window::world_view);
        expect_at_first_use(Window::my_window);
        EXPECT_EQ(rect_of(*window_of(Window::add_nodes)).Min, moved.Min);
        EXPECT_EQ(rect_of(*window_of(Window::add_nodes)).GetSize(), moved.GetSize());
        EXPECT_EQ(rect_of(inspector).Min, resized.Min);
        EXPECT_EQ(rect_of(inspector).GetSize(), resized.GetSize());
    }
}

// A layout file as a run that moved nothing leaves it follows as well; a window the user had
// moved in that run stays where it was.
TEST(FollowingSaved, WindowsSavedAtFirstUseFollowThoseMovedStay) {
    std::string ini;
    ImVec2 moved;
    {
        Harness::Gui first_run([] { World::draw_gui(); });
        first_run.frames(2);
        const ImGuiWindow& world_view = *window_of(Window::world_view);
        const ImVec2 from(world_view.Pos.x + 40.0f, world_view.Pos.y + world_view.TitleBarHeight * 0.5f);
        first_run.drag(from, from + ImVec2(-30, 20));
        first_run.frame();
        moved = world_view.Pos;
        ini = ImGui::SaveIniSettingsToMemory();
    }
    Harness::Gui gui([] { World::draw_gui(); });
    ImGui::LoadIniSettingsFromMemory(ini.c_str(), ini.size());
    gui.frames(2);
    ImGui::GetIO().DisplaySize = maximised;
    gui.frames(2);
    expect_at_first_use(Window::add_nodes);
    expect_at_first_use(Window::inspect_node);
    EXPECT_EQ(window_of(Window::world_view)->Pos, moved);
}

// Below the smallest usable main window the windows wait, and follow again once it is back.
TEST_F(WhileRunning, WindowsAtFirstUseWaitOutATinyMainWindow) {
    ImGui::GetIO().DisplaySize = ImVec2(60, 40);
    gui.frames(3);
    ImGui::GetIO().DisplaySize = maximised;
    gui.frames(2);
    for (const Window window : {Window::add_nodes, Window::world_view, Window::inspect_node})
        expect_at_first_use(window);
}
