// The world's hot paths: conductor cycles, link replacement, the tick walk, a switched network's
// ticks and whole GUI frames.
// The world is one per process and only grows, so each benchmark says how large it was.
#include "OSI/datalink/frame.h"
#include "OSI/physical/transceiver.h"
#include "cables/TP4.h"
#include "cables/conductor.h"
#include "gui/imnodes.h"
#include "world/computer.h"
#include "world/switch.h"
#include "world/world.h"
#include "world/world_internal.h"

#include "allocation_counter.h"
#include "gui_harness.h"
#include "network.h"
#include "quiet_stdout.h"
#include "scratch_dir.h"

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <random>
#include <utility>
#include <vector>

namespace {
void place_tp4() {
    auto cable = std::make_shared<Cables::TP4>(World::generate_id());
    cable->init_ports();
    World::add_node(cable);
}

// Grows the world to `count` node entries, alternating computers and twisted-pair cables.
// False when it is larger already: the world never shrinks.
bool grow_world(int count) {
    Bench::QuietStdout quiet;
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
// [SECTION] Switched network
//-----------------------------------------------------------------------------
// 100 computers on 10 switches in a line, each computer on a TP4 into a switch port, each pair of
// neighbouring switches joined by a TP4: a tick with idle lines against one with every computer
// sending short frames to random others, its queue never empty. The links in the middle cannot
// carry a quarter of all that, so their queues fill and drop, and far switches, hearing too little
// of most sources, flood: every line busy both ways, the most a tick of this network can cost.
// Between the two, idle lines again with every port of the network capturing: what a capture costs
// a tick while nothing is sent.
//
// A tick here is World::step(), not the cables stepped on their own as in BM_TickTP4s: a switch
// holds what it forwards until the world's tick moves on, and only World::step() moves it. So this
// runs first, while the world holds this network alone; between runs its links are parked, so the
// benchmarks after it step and draw inert nodes (which count towards their world sizes).

namespace {
constexpr int line_switches = 10;
constexpr int per_switch = 10;
constexpr int parking_pin = 2'000'000'000; // an input pin far above anything issued

struct Switched_network {
    bool alone = false;     // built in an empty world
    std::vector<int> nodes; // the node ids of its computers and switches
    std::vector<Port*> computer_ports;
    std::vector<Datalink::Interface*> switch_ports;
    std::vector<std::pair<int, int>> links; // output pin -> input pin
    bool linked = true;
    std::mt19937 random{7};

    void link() {
        if (!linked)
            for (const auto& [out, in] : links) World::add_link(out, in);
        linked = true;
    }
    // Every link moved, one after another, into one pin of no cable: each replaces the one before,
    // and a single dangling link is left.
    void park() {
        if (linked)
            for (const auto& [out, in] : links) World::add_link(out, parking_pin);
        linked = false;
    }
    std::size_t waiting() {
        std::size_t n = 0;
        for (Port* p : computer_ports) n += p->interface().waiting();
        for (const Datalink::Interface* i : switch_ports) n += i->waiting();
        return n;
    }
    std::uint64_t accepted() const {
        std::uint64_t n = 0;
        for (const Port* p : computer_ports) n += p->station().accepted();
        return n;
    }
    std::uint64_t dropped() const {
        std::uint64_t n = 0;
        for (const Datalink::Interface* i : switch_ports) n += i->frames_dropped();
        return n;
    }
    // Every computer's queue filled with frames of 0 to 100 random bytes to random other computers:
    // short frames, the most work per byte for the switches.
    void fill_queues() {
        std::uniform_int_distribution<int> other(0, int(computer_ports.size()) - 2), length(0, 100),
            byte(0, 255);
        std::array<std::uint8_t, 100> payload;
        for (std::size_t c = 0; c < computer_ports.size(); ++c)
            for (;;) {
                std::size_t to = std::size_t(other(random));
                to += to >= c;
                const std::size_t n = std::size_t(length(random));
                for (std::size_t i = 0; i < n; ++i) payload[i] = std::uint8_t(byte(random));
                if (!computer_ports[c]->send_frame(Datalink::port_address(computer_ports[to]->port_id()),
                                                   std::span(payload.data(), n)))
                    break;
            }
    }
};

Switched_network& switched_network() {
    static Switched_network made = [] {
        Switched_network n;
        n.alone = World::Internal::keys().empty();
        if (!n.alone) return n;
        Bench::QuietStdout quiet;
        Harness::Gui gui([] { World::draw_gui(); });
        Harness::Network net(gui);
        auto cable = [&](int pin_1, int pin_2) {
            const auto c = Harness::Network::cable(pin_1, pin_2);
            n.links.emplace_back(pin_1, c->port_ids()[0]);
            n.links.emplace_back(pin_2, c->port_ids()[1]);
        };
        // Switch s: its computers on ports 0..9, then the links to its neighbours.
        std::vector<std::vector<int>> switch_pins;
        for (int s = 0; s < line_switches; ++s) {
            const auto sw = net.switch_node(per_switch + (s > 0) + (s < line_switches - 1));
            n.nodes.push_back(sw->node_id());
            switch_pins.push_back(sw->port_ids());
            for (int id : switch_pins.back()) n.switch_ports.push_back(sw->interface(id));
        }
        for (int c = 0; c < line_switches * per_switch; ++c) {
            const auto computer = net.computer();
            n.nodes.push_back(computer->node_id());
            const int id = computer->port_ids()[0];
            n.computer_ports.push_back(computer->port(id));
            cable(id, switch_pins[std::size_t(c / per_switch)][std::size_t(c % per_switch)]);
        }
        for (int s = 0; s + 1 < line_switches; ++s)
            cable(switch_pins[std::size_t(s)].back(), switch_pins[std::size_t(s + 1)][per_switch]);
        return n;
    }();
    return made;
}

// Clicks "Capture" of every port of the network in the inspector, as a user would: once starts the
// captures (into the working directory), twice stops them.
void click_every_capture(const Switched_network& n) {
    Bench::QuietStdout quiet;
    Harness::Gui gui([] { World::draw_gui(); }, ImVec2(1280, 2400)); // every port of a switch in view
    gui.frames(2);
    for (const int node : n.nodes) {
        World::set_inspect_node(node);
        gui.frames(2);
        // One at a time: a started capture's line moves the ports below it.
        for (std::size_t i = 0; i < gui.find_all("Capture", "Inspect Node").size(); ++i)
            gui.click(gui.find_all("Capture", "Inspect Node")[i]->rect.GetCenter());
    }
}
} // namespace

static void BM_TickSwitchedCapturing(benchmark::State& state) {
    Switched_network& n = switched_network();
    if (!n.alone) return state.SkipWithError("the world held other nodes when it was built");
    if (n.waiting() != 0) return state.SkipWithError("frames left from a busy run");
    n.link();
    const Harness::Scratch_dir dir(Harness::Scratch_dir::enter);
    click_every_capture(n);
    std::size_t files = 0;
    for (const auto& f : std::filesystem::directory_iterator(dir.path())) files += f.is_regular_file();
    if (files != n.computer_ports.size() + n.switch_ports.size())
        return state.SkipWithError("not every port is capturing");
    for (int t = 0; t < 100; ++t) World::step();
    const long allocations = Bench::allocations();
    for (auto _ : state) World::step();
    state.counters["allocs_per_tick"] =
        benchmark::Counter(double(Bench::allocations() - allocations), benchmark::Counter::kAvgIterations);
    state.counters["captures"] = double(files);
    click_every_capture(n);
    n.park();
    state.SetLabel("idle lines, every port capturing");
}

static void BM_TickSwitched(benchmark::State& state) {
    Switched_network& n = switched_network();
    if (!n.alone) return state.SkipWithError("the world held other nodes when it was built");
    n.link();
    const bool traffic = state.range(0) != 0;
    if (traffic) {
        n.fill_queues();
        // Until every line carries frames and nearly every port has made what it makes on first use.
        for (int t = 0; t < 20'000; ++t) World::step();
    } else {
        if (n.waiting() != 0) return state.SkipWithError("frames left from a busy run");
        for (int t = 0; t < 100; ++t) World::step(); // the cables take their ends up again
    }
    const long allocations = Bench::allocations();
    const std::uint64_t accepted = n.accepted(), dropped = n.dropped();
    for (auto _ : state) World::step();
    auto per_tick = [&](double count) {
        return benchmark::Counter(count, benchmark::Counter::kAvgIterations);
    };
    state.counters["allocs_per_tick"] = per_tick(double(Bench::allocations() - allocations));
    state.counters["frames_per_tick"] = per_tick(double(n.accepted() - accepted));
    state.counters["drops_per_tick"] = per_tick(double(n.dropped() - dropped));
    bool dry = false;
    for (Port* p : n.computer_ports) dry |= p->interface().waiting() == 0;
    n.park();
    if (traffic && dry) return state.SkipWithError("a computer's queue ran dry");
    state.SetLabel(traffic ? "every computer sending" : "idle lines");
}
// Registered first among the benchmarks that touch the world, so that it has the world to itself;
// the captures before the busy run, which leaves the queues full.
BENCHMARK(BM_TickSwitched)->Arg(0);
BENCHMARK(BM_TickSwitchedCapturing);
BENCHMARK(BM_TickSwitched)->Arg(1);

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
        Bench::QuietStdout quiet;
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
