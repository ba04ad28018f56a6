// A long run: a ring of 100 computers joined by 100 TP4 cables, a million ticks. The conductor
// contract must hold throughout, and once warm the ticks must not touch the heap, so resident
// memory stays flat however long the program runs.
//
// Its own executable: it replaces the global allocation functions to count what the ticks ask for.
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
constexpr long check_every = 100'000;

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

// Every conductor has both ports set for the cycle (the reads abort otherwise) and carries an
// idle line: the computers drive 0 V.
void expect_settled_and_idle(const std::vector<std::shared_ptr<Cables::TP4>>& all) {
    for (const auto& cable : all)
        for (Conductor& c : cable->conductor) {
            ASSERT_EQ(c.voltage(0), 0.0f);
            ASSERT_EQ(c.voltage(1), 0.0f);
        }
}
} // namespace

TEST(LongRun, MillionTicksKeepTheContractAndTheHeapStill) {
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
    // Cable i runs from computer i to computer i+1: a ring, every port in use.
    for (int i = 0; i < cables; ++i) {
        World::add_link(computers[i]->port_ids()[0], tp4s[i]->port_ids()[0]);
        World::add_link(computers[(i + 1) % cables]->port_ids()[1], tp4s[i]->port_ids()[1]);
    }
    ASSERT_EQ(World::Internal::links().size(), size_t(2 * cables));

    for (long t = 0; t < warm_up; ++t) World::step();
    const long rss_warm = resident_kib();

    long tick_allocations = 0; // counted over the ticks alone, not the checks between them
    for (long t = warm_up; t < ticks; t += check_every) {
        const long before = allocations.load();
        for (long n = t; n < std::min(t + check_every, ticks); ++n) World::step();
        tick_allocations += allocations.load() - before;
        SCOPED_TRACE("tick " + std::to_string(std::min(t + check_every, ticks)));
        expect_settled_and_idle(tp4s);
        if (testing::Test::HasFatalFailure()) return;
    }
    const long rss_end = resident_kib();
    std::fprintf(stderr,
                 "long run: %ld ticks, %d cables; resident %ld KiB after warm-up, %ld KiB at the end\n",
                 ticks, cables, rss_warm, rss_end);

    EXPECT_EQ(tick_allocations, 0) << "the ticks allocate";
    EXPECT_LE(rss_end - rss_warm, 1024) << "resident memory grew by " << (rss_end - rss_warm) << " KiB";
    // A million ticks bring every ring back to position 0.
    for (const auto& cable : tp4s)
        for (const Conductor& c : cable->conductor) EXPECT_EQ(c.history_index(), 0);
}
