// The tick test, on given clock readings (units of 1/1,000,000 s), so nothing depends on wall time.
#include "main/update_world.h"

#include "world/pace_text.h"
#include "world/world.h"
#include "world/world_internal.h"

#include "gui_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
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

std::string announced(std::int64_t ticks) {
    return "STEP! x" + std::to_string(ticks) + "\n";
}

// A wall clock that moves only as it is read: `per_read` a reading, as if each tick took that long.
namespace Fake_clock {
Wall_clock::time_point at{};
Wall_clock::duration per_read = std::chrono::microseconds(1);
Wall_clock::time_point now() {
    at += per_read;
    return at;
}
} // namespace Fake_clock
constexpr std::int64_t unlimited = std::numeric_limits<std::int64_t>::max();
} // namespace

// The ticks of a run step the world and are announced by one line, the output flushed once: for a
// budget (at least one tick, even when its time is used up at once), for a count, and none for 0.
TEST(FastForward, TicksBackToBackAnnouncedByOneLine) {
    struct Case {
        std::int64_t limit;
        Wall_clock::duration budget;
        bool real_clock;
        std::int64_t expected; // -1: more than one, as many as the real clock allows
    };
    const Case cases[] = {
        {unlimited, Wall_clock::duration::zero(), true, 1},
        {unlimited, std::chrono::milliseconds(3), true, -1},
        {unlimited, std::chrono::milliseconds(8), false, 8000}, // 1 µs a tick
        {5, std::chrono::hours(1), false, 5},
        {0, std::chrono::hours(1), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << ", budget " << c.budget.count());
        Counting_buffer buffer;
        std::ostream out(&buffer);
        const std::uint64_t before = World::tick_count();
        const std::int64_t ticks =
            run_ticks(out, c.limit, c.budget, c.real_clock ? Wall_clock::now : Fake_clock::now);
        EXPECT_EQ(World::tick_count() - before, std::uint64_t(ticks));
        if (c.expected >= 0)
            EXPECT_EQ(ticks, c.expected);
        else
            EXPECT_GT(ticks, 1);
        EXPECT_EQ(buffer.str(), ticks > 0 ? announced(ticks) : "");
        EXPECT_EQ(buffer.flushes, 1);
    }
}

// At a set rate the ticks of a pass are those due by wall-clock time, passes a display's refresh
// apart: over a second, the rate's worth. Where they do not fit a pass's 8 ms, the pass stops there
// and none runs past its budget.
TEST(FastForward, AtASetRateTheTicksDueByWallClockNoneBeyondTheBudget) {
    struct Case {
        double rate;
        Wall_clock::duration per_tick;
        bool fits; // the rate's ticks fit the passes' budgets
    };
    const Case cases[] = {
        {1'000.0, std::chrono::microseconds(1), true},      {20'000.0, std::chrono::microseconds(1), true},
        {420'000.0, std::chrono::microseconds(1), true},    // 7,000 of 8,000 a pass
        {1'000'000.0, std::chrono::microseconds(1), false}, // 16,667 due a pass, 8,000 fit
        {20'000.0, std::chrono::microseconds(100), false},  // a slow network: 80 a pass fit
        {123.0, std::chrono::microseconds(1), true},        // a tick every few passes
    };
    const Wall_clock::duration period = std::chrono::nanoseconds(16'666'667);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " ticks/s, " << c.per_tick.count() << " a tick");
        Fake_clock::per_read = c.per_tick;
        Tick_pace pace;
        std::ostringstream out;
        const Wall_clock::time_point start = Fake_clock::at;
        std::int64_t total = 0;
        std::int64_t lines = 0;
        constexpr int passes = 61; // the first begins the pace
        for (int k = 0; k < passes; ++k) {
            Fake_clock::at = start + k * period - c.per_tick; // its first reading falls on the pass's start
            const std::int64_t ticks =
                fast_forward_pass(out, pace, c.rate, fast_forward_budget, Fake_clock::now);
            const Wall_clock::duration spent = Fake_clock::at - (start + k * period);
            EXPECT_LE(spent, Wall_clock::duration(fast_forward_budget) + 2 * c.per_tick) << "pass " << k;
            total += ticks;
            lines += ticks > 0;
        }
        const double due = c.rate * std::chrono::duration<double>((passes - 1) * period).count();
        if (c.fits)
            EXPECT_NEAR(double(total), due, 1.0);
        else
            EXPECT_NEAR(double(total), double(passes - 1) * double(fast_forward_budget / c.per_tick), passes);
        const std::string text = out.str();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), lines) << "one line a pass";
    }
    Fake_clock::per_read = std::chrono::microseconds(1);
}

// A stretch without passes (a window dragged, a slow frame) is not caught up: what the next pass
// cannot fit is let go, and the passes after it run the rate's worth again. A change of rate counts
// from the next pass; so does fast forward cleared and checked again.
TEST(FastForward, ASetRateLetsGoWhatAPassCouldNotFit) {
    Tick_pace pace;
    std::ostringstream out;
    const Wall_clock::duration period = std::chrono::milliseconds(10);
    Wall_clock::time_point start = Fake_clock::at;
    const auto pass = [&](Wall_clock::duration after, double rate) {
        start += after;
        Fake_clock::at = start - Fake_clock::per_read; // its first reading falls on the pass's start
        return fast_forward_pass(out, pace, rate, fast_forward_budget, Fake_clock::now);
    };
    EXPECT_EQ(pass(period, 20'000.0), 0) << "the pace begins";
    EXPECT_EQ(pass(period, 20'000.0), 200);
    EXPECT_EQ(pass(std::chrono::seconds(2), 20'000.0), 8000) << "40,000 due, 8,000 fit";
    EXPECT_EQ(pass(period, 20'000.0), 200) << "the rest let go";
    EXPECT_EQ(pass(period, 5'000.0), 50) << "the new rate over the pass it is seen in";
    pace.stop();
    EXPECT_EQ(pass(std::chrono::seconds(1), 5'000.0), 0) << "begun afresh";
    EXPECT_EQ(pass(period, 5'000.0), 50);
}

// As fast as it can, a pass ticks for its whole budget, whatever it is given.
TEST(FastForward, AsFastAsItCanTicksForTheBudget) {
    Tick_pace pace;
    std::ostringstream out;
    EXPECT_EQ(fast_forward_pass(out, pace, std::nullopt, std::chrono::milliseconds(13), Fake_clock::now),
              13'000);
    EXPECT_EQ(out.str(), announced(13'000));
}

// The frame loop's ticks: on the paced clock each tick prints its own "STEP!" line, flushed at
// once; in fast forward a pass prints one "STEP! xN" line.
TEST(FastForward, OneLineAPassInFastForwardOneATickOtherwise) {
    Harness::Gui gui([] { World::draw_gui(); });
    gui.frames(2);
    Tick_clock ticks;
    World::Internal::set_simulation_speed(0.0f);
    gui.frame();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(gui.click("Step", "Add Nodes"));
    Counting_buffer buffer;
    std::ostream out(&buffer);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ticks.pass(out, fast_forward_budget, Fake_clock::now), i < 3 ? 1 : 0);
    EXPECT_EQ(buffer.str(), "STEP!\nSTEP!\nSTEP!\n");
    EXPECT_EQ(buffer.flushes, 3);

    World::Internal::set_simulation_speed(1.0f);
    ASSERT_TRUE(gui.click("Fast forward", "Add Nodes"));
    buffer.str("");
    const std::uint64_t before = World::tick_count();
    EXPECT_EQ(ticks.pass(out, std::chrono::milliseconds(2), Fake_clock::now), 2000);
    EXPECT_EQ(buffer.str(), announced(2000));
    EXPECT_EQ(World::tick_count() - before, 2000u);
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
        const std::string text = gui.frame_text(),
                          tick = std::string("Tick ") + Pace_text::grouped(World::tick_count()).data();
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

    for (int i = 0; i < 1234; ++i) World::step();
    EXPECT_TRUE(shows_tick_count()) << "its digits grouped";
    ASSERT_TRUE(gui.click("Fast forward", "Add Nodes"));
    EXPECT_FALSE(World::fast_forward());
}

// The rate of fast forward, beside the checkbox: as fast as it can at first and at its top, shown
// so; a typed rate is kept between 1,000 ticks per second and that top.
TEST(FastForward, RateBesideTheCheckboxAsFastAsItCanAtItsTop) {
    Harness::Gui gui([] { World::draw_gui(); });
    gui.frames(2);
    const Harness::Item* box = gui.find("Fast forward", "Add Nodes");
    const Harness::Item* rate = gui.find("##Fast forward rate", "Add Nodes");
    ASSERT_TRUE(box && rate);
    EXPECT_EQ(rate->rect.Min.y, box->rect.Min.y);
    EXPECT_GT(rate->rect.Min.x, box->rect.Max.x);
    EXPECT_LE(rate->rect.Max.x, ImGui::FindWindowByName("Add Nodes")->InnerRect.Max.x);
    EXPECT_EQ(World::fast_forward_rate(), std::nullopt);
    EXPECT_NE(gui.frame_text().find("as fast as it can"), std::string::npos);

    struct Case {
        const char* typed;
        std::optional<double> rate;
        const char* shown;
    };
    const Case cases[] = {
        {"20000", 20'000.0, "20000 ticks/s"},
        {"50", 1'000.0, "1000 ticks/s"},
        {"1e9", std::nullopt, "as fast as it can"},
        {"2500", 2'500.0, "2500 ticks/s"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(gui.type_into("##Fast forward rate", c.typed, "Add Nodes")) << c.typed;
        gui.frame();
        EXPECT_EQ(World::fast_forward_rate(), c.rate) << c.typed;
        EXPECT_NE(gui.frame_text().find(c.shown), std::string::npos) << c.typed;
    }
}

// A new world counts its ticks from 0, and the rate it reaches from its own first tick.
TEST(FastForward, TheRateReachedStartsAfreshWithANewWorld) {
    Harness::Gui gui([] { World::draw_gui(); });
    gui.frames(2);
    for (int i = 0; i < 5000; ++i) World::step();
    World::Internal::set_ticks_per_second(52'000.0);
    EXPECT_NE(gui.frame_text().find("Tick 5,000 \u00B7 52,000 ticks/s"), std::string::npos);
    World::replace({});
    EXPECT_EQ(World::ticks_per_second(), 0.0);
    const std::string text = gui.frame_text();
    EXPECT_NE(text.find("Tick 0"), std::string::npos);
    EXPECT_EQ(text.find("Tick 0 \u00B7"), std::string::npos) << "no rate until one is measured";
}
