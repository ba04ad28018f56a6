// A web page across one router: A 10.0.1.2 -- router -- B 10.0.2.2, built and addressed through
// the inspectors, B serving a 64 KiB page.
//   BM_Fetch64KiB          one fetch of it from A: ticks taken against the line's limit (its
//                          bytes' bits on one line, ten ticks a byte), and the wall-clock time
//   BM_TicksIdle           ticks of the same network with nothing to do, per second
//   BM_TicksTransferring   the same ticks while a fetch of the page runs, per second
// The world is one per process: this program holds this network alone.
#include "cables/TP4.h"
#include "world/computer.h"
#include "world/router.h"
#include "world/world.h"

#include "gui_harness.h"
#include "network.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace {
constexpr std::size_t page_bytes = 64 * 1024;
constexpr double ticks_per_byte = 10; // a start bit, eight data bits and a stop bit

struct Across {
    Harness::Gui gui{[] { World::draw_gui(); }, Harness::Network::tall_display};
    Harness::Network net{gui};
    std::shared_ptr<Computer> a, b;
    std::shared_ptr<Router> r;

    Across() {
        // The ids the world prints stay off the report.
        std::fflush(stdout);
        const int saved = dup(1);
        std::freopen("/dev/null", "w", stdout);
        a = net.computer();
        b = net.computer();
        r = net.router(2);
        net.cable(a->port_ids()[0], r->port_ids()[0]);
        net.cable(r->port_ids()[1], b->port_ids()[0]);
        net.set_address(*a, "10.0.1.2/24");
        net.set_gateway(*a, "10.0.1.1");
        net.set_address(*b, "10.0.2.2/24");
        net.set_gateway(*b, "10.0.2.1");
        net.set_address(*r, "10.0.1.1/24", 0);
        net.set_address(*r, "10.0.2.1/24", 1);
        b->network().web_server().set_page("/big", std::string(page_bytes, 'x'));
        b->network().start_web_server(80, World::tick_count());
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
    void start_fetch() { a->network().fetch("http://10.0.2.2/big", World::tick_count()); }
    bool fetching() const { return a->network().last_fetch().running(); }
    // Until the connections of the last fetch have closed on both sides.
    void settle() {
        for (long i = 0; i < 5'000'000; ++i) {
            bool any = false;
            for (Computer* c : {a.get(), b.get()})
                c->network().transport().for_each(
                    [&](Tcp::Stack::Handle, const Tcp::Connection&) { any = true; });
            if (!any) return;
            World::step();
        }
    }
};

Across& network() {
    static Across across;
    return across;
}

void BM_Fetch64KiB(benchmark::State& state) {
    Across& n = network();
    double ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        n.settle();
        state.ResumeTiming();
        n.start_fetch();
        while (n.fetching()) World::step();
        ticks += double(n.a->network().last_fetch().ticks(World::tick_count()));
        if (n.a->network().last_fetch().body().size() != page_bytes)
            state.SkipWithError("the page did not come");
    }
    const double per_fetch = ticks / double(state.iterations());
    const double limit = double(page_bytes) * ticks_per_byte;
    state.counters["ticks"] = per_fetch;
    state.counters["line_limit"] = limit;
    state.counters["ratio"] = per_fetch / limit;
}
BENCHMARK(BM_Fetch64KiB)->Unit(benchmark::kMillisecond);

constexpr int ticks_per_iteration = 10'000;

void BM_TicksIdle(benchmark::State& state) {
    Across& n = network();
    n.settle();
    for (auto _ : state)
        for (int i = 0; i < ticks_per_iteration; ++i) World::step();
    state.counters["ticks_per_second"] =
        benchmark::Counter(double(state.iterations()) * ticks_per_iteration, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TicksIdle)->Unit(benchmark::kMillisecond);

void BM_TicksTransferring(benchmark::State& state) {
    Across& n = network();
    n.settle();
    for (auto _ : state)
        for (int i = 0; i < ticks_per_iteration; ++i) {
            if (!n.fetching()) n.start_fetch();
            World::step();
        }
    state.counters["ticks_per_second"] =
        benchmark::Counter(double(state.iterations()) * ticks_per_iteration, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TicksTransferring)->Unit(benchmark::kMillisecond);
} // namespace
