#include "cables/conductor.h"

#include "gui/implot_internal.h"

#include "gui_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

constexpr const char* not_all_set = "Did not set the voltage on all conductor ports";
constexpr const char* bad_port = "port < port_voltage.size\\(\\)";

// A conductor with two ports is settled when as many set_voltage() calls as ports followed the
// last step(), collecting when fewer did, over-set when more did.
enum class State { New, Settled, JustStepped, Collecting, OverSet, OverSetNew };

Conductor two_ports_in(State state) {
    Conductor c(2);
    switch (state) {
    case State::New:
        break;
    case State::Settled:
        c.step();
        c.set_voltage(0, 1);
        c.set_voltage(1, 2);
        break;
    case State::JustStepped:
        c.step();
        break;
    case State::Collecting:
        c.step();
        c.set_voltage(0, 1);
        break;
    case State::OverSet:
        c.step();
        c.set_voltage(0, 1);
        c.set_voltage(1, 2);
        c.set_voltage(0, 3);
        break;
    case State::OverSetNew:
        c.set_voltage(1, 4);
        break;
    }
    return c;
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Contract
//-----------------------------------------------------------------------------

// What each state allows; nullptr: allowed, else the assertion text the process dies with.
TEST(ConductorDeathTest, EachStateAllowsItsCallsAndAbortsTheRest) {
    const struct {
        const char* name;
        State state;
        const char *step, *read_value, *read_port;
    } cases[] = {
        {"new", State::New, nullptr, nullptr, nullptr},
        {"settled", State::Settled, nullptr, nullptr, nullptr},
        {"just stepped", State::JustStepped, not_all_set, not_all_set, not_all_set},
        {"collecting", State::Collecting, not_all_set, not_all_set, not_all_set},
        {"over-set", State::OverSet, not_all_set, not_all_set, not_all_set},
        {"over-set when new", State::OverSetNew, not_all_set, not_all_set, not_all_set},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Conductor step = two_ports_in(c.state), value = step, port = step;
        if (c.step)
            EXPECT_DEATH(step.step(), c.step);
        else
            step.step();
        if (c.read_value)
            EXPECT_DEATH(value.voltage(1.0f), c.read_value);
        else
            value.voltage(1.0f);
        if (c.read_port)
            EXPECT_DEATH(port.voltage(1), c.read_port);
        else
            port.voltage(1);

        // set_voltage is allowed in every state; from a settled one it leads to over-set.
        Conductor set = two_ports_in(c.state);
        set.set_voltage(0, 5);
        if (c.state == State::Collecting)
            set.step();
        else
            EXPECT_DEATH(set.step(), not_all_set);
    }
}

TEST(ConductorDeathTest, OverSetHasNoWayBack) {
    Conductor c = two_ports_in(State::OverSet);
    for (int i = 0; i < 5; ++i) c.set_voltage(i % 2, 1);
    EXPECT_DEATH(c.step(), not_all_set);
    EXPECT_DEATH(c.voltage(0.0f), not_all_set);
    EXPECT_DEATH(c.voltage(0), not_all_set);
}

TEST(ConductorDeathTest, PortsOutsideTheConductorAbortOrThrow) {
    for (const int port : {2, 3, -1, -1000}) {
        SCOPED_TRACE(port);
        Conductor set = two_ports_in(State::JustStepped);
        EXPECT_DEATH(set.set_voltage(port, 1), bad_port);
        Conductor read = two_ports_in(State::Settled);
        EXPECT_THROW(read.voltage(port), std::out_of_range);
    }
}

TEST(ConductorDeathTest, NoPorts) {
    Conductor c(0);
    for (int i = 0; i < 3; ++i) {
        c.step();
        EXPECT_EQ(c.voltage(2.5f), 2.5f);
    }
    EXPECT_DEATH(c.set_voltage(0, 1), bad_port);
    EXPECT_THROW(c.voltage(0), std::out_of_range);
}

TEST(Conductor, NegativePortCountThrows) {
    EXPECT_THROW(Conductor(-1), std::length_error);
    EXPECT_THROW(Conductor(-7), std::length_error);
}

//-----------------------------------------------------------------------------
// [SECTION] Values
//-----------------------------------------------------------------------------

TEST(ConductorDeathTest, NewConductorStandsAtTheEndOfACycleAtZero) {
    Conductor c(2);
    EXPECT_EQ(c.voltage(0), 0.0f);
    EXPECT_EQ(c.voltage(5.0f), 5.0f);
    EXPECT_EQ(c.history_index(), 0);
    c.step();
    EXPECT_DEATH(c.step(), not_all_set);
}

// The sample is the sum of the port voltages; reads subtract a third of it. The counter counts
// calls, not ports: setting one port twice settles a two-port conductor.
TEST(Conductor, SampleSumsThePortsAndReadsSubtractAThird) {
    Conductor c(2);
    c.step();
    c.set_voltage(0, 3);
    c.set_voltage(1, 6);
    EXPECT_EQ(c.history()[1], 9.0f);
    EXPECT_EQ(c.voltage(0), 0.0f);
    EXPECT_EQ(c.voltage(1), 3.0f);
    EXPECT_EQ(c.voltage(1.5f), -1.5f);

    c.step();
    c.set_voltage(0, 1);
    c.set_voltage(0, 2);
    EXPECT_EQ(c.history()[2], 8.0f);
    EXPECT_FLOAT_EQ(c.voltage(0), 2.0f - 8.0f / 3.0f);
    EXPECT_FLOAT_EQ(c.voltage(1), 6.0f - 8.0f / 3.0f);
    EXPECT_EQ(c.history()[1], 9.0f);
}

// Setting every port at once is setting each in turn: the same sample, reads and counter, so that a
// cycle ends settled, and a second set over-sets it.
TEST(ConductorDeathTest, SettingAllPortsAtOnceIsSettingEachInTurn) {
    for (const int ports : {1, 2, 3}) {
        SCOPED_TRACE(ports);
        std::vector<float> volts;
        for (int p = 0; p < ports; ++p) volts.push_back(0.1f * float(p + 1) + 3.0f);
        Conductor each(ports), all(ports);
        each.step();
        all.step();
        for (int p = 0; p < ports; ++p) each.set_voltage(p, volts[size_t(p)]);
        all.set_voltages(volts);
        EXPECT_EQ(all.sample(), each.sample());
        for (int p = 0; p < ports; ++p) EXPECT_EQ(all.voltage(p), each.voltage(p));
        all.step();
        all.set_voltages(volts);
        all.set_voltages(volts);
        EXPECT_DEATH(all.step(), not_all_set);
    }
    Conductor c(2);
    c.step();
    const std::vector<float> three = {1, 2, 3};
    EXPECT_DEATH(c.set_voltages(three), "every conductor port at once");
}

// The divisor is 3 whatever the port count.
TEST(Conductor, ReadsDivideByThreeForAnyPortCount) {
    for (const int ports : {1, 3, 6}) {
        SCOPED_TRACE(ports);
        Conductor c(ports);
        c.step();
        for (int p = 0; p < ports; ++p) c.set_voltage(p, 2);
        EXPECT_FLOAT_EQ(c.voltage(0.0f), -2.0f * float(ports) / 3.0f);
    }
}

TEST(Conductor, RingWrapsAfterAThousandSteps) {
    Conductor c(1);
    for (int k = 1; k <= Conductor::history_length; ++k) {
        c.step();
        ASSERT_EQ(c.history_index(), k % Conductor::history_length);
        c.set_voltage(0, float(k));
    }
    EXPECT_EQ(c.history()[0], 1000.0f);
    EXPECT_EQ(c.history()[999], 999.0f);
    for (int k = 1; k < Conductor::history_length; ++k) {
        c.step();
        c.set_voltage(0, -float(k));
    }
    c.step();
    EXPECT_EQ(c.history_index(), 0);
    EXPECT_EQ(c.history()[0], 1000.0f); // until the cycle's first set_voltage
    c.set_voltage(0, 7);
    EXPECT_EQ(c.history()[0], 7.0f);
    EXPECT_EQ(c.history()[1], -1.0f);
}

//-----------------------------------------------------------------------------
// [SECTION] Copies
//-----------------------------------------------------------------------------

TEST(ConductorDeathTest, CopyWhileCollectingCarriesTheCounter) {
    Conductor source = two_ports_in(State::Collecting);
    Conductor copy = source;
    EXPECT_DEATH(copy.step(), not_all_set);
    copy.set_voltage(1, 2);
    copy.step();
    source.set_voltage(1, 2);
    source.step();
}

TEST(Conductor, SteppingACopyLeavesTheSourceAlone) {
    Conductor source = two_ports_in(State::Settled);
    const auto history = source.history();
    Conductor copy = source;
    copy.step();
    copy.set_voltage(0, 5);
    copy.set_voltage(1, 5);
    EXPECT_EQ(copy.history_index(), 2);
    EXPECT_EQ(source.history_index(), 1);
    EXPECT_EQ(source.history(), history);
    EXPECT_EQ(source.voltage(0), 0.0f); // still settled: 1 - 3 / 3
    source.step();
}

//-----------------------------------------------------------------------------
// [SECTION] Sparkline
//-----------------------------------------------------------------------------

// One spike in the ring shows where the sparkline starts: point i is sample (index + i) mod 1000.
TEST(Conductor, SparklineIsOnePlotOfTheRingFromTheCurrentIndex) {
    for (const int spike : {5, 500}) {
        SCOPED_TRACE(spike);
        Conductor c(1);
        for (int k = 1; k <= 1010; ++k) {
            c.step();
            c.set_voltage(0, c.history_index() == spike ? 10.0f : 0.0f);
        }
        ASSERT_EQ(c.history_index(), 10);

        Harness::Gui gui([&] {
            ImGui::SetNextWindowSize(ImVec2(1100, 200));
            ImGui::Begin("W");
            c.draw_graph_view();
            ImGui::End();
        });
        gui.frame();
        ImPlotContext& gp = *ImPlot::GetCurrentContext();
        EXPECT_EQ(gp.StyleModifiers.Size, 0);
        EXPECT_EQ(gp.CurrentPlot, nullptr);
        EXPECT_EQ(gp.Plots.GetAliveCount(), 1);
        std::vector<ImRect> plots; // the window's own items aside
        for (const Harness::Item& item : gui.items())
            if (item.rect.GetHeight() == 35.0f) plots.push_back(item.rect);
        ASSERT_EQ(plots.size(), 1u);
        const ImRect frame = plots[0];

        // Fill vertices above the zero line: only those of the spike, in the fill colour.
        int peaks = 0;
        float peak_x = 0;
        const ImDrawList* list = ImGui::FindWindowByName("W")->DrawList;
        for (const ImDrawVert& v : list->VtxBuffer)
            if (v.col == IM_COL32(85, 168, 104, 64) && v.pos.y < frame.Max.y - 1) {
                ++peaks;
                peak_x = v.pos.x;
                EXPECT_FLOAT_EQ(v.pos.y, frame.Max.y - 35.0f * 10.0f / 11.0f);
            }
        ASSERT_GT(peaks, 0);
        const int point = int(std::lround((peak_x - frame.Min.x) / frame.GetWidth() * 999.0f));
        EXPECT_EQ(point, (spike - 10 + 1000) % 1000);
    }
}

// An idle line costs the same whatever its history's length: frame, line and fill of a flat
// sparkline come to at most 16 vertices.
TEST(Conductor, FlatSparklineIsAtMostSixteenVertices) {
    Conductor c(1);
    int vertices = -1;
    Harness::Gui gui([&] {
        ImGui::SetNextWindowSize(ImVec2(400, 200));
        ImGui::Begin("W");
        const int before = ImGui::GetWindowDrawList()->VtxBuffer.Size;
        c.draw_graph_view();
        vertices = ImGui::GetWindowDrawList()->VtxBuffer.Size - before;
        ImGui::End();
    });
    gui.frame();
    EXPECT_GT(vertices, 0);
    EXPECT_LE(vertices, 16);
}
