// The world's hot paths: conductor cycles, link replacement, the tick walk and whole GUI frames.
// The world is one per process and only grows, so each benchmark says how large it was.
#include "OSI/physical/transceiver.h"
#include "cables/TP4.h"
#include "cables/conductor.h"
#include "gui/imnodes.h"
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
// Re-adding existing links: the input-pin index finds the old one, and the table keeps its size.
// Ids far above anything issued keep these links apart from the world's.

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

//-----------------------------------------------------------------------------
// [SECTION] Signals
//-----------------------------------------------------------------------------
// 500 TP4 cables, each a loopback between two ports of one computer, stepped on their own: a tick's
// cable work with idle lines against the same with both ends of every cable sending.

namespace {
constexpr int signal_cables = 500;

struct Loopbacks {
    std::shared_ptr<Computer> computer;
    std::vector<std::shared_ptr<Cables::TP4>> cables;
};

// Built once, after the benchmarks above have grown the world: it adds 501 node entries.
Loopbacks& loopbacks() {
    static Loopbacks made = [] {
        QuietStdout quiet;
        Loopbacks l;
        Harness::Gui gui([] {
            Harness::begin_full_window("Editor");
            ImNodes::BeginNodeEditor();
            ImNodes::EndNodeEditor();
            ImGui::End();
        });
        add_computer();
        l.computer =
            std::dynamic_pointer_cast<Computer>(World::Internal::node_at(World::Internal::last_id()));
        // The computer's own button, drawn alone in an editor, at the same place every frame.
        gui.set_body([&] {
            Harness::begin_full_window("Editor");
            ImNodes::BeginNodeEditor();
            l.computer->draw_node();
            ImNodes::EndNodeEditor();
            ImGui::End();
        });
        gui.frame();
        const ImVec2 button = gui.find("Add port")->rect.GetCenter();
        while (l.computer->port_ids().size() < size_t(2 * signal_cables)) gui.click(button);
        const std::vector<int> ports = l.computer->port_ids();
        for (int i = 0; i < signal_cables; ++i) {
            auto cable = std::make_shared<Cables::TP4>(World::generate_id());
            cable->init_ports();
            World::add_node(cable);
            World::add_link(ports[size_t(2 * i)], cable->port_ids()[0]);
            World::add_link(ports[size_t(2 * i + 1)], cable->port_ids()[1]);
            l.cables.push_back(cable);
        }
        return l;
    }();
    return made;
}
} // namespace

static void BM_TickTP4s(benchmark::State& state) {
    Loopbacks& l = loopbacks();
    const bool traffic = state.range(0) != 0;
    if (traffic) {
        const std::vector<std::uint8_t> fill(Unipolar::Transmitter::capacity / 2, 0x5A);
        for (int id : l.computer->port_ids()) l.computer->port(id)->transceiver().transmitter.queue(fill);
    }
    for (auto _ : state)
        for (const auto& cable : l.cables) cable->step();
    const Unipolar::Transceiver& first = l.computer->port(l.computer->port_ids()[0])->transceiver();
    if (traffic && first.transmitter.waiting() == 0) state.SkipWithError("the queues ran dry");
    state.SetLabel(traffic ? "both ends sending" : "idle lines");
    state.counters["cables"] = signal_cables;
}
BENCHMARK(BM_TickTP4s)->Arg(0)->Arg(1);

// Last: the links it leaves behind would otherwise be drawn (and skipped) in every frame above.
BENCHMARK(BM_AddLink)->Arg(10)->Arg(1000)->Arg(100000);
