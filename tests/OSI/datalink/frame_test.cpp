// Frames: their layout, the check sequence, and byte stuffing there and back.
#include "OSI/datalink/crc32.h"
#include "OSI/datalink/deframer.h"
#include "OSI/datalink/frame.h"

#include "frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

using namespace Datalink;
using namespace Frames;

//-----------------------------------------------------------------------------
// Layout and reading
//-----------------------------------------------------------------------------

TEST(Frame, FieldsInOrderTypeBigEndianCheckSequenceLeastSignificantFirst) {
    // Each octet of the two ids is different, so swapped addresses or a reversed id cannot pass
    // unnoticed.
    const Bytes frame = frame_of(port_address(0x01020304), port_address(0x0A0B0C0D), bytes_of("hi"), 0x88B5);
    ASSERT_EQ(frame.size(), min_frame_bytes + 2);
    const Bytes covered = {0x02, 0x00, 0x01, 0x02, 0x03, 0x04, // destination
                           0x02, 0x00, 0x0A, 0x0B, 0x0C, 0x0D, // source
                           0x88, 0xB5,                         // type
                           'h',  'i'};
    // The last four bytes are the check sequence; all before them, addresses and type included, is
    // what it covers.
    EXPECT_EQ(Bytes(frame.begin(), frame.end() - 4), covered);
    const std::uint32_t fcs = crc32(covered);
    EXPECT_EQ(Bytes(frame.end() - 4, frame.end()), (Bytes{std::uint8_t(fcs), std::uint8_t(fcs >> 8),
                                                          std::uint8_t(fcs >> 16), std::uint8_t(fcs >> 24)}));
    // Sent that way round and complemented, the CRC over the frame with its check sequence leaves
    // CRC-32's fixed residue.
    EXPECT_EQ(crc32(frame), 0x2144DF1Cu);
    EXPECT_EQ(type_text, 0x88B5);
}

TEST(Frame, ViewReadsBackWhatWasBuiltForEveryPayloadSize) {
    std::mt19937 rng(7);
    // Sizes 0 and 1 show that short payloads are not padded: the frame is always 18 bytes plus the
    // payload.
    for (const std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(46), max_payload}) {
        Bytes payload(size);
        for (auto& b : payload) b = std::uint8_t(rng());
        // The source holds flag and escape octets on purpose. A built frame is not stuffed yet, so
        // they must read back as they are and take no extra room.
        const Address to = port_address(int(size) + 1), from = port_address(0x7E7D7E7D);
        const Bytes frame = frame_of(to, from, payload, std::uint16_t(0x1234 + size));
        ASSERT_EQ(frame.size(), min_frame_bytes + size);
        const Frame_view view(frame);
        EXPECT_EQ(view.destination(), to) << size;
        EXPECT_EQ(view.source(), from) << size;
        EXPECT_EQ(view.type(), std::uint16_t(0x1234 + size)) << size;
        EXPECT_TRUE(std::ranges::equal(view.payload(), payload)) << size;
        // The same pointer, not just equal bytes: the view copies nothing, so the frame has to
        // outlive it.
        EXPECT_EQ(view.bytes().data(), frame.data()) << "read in place";
        EXPECT_EQ(view.bytes().size(), frame.size());
        EXPECT_TRUE(check_sequence_ok(frame)) << size;
    }
    EXPECT_EQ(max_frame_bytes, 1518u);
    EXPECT_EQ(min_frame_bytes, 18u);
}

TEST(Frame, CheckSequenceCatchesEveryFlippedBitAndEveryCut) {
    const Bytes frame = frame_of(port_address(3), port_address(4), bytes_of("abc"));
    ASSERT_TRUE(check_sequence_ok(frame));
    // 21 bytes make 168 single-bit errors, those in the check sequence itself included. Bit 13,
    // for example, is mask 0x20 in byte 1.
    for (std::size_t bit = 0; bit < frame.size() * 8; ++bit) {
        Bytes hit = frame;
        hit[bit / 8] ^= std::uint8_t(1u << (bit % 8));
        ASSERT_FALSE(check_sequence_ok(hit)) << "bit " << bit;
    }
    // From no bytes at all up to one short of the whole. The first few cuts are too short even to
    // hold a check sequence and must be refused as well.
    for (std::size_t n = 0; n < frame.size(); ++n)
        EXPECT_FALSE(check_sequence_ok(std::span(frame).first(n))) << "the first " << n << " bytes";

    Bytes reversed = frame; // the check sequence the other way round
    std::reverse(reversed.end() - 4, reversed.end());
    EXPECT_FALSE(check_sequence_ok(reversed));
}

//-----------------------------------------------------------------------------
// Byte stuffing
//-----------------------------------------------------------------------------

TEST(Stuff, FlagsOutsideAndFlagAndEscapeEscapedInside) {
    // 18 bytes, the smallest frame, since stuff() takes whole frames. Besides flag and escape it
    // holds bytes that must pass unchanged: 5E and 5D, which are what the two become after XOR
    // with 0x20, the neighbours 7C and 7F, and FE and FD, which differ from them in the top bit
    // alone. Seven bytes need an escape: 18 + 7 + 2 flags = 27 on the wire.
    const Bytes bytes = {0x7E, 0x7D, 0x5E, 0x5D, 0x00, 0xFF, 0x20, 0x7C, 0x7F,
                         0xFE, 0xFD, 0x7D, 0x7D, 0x7E, 0x7E, 0x01, 0x02, 0x7E};
    const Bytes expected = {0x7E, // opening flag
                            0x7D, 0x5E, 0x7D, 0x5D, 0x5E, 0x5D, 0x00, 0xFF, 0x20,
                            0x7C, 0x7F, 0xFE, 0xFD, 0x7D, 0x5D, 0x7D, 0x5D, 0x7D,
                            0x5E, 0x7D, 0x5E, 0x01, 0x02, 0x7D, 0x5E, 0x7E}; // closing flag
    EXPECT_EQ(wire_of(bytes), expected);
}

TEST(Stuff, WorstCaseFrameFillsTheWireBufferExactly) {
    for (const std::uint8_t fill : {flag, escape}) {
        // Not a real frame, as it has no valid check sequence, but stuffing does not depend on
        // that. Each byte becomes two: 2 * 1518 + 2 flags = 3038.
        const Bytes frame(max_frame_bytes, fill);
        const Bytes wire = wire_of(frame);
        ASSERT_EQ(wire.size(), max_wire_bytes);
        // Any flag left bare inside would end the frame early at the receiver.
        EXPECT_EQ(std::count(wire.begin(), wire.end(), flag), 2) << "flags only at the ends";
        EXPECT_EQ(wire.front(), flag);
        EXPECT_EQ(wire.back(), flag);
    }
}

namespace {
// A payload whose check sequence holds `byte`, so that stuffing reaches into it too.
Bytes payload_with_check_byte(std::uint8_t byte) {
    // Counts through payloads of three bytes until one fits. Four check bytes hit a given value
    // about once in 64 tries, so the loop ends soon although it has no bound, and it finds the
    // same payload on each run.
    for (std::uint32_t n = 0;; ++n) {
        const Bytes payload = {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16)};
        const Bytes frame = frame_of(port_address(1), port_address(2), payload);
        // Searches the last four bytes alone: a match in the payload or the addresses would not
        // exercise stuffing of the check sequence.
        if (std::find(frame.end() - 4, frame.end(), byte) != frame.end()) return payload;
    }
}
} // namespace

TEST(Stuff, FramesFullOfFlagsAndEscapesComeBackWhole) {
    const Address awkward_to = {0x7E, 0x7E, 0x7D, 0x7D, 0x7E, 0x7D}; // group bit clear: 0x7E is even
    const Address awkward_from = {0x7C, 0x7D, 0x7E, 0x7F, 0x5D, 0x5E};
    Bytes alternating(max_payload), every_byte(max_payload), random(max_payload);
    for (std::size_t i = 0; i < max_payload; ++i) {
        // Starts with an escape, 7D 7E 7D 7E and so on, so each special byte is followed by the
        // other one.
        alternating[i] = i % 2 ? flag : escape;
        every_byte[i] = std::uint8_t(i);
    }
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> pick(0, 3);
    // Flag, escape and the two values that follow an escape on the wire. An unstuffer that changed
    // 5E or 5D without an escape before it would fail here.
    for (auto& b : random) b = std::uint8_t(std::array{0x7E, 0x7D, 0x5E, 0x5D}[std::size_t(pick(rng))]);

    const Bytes frames[] = {
        frame_of(broadcast, port_address(9), {}),
        frame_of(awkward_to, awkward_from, Bytes(max_payload, flag), 0x7E7D),
        frame_of(awkward_to, awkward_from, Bytes(max_payload, escape), 0x7D7E),
        frame_of(port_address(0x7E), port_address(0x7D), alternating),
        frame_of(port_address(5), port_address(6), Bytes{escape, flag, escape}),
        frame_of(port_address(5), port_address(6), every_byte),
        frame_of(port_address(5), port_address(6), random),
        frame_of(port_address(1), port_address(2), payload_with_check_byte(flag)),
        frame_of(port_address(1), port_address(2), payload_with_check_byte(escape)),
    };
    Deframer deframer;
    Bytes all_wire;
    for (const Bytes& frame : frames) {
        const Bytes wire = wire_of(frame);
        all_wire = all_wire + wire;
        // A fresh deframer for each frame, so a failure points at that frame and not at what an
        // earlier one left behind. The shared one above gets the joined wire afterwards.
        Deframer alone;
        const Deframed out = deframe(alone, wire);
        ASSERT_EQ(out.frames.size(), 1u) << "frame of " << frame.size();
        EXPECT_EQ(out.frames[0], frame) << "frame of " << frame.size();
        EXPECT_EQ(alone.bad_frames(), 0u);
    }
    // Back to back on one line, each closing flag followed by the next opening one.
    const Deframed out = deframe(deframer, all_wire);
    // Two flags in a row at each join must neither add an empty frame nor count as a bad one.
    EXPECT_EQ(out.frames, std::vector<Bytes>(std::begin(frames), std::end(frames)));
    EXPECT_EQ(deframer.bad_frames(), 0u);
}
