// Fast forward on the IP long run's network: 30 computers on a line of 3 switches, addressed
// through their inspectors, each pinging a random other every 100,000 ticks and sending one a
// message every 50,000. An iteration is one pass of the frame loop's fast forward (8 ms of ticks
// back to back, each with its STEP! line, written to a file); the figure is ticks per second of
// processor time.
#include "main/update_world.h"
#include "world/computer.h"
#include "world/switch.h"
#include "world/world.h"
#include "world/world_internal.h"

#include "gui_harness.h"
#include "network.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
constexpr int switches = 3;
constexpr int per_switch = 10;
constexpr int hosts = switches * per_switch;
constexpr std::uint64_t ping_every = 100'000;
constexpr std::uint64_t message_every = 50'000;

Network::Address host_address(int h) {
    return {0x0A000001u + std::uint32_t(h)};
}

struct Ip_network {
    std::vector<Computer_ip*> ips;
    std::vector<std::uint64_t> next_ping, next_message;
    std::mt19937 random{11};

    int other_than(int h) {
        const int o = std::uniform_int_distribution<int>(0, hosts - 2)(random);
        return o + (o >= h);
    }
    // What a user at each computer would have started by now.
    void top_up() {
        const std::uint64_t now = World::tick_count();
        std::array<std::uint8_t, 64> text;
        for (int h = 0; h < hosts; ++h) {
            Computer_ip& ip = *ips[std::size_t(h)];
            if (now >= next_ping[std::size_t(h)] && !ip.ping().running()) {
                ip.start_ping(Network::to_text(host_address(other_than(h))).data(), now);
                next_ping[std::size_t(h)] = now + ping_every;
            }
            if (now >= next_message[std::size_t(h)]) {
                const std::size_t n = 1 + random() % text.size();
                for (std::size_t i = 0; i < n; ++i) text[i] = std::uint8_t(random());
                ip.send_message(Network::to_text(host_address(other_than(h))).data(),
                                Computer_ip::default_message_port, std::span(text.data(), n), now);
                next_message[std::size_t(h)] = now + message_every;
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

Ip_network& ip_network() {
    static Ip_network made = [] {
        QuietStdout quiet;
        Ip_network n;
        Harness::Gui gui([] { World::draw_gui(); }, Harness::Network::tall_display);
        Harness::Network net(gui);
        std::vector<std::shared_ptr<Switch>> line;
        for (int s = 0; s < switches; ++s)
            line.push_back(net.switch_node(per_switch + (s > 0) + (s < switches - 1)));
        for (int h = 0; h < hosts; ++h) {
            const auto computer = net.computer();
            net.cable(computer->port_ids()[0],
                      line[std::size_t(h / per_switch)]->port_ids()[std::size_t(h % per_switch)]);
            const std::string address = std::string(Network::to_text(host_address(h)).data()) + "/24";
            net.set_address(*computer, address.c_str());
            n.ips.push_back(&computer->network());
            n.next_ping.push_back(std::uint64_t(h) * ping_every / hosts);
            n.next_message.push_back(std::uint64_t(h) * message_every / hosts + message_every / 2);
        }
        for (int s = 0; s + 1 < switches; ++s)
            net.cable(line[std::size_t(s)]->port_ids().back(),
                      line[std::size_t(s + 1)]->port_ids()[per_switch]);
        return n;
    }();
    return made;
}
} // namespace

static void BM_FastForwardIpNetwork(benchmark::State& state) {
    Ip_network& n = ip_network();
    char name[] = "/tmp/netsandbox-steps-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return state.SkipWithError("no file for the STEP! lines");
    close(fd);
    std::ofstream steps(name);
    long ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        n.top_up();
        steps.seekp(0); // the file stays small; every line is still written
        state.ResumeTiming();
        ticks += run_ticks_for(steps, fast_forward_budget);
    }
    std::uint64_t datagrams = 0;
    for (const Computer_ip* ip : n.ips) datagrams += ip->host().ports()[0]->counters.datagrams_in;
    state.counters["ticks_per_second"] = benchmark::Counter(double(ticks), benchmark::Counter::kIsRate);
    state.counters["ticks_per_pass"] = benchmark::Counter(double(ticks), benchmark::Counter::kAvgIterations);
    state.counters["datagrams_in"] = double(datagrams);
    state.counters["nodes"] = double(World::Internal::keys().size());
    steps.close();
    unlink(name);
}
BENCHMARK(BM_FastForwardIpNetwork)->Unit(benchmark::kMillisecond)->MinTime(3.0);
