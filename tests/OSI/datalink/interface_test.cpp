// A port's data-link layer on its transceiver: sending, forwarding in step with the ticks,
// receiving into the owner's sink, and two ports on one wire.
#include "OSI/datalink/interface.h"
#include "OSI/physical/transceiver.h"
#include "OSI/physical/unipolar.h"

#include "frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Datalink;
using namespace Frames;
using Unipolar::Transmitter;

namespace {
struct Recorder final : Frame_sink {
    struct Got {
        int port_id;
        Bytes frame;
        std::uint64_t tick;
    };
    std::vector<Got> got;
    std::vector<Bytes> frames() const {
        std::vector<Bytes> out;
        for (const Got& g : got) out.push_back(g.frame);
        return out;
    }
    void frame_received(Interface& port, std::span<const std::uint8_t> frame, std::uint64_t tick) override {
        got.push_back({port.port_id(), Bytes(frame.begin(), frame.end()), tick});
    }
};

// What the port puts on the line in ticks first..first+ticks-1, as a cable takes it.
std::vector<float> levels(Interface& port, std::uint64_t first, int ticks) {
    std::vector<float> out;
    for (int i = 0; i < ticks; ++i) out.push_back(port.line().next_level(first + std::uint64_t(i)));
    return out;
}

Bytes decode(const std::vector<float>& line) {
    Unipolar::Decoder decoder;
    Bytes out;
    for (const float volts : line) {
        std::uint8_t byte = 0;
        if (decoder.feed(volts, &byte)) out.push_back(byte);
    }
    return out;
}

int ticks_for(std::size_t bytes) {
    return int(bytes) * Unipolar::frame_bits;
}

const Bytes frame_a = frame_of(port_address(2), port_address(1), bytes_of("first \x7E\x7D"));
const Bytes frame_b = frame_of(broadcast, port_address(1), bytes_of("second"));
} // namespace

//-----------------------------------------------------------------------------
// Sending and forwarding
//-----------------------------------------------------------------------------

namespace {
// Frames of zeros handed over until the queue holds exactly `room` bytes less than its capacity;
// returns how many were queued. A payload of zeros stuffs to its own length, but the check
// sequence may need escapes, so the last frame's length is searched for.
int fill_leaving(Interface& port, std::size_t room, std::uint64_t tick) {
    const auto zeros = [](std::size_t n) {
        return frame_of(port_address(2), port_address(1), Bytes(n, 0x00));
    };
    constexpr std::size_t last_one = 1400; // a gap one frame of zeros can fill
    for (int frames = 1;; ++frames) {
        const std::size_t gap = Transmitter::capacity - port.waiting() - room;
        if (gap > last_one) {
            EXPECT_TRUE(port.send(zeros(std::min(max_payload, gap - last_one)), tick));
            continue;
        }
        for (std::size_t n = gap; n-- > 0;) {
            if (wire_of(zeros(n)).size() != gap) continue;
            EXPECT_TRUE(port.send(zeros(n), tick));
            return frames;
        }
        ADD_FAILURE() << "no frame stuffs to " << gap << " bytes";
        return frames - 1;
    }
}

// The smallest frame, as many wire bytes as it has: 18 bytes and two flags, when nothing needs an
// escape.
const Bytes tiny = frame_of(port_address(2), port_address(1), {});
} // namespace

TEST(Interface, SendQueuesTheStuffedFrameForTheTickAfter) {
    Interface port(1, nullptr);
    const Bytes wire = wire_of(frame_a) + wire_of(frame_b);
    ASSERT_TRUE(port.send(frame_a, 99));
    ASSERT_TRUE(port.send(frame_b, 99));
    EXPECT_EQ(port.waiting(), wire.size()) << "flags and escapes included";
    EXPECT_EQ(port.frames_out(), 2u);
    const std::vector<float> line = levels(port, 100, ticks_for(wire.size()) + 5);
    EXPECT_EQ(line.front(), Unipolar::high_level) << "the start bit goes in the next tick";
    EXPECT_EQ(decode(line), wire);
    EXPECT_EQ(port.waiting(), 0u);
}

TEST(Interface, SendTakesAllOrNothing) {
    Interface port(1, nullptr);
    const std::size_t tiny_wire = wire_of(tiny).size();
    const int queued = fill_leaving(port, tiny_wire - 1, 1);
    const std::size_t waiting = port.waiting();
    EXPECT_FALSE(port.send(tiny, 1));
    EXPECT_EQ(port.waiting(), waiting) << "no part of a refused send";
    EXPECT_EQ(port.frames_out(), std::uint64_t(queued));
    EXPECT_EQ(port.frames_dropped(), 0u) << "a refused send is the sender's to handle";

    levels(port, 2, Unipolar::frame_bits); // one byte out makes room for the frame, to the byte
    EXPECT_TRUE(port.send(tiny, 2));
    EXPECT_EQ(port.waiting(), Transmitter::capacity);
}

TEST(Interface, ForwardedFramesStartOnTheTickAfterWhicheverOrderTheTickRuns) {
    const Bytes wire = wire_of(frame_a);
    constexpr std::uint64_t tick = 500;
    for (const bool line_first : {false, true}) {
        SCOPED_TRACE(line_first ? "line stepped before the forward" : "forward before the line");
        Interface port(1, nullptr);
        float at_tick = -1;
        if (line_first) at_tick = port.line().next_level(tick);
        ASSERT_TRUE(port.forward(frame_a, tick));
        EXPECT_EQ(port.waiting(), wire.size()) << "held bytes wait too";
        if (!line_first) at_tick = port.line().next_level(tick);
        EXPECT_EQ(at_tick, Unipolar::low_level) << "nothing goes in the tick of the forward";
        const std::vector<float> line = levels(port, tick + 1, ticks_for(wire.size()) + 5);
        EXPECT_EQ(line.front(), Unipolar::high_level) << "the start bit goes in the next tick";
        EXPECT_EQ(decode(line), wire);
        EXPECT_EQ(port.frames_out(), 1u);
    }
}

TEST(Interface, FramesKeepTheOrderTheyWereHandedOverIn) {
    Interface port(1, nullptr);
    // Behind a frame already on the line, and two in one tick.
    ASSERT_TRUE(port.send(frame_b, 9));
    std::vector<float> line = levels(port, 10, 3);
    ASSERT_TRUE(port.forward(frame_a, 12));
    ASSERT_TRUE(port.forward(frame_b, 12));
    const std::vector<float> rest = levels(port, 13, 2000);
    line.insert(line.end(), rest.begin(), rest.end());
    EXPECT_EQ(decode(line), wire_of(frame_b) + wire_of(frame_a) + wire_of(frame_b));

    // A port no cable drives for a while: one held since tick 3000, one more in tick 3010, and one
    // sent between ticks after it: sending and forwarding share one queue.
    ASSERT_TRUE(port.forward(frame_a, 3000));
    ASSERT_TRUE(port.forward(frame_b, 3010));
    ASSERT_TRUE(port.send(frame_a, 3010));
    EXPECT_EQ(decode(levels(port, 3010, 3000)), wire_of(frame_a) + wire_of(frame_b) + wire_of(frame_a));
    EXPECT_EQ(port.frames_out(), 6u);
}

TEST(Interface, ForwardsInEveryTickDoNotHoldBackTheEarlierOnes) {
    // A switch forwarding in every tick, each time before the port's bit: what came in a tick
    // earlier still goes in the next one.
    Interface port(1, nullptr);
    const Bytes wire = wire_of(frame_b);
    std::vector<float> line;
    Bytes expected;
    for (std::uint64_t tick = 1; tick <= 40; ++tick) {
        ASSERT_TRUE(port.forward(frame_b, tick));
        expected = expected + wire;
        line.push_back(port.line().next_level(tick));
    }
    EXPECT_EQ(line[0], Unipolar::low_level);
    EXPECT_EQ(line[1], Unipolar::high_level) << "the first frame starts in tick 2";
    const std::vector<float> rest = levels(port, 41, ticks_for(expected.size()));
    line.insert(line.end(), rest.begin(), rest.end());
    EXPECT_EQ(decode(line), expected);
    EXPECT_EQ(port.waiting(), 0u);
}

TEST(Interface, ForwardThatDoesNotFitIsDroppedAndCounted) {
    Interface port(1, nullptr);
    const std::size_t tiny_wire = wire_of(tiny).size();
    const int queued = fill_leaving(port, tiny_wire + 5, 1);
    EXPECT_FALSE(port.forward(frame_of(port_address(2), port_address(1), Bytes(6, 0x01)), 1));
    EXPECT_EQ(port.frames_dropped(), 1u);
    EXPECT_EQ(port.waiting(), Transmitter::capacity - tiny_wire - 5);
    ASSERT_TRUE(port.forward(tiny, 1));
    EXPECT_FALSE(port.send(tiny, 1)) << "held bytes take room from a send too";
    EXPECT_EQ(port.frames_dropped(), 1u);

    // In the transmitter or still held, it is all one queue.
    levels(port, 2, Unipolar::frame_bits); // releases everything, sends one byte
    EXPECT_EQ(port.waiting(), Transmitter::capacity - 6);
    EXPECT_FALSE(port.forward(tiny, 12));
    EXPECT_EQ(port.frames_dropped(), 2u);
    EXPECT_EQ(port.frames_out(), std::uint64_t(queued) + 1);
}

//-----------------------------------------------------------------------------
// Receiving
//-----------------------------------------------------------------------------

TEST(Interface, GoodFramesGoToTheSinkAndBadOnesAreOnlyCounted) {
    Recorder sink;
    Interface port(9, &sink);
    Bytes spoiled = frame_a;
    spoiled[3] ^= 0x10;
    const Bytes wire = wire_of(frame_a) + wire_of(spoiled) + wire_of(frame_b);
    for (std::size_t i = 0; i < wire.size(); ++i) port.byte_received(wire[i], 1000 + i);

    ASSERT_EQ(sink.got.size(), 2u);
    EXPECT_EQ(sink.got[0].frame, frame_a);
    EXPECT_EQ(sink.got[0].port_id, 9);
    EXPECT_EQ(sink.got[0].tick, 1000 + wire_of(frame_a).size() - 1) << "the tick of the closing flag";
    EXPECT_EQ(sink.got[1].frame, frame_b);
    EXPECT_EQ(port.frames_in(), 2u);
    EXPECT_EQ(port.bad_frames(), 1u);

    Interface no_sink(10, nullptr); // counted all the same
    for (const std::uint8_t b : wire) no_sink.byte_received(b, 0);
    EXPECT_EQ(no_sink.frames_in(), 2u);
    EXPECT_EQ(no_sink.bad_frames(), 1u);
}

TEST(Interface, FramingErrorSpoilsTheFrameInProgressOnly) {
    Recorder sink;
    Interface port(9, &sink);
    const Bytes wire = wire_of(frame_a);
    for (std::size_t i = 0; i < wire.size(); ++i) {
        if (i == 7) port.framing_error(i);
        port.byte_received(wire[i], i);
    }
    EXPECT_TRUE(sink.got.empty());
    EXPECT_EQ(port.bad_frames(), 1u);
    for (const std::uint8_t b : wire_of(frame_b)) port.byte_received(b, 100);
    EXPECT_EQ(sink.frames(), std::vector<Bytes>{frame_b});
    EXPECT_EQ(port.frames_in(), 1u);
}

//-----------------------------------------------------------------------------
// Two ports on a wire
//-----------------------------------------------------------------------------

TEST(Interface, FramesCrossAWireBothWaysAtOnce) {
    Recorder sink_a, sink_b;
    Interface a(1, &sink_a), b(2, &sink_b);
    const Bytes reply = frame_of(port_address(1), port_address(2), Bytes(300, 0x7D));
    ASSERT_TRUE(a.send(frame_a, 0));
    ASSERT_TRUE(a.send(frame_b, 0));
    ASSERT_TRUE(b.send(reply, 0));
    for (std::uint64_t tick = 1; tick < 20'000; ++tick) {
        const float from_a = a.line().next_level(tick), from_b = b.line().next_level(tick);
        b.line().feed(from_a, tick);
        a.line().feed(from_b, tick);
    }
    EXPECT_EQ(sink_b.frames(), (std::vector<Bytes>{frame_a, frame_b}));
    EXPECT_EQ(sink_a.frames(), std::vector<Bytes>{reply});
    ASSERT_FALSE(sink_b.got.empty());
    EXPECT_EQ(sink_b.got[0].tick, std::uint64_t(ticks_for(wire_of(frame_a).size())))
        << "delivered with the closing flag's stop bit";
    EXPECT_EQ(a.bad_frames() + b.bad_frames(), 0u);
    EXPECT_EQ(a.waiting() + b.waiting(), 0u);
}

TEST(Interface, ALineCutInsideAFrameLosesThatFrameOnly) {
    Recorder sink;
    Interface a(1, nullptr), b(2, &sink);
    const Bytes wire = wire_of(frame_a);
    ASSERT_TRUE(a.send(frame_a, 0));
    std::uint64_t tick = 1;
    const std::uint64_t cut_from = std::uint64_t(ticks_for(wire.size() / 2)) + 3, cut_to = cut_from + 25;
    for (; tick < std::uint64_t(ticks_for(wire.size())) + 50; ++tick) {
        const float level = a.line().next_level(tick);
        b.line().feed(tick >= cut_from && tick < cut_to ? Unipolar::low_level : level, tick);
    }
    EXPECT_GE(b.line().receiver.framing_errors(), 1u);
    EXPECT_TRUE(sink.got.empty());

    ASSERT_TRUE(a.send(frame_b, tick - 1));
    for (const std::uint64_t end = tick + 2000; tick < end; ++tick)
        b.line().feed(a.line().next_level(tick), tick);
    EXPECT_EQ(sink.frames(), std::vector<Bytes>{frame_b});
    EXPECT_GE(b.bad_frames(), 1u);
}
