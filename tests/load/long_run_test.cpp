// A long run: a ring of 100 computers joined by 100 TP4 cables, a million ticks, every line busy
// both ways with random bytes. Every byte must arrive exactly as sent, the conductor contract must
// hold throughout, and once warm the ticks must not touch the heap, so resident memory stays flat
// however long the program runs.
//
// Its own executable: it replaces the global allocation functions to count what the ticks ask for.
#include "OSI/physical/transceiver.h"
#include "cables/TP4.h"
#include "world/computer.h"
#include "world/world.h"
#include "world/world_internal.h"

#include "gui_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <unistd.h>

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
