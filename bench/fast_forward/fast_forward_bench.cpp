// Fast forward on the long runs' networks speaking IP (Harness::Ip_plan), built and addressed
// through their inspectors, each computer pinging a random other every 100,000 ticks and sending
// one a message every 50,000. An iteration is one pass of the frame loop's fast forward (8 ms of
// ticks back to back, announced by one STEP! xN line written to a file); the figure is ticks per
// second of processor time.
//
// `netsandbox run`'s `ticks N` on the same network, run as a script's line, with the same traffic:
// an iteration tops the traffic up, then runs one line `ticks N`. At N = 5,000, about the ticks of
// a pass of fast forward, the traffic is fast forward's, topped up as often; at N = 1,000,000 one
// line runs the million ticks, with only the traffic started before it.
//
// The world is one per process: each program is built with one network (see CMakeLists.txt).
//   BM_FastForwardIpNetwork        30 computers on a line of 3 switches, one subnet
//   BM_RunnerTicksIpNetwork/N      the runner's `ticks N` on that network
//   BM_FastForwardRoutedNetwork    three subnets of 10 computers joined by two routers
//   BM_FastForwardSwitchedNetwork  the routed network with a two-port switch for each router:
//                                  one subnet, as many nodes, for the routers' cost
//   BM_FastForwardIpNetworkWithDoor  the IP network with a tap on its first switch, its door open
//                                  onto a real TAP device that the kernel leaves idle, for the
//                                  door's cost. It needs root, and opens the device in a network
//                                  namespace of the process's own, which ends with it.
#include "main/commands.h"
#include "main/update_world.h"
#include "world/computer.h"
#include "world/router.h"
#include "world/tap.h"
#include "world/world.h"
#include "world/world_internal.h"

#include "gui_harness.h"
#include "ip_network.h"
#include "network.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <sched.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
struct Ip_traffic {
    Harness::Ip_network net;
    long ping_every = 0, message_every = 0;
    std::vector<std::uint64_t> next_ping, next_message;
    std::mt19937 random{11};

    int hosts() const { return int(net.computers.size()); }
    int other_than(int h) {
        const int o = std::uniform_int_distribution<int>(0, hosts() - 2)(random);
        return o + (o >= h);
    }
    // What a user at each computer would have started by now.
    void top_up() {
        const std::uint64_t now = World::tick_count();
        std::array<std::uint8_t, 64> text;
        for (int h = 0; h < hosts(); ++h) {
            Computer_ip& ip = net.computers[std::size_t(h)]->network();
            if (now >= next_ping[std::size_t(h)] && !ip.ping().running()) {
                ip.start_ping(Network::to_text(net.address[std::size_t(other_than(h))]).data(), now);
                next_ping[std::size_t(h)] = now + std::uint64_t(ping_every);
            }
            if (now >= next_message[std::size_t(h)]) {
                const std::size_t n = 1 + random() % text.size();
                for (std::size_t i = 0; i < n; ++i) text[i] = std::uint8_t(random());
                ip.send_message(Network::to_text(net.address[std::size_t(other_than(h))]).data(),
                                Computer_ip::default_message_port, std::span(text.data(), n), now);
                next_message[std::size_t(h)] = now + std::uint64_t(message_every);
            }
        }
    }
};

// Identifiers go to /dev/null while the network is built.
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

Ip_traffic built(const Harness::Ip_plan& plan) {
    QuietStdout quiet;
    Harness::Gui gui([] { World::draw_gui(); }, Harness::Network::tall_display);
    Harness::Network builder(gui);
    Ip_traffic t{Harness::build(builder, plan), plan.ping_every, plan.message_every};
    for (int h = 0; h < t.hosts(); ++h) {
        t.next_ping.push_back(std::uint64_t(h * plan.ping_every / t.hosts()));
        t.next_message.push_back(std::uint64_t(h * plan.message_every / t.hosts() + plan.message_every / 2));
    }
    return t;
}

// The doors opened, each onto a TAP device in a network namespace this process alone is in (no
// IPv6 there, which would send on its own): an empty message, or what went wrong.
std::string open_doors(Ip_traffic& n) {
    if (n.net.taps.empty()) return {};
    if (geteuid() != 0) return "the door's benchmark needs root, for a network namespace and a tap device";
    if (unshare(CLONE_NEWNET) != 0) return "no network namespace of its own";
    for (const char* conf : {"all", "default"})
        std::ofstream(std::string("/proc/sys/net/ipv6/conf/") + conf + "/disable_ipv6") << "1\n";
    for (const auto& tap : n.net.taps)
        if (!tap->open()) return tap->reason();
    return {};
}

Ip_traffic& network(const Harness::Ip_plan& plan) {
    static Ip_traffic n = built(plan); // one network per process
    return n;
}

void fast_forward(benchmark::State& state, const Harness::Ip_plan& plan) {
    Ip_traffic& n = network(plan);
    if (!n.net.fault.empty()) return state.SkipWithError(n.net.fault.c_str());
    static const std::string doors = open_doors(n);
    if (!doors.empty()) return state.SkipWithError(doors.c_str());
    char name[] = "/tmp/netsandbox-steps-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return state.SkipWithError("no file for the STEP! xN lines");
    close(fd);
    std::ofstream steps(name);
    long ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        n.top_up();
        steps.seekp(0); // the file stays small; every line is still written
        state.ResumeTiming();
        ticks += run_ticks(steps, std::numeric_limits<std::int64_t>::max(), fast_forward_budget);
    }
    std::uint64_t datagrams = 0, forwarded = 0;
    for (const auto& c : n.net.computers) datagrams += c->network().host().ports()[0]->counters.datagrams_in;
    for (const auto& r : n.net.routers)
        for (const int id : r->port_ids()) forwarded += r->network().counters(*r->interface(id)).forwarded;
    state.counters["ticks_per_second"] = benchmark::Counter(double(ticks), benchmark::Counter::kIsRate);
    state.counters["ticks_per_pass"] = benchmark::Counter(double(ticks), benchmark::Counter::kAvgIterations);
    state.counters["datagrams_in"] = double(datagrams);
    state.counters["forwarded"] = double(forwarded);
    state.counters["nodes"] = double(World::Internal::keys().size());
    for (const auto& tap : n.net.taps) state.counters["door_out"] = double(tap->counters().out);
    steps.close();
    unlink(name);
}

[[maybe_unused]] void runner_ticks(benchmark::State& state, const Harness::Ip_plan& plan) {
    Ip_traffic& n = network(plan);
    if (!n.net.fault.empty()) return state.SkipWithError(n.net.fault.c_str());
    std::ostringstream out, err;
    Commands::Session session(out, err);
    const std::string line = "ticks " + std::to_string(state.range(0));
    long ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        n.top_up();
        state.ResumeTiming();
        if (!Commands::execute(session, line)) return state.SkipWithError(err.str().c_str());
        ticks += long(state.range(0));
    }
    state.counters["ticks_per_second"] = benchmark::Counter(double(ticks), benchmark::Counter::kIsRate);
}
} // namespace

#if defined(FAST_FORWARD_ROUTED_NETWORK)
static void BM_FastForwardRoutedNetwork(benchmark::State& state) {
    fast_forward(state, Harness::Ip_plan::three_subnets());
}
BENCHMARK(BM_FastForwardRoutedNetwork)->Unit(benchmark::kMillisecond)->MinTime(3.0);
#elif defined(FAST_FORWARD_SWITCHED_NETWORK)
static void BM_FastForwardSwitchedNetwork(benchmark::State& state) {
    fast_forward(state, Harness::Ip_plan::three_subnets_switched());
}
BENCHMARK(BM_FastForwardSwitchedNetwork)->Unit(benchmark::kMillisecond)->MinTime(3.0);
#elif defined(FAST_FORWARD_DOOR_NETWORK)
static void BM_FastForwardIpNetworkWithDoor(benchmark::State& state) {
    Harness::Ip_plan plan = Harness::Ip_plan::one_subnet();
    plan.doors = {0};
    fast_forward(state, plan);
}
BENCHMARK(BM_FastForwardIpNetworkWithDoor)->Unit(benchmark::kMillisecond)->MinTime(3.0);
#else
static void BM_FastForwardIpNetwork(benchmark::State& state) {
    fast_forward(state, Harness::Ip_plan::one_subnet());
}
BENCHMARK(BM_FastForwardIpNetwork)->Unit(benchmark::kMillisecond)->MinTime(3.0);
static void BM_RunnerTicksIpNetwork(benchmark::State& state) {
    runner_ticks(state, Harness::Ip_plan::one_subnet());
}
BENCHMARK(BM_RunnerTicksIpNetwork)->Unit(benchmark::kMillisecond)->Arg(5000)->Arg(1000000)->MinTime(3.0);
#endif
