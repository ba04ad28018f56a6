// The deframer: frames out of decoded bytes, bad ones dropped and counted, whatever the line brings.
#include "OSI/datalink/deframer.h"
#include "OSI/datalink/frame.h"

#include "frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

using namespace Datalink;
using namespace Frames;

namespace {
// 35 bytes: 14 of addresses and type, 17 of payload, 4 of check sequence. The bad-frame cases
// below rely on this layout when they pick a byte to damage.
const Bytes good = frame_of(port_address(1), port_address(2), bytes_of("after the bad one"));
} // namespace

TEST(Deframer, IgnoresWhatComesBeforeTheFirstFlag) {
    Deframer deframer;
    deframer.line_error(); // no frame open yet: nothing to spoil
    Bytes headless = wire_of(good);
    headless.erase(headless.begin()); // a whole frame but its opening flag: heard from the middle
    // The closing flag of the headless frame is the first flag heard, so it opens a frame and
    // closes none. The opening flag of the whole one follows at once with nothing between, which
    // is no frame either: one delivery, no bad count.
    const Deframed out = deframe(deframer, bytes_of("noise \x7D\x01") + headless + wire_of(good));
    ASSERT_EQ(out.frames.size(), 1u);
    EXPECT_EQ(out.frames[0], good);
    EXPECT_EQ(deframer.bad_frames(), 0u);
}

TEST(Deframer, FlagsInARowAreNoFrame) {
    Deframer deframer;
    // The first flag opens a frame and the other four close nothing, so none of them may answer
    // frame or bad.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(deframer.feed(flag), Deframer::Result::nothing) << i;
    const Bytes wire = wire_of(good);
    const Deframed out = deframe(deframer, wire + Bytes{flag, flag} + wire);
    EXPECT_EQ(out.frames, (std::vector<Bytes>{good, good}));
    EXPECT_EQ(deframer.bad_frames(), 0u);
}

TEST(Deframer, OneFlagClosesAFrameAndOpensTheNext) {
    const Bytes second = frame_of(broadcast, port_address(3), {});
    Bytes wire = wire_of(good);
    const Bytes rest = wire_of(second);
    // Leaves out the opening flag of the second frame, so a single flag stands between the two.
    wire.insert(wire.end(), rest.begin() + 1, rest.end());
    Deframer deframer;
    EXPECT_EQ(deframe(deframer, wire).frames, (std::vector<Bytes>{good, second}));
}

TEST(Deframer, FrameStaysReadableAfterItsFlag) {
    Deframer deframer;
    const Bytes wire = wire_of(good);
    // Stops one byte short: the last byte is the closing flag, fed separately below because it
    // alone may answer Result::frame.
    for (std::size_t i = 0; i + 1 < wire.size(); ++i)
        ASSERT_EQ(deframer.feed(wire[i]), Deframer::Result::nothing);
    ASSERT_EQ(deframer.feed(flag), Deframer::Result::frame);
    EXPECT_EQ(Bytes(deframer.frame().begin(), deframer.frame().end()), good);
    // Reading frame() uses nothing up: closed() still describes the same frame, with its length
    // and bytes unstuffed and without flags.
    const Deframer::Closed closed = deframer.closed();
    EXPECT_EQ(closed.fault, Deframer::Fault::none);
    EXPECT_EQ(closed.length, good.size());
    EXPECT_EQ(Bytes(closed.bytes.begin(), closed.bytes.end()), good);
}

//-----------------------------------------------------------------------------
// Bad frames
//-----------------------------------------------------------------------------

TEST(Deframer, BadFramesAreDroppedAndCountedAndTheNextGoodOneStillArrives) {
    const Bytes wire = wire_of(good);
    // The wire form without its closing flag, then 7D 7E. An escape needs a byte to follow it, and
    // a flag there aborts the frame. The dangling escape adds nothing to the contents, so the case
    // expects exactly the bytes of the good frame.
    Bytes aborted(wire.begin(), wire.end() - 1); // the closing flag right after an escape
    aborted.push_back(escape);
    aborted.push_back(flag);
    Bytes wrong_check = good;
    wrong_check.back() ^= 0x01;
    Bytes wrong_payload = good;
    // Index 20 is the seventh payload byte, after 14 bytes of header. The check sequence stays as
    // built for the old payload and no longer fits.
    wrong_payload[20] ^= 0x80;

    // The largest std::size_t, which no index into the wire reaches, so line_error() is not called
    // in cases that leave it out.
    constexpr std::size_t none = std::size_t(-1);
    using Fault = Deframer::Fault;
    struct Case {
        std::string name;
        Bytes wire;
        Fault fault;                         // why it is bad
        Bytes unstuffed;                     // what lay between the flags
        std::size_t line_error_after = none; // bytes fed before the framing error
    };
    // One byte outside each limit: 13 + 4 = 17 against a minimum of 18, and 1515 + 4 = 1519
    // against a maximum of 1518. Their check sequences are right, so the size is the one thing
    // wrong with them.
    const Bytes short_one = with_check(Bytes(13, 0x41)),
                long_zeros = with_check(Bytes(max_frame_bytes - 3, 0x00)),
                long_flags = with_check(Bytes(max_frame_bytes - 3, flag)), far_too_long(100'000, 0x55);
    const Case cases[] = {
        {"17 bytes, check sequence right", between_flags(short_one), Fault::too_short, short_one},
        {"one byte", {flag, 0x41, flag}, Fault::too_short, {0x41}},
        {"an escape alone", {flag, escape, flag}, Fault::aborted, {}},
        {"1519 bytes, check sequence right", between_flags(long_zeros), Fault::too_long, long_zeros},
        {"1519 bytes, all escaped", between_flags(long_flags), Fault::too_long, long_flags},
        {"far too long", between_flags(far_too_long), Fault::too_long, far_too_long},
        {"aborted", aborted, Fault::aborted, good},
        {"aborted after its first byte", {flag, 0x02, escape, flag}, Fault::aborted, {0x02}},
        {"check sequence off by a bit", wire_of(wrong_check), Fault::check_sequence, wrong_check},
        {"payload off by a bit", wire_of(wrong_payload), Fault::check_sequence, wrong_payload},
        {"framing error in the middle", wire, Fault::line_error, good, wire.size() / 2},
        {"framing error after the opening flag", wire, Fault::line_error, good, 1},
        {"framing error before the closing flag", wire, Fault::line_error, good, wire.size() - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Deframer deframer;
        Deframed out;
        for (std::size_t i = 0; i < c.wire.size(); ++i) {
            // Called before byte i is fed: 1 puts the error right after the opening flag,
            // wire.size() - 1 right before the closing one. The bytes themselves all still arrive
            // intact, so the check sequence would pass, and just this call makes the frame bad.
            if (i == c.line_error_after) deframer.line_error();
            const Deframer::Result r = deframer.feed(c.wire[i]);
            if (r == Deframer::Result::bad) ++out.bad_results;
            EXPECT_NE(r, Deframer::Result::frame);
        }
        // One bad answer for the whole wire, however long it is: an overlong frame is reported
        // once and not again for each byte past the limit.
        EXPECT_EQ(out.bad_results, 1);
        EXPECT_EQ(deframer.bad_frames(), 1u);
        // What it held, for a capture to show: the first max_frame_bytes bytes and the whole length.
        const Deframer::Closed closed = deframer.closed();
        EXPECT_EQ(closed.fault, c.fault);
        EXPECT_EQ(closed.length, c.unstuffed.size());
        // For the 100,000 bytes, closed.length is 100,000 while closed.bytes holds the first 1518.
        const std::size_t kept = std::min(c.unstuffed.size(), max_frame_bytes);
        EXPECT_EQ(Bytes(closed.bytes.begin(), closed.bytes.end()),
                  Bytes(c.unstuffed.begin(), c.unstuffed.begin() + long(kept)));
        EXPECT_TRUE(deframer.frame().empty()) << "no good frame to hand on";

        // The same deframer goes on without a reset. The flag that ended the bad frame has already
        // opened the next, and the opening flag of the good one finds nothing in between, so the
        // count stays at 1.
        const Deframed next = deframe(deframer, wire_of(good));
        EXPECT_EQ(next.frames, std::vector<Bytes>{good});
        EXPECT_EQ(deframer.bad_frames(), 1u);
    }
}

TEST(Deframer, SizesAtTheLimitsAreGood) {
    for (const std::size_t payload : {std::size_t(0), max_payload}) {
        // A payload of flags is escaped throughout and takes twice its size on the wire, which
        // shows that the limits apply to the unstuffed bytes.
        const Bytes frame = frame_of(port_address(1), port_address(2), Bytes(payload, flag));
        Deframer deframer;
        EXPECT_EQ(deframe(deframer, wire_of(frame)).frames, std::vector<Bytes>{frame}) << payload;
        EXPECT_EQ(deframer.bad_frames(), 0u);
    }
}

TEST(Deframer, RandomBytesNeverMakeAFrameAndGoodFramesAmongThemAllArrive) {
    std::mt19937 rng(0x5EED);
    Deframer deframer;
    std::vector<Bytes> sent, delivered;
    std::uint64_t bad_results = 0;
    // A failed ASSERT leaves just this lambda, which is why the loop below asks HasFatalFailure()
    // after each round.
    const auto feed = [&](std::uint8_t byte) {
        const Deframer::Result r = deframer.feed(byte);
        if (r == Deframer::Result::bad) ++bad_results;
        if (r != Deframer::Result::frame) return;
        const auto frame = deframer.frame();
        ASSERT_GE(frame.size(), min_frame_bytes);
        ASSERT_LE(frame.size(), max_frame_bytes);
        ASSERT_TRUE(check_sequence_ok(frame));
        // Copied at once, as the deframer is fed further before the comparison at the end.
        delivered.emplace_back(frame.begin(), frame.end());
    };
    for (int i = 0; i < 400'000; ++i) {
        // Of 1000 rolls, 25 give a flag, 15 an escape, 2 a line error and 2 a whole good frame;
        // the other 956 give a random byte, which may itself be a flag or an escape.
        const unsigned roll = rng() % 1000;
        if (roll < 25) {
            feed(flag); // often enough that most garbage gets closed, long and short
        } else if (roll < 40) {
            feed(escape);
        } else if (roll < 42) {
            deframer.line_error();
        } else if (roll < 44) {
            Bytes payload(rng() % 80);
            for (auto& b : payload) b = std::uint8_t(rng() % 4 == 0 ? flag + rng() % 2 : rng());
            sent.push_back(frame_of(port_address(int(rng())), port_address(int(rng())), payload));
            // The opening flag of the frame closes whatever garbage is pending, including a
            // dangling escape or a line error, so none of that reaches the good frame.
            for (const std::uint8_t b : wire_of(sent.back())) feed(b);
        } else {
            feed(std::uint8_t(rng()));
        }
        if (HasFatalFailure()) return;
    }
    // Equal in order and contents: nothing lost, nothing made up from garbage.
    EXPECT_EQ(delivered, sent);
    // About 800 are expected, 2 in 1000 of 400,000 rolls, so the bound leaves room for chance but
    // catches a run that hardly tested anything.
    EXPECT_GT(sent.size(), 500u);
    EXPECT_EQ(deframer.bad_frames(), bad_results);
    EXPECT_GT(bad_results, 5000u) << "the garbage must have been closed into frames";
}
