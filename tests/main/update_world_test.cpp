// The tick test, on given clock readings (units of 1/1,000,000 s), so nothing depends on wall time.
#include "main/update_world.h"

#include "world/world.h"
#include "world/world_internal.h"

#include "gui_harness.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

struct TickCase {
    long elapsed;
    float speed;
    bool due;
};

class TickDue : public testing::TestWithParam<TickCase> {};

TEST_P(TickDue, StrictlyMoreThanOneScaledMillisecond) {
    const TickCase& c = GetParam();
    const long last = 123456;
    EXPECT_EQ(tick_due(last + c.elapsed, last, c.speed), c.due) << c.elapsed << " units at speed " << c.speed;
}

// clang-format off: one case a line
INSTANTIATE_TEST_SUITE_P(
    Thresholds, TickDue,
    testing::Values(TickCase{1000, 1.0f, false},                            // exactly 1.0 ms is not due
                    TickCase{1001, 1.0f, true}, TickCase{200, 5.0f, false}, // top of the slider: 0.2 ms
                    TickCase{201, 5.0f, true}, TickCase{2000, 0.5f, false}, TickCase{2001, 0.5f, true},
                    TickCase{1000000000L, 0.0f, false},                 // speed 0 never ticks
                    TickCase{0, 5.0f, false}, TickCase{1, 1e30f, true}, // a huge typed speed ticks every pass
                    TickCase{0, std::numeric_limits<float>::infinity(), false}));
// clang-format on

TEST(UpdateWorld, MeasuresFromTheGivenReadingWithTheWorldsSpeed) {
    // A reading far in the future is never due; one far in the past always is, but only once per
    // call: the caller takes a fresh reading after each tick.
    const long now = long(clock());
    EXPECT_FALSE(update_world(now + 10'000'000L));
    EXPECT_TRUE(update_world(now - 10'000'000L));
    World::Internal::set_simulation_speed(0.0f);
    EXPECT_FALSE(update_world(now - 10'000'000L));
}

namespace {
// Whether the text of the item labelled `label` in "Add Nodes" was drawn at full alpha.
bool drawn_at_full_alpha(const Harness::Gui& gui, const char* label) {
    const ImRect rect = gui.find(label, "Add Nodes")->rect;
    const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text) & 0x00FFFFFF;
    bool full = false, seen = false;
    for (const ImDrawVert& v : ImGui::FindWindowByName("Add Nodes")->DrawList->VtxBuffer)
        if (rect.Contains(v.pos) && (v.col & 0x00FFFFFF) == text) {
            seen = true;
            full = full || (v.col >> 24) == 255;
        }
    EXPECT_TRUE(seen) << "no text drawn for " << label;
    return full;
}
} // namespace

// "Step", on the line after the speed slider: at speed 0 each press is one tick, taken by the tick
// test one a call; at any other speed the button is dimmed, a press does nothing, and a press not
// yet taken when the speed goes up lapses.
TEST(UpdateWorld, StepTicksOncePerPressAndOnlyAtSpeedZero) {
    Harness::Gui gui([] { World::draw_gui(); });
    gui.frames(2);
    const long later = long(clock()) + 10'000'000L; // never due by the clock
    const ImRect slider = gui.find("Simulation Speed", "Add Nodes")->rect;
    const ImRect step = gui.find("Step", "Add Nodes")->rect;
    EXPECT_GT(step.Min.y, slider.Max.y);
    EXPECT_LE(step.Min.y, slider.Max.y + ImGui::GetStyle().ItemSpacing.y);
    EXPECT_FALSE(drawn_at_full_alpha(gui, "Step")) << "at speed 1";

    World::Internal::set_simulation_speed(0.0f);
    gui.frame();
    EXPECT_TRUE(drawn_at_full_alpha(gui, "Step"));
    EXPECT_FALSE(update_world(later));
    ASSERT_TRUE(gui.click("Step", "Add Nodes"));
    EXPECT_TRUE(update_world(later));
    EXPECT_FALSE(update_world(later)) << "one tick per press";
    for (int i = 0; i < 3; ++i) gui.click("Step", "Add Nodes");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(update_world(later)) << i;
    EXPECT_FALSE(update_world(later));

    gui.click("Step", "Add Nodes");
    World::Internal::set_simulation_speed(1.0f);
    EXPECT_FALSE(update_world(later)) << "the press lapsed";
    gui.frame();
    gui.click("Step", "Add Nodes");
    EXPECT_FALSE(update_world(later)) << "a press on the dimmed button";
    World::Internal::set_simulation_speed(0.0f);
    EXPECT_FALSE(update_world(later));
}

//-----------------------------------------------------------------------------
// Fast forward
//-----------------------------------------------------------------------------

namespace {
// Counts how often the stream it backs is flushed.
struct Counting_buffer : std::stringbuf {
    int flushes = 0;
    int sync() override {
        ++flushes;
        return std::stringbuf::sync();
    }
};

long lines_of(const std::string& text, const std::string& line) {
    long n = 0;
    for (std::size_t at = 0; (at = text.find(line + "\n", at)) != std::string::npos; at += line.size() + 1)
        ++n;
    return n;
}
} // namespace

// Each tick prints its line and steps the world; the output is flushed once for the whole run, and
// a run that finds its time used up still makes one tick.
TEST(FastForward, TicksBackToBackForItsBudgetAndFlushesOnce) {
    for (const auto budget : {std::chrono::steady_clock::duration::zero(),
                              std::chrono::steady_clock::duration(std::chrono::milliseconds(3))}) {
        Counting_buffer buffer;
        std::ostream out(&buffer);
        const std::uint64_t before = World::tick_count();
        const long ticks = run_ticks_for(out, budget);
        EXPECT_EQ(World::tick_count() - before, std::uint64_t(ticks));
        EXPECT_EQ(lines_of(buffer.str(), "STEP!"), ticks);
        EXPECT_EQ(buffer.str().size(), std::size_t(ticks) * 6) << "nothing but STEP! lines";
        EXPECT_EQ(buffer.flushes, 1);
        if (budget == std::chrono::steady_clock::duration::zero())
            EXPECT_EQ(ticks, 1);
        else
            EXPECT_GT(ticks, 1);
    }
}

// "Fast forward" on the line of "Step", after it; the tick count on the line below. Fast forward
// runs only while it is checked and the speed is above 0, and it is no Step: it works at any speed.
TEST(FastForward, CheckboxBesideStepAndTheTickCountBelow) {
    Harness::Gui gui([] { World::draw_gui(); });
    gui.frames(2);
    const Harness::Item* step = gui.find("Step", "Add Nodes");
    const Harness::Item* box = gui.find("Fast forward", "Add Nodes");
    ASSERT_TRUE(step && box);
    EXPECT_EQ(box->rect.Min.y, step->rect.Min.y);
    EXPECT_GT(box->rect.Min.x, step->rect.Max.x);
    // The text the window shows, up to the next window's title.
    const auto shows_tick_count = [&] {
        const std::string text = gui.frame_text(), tick = "Tick " + std::to_string(World::tick_count());
        const std::size_t at = text.find(tick);
        return at != std::string::npos && !std::isdigit((unsigned char)text[at + tick.size()]);
    };
    EXPECT_TRUE(shows_tick_count());

    EXPECT_FALSE(World::fast_forward());
    ASSERT_TRUE(gui.click("Fast forward", "Add Nodes"));
    EXPECT_TRUE(World::fast_forward());
    World::Internal::set_simulation_speed(0.0f);
    EXPECT_FALSE(World::fast_forward()) << "stopped at speed 0";
    World::Internal::set_simulation_speed(2.5f);
    EXPECT_TRUE(World::fast_forward());

    World::step();
    World::step();
    EXPECT_TRUE(shows_tick_count());
    ASSERT_TRUE(gui.click("Fast forward", "Add Nodes"));
    EXPECT_FALSE(World::fast_forward());
}
