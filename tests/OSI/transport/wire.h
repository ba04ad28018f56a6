// wire.h: two TCP stacks joined by a wire the test holds: every segment either side sends is kept
// in its queue until the test delivers it (or drops it), so a test decides what arrives when.
#pragma once

#include "OSI/network/checksum.h"
#include "OSI/transport/tcp.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace Wire {
using namespace Tcp;
using Bytes = std::vector<std::uint8_t>;

constexpr Network::Address a_ip{0x0A000001}, b_ip{0x0A000002};

// A segment as it went, its data copied.
struct Sent {
    Network::Address from, to;
    Segment segment;
    Bytes data;
    std::uint64_t tick = 0;
};

struct Side final : Datagram_out {
    std::deque<Sent> out; // sent, not yet delivered
    bool line_full = false;
    bool send(Network::Address from, Network::Address to, const Segment& s, std::uint64_t tick) override {
        if (line_full) return false;
        out.push_back({from, to, s, Bytes(s.data.begin(), s.data.end()), tick});
        return true;
    }
};

// What a segment is, for tables and messages: "SYN", "SYN,ACK", "ACK", "RST", "RST,ACK", "FIN,ACK".
inline std::string flags_of(std::uint8_t f) {
    std::string s;
    const std::pair<std::uint8_t, const char*> names[] = {
        {Flag::syn, "SYN"}, {Flag::rst, "RST"}, {Flag::fin, "FIN"}, {Flag::psh, "PSH"}, {Flag::ack, "ACK"}};
    for (const auto& [bit, text] : names)
        if (f & bit) s += (s.empty() ? "" : ",") + std::string(text);
    return s.empty() ? "none" : s;
}

struct Pair : testing::Test {
    Side a_side, b_side;
    Stack a{a_side, 1000}, b{b_side, 5000000};
    std::uint64_t tick = 0;

    // Delivers what `from` sent, the oldest first, up to `n` segments.
    void deliver(Side& from, Stack& to, std::size_t n = ~std::size_t(0)) {
        for (; n > 0 && !from.out.empty(); --n) {
            Sent s = from.out.front();
            from.out.pop_front();
            s.segment.data = s.data;
            to.arrived(s.from, s.to, s.segment, tick);
        }
    }
    // Both ways until both wires are quiet, `ticks` at most, running the timers each tick.
    void run(std::uint64_t ticks) {
        for (std::uint64_t i = 0; i < ticks; ++i) {
            ++tick;
            a.timers(tick);
            b.timers(tick);
            deliver(a_side, b);
            deliver(b_side, a);
        }
    }
    Stack::Handle open() {
        b.listen(80);
        const auto h = a.connect(a_ip, {b_ip, 80}, tick);
        EXPECT_TRUE(h);
        return *h;
    }
};
} // namespace Wire
