// Long runs. A ring of 100 computers joined by 100 TP4 cables, a million ticks, every line busy
// both ways with random bytes: every byte must arrive exactly as sent and the conductor contract
// must hold throughout. Then 40 computers on a line of 4 switches, a million ticks of frames to
// random computers: every frame must arrive once, intact, with none dropped, while a computer's
// port and a port between two switches are captured, every frame of theirs read back by tshark.
// Then 30 computers on 3 switches speaking IP, pinging and messaging each other, and the same in
// three subnets joined by two routers: every echo answered, every message delivered once, intact,
// every frame through a captured port read back by tshark. In all, once warm the ticks must not
// touch the heap, so resident memory stays flat however long the program runs.
// Each runs in a process of its own, so each has the world to itself.
//
// Its own executable: it replaces the global allocation functions to count what the ticks ask for.
#include "OSI/datalink/frame.h"
#include "OSI/application/inbox.h"
#include "OSI/physical/transceiver.h"
#include "cables/TP4.h"
#include "world/computer.h"
#include "world/router.h"
#include "world/switch.h"
#include "world/world.h"
#include "world/world_internal.h"

#include "gui_harness.h"
#include "ip_network.h"
#include "ip_traffic.h"
#include "network.h"
#include "scratch_dir.h"
#include "tshark.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

//-----------------------------------------------------------------------------
// [SECTION] Counting allocator
//-----------------------------------------------------------------------------

namespace {
std::atomic<long> allocations{0};

void* counted_alloc(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) {
    return counted_alloc(size);
}
void* operator new[](std::size_t size) {
    return counted_alloc(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

//-----------------------------------------------------------------------------
// [SECTION] The run
//-----------------------------------------------------------------------------

namespace {
constexpr int cables = 100;
constexpr long ticks = 1'000'000;
constexpr long warm_up = 10'000;
// Below the receivers' window: a check sees every byte that arrived since the one before.
constexpr long check_every = 2'000;

long resident_kib() {
    long pages_total = 0, pages_resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    const int read = std::fscanf(f, "%ld %ld", &pages_total, &pages_resident);
    std::fclose(f);
    return read == 2 ? pages_resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

std::shared_ptr<Cables::TP4> tp4_at(int key) {
    return std::dynamic_pointer_cast<Cables::TP4>(World::Internal::node_at(key));
}

// Every conductor has both ports set for the cycle (the reads abort otherwise); the returns carry
// nothing.
void expect_settled(const std::vector<std::shared_ptr<Cables::TP4>>& all) {
    for (const auto& cable : all)
        for (size_t i = 0; i < cable->conductor.size(); ++i) {
            Conductor& c = cable->conductor[i];
            ASSERT_FLOAT_EQ(c.voltage(0) + c.voltage(1), c.sample() / 3.0f);
            if (i != size_t(Cables::TP4::sending_conductor(0)) &&
                i != size_t(Cables::TP4::sending_conductor(1))) {
                ASSERT_EQ(c.sample(), 0.0f);
            }
        }
}

// One direction of one cable: what the sender queues and what the receiver must get, both drawn
// from one seeded sequence.
struct Direction {
    Unipolar::Transceiver* from;
    Unipolar::Transceiver* to;
    std::mt19937 sent, expected;
    std::uint64_t checked = 0;

    Direction(Unipolar::Transceiver* f, Unipolar::Transceiver* t, unsigned seed)
        : from(f), to(t), sent(seed), expected(seed) {}

    void top_up(size_t bytes) {
        std::array<std::uint8_t, 256> chunk;
        for (size_t done = 0; done < bytes; done += chunk.size()) {
            const size_t n = std::min(chunk.size(), bytes - done);
            for (size_t i = 0; i < n; ++i) chunk[i] = std::uint8_t(sent());
            ASSERT_TRUE(from->transmitter.queue(std::span(chunk.data(), n)));
        }
    }

    // The bytes that arrived since the last check, against the sequence. Checked at least every
    // `Receiver::kept` bytes, so none has left the receiver's window.
    void check() {
        const Unipolar::Receiver& rx = to->receiver;
        ASSERT_EQ(rx.framing_errors(), 0u);
        const std::uint64_t fresh = rx.bytes_received() - checked;
        ASSERT_LE(fresh, Unipolar::Receiver::kept);
        std::array<std::uint8_t, Unipolar::Receiver::kept> last;
        const size_t n = rx.last_bytes(last);
        for (size_t i = n - size_t(fresh); i < n; ++i)
            ASSERT_EQ(last[i], std::uint8_t(expected())) << "byte " << checked + i;
        checked = rx.bytes_received();
    }
};
} // namespace

TEST(LongRun, MillionTicksCarryEveryByteAndKeepTheContractAndTheHeapStill) {
    // Built as a user builds it: each computer is placed and given two ports through its own
    // button; it lies on top of the others, so the last "Add port" drawn is its.
    Harness::Gui gui([] { World::draw_gui(); });
    gui.frames(2);
    std::vector<std::shared_ptr<Computer>> computers;
    for (int i = 0; i < cables; ++i) {
        ASSERT_TRUE(gui.click("Add Computer", "Add Nodes"));
        computers.push_back(
            std::dynamic_pointer_cast<Computer>(World::Internal::node_at(World::Internal::last_id())));
        ASSERT_TRUE(computers.back());
        for (int p = 0; p < 2; ++p) {
            gui.frame();
            gui.click(gui.find_all("Add port", "World View").back()->rect.GetCenter());
        }
        ASSERT_EQ(computers.back()->port_ids().size(), 2u) << "computer " << i;
    }
    std::vector<std::shared_ptr<Cables::TP4>> tp4s;
    for (int i = 0; i < cables; ++i) {
        ASSERT_TRUE(gui.click("TP4", "Add Nodes"));
        tp4s.push_back(tp4_at(World::Internal::last_id()));
        ASSERT_TRUE(tp4s.back());
    }
    // Cable i runs from computer i to computer i+1: a ring, every port in use, both ways.
    std::vector<Direction> directions;
    directions.reserve(2 * cables);
    for (int i = 0; i < cables; ++i) {
        Computer& left = *computers[size_t(i)];
        Computer& right = *computers[size_t((i + 1) % cables)];
        Port& out = *left.port(left.port_ids()[0]);
        Port& in = *right.port(right.port_ids()[1]);
        World::add_link(out.port_id(), tp4s[size_t(i)]->port_ids()[0]);
        World::add_link(in.port_id(), tp4s[size_t(i)]->port_ids()[1]);
        directions.emplace_back(&out.transceiver(), &in.transceiver(), unsigned(2 * i + 1));
        directions.emplace_back(&in.transceiver(), &out.transceiver(), unsigned(2 * i + 2));
    }
    ASSERT_EQ(World::Internal::links().size(), size_t(2 * cables));

    // Each check sends more than the line carries until the next, so no line ever idles.
    const size_t bytes_per_check = check_every / Unipolar::frame_bits;
    for (Direction& d : directions) d.top_up(4 * bytes_per_check);
    long tick_allocations = 0; // counted over the ticks alone, not the checks between them
    long rss_warm = 0;
    for (long t = 0; t < ticks; t += check_every) {
        if (t == warm_up) rss_warm = resident_kib();
        const long before = allocations.load();
        for (long n = t; n < t + check_every; ++n) World::step();
        if (t >= warm_up) tick_allocations += allocations.load() - before;
        SCOPED_TRACE("tick " + std::to_string(t + check_every));
        expect_settled(tp4s);
        for (Direction& d : directions) {
            d.check();
            d.top_up(bytes_per_check + 1);
        }
        if (testing::Test::HasFatalFailure()) return;
    }
    const long rss_end = resident_kib();
    std::uint64_t bytes = 0;
    for (const Direction& d : directions) bytes += d.checked;
    std::fprintf(stderr,
                 "long run: %ld ticks, %d cables, %llu bytes delivered; resident %ld KiB after warm-up, "
                 "%ld KiB at the end\n",
                 ticks, cables, (unsigned long long)bytes, rss_warm, rss_end);

    EXPECT_EQ(bytes, std::uint64_t(2 * cables) * std::uint64_t(ticks / Unipolar::frame_bits))
        << "every line busy every tick";
    EXPECT_EQ(tick_allocations, 0) << "the ticks allocate";
    EXPECT_LE(rss_end - rss_warm, 1024) << "resident memory grew by " << (rss_end - rss_warm) << " KiB";
    // A million ticks bring every ring back to position 0.
    for (const auto& cable : tp4s)
        for (const Conductor& c : cable->conductor) EXPECT_EQ(c.history_index(), 0);
}

//-----------------------------------------------------------------------------
// [SECTION] A switched network
//-----------------------------------------------------------------------------

namespace {
constexpr int switches = 4;
constexpr int per_switch = 10;
constexpr int hosts = switches * per_switch;
constexpr long switched_warm_up = 50'000;
constexpr long drain = 100'000;             // far more than the frames still in flight need to arrive
constexpr std::size_t shortest_payload = 5; // the source and the sequence number
constexpr std::size_t longest_payload = 48;
constexpr std::size_t longest_wire = 2 * (Datalink::min_frame_bytes + longest_payload) + 2;
// Frames a computer has sent that its destination has not accepted yet. All of them together fill
// a third of one queue, so no switch can drop one, however the random destinations fall.
constexpr int in_flight = 4;
static_assert(3 * hosts * in_flight * longest_wire < Unipolar::Transmitter::capacity);
// In this many ticks a computer's line brings fewer shortest frames than a station keeps, so a check
// sees every frame accepted since the one before.
constexpr long frame_check_every = 2'000;
static_assert(frame_check_every / Unipolar::frame_bits <
              long(Datalink::Station::kept * (Datalink::min_frame_bytes + shortest_payload + 2)));

std::uint64_t mix(std::uint64_t x) { // splitmix64's finaliser
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

using Payload = std::array<std::uint8_t, longest_payload>;

// The n-th frame from `src` to `dst`: `src`, n big-endian, then bytes of any value (flags and
// escapes among them) whose length and contents follow from all three, so a receiver can rebuild it.
std::span<const std::uint8_t> payload_of(int src, int dst, std::uint32_t n, Payload& out) {
    std::uint64_t h = mix(std::uint64_t(src) << 48 ^ std::uint64_t(dst) << 32 ^ n);
    const std::size_t length = shortest_payload + h % (longest_payload - shortest_payload + 1);
    out[0] = std::uint8_t(src);
    for (int i = 0; i < 4; ++i) out[size_t(1 + i)] = std::uint8_t(n >> (24 - 8 * i));
    for (std::size_t i = shortest_payload; i < length; ++i) out[i] = std::uint8_t(h = mix(h));
    return std::span(out.data(), length);
}

struct Host {
    Port* port = nullptr;
    Datalink::Address address{};
    std::uint64_t checked = 0;                           // accepted frames seen by the checks
    int unanswered = 0;                                  // sent, not accepted yet
    std::array<std::uint32_t, hosts> sent{}, received{}; // frames to / from each other host
};

// What is wrong with `frame`, accepted by host `dst`, or nothing; counts it in when it is right.
std::string fault_in(const Datalink::Frame_view& frame, int dst, std::vector<Host>& all) {
    Host& to = all[size_t(dst)];
    if (frame.destination() != to.address) return "to another address";
    if (frame.type() != Datalink::type_text) return "of another type";
    const auto payload = frame.payload();
    if (payload.size() < shortest_payload || payload[0] >= hosts || payload[0] == dst)
        return "from no other host";
    const int src = payload[0];
    Host& from = all[size_t(src)];
    if (frame.source() != from.address) return "from another address than host " + std::to_string(src);
    const std::uint32_t n = std::uint32_t(payload[1]) << 24 | std::uint32_t(payload[2]) << 16 |
                            std::uint32_t(payload[3]) << 8 | payload[4];
    if (n != to.received[size_t(src)] || n >= from.sent[size_t(dst)])
        return "number " + std::to_string(n) + " from host " + std::to_string(src) + ", expected " +
               std::to_string(to.received[size_t(src)]) + " of " + std::to_string(from.sent[size_t(dst)]);
    Payload expected;
    const auto want = payload_of(src, dst, n, expected);
    if (!std::equal(payload.begin(), payload.end(), want.begin(), want.end()))
        return "number " + std::to_string(n) + " from host " + std::to_string(src) + " altered";
    ++to.received[size_t(src)];
    --from.unanswered;
    return {};
}
} // namespace

TEST(LongRun, SwitchedNetworkDeliversEveryFrameOnceDropsNoneAndKeepsTheHeapStill) {
    const Harness::Scratch_dir dir(Harness::Scratch_dir::enter); // where the captures write
    // Tall enough that the inspector shows every port of a switch.
    Harness::Gui gui([] { World::draw_gui(); }, ImVec2(1280, 2400));
    Harness::Network net(gui);
    // Switch s: its computers on ports 0..9, then the link to the switch before it and the one to
    // the switch after it, where there are such.
    std::vector<std::shared_ptr<Switch>> line;
    for (int s = 0; s < switches; ++s) {
        const int links = (s > 0) + (s < switches - 1);
        line.push_back(net.switch_node(per_switch + links));
        ASSERT_TRUE(line.back());
        ASSERT_EQ(line.back()->port_ids().size(), size_t(per_switch + links));
    }
    std::vector<std::shared_ptr<Computer>> computers;
    std::vector<Host> all(hosts);
    for (int h = 0; h < hosts; ++h) {
        computers.push_back(net.computer());
        ASSERT_TRUE(computers.back());
        ASSERT_EQ(computers.back()->port_ids().size(), 1u);
        const int id = computers.back()->port_ids()[0];
        all[size_t(h)].port = computers.back()->port(id);
        all[size_t(h)].address = Datalink::port_address(id);
        net.cable(id, line[size_t(h / per_switch)]->port_ids()[size_t(h % per_switch)]);
    }
    for (int s = 0; s + 1 < switches; ++s)
        net.cable(line[size_t(s)]->port_ids().back(), line[size_t(s + 1)]->port_ids()[per_switch]);
    ASSERT_EQ(World::Internal::links().size(), size_t(2 * (hosts + switches - 1)));

    // Captured through the inspector from the start: host 0's port, and the second switch's port
    // to the first.
    const auto capture = [&](int node_id, std::size_t shown) {
        World::set_inspect_node(node_id);
        gui.frames(2);
        const auto boxes = gui.find_all("Capture", "Inspect Node");
        ASSERT_LT(shown, boxes.size());
        gui.click(boxes[shown]->rect.GetCenter());
    };
    capture(computers[0]->node_id(), 0);
    capture(line[1]->node_id(), per_switch);
    const Datalink::Interface& captured_host = computers[0]->port(computers[0]->port_ids()[0])->interface();
    const Datalink::Interface& captured_link = *line[1]->interface(line[1]->port_ids()[per_switch]);

    std::mt19937 pick(2024);
    std::uniform_int_distribution<int> other(0, hosts - 2);
    auto top_up = [&] {
        for (int src = 0; src < hosts; ++src) {
            Host& from = all[size_t(src)];
            for (; from.unanswered < in_flight; ++from.unanswered) {
                int dst = other(pick);
                dst += dst >= src;
                Payload bytes;
                ASSERT_TRUE(from.port->send_frame(all[size_t(dst)].address,
                                                  payload_of(src, dst, from.sent[size_t(dst)]++, bytes)));
            }
        }
    };
    auto check = [&] {
        for (int dst = 0; dst < hosts; ++dst) {
            Host& to = all[size_t(dst)];
            const Datalink::Station& station = to.port->station();
            const std::uint64_t fresh = station.accepted() - to.checked;
            ASSERT_LE(fresh, Datalink::Station::kept) << "host " << dst << ": frames went unread";
            const std::uint64_t kept = std::min<std::uint64_t>(station.accepted(), Datalink::Station::kept);
            std::uint64_t i = 0;
            std::string fault;
            station.for_each_kept([&](const Datalink::Frame_view& f) {
                if (i++ >= kept - fresh && fault.empty()) fault = fault_in(f, dst, all);
            });
            ASSERT_EQ(fault, "") << "host " << dst << " accepted a frame " << fault;
            to.checked = station.accepted();
        }
    };
    // Every port, of a computer or a switch, has sent, received and forwarded: whatever its layers
    // make on first use is made.
    auto expect_all_used = [&] {
        for (const Host& h : all) {
            EXPECT_GT(h.port->interface().frames_out(), 0u);
            EXPECT_GT(h.port->station().accepted(), 0u);
        }
        for (const auto& sw : line)
            for (int id : sw->port_ids()) {
                EXPECT_GT(sw->interface(id)->frames_in(), 0u) << "switch port " << id;
                EXPECT_GT(sw->interface(id)->frames_out(), 0u) << "switch port " << id;
            }
    };

    long tick_allocations = 0; // counted over the ticks alone, not the checks between them
    long rss_warm = 0;
    for (long t = 0; t < ticks + drain; t += frame_check_every) {
        if (t < ticks) top_up();
        if (t == switched_warm_up) {
            expect_all_used();
            rss_warm = resident_kib();
        }
        const long before = allocations.load();
        for (long n = t; n < t + frame_check_every; ++n) World::step();
        if (t >= switched_warm_up) tick_allocations += allocations.load() - before;
        SCOPED_TRACE("tick " + std::to_string(t + frame_check_every));
        check();
        if (testing::Test::HasFailure()) return;
    }
    const long rss_end = resident_kib();

    std::uint64_t frames = 0, bytes = 0;
    for (int dst = 0; dst < hosts; ++dst)
        for (int src = 0; src < hosts; ++src) {
            const Host& to = all[size_t(dst)];
            EXPECT_EQ(to.received[size_t(src)], all[size_t(src)].sent[size_t(dst)])
                << "frames from host " << src << " to host " << dst << " missing";
            for (std::uint32_t n = 0; n < to.received[size_t(src)]; ++n) {
                Payload p;
                bytes += payload_of(src, dst, n, p).size();
            }
            frames += to.received[size_t(src)];
        }
    std::fprintf(stderr,
                 "switched long run: %ld ticks and %ld to drain, %d computers on %d switches, %llu frames "
                 "delivered, %llu payload bytes; resident %ld KiB after warm-up, %ld KiB at the end\n",
                 ticks, drain, hosts, switches, (unsigned long long)frames, (unsigned long long)bytes,
                 rss_warm, rss_end);

    for (const Host& h : all) {
        EXPECT_EQ(h.port->interface().bad_frames(), 0u);
        EXPECT_EQ(h.port->transceiver().receiver.framing_errors(), 0u);
    }
    for (const auto& sw : line)
        for (int id : sw->port_ids()) {
            const Datalink::Interface& port = *sw->interface(id);
            EXPECT_EQ(port.bad_frames(), 0u) << "switch port " << id;
            EXPECT_EQ(port.line().receiver.framing_errors(), 0u) << "switch port " << id;
            EXPECT_EQ(port.frames_dropped(), 0u) << "switch port " << id;
        }
    EXPECT_EQ(tick_allocations, 0) << "the ticks allocate";
    EXPECT_LE(rss_end - rss_warm, 1024) << "resident memory grew by " << (rss_end - rss_warm) << " KiB";

    for (const Datalink::Interface* port : {&captured_host, &captured_link}) {
        const std::string file = "port-" + std::to_string(port->port_id()) + ".pcapng";
        SCOPED_TRACE(file);
        const Tshark::Run run = Tshark::read(file, {"frame.packet_flags_direction", "eth.fcs.status"});
        ASSERT_TRUE(run.ok()) << run.status << " " << run.errors;
        std::uint64_t in = 0, out = 0, good = 0;
        for (const auto& row : run.rows) {
            in += row[0] == "0x00000001";
            out += row[0] == "0x00000002";
            good += row[1] == "1";
        }
        EXPECT_EQ(out, port->frames_out());
        EXPECT_EQ(in, port->frames_in());
        EXPECT_EQ(good, run.rows.size()) << "every check sequence good";
        EXPECT_GT(in, 100u);
        EXPECT_GT(out, 100u);
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Networks speaking IP
//-----------------------------------------------------------------------------
// Computers on switches, each addressed through its inspector, in one subnet or in three joined
// by routers, each pinging random others one ping after another and sending them numbered UDP
// messages, for a million ticks. Both runs are this one code on two networks (Harness::Ip_plan).

namespace {
constexpr long ip_warm_up = 210'000;         // past the first ARP entries' lifetime
constexpr long ip_check_every = 2'000;       // fewer messages than an inbox keeps arrive between checks
constexpr std::size_t longest_message = 100; // bytes, of any value
constexpr std::size_t message_header = 5;    // the sender and the number

// The n-th message from `src` to `dst`: `src`, n big-endian, then bytes that follow from all three.
std::span<const std::uint8_t> message_of(int src, int dst, std::uint32_t n,
                                         std::array<std::uint8_t, longest_message>& out) {
    std::uint64_t h = mix(std::uint64_t(src) << 48 ^ std::uint64_t(dst) << 32 ^ n ^ 0xABCDull << 52);
    const std::size_t length = message_header + h % (longest_message - message_header + 1);
    out[0] = std::uint8_t(src);
    for (int i = 0; i < 4; ++i) out[size_t(1 + i)] = std::uint8_t(n >> (24 - 8 * i));
    for (std::size_t i = message_header; i < length; ++i) out[i] = std::uint8_t(h = mix(h));
    return std::span(out.data(), length);
}

struct Ip_host {
    Computer_ip* ip = nullptr;
    int pinging = -1; // the host of the ping running, -1 before the first
    std::uint64_t pings_done = 0;
    long next_ping = 0, next_message = 0;      // the ticks
    std::uint64_t read = 0;                    // messages read from the inbox
    int unread = 0;                            // messages sent, not read at their destination
    std::vector<std::uint32_t> sent, received; // messages to / from each other host
};

struct Ip_run {
    Harness::Ip_network net;
    std::vector<Ip_host> all;
};

// What is wrong with the ping host `h` finished, or nothing. Its replies crossed the routers
// between the two the other way.
std::string ping_fault(const Ip_run& run, int h) {
    const Ip_host& host = run.all[size_t(h)];
    std::vector<std::string> lines;
    host.ip->ping().lines().for_each([&](const char* l) { lines.emplace_back(l); });
    const std::string from = "reply from " +
                             std::string(Network::to_text(run.net.address[size_t(host.pinging)]).data()) +
                             ": seq=";
    const std::string ttl =
        " ttl=" + std::to_string(64 - run.net.routers_crossed(host.pinging, h)) + " time=";
    if (lines.size() != 5) return std::to_string(lines.size()) + " lines";
    for (int seq = 1; seq <= 4; ++seq)
        if (lines[size_t(seq - 1)].rfind(from + std::to_string(seq) + ttl, 0) != 0)
            return "line " + std::to_string(seq) + ": " + lines[size_t(seq - 1)];
    if (lines[4].rfind("4 sent, 4 received, 0% loss, min/avg/max ", 0) != 0) return lines[4];
    return {};
}

// What is wrong with a message `dst` received, or nothing; counts it in when it is right.
std::string message_fault(const Network::Inbox::Message& m, int dst, Ip_run& run) {
    const auto data = m.data();
    if (m.destination_port != Computer_ip::default_message_port) return "to another port";
    if (data.size() < message_header || data[0] >= run.all.size() || data[0] == dst)
        return "from no other host";
    const int src = data[0];
    if (m.source != run.net.address[size_t(src)])
        return "from another address than host " + std::to_string(src);
    const std::uint32_t n =
        std::uint32_t(data[1]) << 24 | std::uint32_t(data[2]) << 16 | std::uint32_t(data[3]) << 8 | data[4];
    Ip_host& from = run.all[size_t(src)];
    Ip_host& to = run.all[size_t(dst)];
    if (n != to.received[size_t(src)] || n >= from.sent[size_t(dst)])
        return "number " + std::to_string(n) + " from host " + std::to_string(src) + ", expected " +
               std::to_string(to.received[size_t(src)]);
    std::array<std::uint8_t, longest_message> expected;
    const auto want = message_of(src, dst, n, expected);
    if (!std::equal(data.begin(), data.end(), want.begin(), want.end()))
        return "number " + std::to_string(n) + " from host " + std::to_string(src) + " altered";
    ++to.received[size_t(src)];
    --from.unread;
    return {};
}

// The port a run captures: the first router's last port (where it leads into the middle subnet),
// or, with no router, the second switch's port to the first.
struct Captured {
    int node_id;
    Port_owner* node;
    std::size_t index; // of the port, and of its "Capture" box in the inspector
};
Captured captured_port(const Harness::Ip_network& net, const Harness::Ip_plan& plan) {
    if (!net.routers.empty())
        return {net.routers[0]->node_id(), net.routers[0].get(), net.routers[0]->port_ids().size() - 1};
    return {net.switches[1]->node_id(), net.switches[1].get(), std::size_t(plan.switches[1].computers)};
}

void run_ip_network(const Harness::Ip_plan& plan) {
    const Harness::Scratch_dir dir(Harness::Scratch_dir::enter); // where the capture writes
    Harness::Gui gui([] { World::draw_gui(); }, Harness::Network::tall_display);
    Harness::Network builder(gui);
    Ip_run run{Harness::build(builder, plan), {}};
    ASSERT_EQ(run.net.fault, "");
    const int hosts = int(run.net.computers.size());
    run.all.resize(size_t(hosts));
    for (int h = 0; h < hosts; ++h) {
        Ip_host& host = run.all[size_t(h)];
        host.ip = &run.net.computers[size_t(h)]->network();
        host.next_ping = h * plan.ping_every / hosts;
        host.next_message = h * plan.message_every / hosts + plan.message_every / 2;
        host.sent.resize(size_t(hosts));
        host.received.resize(size_t(hosts));
    }

    // Captured through the inspector from the start.
    const Captured capture = captured_port(run.net, plan);
    World::set_inspect_node(capture.node_id);
    gui.frames(2);
    const auto boxes = gui.find_all("Capture", "Inspect Node");
    ASSERT_LT(capture.index, boxes.size());
    gui.click(boxes[capture.index]->rect.GetCenter());
    const Datalink::Interface& captured = capture.node->port_at(capture.index);

    std::mt19937 pick(2025);
    std::uniform_int_distribution<int> other(0, hosts - 2);
    auto random_other = [&](int h) {
        const int o = other(pick);
        return o + (o >= h);
    };
    // Datagrams through a router, of the echoes answered; the messages' are added at the end.
    std::uint64_t crossings = 0;
    // Each host starts a ping every `ping_every` ticks (once the last one ended, checked) and sends
    // a message every `message_every` ticks (once the last one was read), the hosts spread over
    // those periods. The lines carry a byte every ten ticks: more traffic than this keeps the
    // links between the switches queueing for longer than ARP waits for an answer.
    auto top_up = [&](long t) {
        for (int h = 0; h < hosts; ++h) {
            Ip_host& host = run.all[size_t(h)];
            if (t >= host.next_ping && !host.ip->ping().running()) {
                if (host.pinging >= 0) {
                    ASSERT_EQ(ping_fault(run, h), "") << "host " << h << " pinging host " << host.pinging;
                    ++host.pings_done;
                    crossings += 4 * std::uint64_t(run.net.routers_crossed(h, host.pinging) +
                                                   run.net.routers_crossed(host.pinging, h));
                }
                host.pinging = random_other(h);
                const auto to = Network::to_text(run.net.address[size_t(host.pinging)]);
                ASSERT_EQ(host.ip->start_ping(to.data(), World::tick_count())[0], '\0');
                host.next_ping = t + plan.ping_every;
            }
            if (t >= host.next_message && host.unread == 0) {
                const int dst = random_other(h);
                std::array<std::uint8_t, longest_message> bytes;
                const auto to = Network::to_text(run.net.address[size_t(dst)]);
                const auto refusal = host.ip->send_message(
                    to.data(), Computer_ip::default_message_port,
                    message_of(h, dst, host.sent[size_t(dst)]++, bytes), World::tick_count());
                ASSERT_EQ(refusal[0], '\0') << refusal.data();
                ++host.unread;
                host.next_message = t + plan.message_every;
            }
        }
    };
    auto check = [&] {
        for (int dst = 0; dst < hosts; ++dst) {
            Ip_host& to = run.all[size_t(dst)];
            const Network::Inbox& inbox = to.ip->inbox();
            const std::uint64_t fresh = inbox.received() - to.read;
            ASSERT_LE(fresh, Network::Inbox::kept) << "host " << dst << ": messages went unread";
            const std::uint64_t kept = std::min<std::uint64_t>(inbox.received(), Network::Inbox::kept);
            std::uint64_t i = 0;
            std::string fault;
            inbox.for_each([&](const Network::Inbox::Message& m) {
                if (i++ >= kept - fresh && fault.empty()) fault = message_fault(m, dst, run);
            });
            ASSERT_EQ(fault, "") << "host " << dst << " received a message " << fault;
            to.read = inbox.received();
        }
    };

    // An inbox's ring is made by its first message, in the tick it arrives: the random destinations
    // may leave a host without one when warm, whose first then allocates once, and nothing else may.
    long tick_allocations = 0; // counted over the ticks alone, not the checks between them
    long rss_warm = 0, first_inboxes = 0;
    for (long t = 0; t < ticks + drain; t += ip_check_every) {
        if (t < ticks) top_up(t);
        if (t == ip_warm_up) {
            rss_warm = resident_kib();
            for (const Ip_host& host : run.all) first_inboxes += host.ip->inbox().received() == 0;
        }
        const long before = allocations.load();
        for (long n = t; n < t + ip_check_every; ++n) World::step();
        if (t >= ip_warm_up) tick_allocations += allocations.load() - before;
        SCOPED_TRACE("tick " + std::to_string(t + ip_check_every));
        check();
        if (testing::Test::HasFailure()) return;
    }
    const long rss_end = resident_kib();

    std::uint64_t pings = 0, messages = 0, datagrams_out = 0, datagrams_in = 0;
    for (int h = 0; h < hosts; ++h) {
        const Ip_host& host = run.all[size_t(h)];
        EXPECT_FALSE(host.ip->ping().running()) << "host " << h;
        EXPECT_EQ(ping_fault(run, h), "") << "host " << h << "'s last ping";
        pings += host.pings_done + 1;
        crossings += 4 * std::uint64_t(run.net.routers_crossed(h, host.pinging) +
                                       run.net.routers_crossed(host.pinging, h));
        for (int src = 0; src < hosts; ++src) {
            EXPECT_EQ(host.received[size_t(src)], run.all[size_t(src)].sent[size_t(h)])
                << "messages from host " << src << " to host " << h << " missing";
            messages += host.received[size_t(src)];
            crossings += host.received[size_t(src)] * std::uint64_t(run.net.routers_crossed(src, h));
        }
        const Network::Host::Counters& c = host.ip->host().ports()[0]->counters;
        EXPECT_EQ(c.bad + c.fragments + c.for_others + c.dropped + c.unresolved, 0u) << "host " << h;
        Computer& computer = *run.net.computers[size_t(h)];
        EXPECT_EQ(computer.port(computer.port_ids()[0])->interface().bad_frames(), 0u) << "host " << h;
        datagrams_out += c.datagrams_out;
        datagrams_in += c.datagrams_in;
    }
    for (const auto& sw : run.net.switches)
        for (int id : sw->port_ids())
            EXPECT_EQ(sw->interface(id)->frames_dropped(), 0u) << "switch port " << id;
    std::uint64_t routed_in = 0, forwarded = 0;
    for (const auto& router : run.net.routers)
        for (int id : router->port_ids()) {
            const Datalink::Interface& port = *router->interface(id);
            const Network::Router::Counters c = router->network().counters(port);
            EXPECT_EQ(c.bad + c.no_route + c.time_exceeded + c.unreachable + c.queue_full + c.other_frames,
                      0u)
                << "router port " << id << ": bad " << c.bad << ", no route " << c.no_route
                << ", time exceeded " << c.time_exceeded << ", unreachable " << c.unreachable
                << ", queue full " << c.queue_full << ", other frames " << c.other_frames;
            EXPECT_EQ(port.bad_frames(), 0u) << "router port " << id;
            routed_in += c.datagrams_in;
            forwarded += c.forwarded;
        }
    EXPECT_EQ(datagrams_in, datagrams_out) << "every datagram arrived once";
    EXPECT_EQ(datagrams_out, 8 * pings + messages) << "a request and a reply for each echo, and the messages";
    EXPECT_EQ(forwarded, crossings) << "each datagram through every router on its way, once";
    EXPECT_EQ(routed_in, forwarded) << "none for the routers themselves";
    std::fprintf(stderr,
                 "IP long run, %s: %ld ticks and %ld to drain, %llu pings (%llu echoes), %llu messages, "
                 "%llu datagrams through routers; resident %ld KiB after warm-up, %ld KiB at the end; "
                 "%ld inboxes empty when warm\n",
                 plan.name, ticks, drain, (unsigned long long)pings, (unsigned long long)(4 * pings),
                 (unsigned long long)messages, (unsigned long long)forwarded, rss_warm, rss_end,
                 first_inboxes);
    EXPECT_EQ(tick_allocations, first_inboxes)
        << "the ticks allocate (" << first_inboxes << " inboxes had yet to take their first message)";
    EXPECT_LE(rss_end - rss_warm, 1024) << "resident memory grew by " << (rss_end - rss_warm) << " KiB";

    // Every frame through the captured port, read back by tshark.
    const std::string file = "port-" + std::to_string(captured.port_id()) + ".pcapng";
    const std::size_t frames = Harness::expect_tshark_finds_all_good(dir.file(file));
    EXPECT_EQ(frames, captured.frames_in() + captured.frames_out()) << file;
    EXPECT_GT(frames, 1000u) << file;
}
} // namespace

TEST(LongRun, IpNetworkAnswersEveryEchoDeliversEveryMessageOnceAndKeepsTheHeapStill) {
    run_ip_network(Harness::Ip_plan::one_subnet());
}

// Three subnets joined by two routers: every echo reply line shows the routers it crossed.
TEST(LongRun, RoutedIpNetworkAnswersEveryEchoDeliversEveryMessageOnceAndKeepsTheHeapStill) {
    run_ip_network(Harness::Ip_plan::three_subnets());
}
