// The unipolar line code: frames, the decoder's states, and what a port sends and keeps.
#include "OSI/physical/transceiver.h"
#include "OSI/physical/unipolar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Unipolar;

namespace {
// The line levels of one byte, a sample per tick: index 0 is the start bit, 1 to 8 the data bits
// and 9 the stop bit.
std::vector<float> frame(std::uint8_t byte) {
    std::vector<float> line;
    for (int bit = 0; bit < frame_bits; ++bit) line.push_back(frame_level(byte, bit));
    return line;
}

std::vector<float> idle(int ticks) {
    return std::vector<float>(size_t(ticks), low_level);
}

// The left operand is taken by value and extended, so neither argument changes and frames and idle
// stretches can be chained in the order they go on the line.
std::vector<float> operator+(std::vector<float> a, const std::vector<float>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Feeds every sample; returns the bytes decoded.
std::vector<std::uint8_t> decode(Decoder& decoder, const std::vector<float>& line) {
    std::vector<std::uint8_t> bytes;
    for (const float volts : line) {
        std::uint8_t byte = 0;
        // Most samples complete nothing; the byte counts only when feed() returns true. The caller
        // owns the decoder, so a frame cut off in one call can be continued by the next.
        if (decoder.feed(volts, &byte)) bytes.push_back(byte);
    }
    return bytes;
}
} // namespace

//-----------------------------------------------------------------------------
// Frames and decoding
//-----------------------------------------------------------------------------

TEST(Unipolar, FrameIsStartDataLeastSignificantFirstStop) {
    const std::vector<float> H(1, high_level), L(1, low_level);
    // 0x06 = 0000 0110: data bits from bit 0 upward are 0 1 1 0 0 0 0 0.
    EXPECT_EQ(frame(0x06), H + L + H + H + L + L + L + L + L + H);
    EXPECT_EQ(frame(0x00), H + idle(8) + H);
}

TEST(Unipolar, EveryByteRoundTripsAloneAndBackToBack) {
    Decoder alone, back_to_back;
    std::vector<float> gaps, packed;
    std::vector<std::uint8_t> all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(std::uint8_t(b));
        // The gaps run from one to three low ticks. The packed line has none, so there a high stop
        // bit is followed directly by a high start bit and only counting bits tells them apart.
        gaps = gaps + frame(std::uint8_t(b)) + idle(b % 3 + 1);
        packed = packed + frame(std::uint8_t(b));
    }
    EXPECT_EQ(decode(alone, gaps), all);
    EXPECT_EQ(decode(back_to_back, packed + idle(1)), all);
    EXPECT_EQ(alone.framing_errors() + back_to_back.framing_errors(), 0u);
}

TEST(Unipolar, IdleLineDecodesNothing) {
    Decoder decoder;
    EXPECT_TRUE(decode(decoder, idle(10'000)).empty());
    EXPECT_FALSE(decoder.in_byte());
    EXPECT_EQ(decoder.framing_errors(), 0u);
}

TEST(Unipolar, LowStopBitDropsTheByteAndResynchronisesOnALowSample) {
    Decoder decoder;
    std::vector<float> cut = frame(0x41);
    cut.back() = low_level; // the line went dead before the stop bit
    EXPECT_TRUE(decode(decoder, cut).empty());
    EXPECT_EQ(decoder.framing_errors(), 1u);

    // A stop bit lost on a line that stays high: the high samples after it start nothing until the
    // line has been low once.
    Decoder stuck;
    std::vector<float> line = frame(0xFF);
    line.back() = low_level;
    const std::vector<float> high(7, high_level);
    // The low sample in the stop bit's place does not count as the low that ends the wait. If the
    // first of the seven high samples were taken as a start bit, the other six, the idle tick and
    // the start bit of 'k' would be data, bit 0 of 'k' would pass for a stop bit, and 0xBF would
    // come out.
    EXPECT_EQ(decode(stuck, line + high + idle(1) + frame('k') + idle(1)), (std::vector<std::uint8_t>{'k'}));
    EXPECT_EQ(stuck.framing_errors(), 1u);
}

TEST(Unipolar, RestartDropsAByteInProgressOnly) {
    Decoder decoder;
    const std::vector<float> line = frame('x');
    // Four samples are the start bit and data bits 0 to 2, so the decoder is left inside a byte.
    decode(decoder, std::vector<float>(line.begin(), line.begin() + 4));
    EXPECT_TRUE(decoder.in_byte());
    decoder.restart();
    decoder.restart(); // nothing in progress any more: not counted twice
    EXPECT_EQ(decoder.framing_errors(), 1u);
    // After a restart the next high sample is a start bit at once; unlike after a low stop bit, no
    // low sample has to come first.
    EXPECT_EQ(decode(decoder, frame('y') + idle(1)), (std::vector<std::uint8_t>{'y'}));
}

//-----------------------------------------------------------------------------
// Transmitter and receiver
//-----------------------------------------------------------------------------

namespace {
// The span only views the string's storage. With a literal argument that string is a temporary,
// gone once the statement ends, so the span must not be kept beyond the call it is passed to.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
} // namespace

TEST(Transmitter, SendsQueuedBytesBackToBackThenIdles) {
    Transmitter tx;
    EXPECT_EQ(tx.next_level(), low_level) << "an empty queue holds the line idle";
    ASSERT_TRUE(tx.queue(bytes_of("ab")));
    EXPECT_EQ(tx.waiting(), 2u);
    std::vector<float> line;
    for (int t = 0; t < 2 * frame_bits + 3; ++t) {
        line.push_back(tx.next_level());
        // Tick 8 carries the last data bit of 'a' and tick 9 its stop bit, so the count may drop
        // only between these two checks.
        if (t == frame_bits - 2) {
            EXPECT_EQ(tx.waiting(), 2u) << "a byte on the line still waits";
        }
        if (t == frame_bits - 1) {
            EXPECT_EQ(tx.waiting(), 1u) << "sent once its stop bit is out";
        }
    }
    EXPECT_EQ(line, frame('a') + frame('b') + idle(3));
    EXPECT_EQ(tx.waiting(), 0u);
}

TEST(Transmitter, RestartSendsTheByteAgainFromItsStartBit) {
    Transmitter tx;
    ASSERT_TRUE(tx.queue(bytes_of("Q")));
    // Five ticks put out the start bit and data bits 0 to 3; the byte stays queued, which is what
    // lets restart() begin it again.
    for (int t = 0; t < 5; ++t) tx.next_level();
    tx.restart();
    std::vector<float> line;
    for (int t = 0; t < frame_bits; ++t) line.push_back(tx.next_level());
    EXPECT_EQ(line, frame('Q'));
}

TEST(Transmitter, FullQueueRefusesTheWholeSendAndKeepsWhatItHas) {
    Transmitter tx;
    const std::string big(Transmitter::capacity - 1, 'z');
    ASSERT_TRUE(tx.queue(bytes_of(big)));
    // A send is all or nothing: had the 'n' been taken, waiting() would have reached the capacity
    // and the "!" below would be refused.
    EXPECT_FALSE(tx.queue(bytes_of("no"))) << "two bytes do not fit in one place";
    EXPECT_EQ(tx.waiting(), Transmitter::capacity - 1);
    EXPECT_TRUE(tx.queue(bytes_of("!")));
    EXPECT_FALSE(tx.queue(bytes_of("?")));
    EXPECT_EQ(tx.waiting(), Transmitter::capacity);
    // Sending one byte makes room for one more, across the ring's wrap.
    for (int t = 0; t < frame_bits; ++t) tx.next_level();
    EXPECT_TRUE(tx.queue(bytes_of("w")));
}

TEST(Receiver, KeepsTheLastBytesInOrderAndCountsAll) {
    Receiver rx;
    // The first 44 bytes are pushed out, so the oldest one kept is number 44. Values wrap at 256,
    // hence the casts in the comparisons.
    const int total = int(Receiver::kept) + 44;
    std::uint64_t tick = 1;
    for (int i = 0; i < total; ++i)
        for (const float volts : frame(std::uint8_t(i))) rx.feed(volts, tick++);
    EXPECT_EQ(rx.bytes_received(), std::uint64_t(total));
    EXPECT_EQ(rx.last_byte(), std::uint8_t(total - 1));
    std::array<std::uint8_t, Receiver::kept> out{};
    ASSERT_EQ(rx.last_bytes(out), Receiver::kept);
    for (size_t i = 0; i < Receiver::kept; ++i) ASSERT_EQ(out[i], std::uint8_t(44 + i)) << i;

    Receiver fresh;
    // The count returned tells how many entries are valid; with nothing received it is zero,
    // whatever the array still holds from before.
    EXPECT_EQ(fresh.last_bytes(out), 0u);
}

namespace {
// Feeds `line` from tick `first`; returns the tick after the last one fed.
std::uint64_t feed(Receiver& rx, const std::vector<float>& line, std::uint64_t first) {
    for (const float volts : line) rx.feed(volts, first++);
    return first;
}

std::vector<Line_event> events_of(const Receiver& rx) {
    std::array<Line_event, Receiver::events_kept> out{};
    // Only the entries that last_events() reports as filled are copied, oldest first; the rest of
    // the array is padding.
    return std::vector<Line_event>(out.begin(), out.begin() + long(rx.last_events(out)));
}
} // namespace

// Each byte and each framing error comes with the ticks of its frame: from its start bit to the
// tick it was heard, a low stop bit's or a restart's.
TEST(Receiver, RecordsEachByteAndFramingErrorWithTheTicksOfItsFrame) {
    using Kind = Line_event::Kind;
    Receiver rx;
    std::vector<float> broken = frame(0x00);
    broken.back() = low_level;
    // Three idle ticks from 1000 put 'A' on 1003 to 1012 and the broken frame on 1013 to 1022; two
    // more idle ticks put 'B' on 1025 to 1034. The 35 samples leave t at 1035.
    std::uint64_t t = feed(rx, idle(3) + frame('A') + broken + idle(2) + frame('B'), 1000);
    const std::vector<float> c = frame('C');
    t = feed(rx, std::vector<float>(c.begin(), c.begin() + 4), t);
    EXPECT_EQ(t, 1039u);
    // The four samples of 'C' took ticks 1035 to 1038, so the error's last tick is that of the
    // restart, one after the last sample.
    EXPECT_EQ(rx.restart(t), Receiver::Heard::framing_error);
    EXPECT_EQ(rx.restart(t + 1), Receiver::Heard::nothing) << "nothing in progress";

    const struct {
        Kind kind;
        std::uint64_t first, last;
        std::uint8_t byte;
    } want[] = {
        {Kind::byte, 1003, 1012, 'A'},
        {Kind::framing_error, 1013, 1022, 0},
        {Kind::byte, 1025, 1034, 'B'},
        {Kind::framing_error, 1035, 1039, 0},
    };
    const std::vector<Line_event> got = events_of(rx);
    ASSERT_EQ(got.size(), std::size(want));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].kind, want[i].kind);
        EXPECT_EQ(got[i].first_tick, want[i].first);
        EXPECT_EQ(got[i].last_tick(), want[i].last);
        // For a framing error the byte is not compared, so the 0 in the table is only a filler.
        if (want[i].kind == Kind::byte) {
            EXPECT_EQ(got[i].byte, want[i].byte);
        }
    }
}

TEST(Receiver, KeepsTheLastEventsInOrder) {
    Receiver rx;
    const int total = int(Receiver::events_kept) + 30;
    std::uint64_t t = 1;
    for (int i = 0; i < total; ++i) t = feed(rx, frame(std::uint8_t(i)), t);
    const std::vector<Line_event> got = events_of(rx);
    ASSERT_EQ(got.size(), Receiver::events_kept);
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].byte, std::uint8_t(30 + i)) << i;
        // Frames follow each other without a gap from tick 1, so frame n starts at 10n + 1: the
        // oldest event kept is frame 30, at tick 301.
        ASSERT_EQ(got[i].first_tick, std::uint64_t(30 + i) * frame_bits + 1) << i;
    }
    EXPECT_TRUE(events_of(Receiver()).empty());
}

// A port's service by one cable pin runs on while that pin serves it tick after tick; a gap, or
// another pin, starts a new one.
TEST(Transceiver, ServiceStartsAgainAfterAGapOrOnAnotherPin) {
    Transceiver port;
    EXPECT_EQ(port.serving_end(), 0);
    // The steps run in order on one port, each judged against the one before. Serving twice in
    // tick 11 still continues; going from 12 to 14 skips a tick, so the service dates from 14; pin
    // 8 in tick 15 starts anew although no tick was missed.
    const struct {
        int end;
        std::uint64_t tick, since;
        bool continues;
    } steps[] = {
        {7, 10, 10, false}, {7, 11, 10, true},  {7, 11, 10, true}, {7, 12, 10, true},
        {7, 14, 14, false}, {8, 15, 15, false}, {8, 16, 15, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.tick);
        EXPECT_EQ(port.serve(s.end, s.tick), s.continues);
        EXPECT_EQ(port.serving_end(), s.end);
        EXPECT_EQ(port.served_since(), s.since);
    }
    // Unplugging the pin being served ends the service at once, and 0 again stands for no pin.
    port.unplug(8, 17);
    EXPECT_EQ(port.serving_end(), 0);
}
