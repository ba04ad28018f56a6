// Node editor frame cost: N nodes like the program's computers, each linked to the next, minimap on,
// in a 1280x720 editor. "Spread" lays them on a 40-column grid 160x120 apart (most off screen);
// "Stacked" leaves them all at the origin, as the program does.
#include "allocation_counter.h"
#include "gui/imnodes.h"
#include "gui/imnodes_internal.h"
#include "gui_harness.h"

#include <benchmark/benchmark.h>

//-----------------------------------------------------------------------------
// [SECTION] Workload
//-----------------------------------------------------------------------------

namespace {

void draw_editor(int count) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1280, 720));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("World View", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    ImGui::PopStyleVar(2);
    ImNodes::BeginNodeEditor();
    for (int i = 0; i < count; i++) {
        const int id = 3 * i + 1;
        ImNodes::BeginNode(id);
        ImNodes::BeginNodeTitleBar();
        ImGui::Text("Node");
        ImGui::Button("Add port");
        ImNodes::EndNodeTitleBar();
        ImNodes::BeginInputAttribute(id + 1);
        ImGui::Text("RJ45");
        ImNodes::EndInputAttribute();
        ImNodes::BeginOutputAttribute(id + 2);
        ImGui::Text("Output port");
        ImNodes::EndOutputAttribute();
        ImNodes::EndNode();
    }
    ImNodes::MiniMap(0.2f, ImNodesMiniMapLocation_TopLeft);
    for (int i = 0; i < count; i++) ImNodes::Link(3 * i + 3, 3 * i + 3, 3 * ((i + 1) % count) + 2);
    ImNodes::EndNodeEditor();
    ImGui::End();
}

void run(benchmark::State& state, bool spread) {
    const int count = int(state.range(0));
    Bench::count_imgui_allocations();
    {
        Harness::Gui gui([count] { draw_editor(count); });
        gui.context()->TestEngineHookItems = false; // measure the editor, not the harness's item log
        gui.mouse_move(ImVec2(640, 360));
        gui.frame();
        if (spread)
            for (int i = 0; i < count; i++)
                ImNodes::SetNodeGridSpacePos(3 * i + 1,
                                             ImVec2(float(i % 40) * 160.0f, float(i / 40) * 120.0f));
        gui.frames(10); // warm-up: every buffer at its final size

        const long allocations = Bench::allocations();
        for (auto _ : state) gui.frame();
        state.counters["allocs_per_frame"] = benchmark::Counter(double(Bench::allocations() - allocations),
                                                                benchmark::Counter::kAvgIterations);
        const ImDrawData* data = ImGui::GetDrawData();
        state.counters["vertices"] = double(data->TotalVtxCount);
    }
}

void ImNodes_Spread(benchmark::State& state) {
    run(state, true);
}
void ImNodes_Stacked(benchmark::State& state) {
    run(state, false);
}

} // namespace

BENCHMARK(ImNodes_Spread)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(ImNodes_Stacked)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
