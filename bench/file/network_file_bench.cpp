// Opening and saving a network of 10,000 nodes: 1,000 groups of four addressed computers, each
// on a twisted-pair cable to a switch, and a router with two addressed ports. The goal is 100 ms
// for each. Opening includes building every node as the inspector would (an address makes its
// port's state in the host stack), releasing the world it replaces and printing every id ("id: N",
// 28,000 lines, sent to /dev/null); saving includes flushing the file to the disk. Opening after
// New also reports what the opened world holds: its heap bytes ("world_MiB", what the allocator
// hands out while it is open, less what it did after New) and the program's resident memory then
// ("resident_MiB", the text and its copies included).
#include "file/network_file.h"

#include "scratch_dir.h"
#include "world/world_internal.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace {
constexpr int groups = 1000; // of ten nodes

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

std::string ten_thousand_nodes() {
    std::string nodes, links;
    int id = 0;
    const auto sep = [](std::string& s) { s += s.empty() ? "" : ",\n"; };
    for (int g = 0; g < groups; ++g) {
        const std::string net = "10." + std::to_string(g / 250) + "." + std::to_string(g % 250) + ".";
        const std::string at =
            "\"at\": [" + std::to_string(g % 40 * 400) + ", " + std::to_string(g / 40 * 600) + "]";
        int computer_ports[4], switch_ports[4];
        for (int c = 0; c < 4; ++c) {
            const int node = ++id, port = ++id;
            computer_ports[c] = port;
            sep(nodes);
            nodes += "{\"id\": " + std::to_string(node) + ", \"kind\": \"computer\", \"name\": \"PC\", " +
                     at + ", \"ports\": [{\"id\": " + std::to_string(port) + ", \"ipv4\": \"" + net +
                     std::to_string(10 + c) + "/24\"}], \"gateway\": \"" + net + "1\"}";
        }
        const int hub = ++id;
        std::string ports;
        for (int p = 0; p < 4; ++p) {
            switch_ports[p] = ++id;
            ports += std::string(p ? ", " : "") + "{\"id\": " + std::to_string(switch_ports[p]) + "}";
        }
        sep(nodes);
        nodes += "{\"id\": " + std::to_string(hub) + ", \"kind\": \"switch\", \"name\": \"Switch\", " + at +
                 ", \"ports\": [" + ports + "]}";
        for (int t = 0; t < 4; ++t) {
            const int cable = ++id, pin_1 = ++id, pin_2 = ++id;
            sep(nodes);
            nodes += "{\"id\": " + std::to_string(cable) + ", \"kind\": \"tp4\", " + at + ", \"ports\": [" +
                     std::to_string(pin_1) + ", " + std::to_string(pin_2) + "]}";
            sep(links);
            links += "[" + std::to_string(computer_ports[t]) + ", " + std::to_string(pin_1) + "], [" +
                     std::to_string(switch_ports[t]) + ", " + std::to_string(pin_2) + "]";
        }
        const int router = ++id, r1 = ++id, r2 = ++id;
        sep(nodes);
        nodes += "{\"id\": " + std::to_string(router) + ", \"kind\": \"router\", \"name\": \"R\", " + at +
                 ", \"ports\": [{\"id\": " + std::to_string(r1) + ", \"ipv4\": \"" + net +
                 "1/24\"}, {\"id\": " + std::to_string(r2) + ", \"ipv4\": \"192.168." +
                 std::to_string(g % 250) + ".1/24\"}]}";
    }
    return "{\"netsandbox\": 1, \"nodes\": [\n" + nodes + "], \"links\": [" + links + "]}\n";
}

double heap_bytes() {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd);
}

double resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

const std::string& network() {
    static const std::string text = [] {
        QuietStdout quiet;
        const Network_file::Outcome opened = Network_file::open_text(ten_thousand_nodes(), "bench");
        if (!opened) std::fprintf(stderr, "%s\n", opened.error.c_str());
        return Network_file::to_text(); // as the program writes it
    }();
    return text;
}

void BM_OpenTenThousandNodes(benchmark::State& state) {
    const std::string& text = network();
    QuietStdout quiet;
    for (auto _ : state) {
        const Network_file::Outcome opened = Network_file::open_text(text, "bench");
        if (!opened) state.SkipWithError(opened.error.c_str());
    }
    state.counters["nodes"] = groups * 10;
    state.counters["ids"] = World::Internal::last_id();
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_OpenTenThousandNodes)->Unit(benchmark::kMillisecond);

// The same into an empty world, as at start or after New: nothing to release first, and the old
// world's memory not in the way.
void BM_OpenTenThousandNodesAfterNew(benchmark::State& state) {
    const std::string& text = network();
    QuietStdout quiet;
    for (auto _ : state) {
        state.PauseTiming();
        Network_file::new_world();
        state.ResumeTiming();
        const Network_file::Outcome opened = Network_file::open_text(text, "bench");
        if (!opened) state.SkipWithError(opened.error.c_str());
    }
    Network_file::new_world();
    const double empty = heap_bytes();
    Network_file::open_text(text, "bench");
    state.counters["nodes"] = groups * 10;
    state.counters["world_MiB"] = (heap_bytes() - empty) / (1 << 20);
    state.counters["resident_MiB"] = resident_bytes() / (1 << 20);
}
BENCHMARK(BM_OpenTenThousandNodesAfterNew)->Unit(benchmark::kMillisecond);

void BM_SaveTenThousandNodes(benchmark::State& state) {
    const std::string& text = network();
    {
        QuietStdout quiet;
        Network_file::open_text(text, "bench");
    }
    const Harness::Scratch_dir dir;
    const std::string file = dir.file("network.netsandbox");
    for (auto _ : state) {
        const Network_file::Outcome saved = Network_file::save(file);
        if (!saved) state.SkipWithError(saved.error.c_str());
    }
    state.counters["nodes"] = groups * 10;
}
BENCHMARK(BM_SaveTenThousandNodes)->Unit(benchmark::kMillisecond);

// The same without the disk: the text alone.
void BM_WriteTextTenThousandNodes(benchmark::State& state) {
    const std::string& text = network();
    {
        QuietStdout quiet;
        Network_file::open_text(text, "bench");
    }
    for (auto _ : state) benchmark::DoNotOptimize(Network_file::to_text());
}
BENCHMARK(BM_WriteTextTenThousandNodes)->Unit(benchmark::kMillisecond);
} // namespace
