// Sparkline frame cost: 40 conductor sparklines (ten TP4 tooltips' worth) in one window as wide as
// the tooltip, over idle lines (every sample 0 V) and over busy ones (a random bit every tick).
#include "allocation_counter.h"
#include "cables/conductor.h"
#include "gui_harness.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {
constexpr int sparklines = 40;
constexpr float tooltip_width_em = 24.0f; // as the TP4 tooltip

std::vector<Conductor> lines(bool busy) {
    std::vector<Conductor> made(sparklines, Conductor(2));
    std::mt19937 random(7);
    for (Conductor& c : made)
        for (int t = 0; t < Conductor::history_length; ++t) {
            c.step();
            c.set_voltage(0, busy && (random() & 1) ? 5.0f : 0.0f);
            c.set_voltage(1, 0.0f);
        }
    return made;
}

void BM_SparklineFrame(benchmark::State& state) {
    const bool busy = state.range(0) != 0;
    std::vector<Conductor> conductors = lines(busy);
    Bench::count_imgui_allocations();
    Harness::Gui gui(
        [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(ImGui::GetFontSize() * tooltip_width_em, 1900));
            ImGui::Begin("Sparklines", nullptr, ImGuiWindowFlags_NoDecoration);
            for (int i = 0; i < sparklines; ++i) {
                ImGui::PushID(i);
                conductors[size_t(i)].draw_graph_view();
                ImGui::PopID();
            }
            ImGui::End();
        },
        ImVec2(1280, 2000));
    gui.context()->TestEngineHookItems = false; // measure the plots, not the harness's item log
    gui.frames(3);
    const long allocations = Bench::allocations();
    for (auto _ : state) gui.frame();
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(Bench::allocations() - allocations), benchmark::Counter::kAvgIterations);
    state.counters["vertices"] = double(ImGui::GetDrawData()->TotalVtxCount);
    state.SetLabel(busy ? "busy lines" : "idle lines");
}
} // namespace

BENCHMARK(BM_SparklineFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
