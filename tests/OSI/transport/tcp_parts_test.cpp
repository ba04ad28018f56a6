// The pieces under a connection: sequence numbers across the 2^32 wrap, the segment's bytes and
// checksum, the retransmission timeout against RFC 6298's formulas, the congestion window's
// traces, and the receive buffer's reassembly.
#include "OSI/transport/buffers.h"
#include "OSI/transport/congestion.h"
#include "OSI/transport/retransmission.h"
#include "OSI/transport/segment.h"
#include "OSI/transport/sequence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

using namespace Tcp;

// Checks the parts a TCP connection is built from one at a time, without a stack or a wire:
// sequence arithmetic, segment encoding, the retransmission timer, the congestion window and the
// receive buffer. Each test calls its part directly and compares the result with numbers worked
// out by hand or by a second calculation beside it. The stateful parts are fed in a fixed order
// and later expectations rest on what earlier calls left behind, so adding or moving a call shifts
// the numbers after it.
TEST(TcpSequence, ComparesModuloTwoToThe32) {
    struct Case {
        Seq a, b;
        bool before;
    };
    // What counts is the forward distance modulo 2^32. From 0xFFFFFF00 to 0x100 it is 0x200, so
    // the first is before; from 0x7FFFFFFF to 0 it is 0x80000001, more than half the circle, so it
    // is not.
    const Case cases[] = {
        {1, 2, true},
        {2, 1, false},
        {0xFFFFFFFFu, 0, true},
        {0, 0xFFFFFFFFu, false},
        {0xFFFFFF00u, 0x100, true},
        {0x7FFFFFFFu, 0, false},
        {5, 5, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(before(c.a, c.b), c.before) << c.a << " < " << c.b;
        EXPECT_EQ(after(c.b, c.a), c.before);
        EXPECT_EQ(at_or_before(c.a, c.b), c.before || c.a == c.b);
    }
    EXPECT_EQ(distance(0xFFFFFFF0u, 0x10), 0x20);
    // The offset from the window's start decides: 0x5 is 0x15 in, 0x10 is 0x20 in and so one past
    // the last byte, and 0xFFFFFFEF lies one before the start.
    EXPECT_TRUE(in_window(0x5, 0xFFFFFFF0u, 0x20)) << "a window across the wrap";
    EXPECT_FALSE(in_window(0x10, 0xFFFFFFF0u, 0x20)) << "its end is outside";
    EXPECT_FALSE(in_window(0xFFFFFFEFu, 0xFFFFFFF0u, 0x20));
    EXPECT_EQ(later(0xFFFFFFF0u, 0x10), 0x10u);
}

TEST(TcpSegment, WritesAndReadsBackWithItsPseudoHeaderChecksum) {
    const Network::Address s{0x0A000001}, d{0x0A000202};
    const std::vector<std::uint8_t> data = {'G', 'E', 'T', ' ', '/'};
    // The SYN carries an MSS option and no data, the other segment five bytes of data, an odd
    // count that makes the checksum pad its last 16-bit word.
    Segment syn;
    syn.source_port = 49152, syn.destination_port = 80, syn.seq = 0xFFFFFFFEu, syn.flags = Flag::syn;
    syn.window = 65535, syn.mss = 1460;
    Segment text;
    text.source_port = 80, text.destination_port = 49152, text.seq = 7, text.ack = 9;
    text.flags = Flag::ack | Flag::psh, text.window = 1000, text.data = data;
    for (const Segment& in : {syn, text}) {
        std::vector<std::uint8_t> bytes(size_of(in));
        ASSERT_EQ(write(in, s, d, bytes), bytes.size());
        const Decoded got = decode(bytes, s, d);
        ASSERT_EQ(got.verdict, Verdict::ok);
        EXPECT_EQ(got.segment.seq, in.seq);
        EXPECT_EQ(got.segment.ack, in.ack);
        EXPECT_EQ(got.segment.flags, in.flags);
        EXPECT_EQ(got.segment.window, in.window);
        EXPECT_EQ(got.segment.mss, in.mss);
        EXPECT_TRUE(
            std::equal(got.segment.data.begin(), got.segment.data.end(), in.data.begin(), in.data.end()));
        EXPECT_EQ(decode(bytes, s, Network::Address{0x0A000203}).verdict, Verdict::bad_checksum)
            << "the pseudo-header's destination is summed";
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            auto flipped = bytes;
            // One flipped bit always changes the one's complement sum. Only "not ok" is asked for,
            // because a flip in the data offset byte can be refused before the checksum is looked
            // at.
            flipped[i] ^= 0x40;
            EXPECT_NE(decode(flipped, s, d).verdict, Verdict::ok) << "byte " << i;
        }
    }
    std::vector<std::uint8_t> bytes(size_of(syn));
    write(syn, s, d, bytes);
    auto shortened = bytes;
    shortened.resize(19);
    EXPECT_EQ(decode(shortened, s, d).verdict, Verdict::too_short);
    auto offset = bytes;
    // The high four bits give the header length in 32-bit words: 4 means 16 bytes, below the fixed
    // 20. The checksum is left stale here and in the option case below, so both verdicts must win
    // over bad_checksum.
    offset[12] = 0x40;
    EXPECT_EQ(decode(offset, s, d).verdict, Verdict::bad_offset);
    auto option = bytes;
    option[21] = 0; // an option of length 0 would never end
    EXPECT_EQ(decode(option, s, d).verdict, Verdict::bad_option);
}

TEST(TcpRetransmission, FollowsRfc6298WithinItsFloorAndCeiling) {
    Retransmission r;
    EXPECT_EQ(r.rto(), Retransmission::initial);
    const std::uint64_t samples[] = {50'000, 60'000, 40'000, 200'000, 48'000};
    double srtt = 0, rttvar = 0;
    bool first = true;
    for (const std::uint64_t s : samples) {
        r.sample(s);
        if (first) {
            // The first sample sets both values outright: 50,000 gives srtt 50,000, rttvar 25,000
            // and a timeout of 150,000.
            srtt = double(s), rttvar = double(s) / 2, first = false;
        } else {
            // The variance comes first because it needs the old srtt. For 60,000: rttvar = 18,750
            // + 2,500 = 21,250, then srtt = 43,750 + 7,500 = 51,250, so the timeout is 136,250.
            rttvar = 0.75 * rttvar + 0.25 * std::abs(srtt - double(s));
            srtt = 0.875 * srtt + 0.125 * double(s);
        }
        EXPECT_DOUBLE_EQ(r.srtt(), srtt);
        EXPECT_DOUBLE_EQ(r.rttvar(), rttvar);
        EXPECT_EQ(r.rto(), std::uint64_t(std::ceil(srtt + 4 * rttvar)));
    }
    const std::uint64_t before = r.rto();
    r.back_off();
    EXPECT_EQ(r.rto(), 2 * before);
    for (int i = 0; i < 10; ++i) r.back_off();
    EXPECT_EQ(r.rto(), Retransmission::ceiling);
    // The old estimates still weigh in, so one tiny sample gives neither the floor nor the
    // backed-off value but the plain formula's result.
    r.sample(100);
    EXPECT_EQ(r.rto(), std::uint64_t(std::ceil(r.srtt() + 4 * r.rttvar()))) << "a sample ends the backoff";
    Retransmission steady;
    // The variance shrinks by a quarter with each equal sample, leaving the formula just above
    // 1000, so it is the floor that decides.
    for (int i = 0; i < 50; ++i) steady.sample(1000);
    EXPECT_EQ(steady.rto(), Retransmission::floor) << "a steady short path stays at the floor";
}

TEST(TcpCongestion, SlowStartDoublesARoundTripThenAvoidanceAddsASegment) {
    constexpr std::uint32_t smss = 1460;
    Congestion cc(smss, 0);
    EXPECT_EQ(cc.cwnd(), 3 * smss) << "RFC 5681's initial window for 1460 bytes";
    // Each round trip: every segment of the window acknowledged.
    std::vector<std::uint32_t> trace;
    Seq acked = 0;
    for (int round = 0; round < 4; ++round) {
        // Taken before the loop, since cwnd grows with each ACK and would otherwise stretch the
        // round.
        const std::uint32_t segments = cc.cwnd() / smss;
        for (std::uint32_t i = 0; i < segments; ++i) cc.acknowledged(acked += smss, smss, 0);
        trace.push_back(cc.cwnd() / smss);
    }
    // In the last round 21 ACKs lift 24 segments to 45, which is 65,700 bytes and past 65,535; the
    // other three add only a few bytes each.
    EXPECT_EQ(trace, (std::vector<std::uint32_t>{6, 12, 24, 45}))
        << "doubling, until ssthresh 65535 is passed";
    const std::uint32_t at = cc.cwnd();
    const std::uint32_t segments = at / smss;
    for (std::uint32_t i = 0; i < segments; ++i) cc.acknowledged(acked += smss, smss, 0);
    EXPECT_NEAR(double(cc.cwnd()), double(at + smss), smss / 4.0) << "about a segment a round trip";
}

TEST(TcpCongestion, ThreeDuplicatesRetransmitHalveAndRecoverAsNewReno) {
    constexpr std::uint32_t smss = 1000;
    Congestion cc(smss, 0);
    // The initial window is four segments at this size, and sixteen ACKs in slow start add one
    // each, giving 20.
    for (int i = 0; i < 16; ++i) cc.acknowledged(Seq(smss * (i + 1)), smss, 0);
    ASSERT_EQ(cc.cwnd(), 20 * smss);
    const Seq una = 16 * smss, sent = una + 20 * smss; // 20 segments in flight, the first lost
    std::vector<std::pair<std::uint32_t, Congestion::Action>> trace;
    for (int i = 0; i < 5; ++i) {
        const auto a = cc.duplicate(una, 20 * smss, sent);
        trace.push_back({cc.cwnd(), a});
    }
    using A = Congestion::Action;
    EXPECT_EQ(trace, (std::vector<std::pair<std::uint32_t, A>>{{20 * smss, A::none},
                                                               {20 * smss, A::none},
                                                               {13 * smss, A::retransmit},
                                                               {14 * smss, A::none},
                                                               {15 * smss, A::none}}))
        << "ssthresh = flight / 2 = 10 segments, cwnd = ssthresh + 3, inflated by each further one";
    EXPECT_EQ(cc.ssthresh(), 10 * smss);
    EXPECT_TRUE(cc.in_recovery());
    // A partial ACK (a second hole): resend it, deflate by what it acked, add one back.
    EXPECT_EQ(cc.acknowledged(una + 5 * smss, 5 * smss, 15 * smss), A::retransmit);
    // 15,000 less the 5,000 acknowledged plus one segment of 1,000 is 11,000.
    EXPECT_EQ(cc.cwnd(), 11 * smss);
    EXPECT_TRUE(cc.in_recovery());
    // Everything sent before recovery: it ends, cwnd = min(ssthresh, flight + SMSS).
    EXPECT_EQ(cc.acknowledged(sent, 15 * smss, 0), A::none);
    EXPECT_FALSE(cc.in_recovery());
    // With nothing in flight, one segment is counted in its place: min(10,000, 1,000 + 1,000) =
    // 2,000.
    EXPECT_EQ(cc.cwnd(), smss * 2);
    // Duplicates of what was in flight before: no second fast retransmit.
    Congestion again(smss, 0);
    again.timed_out(8 * smss, 8 * smss);
    EXPECT_EQ(again.cwnd(), smss) << "a timeout leaves one segment";
    EXPECT_EQ(again.ssthresh(), 4 * smss);
    // The ACK number 2,000 is still below the 8,000 sent before the timeout, so even the third
    // duplicate asks for nothing.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(again.duplicate(2 * smss, 6 * smss, 8 * smss), A::none);
}

TEST(TcpReceiveBuffer, KeepsPiecesOutOfOrderAndDeliversEachByteOnceInOrder) {
    const Seq start = 0xFFFFFF00u; // across the wrap
    Receive_buffer r(start);
    std::vector<std::uint8_t> stream(3000);
    std::iota(stream.begin(), stream.end(), 0);
    auto piece = [&](std::size_t from, std::size_t n) { return std::span(stream).subspan(from, n); };
    EXPECT_EQ(r.take(start + 1000, piece(1000, 500)), 0u);
    EXPECT_EQ(r.take(start + 2000, piece(2000, 1000)), 0u);
    // Bytes 1200 to 2100 bridge 1000 to 1500 and 2000 to 3000. The union runs from 1000 to 3000,
    // so shared bytes are counted once.
    EXPECT_EQ(r.take(start + 1200, piece(1200, 900)), 0u) << "overlapping both: one piece now";
    EXPECT_EQ(r.out_of_order(), 2000u);
    EXPECT_EQ(r.take(start + 500, piece(500, 300)), 0u);
    // take returns how far the in-order edge moved, not the size of the piece: 600 bytes arrive,
    // and the kept 500 to 800 carries the edge to 800.
    EXPECT_EQ(r.take(start, piece(0, 600)), 800u) << "reaches the piece at 500";
    EXPECT_EQ(r.take(start, piece(0, 800)), 0u) << "a duplicate moves nothing";
    // The edge stands at 800, so the first 100 bytes are old; the rest joins the piece at 1000 and
    // moves the edge to 3000.
    EXPECT_EQ(r.take(start + 700, piece(700, 400)), 2200u);
    EXPECT_EQ(r.next(), start + 3000);
    std::vector<std::uint8_t> got(4000);
    // read fills the 4000-byte buffer first, and its count then trims it to the 3000 bytes
    // received.
    got.resize(r.read(got));
    EXPECT_EQ(got, stream);
    EXPECT_EQ(r.window(), buffer_bytes);

    Receive_buffer full(0);
    std::vector<std::uint8_t> big(buffer_bytes + 100, 7);
    EXPECT_EQ(full.take(0, big), buffer_bytes) << "what fits the window";
    EXPECT_EQ(full.window(), 0u);
    // The piece is next in order, but nothing has been read, so there is no room and it is
    // refused.
    EXPECT_EQ(full.take(Seq(buffer_bytes), piece(0, 10)), 0u);
}
