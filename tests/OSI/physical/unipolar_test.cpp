// The unipolar line code: frames, the decoder's states, and what a port sends and keeps.
#include "OSI/physical/transceiver.h"
#include "OSI/physical/unipolar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Unipolar;

namespace {
std::vector<float> frame(std::uint8_t byte) {
    std::vector<float> line;
    for (int bit = 0; bit < frame_bits; ++bit) line.push_back(frame_level(byte, bit));
    return line;
}

std::vector<float> idle(int ticks) {
    return std::vector<float>(size_t(ticks), low_level);
}

std::vector<float> operator+(std::vector<float> a, const std::vector<float>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Feeds every sample; returns the bytes decoded.
std::vector<std::uint8_t> decode(Decoder& decoder, const std::vector<float>& line) {
    std::vector<std::uint8_t> bytes;
    for (const float volts : line) {
        std::uint8_t byte = 0;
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
    EXPECT_EQ(decode(stuck, line + high + idle(1) + frame('k') + idle(1)), (std::vector<std::uint8_t>{'k'}));
    EXPECT_EQ(stuck.framing_errors(), 1u);
}

TEST(Unipolar, RestartDropsAByteInProgressOnly) {
    Decoder decoder;
    const std::vector<float> line = frame('x');
    decode(decoder, std::vector<float>(line.begin(), line.begin() + 4));
    EXPECT_TRUE(decoder.in_byte());
    decoder.restart();
    decoder.restart(); // nothing in progress any more: not counted twice
    EXPECT_EQ(decoder.framing_errors(), 1u);
    EXPECT_EQ(decode(decoder, frame('y') + idle(1)), (std::vector<std::uint8_t>{'y'}));
}

//-----------------------------------------------------------------------------
// Transmitter and receiver
//-----------------------------------------------------------------------------

namespace {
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
        if (t == frame_bits - 2) EXPECT_EQ(tx.waiting(), 2u) << "a byte on the line still waits";
        if (t == frame_bits - 1) EXPECT_EQ(tx.waiting(), 1u) << "sent once its stop bit is out";
    }
    EXPECT_EQ(line, frame('a') + frame('b') + idle(3));
    EXPECT_EQ(tx.waiting(), 0u);
}

TEST(Transmitter, RestartSendsTheByteAgainFromItsStartBit) {
    Transmitter tx;
    ASSERT_TRUE(tx.queue(bytes_of("Q")));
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
    const int total = int(Receiver::kept) + 44;
    for (int i = 0; i < total; ++i)
        for (const float volts : frame(std::uint8_t(i))) rx.feed(volts);
    EXPECT_EQ(rx.bytes_received(), std::uint64_t(total));
    EXPECT_EQ(rx.last_byte(), std::uint8_t(total - 1));
    std::array<std::uint8_t, Receiver::kept> out{};
    ASSERT_EQ(rx.last_bytes(out), Receiver::kept);
    for (size_t i = 0; i < Receiver::kept; ++i) ASSERT_EQ(out[i], std::uint8_t(44 + i)) << i;

    Receiver fresh;
    EXPECT_EQ(fresh.last_bytes(out), 0u);
}
