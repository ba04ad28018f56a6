// A TP4's scope: its pins, its controls, and marks that sit on the very ticks the far end's
// receiver took each byte in. Computers are placed and given ports through the GUI; the scope is
// then drawn alone in a window as wide as the display.
#include "cables/scope.h"

#include "OSI/physical/transceiver.h"
#include "cables/TP4.h"
#include "gui/implot_internal.h"
#include "world/computer.h"
#include "world/world.h"
#include "world/world_internal.h"

#include "gui_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using Unipolar::frame_bits;
using Unipolar::Line_event;

namespace {
struct ScopeView : testing::Test {
    Harness::Gui gui{[] { World::draw_gui(); }};
    std::shared_ptr<Cables::TP4> cable;

    void SetUp() override { gui.frames(2); }

    // A computer placed with one port as a user does it: the newest node is on top, so the last
    // "Add port" drawn is its.
    std::shared_ptr<Computer> computer() {
        gui.set_body([] { World::draw_gui(); });
        EXPECT_TRUE(gui.click("Add Computer", "Add Nodes"));
        auto c = std::dynamic_pointer_cast<Computer>(World::Internal::node_at(World::Internal::last_id()));
        gui.frame();
        gui.click(gui.find_all("Add port", "World View").back()->rect.GetCenter());
        return c;
    }
    void place_tp4() {
        cable = std::make_shared<Cables::TP4>(World::generate_id());
        cable->init_ports();
        World::add_node(cable);
    }
    static Port& port(const std::shared_ptr<Computer>& c) { return *c->port(c->port_ids()[0]); }
    void link(const std::shared_ptr<Computer>& c, int pin) {
        World::add_link(port(c).port_id(), cable->port_ids()[size_t(pin - 1)]);
    }
    static void send(const std::shared_ptr<Computer>& c, const std::string& text) {
        ASSERT_TRUE(port(c).transceiver().transmitter.queue(
            {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
    }
    static void ticks(int n) {
        for (int i = 0; i < n; ++i) World::step();
    }

    // From now on the frames draw the cable's scope alone.
    void show_scope() {
        gui.set_body([this] {
            Harness::begin_full_window("Scope");
            cable->inspect();
            ImGui::End();
        });
        gui.frames(2);
    }
    void set_ticks_shown(const char* typed) {
        ASSERT_TRUE(gui.type_into("Ticks shown", typed, "Scope"));
        gui.frame();
    }
    const Cables::Scope& scope() const { return *cable->scope(); }

    // The plot areas in the scope's window, top to bottom: one per conductor.
    static std::vector<ImRect> plot_areas() {
        const ImRect window = ImGui::FindWindowByName("Scope")->Rect();
        ImPool<ImPlotPlot>& plots = ImPlot::GetCurrentContext()->Plots;
        std::vector<ImRect> areas;
        for (int i = 0; i < plots.GetMapSize(); ++i)
            if (const ImPlotPlot* plot = plots.TryGetMapData(i); plot && window.Contains(plot->PlotRect))
                areas.push_back(plot->PlotRect);
        std::sort(areas.begin(), areas.end(),
                  [](const ImRect& a, const ImRect& b) { return a.Min.y < b.Min.y; });
        return areas;
    }
    // The left edge of tick `tick` in conductor c's plot.
    float tick_x(int c, std::uint64_t tick) const {
        const ImRect area = plot_areas()[size_t(c)];
        const double first_shown = double(World::tick_count()) - scope().ticks_shown() + 1;
        return float(area.Min.x + (double(tick) - first_shown) * area.GetWidth() / scope().ticks_shown());
    }
    // What conductor c carried in tick `tick`, from its ring.
    float sample(int c, std::uint64_t tick) const {
        const Conductor& k = cable->conductor[size_t(c)];
        const auto back = std::int64_t(World::tick_count() - tick);
        return k.history()[size_t((k.history_index() - back + 1000 * 1000) % 1000)];
    }
};
} // namespace

//-----------------------------------------------------------------------------
// Pins and plots
//-----------------------------------------------------------------------------

TEST_F(ScopeView, SaysWhereEachPinLeadsThenPlotsTheFourConductors) {
    auto a = computer(); // computer 1, port 2
    place_tp4();
    link(a, 1);
    show_scope();
    std::string text = gui.frame_text();
    size_t at = 0;
    for (const char* line : {"Inspecting a TP4 cable", "Pin 1: computer 1, port 2", "Pin 2: not linked",
                             "Ticks shown", "Hold", "Conductor 1 (pin 1 sends)", "0 V", "5 V",
                             "Conductor 2 (return)", "Conductor 3 (pin 2 sends)", "Conductor 4 (return)"}) {
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << " in\n" << text;
    }
    ASSERT_EQ(plot_areas().size(), 4u);
    const float avail = ImGui::FindWindowByName("Scope")->ContentRegionRect.GetWidth();
    for (const ImRect& area : plot_areas())
        EXPECT_GT(area.GetWidth(), avail * 0.9f) << "as wide as the window";
    EXPECT_EQ(scope().ticks_shown(), Cables::Scope::default_ticks);

    World::add_link(9999, cable->port_ids()[1]); // no node's port
    text = gui.frame_text();
    EXPECT_NE(text.find("Pin 2: a pin that sends no signal"), std::string::npos) << text;
}

//-----------------------------------------------------------------------------
// Marks
//-----------------------------------------------------------------------------

// A sends 'A' and B sends 'z' from a known tick: each byte is marked on its sender's conductor
// over the ten ticks of its frame, where the samples are that frame's levels, and labelled with
// its value and its data bits.
TEST_F(ScopeView, EachByteIsMarkedOnTheTicksOfItsFrame) {
    auto a = computer(), b = computer();
    place_tp4();
    link(a, 1);
    link(b, 2);
    ticks(7);
    const std::uint64_t sent = World::tick_count() + 1; // the start bits go out in the next tick
    send(a, "A");
    send(b, "z");
    ticks(25);
    show_scope();
    set_ticks_shown("50");
    const std::string text = gui.frame_text();

    const struct {
        int conductor;
        std::uint8_t byte;
        const char* label;
        const char* bits; // as labelled, least significant first
    } want[] = {{0, 'A', "0x41 'A'", "1 0 0 0 0 0 1 0"}, {2, 'z', "0x7A 'z'", "0 1 0 1 1 1 1 0"}};
    ASSERT_EQ(scope().marks().size(), 2u);
    for (const auto& w : want) {
        SCOPED_TRACE(w.label);
        const auto mark =
            std::find_if(scope().marks().begin(), scope().marks().end(),
                         [&](const Cables::Scope::Mark& m) { return m.conductor == w.conductor; });
        ASSERT_NE(mark, scope().marks().end());
        EXPECT_EQ(mark->event.kind, Line_event::Kind::byte);
        EXPECT_EQ(mark->event.byte, w.byte);
        EXPECT_EQ(mark->event.first_tick, sent);
        EXPECT_NEAR(mark->left, tick_x(w.conductor, sent), 1e-3);
        EXPECT_NEAR(mark->right, tick_x(w.conductor, sent + frame_bits), 1e-3);
        for (int bit = 0; bit < frame_bits; ++bit)
            EXPECT_EQ(sample(w.conductor, sent + std::uint64_t(bit)), Unipolar::frame_level(w.byte, bit))
                << bit;
        EXPECT_NE(text.find(w.label), std::string::npos) << text;
        EXPECT_NE(text.find(w.bits), std::string::npos) << text;
    }
}

// Only whole frames are marked: as the byte slides out at the left, its mark goes.
TEST_F(ScopeView, AByteHalfOutOfViewIsNotMarked) {
    auto a = computer(), b = computer();
    place_tp4();
    link(a, 1);
    link(b, 2);
    send(a, "A");
    ticks(frame_bits + 10);
    show_scope();
    set_ticks_shown("20");
    EXPECT_EQ(scope().marks().size(), 1u) << "ten ticks of frame and ten after";
    ticks(1);
    gui.frame();
    EXPECT_TRUE(scope().marks().empty());
}

// A's plug pulled out in the middle of a byte: B hears the line go dead where the stop bit should
// be, and the scope marks the framing error on that tick.
TEST_F(ScopeView, AFramingErrorIsMarkedOnTheTickItShowed) {
    auto a = computer(), b = computer();
    place_tp4();
    link(a, 1);
    link(b, 2);
    const std::uint64_t sent = World::tick_count() + 1;
    send(a, "x");
    ticks(5);
    World::add_link(port(a).port_id(), -1);
    ticks(3 * frame_bits);
    show_scope();
    set_ticks_shown("50");
    ASSERT_EQ(scope().marks().size(), 1u);
    const Cables::Scope::Mark& m = scope().marks()[0];
    EXPECT_EQ(m.conductor, 0);
    EXPECT_EQ(m.event.kind, Line_event::Kind::framing_error);
    EXPECT_EQ(m.event.last_tick(), sent + frame_bits - 1) << "the stop bit's tick";
    EXPECT_NEAR(m.left, tick_x(0, sent + frame_bits - 1), 1e-3);
    EXPECT_NEAR(m.right, tick_x(0, sent + frame_bits), 1e-3);
    const std::string text = gui.frame_text();
    EXPECT_NE(text.find("framing error"), std::string::npos) << text;
}

// What a receiver heard on another cable is not this cable's: B moved here after a byte elsewhere.
TEST_F(ScopeView, NothingIsMarkedThatCameInOnAnotherCable) {
    auto a = computer(), b = computer();
    place_tp4();
    auto first = cable;
    link(a, 1);
    link(b, 2);
    send(a, "A");
    ticks(frame_bits + 2);
    place_tp4();
    link(b, 2); // B now listens on the second cable; nothing is linked into its pin 1
    ticks(3);
    show_scope();
    EXPECT_EQ(port(b).transceiver().receiver.bytes_received(), 1u);
    EXPECT_TRUE(scope().marks().empty());
}

//-----------------------------------------------------------------------------
// Controls
//-----------------------------------------------------------------------------

// "Hold" keeps the samples and the marks where they were while the world ticks; clearing it shows
// the live line again.
TEST_F(ScopeView, HoldFreezesThePictureUntilCleared) {
    auto a = computer(), b = computer();
    place_tp4();
    link(a, 1);
    link(b, 2);
    send(a, "A");
    ticks(frame_bits + 5);
    show_scope();
    set_ticks_shown("50");
    ASSERT_EQ(scope().marks().size(), 1u);
    const float left = scope().marks()[0].left;
    ASSERT_TRUE(gui.click("Hold", "Scope"));
    EXPECT_TRUE(scope().held());

    send(a, "B");
    ticks(frame_bits + 5);
    gui.frame();
    ASSERT_EQ(scope().marks().size(), 1u) << "B is not in the held picture";
    EXPECT_EQ(scope().marks()[0].event.byte, 'A');
    EXPECT_FLOAT_EQ(scope().marks()[0].left, left);

    ASSERT_TRUE(gui.click("Hold", "Scope"));
    EXPECT_FALSE(scope().held());
    ASSERT_EQ(scope().marks().size(), 2u);
    EXPECT_LT(scope().marks()[0].left, left) << "the live line has moved on";
    EXPECT_EQ(scope().marks()[1].event.byte, 'B');
}

// The slider and the wheel over a plot both set "Ticks shown", within 20 to 1000; the wheel zooms
// without scrolling the window.
TEST_F(ScopeView, TicksShownClampsAtTwentyAndAThousand) {
    place_tp4();
    show_scope();
    const struct {
        const char* typed;
        int shown;
    } typed[] = {{"5", 20}, {"5000", 1000}, {"-3", 20}, {"333", 333}};
    for (const auto& t : typed) {
        set_ticks_shown(t.typed);
        EXPECT_EQ(scope().ticks_shown(), t.shown) << "typed " << t.typed;
    }

    gui.set_body([this] { // a window shorter than the scope, so that the wheel could scroll it
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(600, 200));
        ImGui::Begin("Scope");
        cable->inspect();
        ImGui::End();
    });
    gui.frames(2);
    gui.mouse_move(plot_areas()[0].GetCenter());
    gui.frame();
    const struct {
        float wheel;
        int shown;
    } wheeled[] = {{1, 266}, {-1, 333}, {30, 20}, {-30, 1000}};
    for (const auto& w : wheeled) {
        gui.mouse_wheel(w.wheel);
        gui.frames(2);
        EXPECT_EQ(scope().ticks_shown(), w.shown) << "wheel " << w.wheel;
        EXPECT_EQ(ImGui::FindWindowByName("Scope")->Scroll.y, 0.0f);
    }
}

// From six pixels a tick, a grid line per tick and levels held over whole ticks: the fill's edges
// stand on tick boundaries, not on their middles.
TEST_F(ScopeView, WideTicksShowAGridAndHeldLevels) {
    auto a = computer(), b = computer();
    place_tp4();
    link(a, 1);
    link(b, 2);
    send(a, "\x55\x55");
    ticks(2 * frame_bits);
    show_scope();
    const ImU32 grid = ImGui::GetColorU32(ImGuiCol_Text, ImPlot::GetCurrentContext()->Style.GridAlpha);
    ImVec4 fill_colour = ImPlot::GetColormapColor(2);
    fill_colour.w *= 0.25f;
    const ImU32 fill = ImGui::GetColorU32(fill_colour);
    for (const int shown : {1000, 400, 100}) {
        SCOPED_TRACE(shown);
        set_ticks_shown(std::to_string(shown).c_str());
        gui.frame();
        const ImRect area = plot_areas()[0];
        const float cell = area.GetWidth() / float(shown);
        const bool wide = cell >= Cables::Scope::min_tick_width;
        ASSERT_EQ(wide, shown == 100) << cell << " pixels a tick";
        int grid_vertices = 0, on_boundary = 0, in_middle = 0;
        for (const ImDrawVert& v : ImGui::FindWindowByName("Scope")->DrawList->VtxBuffer) {
            if (!area.Contains(v.pos)) continue;
            grid_vertices +=
                v.col == grid && v.pos.x > area.Min.x + 2 && v.pos.x < area.Max.x - 2; // not 0 V, 5 V
            if (v.col != fill || v.pos.x <= area.Min.x || v.pos.x >= area.Max.x) continue;
            const float t = (v.pos.x - area.Min.x) / cell;
            if (std::fabs(t - std::round(t)) < 0.01f) ++on_boundary;
            if (std::fabs(t - std::round(t) - 0.5f) < 0.01f || std::fabs(t - std::round(t) + 0.5f) < 0.01f)
                ++in_middle;
        }
        if (wide) {
            EXPECT_GT(grid_vertices, 0);
            EXPECT_GT(on_boundary, 0);
            EXPECT_EQ(in_middle, 0);
        } else {
            EXPECT_EQ(grid_vertices, 0);
        }
        if (shown == 400) {
            EXPECT_GT(in_middle, 0) << "a line through the ticks' middles";
        }
    }
}
