// The world's hot paths: conductor cycles, link replacement, the tick walk and whole GUI frames.
// The world is one per process and only grows, so each benchmark says how large it was.
#include "cables/TP4.h"
#include "cables/conductor.h"
#include "world/computer.h"
#include "world/world.h"
#include "world/world_internal.h"

#include "allocation_counter.h"
#include "gui_harness.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

namespace {
// Identifiers are echoed on standard output; a benchmark issuing thousands keeps them off the
// report by sending them to /dev/null while it builds its world.
struct QuietStdout {
    QuietStdout() {
        std::fflush(stdout);
        saved = dup(1);
        std::freopen("/dev/null", "w", stdout);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
    int saved;
};

void place_tp4() {
    auto cable = std::make_shared<Cables::TP4>(World::generate_id());
    cable->init_ports();
    World::add_node(cable);
}

// Grows the world to `count` node entries, alternating computers and twisted-pair cables.
// False when it is larger already: the world never shrinks.
bool grow_world(int count) {
    QuietStdout quiet;
    int nodes = 0;
    for (int key : World::Internal::keys())
        nodes += World::Internal::entry_at(key) == World::Internal::Entry::node;
    for (; nodes < count; ++nodes) nodes % 2 ? place_tp4() : add_computer();
    return nodes == count;
}
} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Conductor
//-----------------------------------------------------------------------------

static void BM_ConductorCycle(benchmark::State& state) {
    Conductor c(2);
    float u = 0.0f;
    for (auto _ : state) {
        c.step();
        c.set_voltage(0, u);
        c.set_voltage(1, u + 1.0f);
        u += 0.5f;
        benchmark::DoNotOptimize(c.voltage(0));
    }
    state.SetLabel("step + 2 set_voltage + 1 read");
}
BENCHMARK(BM_ConductorCycle);

//-----------------------------------------------------------------------------
// [SECTION] Links
//-----------------------------------------------------------------------------
// Re-adding existing links: the walk for the input pin finds it half-way on average, and the
// table keeps its size. Ids far above anything issued keep these links apart from the world's.

static void BM_AddLink(benchmark::State& state) {
    const int links = int(state.range(0));
    const int base = 1'000'000'000 + links * 2;
    for (int i = 0; i < links; ++i) World::add_link(base + 2 * i, base + 2 * i + 1);
    int i = 0;
    for (auto _ : state) {
        World::add_link(base + 2 * i, base + 2 * i + 1);
        i = (i + 1) % links;
    }
    state.counters["table"] = double(World::Internal::links().size());
}
BENCHMARK(BM_AddLink)->Arg(10)->Arg(1000)->Arg(100000);

//-----------------------------------------------------------------------------
// [SECTION] Ticks
//-----------------------------------------------------------------------------

static void BM_StepNodes(benchmark::State& state) {
    if (!grow_world(int(state.range(0)))) return state.SkipWithError("the world is larger already");
    const auto nodes = World::Internal::keys().size();
    for (auto _ : state) World::step();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(state.range(0)));
    state.counters["entries"] = double(nodes);
}

//-----------------------------------------------------------------------------
// [SECTION] Frames
//-----------------------------------------------------------------------------
// Every node stands at the origin, as the program leaves them: all visible, all overlapping.

static void BM_DrawGuiFrame(benchmark::State& state) {
    if (!grow_world(int(state.range(0)))) return state.SkipWithError("the world is larger already");
    Bench::count_imgui_allocations();
    Harness::Gui gui([] { World::draw_gui(); });
    gui.context()->TestEngineHookItems = false; // measure the program, not the harness's item log
    gui.mouse_move(ImVec2(5, 5));
    gui.frames(3);
    const long allocations = Bench::allocations();
    for (auto _ : state) gui.frame();
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(Bench::allocations() - allocations), benchmark::Counter::kAvgIterations);
    state.counters["entries"] = double(World::Internal::keys().size());
}

// The world only grows: both sizes of 1000 first, then both of 10000.
BENCHMARK(BM_StepNodes)->Arg(1000);
BENCHMARK(BM_DrawGuiFrame)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepNodes)->Arg(10000);
BENCHMARK(BM_DrawGuiFrame)->Arg(10000)->Unit(benchmark::kMillisecond);
