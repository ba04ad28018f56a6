// Two stacks on a wire the test holds: the handshake, a transfer, simultaneous open and close, a
// closed port, loss, reordering, a zero window, the 2^32 wrap, a peer that never answers.
#include "wire.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

using namespace Wire;

namespace {
// Runs two stacks against each other over queues that the tests empty by hand, so that loss, order
// and time are all decided by the test. A stack puts what it sends into its side's queue, and the
// peer sees a segment only when the test delivers it; timers move only when the test passes them a
// new tick. Some tests use run() to do both, others loop themselves to drop, reverse or withhold
// segments. The transfer tests send a generated byte pattern and compare what the reader got with
// it.
Bytes pattern(std::size_t n) {
    Bytes b(n);
    // i * 7 alone repeats every 256 bytes; the i / 251 term breaks that, so data shifted by 256 is
    // noticed: byte 0 is 0, byte 256 is 1.
    for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(i * 7 + i / 251);
    return b;
}

// Adds a one-way transfer to the pair. Only segments from a can be dropped; those from b always
// get through.
struct Transfer : Pair {
    // Sends `data` from a to b, reading at b as it comes; the wire delivers in order, each tick,
    // dropping the segments `drop` picks. Returns what b read.
    template<class Drop> Bytes move(const Bytes& data, Drop drop, std::uint64_t ticks = 2'000'000) {
        // The SYN is queued here, so it is segment 0 in the count that drop sees.
        const Stack::Handle h = open();
        std::optional<Stack::Handle> server;
        Bytes got;
        std::size_t written = 0;
        std::uint64_t n = 0;
        for (std::uint64_t i = 0; i < ticks; ++i) {
            ++tick;
            a.timers(tick);
            b.timers(tick);
            // write may take only part of what is left, so the offset advances by its return value
            // and the rest is offered again next tick.
            if (Connection* c = a.connection(h); c && written < data.size())
                written += c->write(std::span(data).subspan(written), tick);
            while (!a_side.out.empty()) {
                Sent s = a_side.out.front();
                a_side.out.pop_front();
                // The count goes up for dropped segments too, and retransmissions get numbers of
                // their own, so a rule such as n == 40 hits once.
                if (drop(n++, s)) continue;
                // Delivers the bytes as they were when sent, which the queue keeps beside the
                // segment.
                s.segment.data = s.data;
                b.arrived(s.from, s.to, s.segment, tick);
            }
            deliver(b_side, a);
            if (!server) server = b.accept(80);
            if (server) {
                std::array<std::uint8_t, 4096> buffer;
                const std::size_t r = b.connection(*server)->read(buffer, tick);
                got.insert(got.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(r));
            }
            // If the ticks run out first, the short result is returned and the caller's comparison
            // fails.
            if (got.size() == data.size()) break;
        }
        return got;
    }
};
} // namespace

TEST_F(Pair, AHandshakeEstablishesBothAndTheirIsnsDiffer) {
    const Stack::Handle h = open();
    // connect queues the SYN at once, before any tick has passed.
    ASSERT_EQ(a_side.out.size(), 1u);
    EXPECT_EQ(flags_of(a_side.out.front().segment.flags), "SYN");
    run(3);
    ASSERT_TRUE(a.connection(h));
    EXPECT_EQ(a.connection(h)->state(), State::established);
    const auto server = b.accept(80);
    ASSERT_TRUE(server);
    EXPECT_EQ(b.connection(*server)->state(), State::established);
    EXPECT_EQ(b.connection(*server)->remote(), a.connection(h)->local());
    EXPECT_GE(a.connection(h)->local().port, Stack::first_ephemeral);
    // No tick and no delivery since the last run, so this SYN stays in the queue and accept below
    // has nothing to hand out.
    const auto second = a.connect(a_ip, {b_ip, 80}, tick);
    ASSERT_TRUE(second);
    EXPECT_NE(a.connection(*second)->iss(), a.connection(h)->iss()) << "a connection opened in the same tick";
    EXPECT_NE(a.connection(*second)->local().port, a.connection(h)->local().port);
    EXPECT_FALSE(b.accept(80)) << "the second is still in its handshake";
}

TEST_F(Pair, BothClosingAtOnceGoThroughClosingToTimeWaitThenClosed) {
    const Stack::Handle h = open();
    run(3);
    const Stack::Handle s = *b.accept(80);
    a.connection(h)->close(tick);
    b.connection(s)->close(tick);
    // The tick is advanced by hand because run() would deliver everything, not one segment at a
    // time.
    ++tick;
    // The limit of one matters: b answers the FIN with an ACK queued behind its own FIN, and
    // delivering that too would take a past closing.
    deliver(a_side, b, 1); // each FIN crosses the other
    deliver(b_side, a, 1);
    EXPECT_EQ(a.connection(h)->state(), State::closing);
    EXPECT_EQ(b.connection(s)->state(), State::closing);
    run(2);
    EXPECT_EQ(a.connection(h)->state(), State::time_wait);
    EXPECT_EQ(b.connection(s)->state(), State::time_wait);
    // time_wait lasts two msl, counted in ticks by the timers.
    run(2 * msl);
    EXPECT_EQ(a.connection(h)->state(), State::closed);
    // The slot is freed only when the connection is both closed and released, so the handle must
    // not be used after this.
    a.release(h);
    EXPECT_FALSE(a.connection(h)) << "released and closed: its slot is free";
}

TEST_F(Pair, BothOpeningAtOnceMeetInOneConnection) {
    a.listen(5000);
    b.listen(6000); // neither listener takes the other's SYN: the open is simultaneous
    // Each side aims at the first ephemeral port of the other, which works only while these are
    // the first connections either stack opens.
    const auto ha = a.connect(a_ip, {b_ip, Stack::first_ephemeral}, tick);
    const auto hb = b.connect(b_ip, {a_ip, Stack::first_ephemeral}, tick);
    ASSERT_TRUE(ha && hb);
    run(5);
    EXPECT_EQ(a.connection(*ha)->state(), State::established);
    EXPECT_EQ(b.connection(*hb)->state(), State::established);
    const Bytes hello = {'h', 'i'};
    a.connection(*ha)->write(hello, tick);
    run(3);
    std::array<std::uint8_t, 8> got{};
    EXPECT_EQ(b.connection(*hb)->read(got, tick), 2u);
}

TEST_F(Pair, AClosedPortIsNotTakenAndAListenerAnswersAStrayAckWithRst) {
    const auto h = a.connect(a_ip, {b_ip, 81}, tick);
    Sent syn = a_side.out.front();
    syn.segment.data = syn.data;
    // false means the stack did not take the segment and sent nothing itself, so the test builds
    // the reset and carries it to a.
    EXPECT_FALSE(b.arrived(syn.from, syn.to, syn.segment, tick)) << "the host answers it with reset_for";
    const auto rst = reset_for(syn.segment);
    ASSERT_TRUE(rst);
    a.arrived(b_ip, a_ip, *rst, tick);
    EXPECT_EQ(a.connection(*h)->state(), State::closed);
    EXPECT_STREQ(a.connection(*h)->error(), "connection refused");

    b.listen(80);
    Segment stray;
    stray.source_port = 1, stray.destination_port = 80, stray.flags = Flag::ack, stray.ack = 5;
    EXPECT_FALSE(b.arrived(a_ip, b_ip, stray, tick)) << "an ACK to a listener is answered with RST";
    // Only the flag changes. A RST must never be answered with another RST, so the listener
    // reports it as taken.
    stray.flags = Flag::rst;
    EXPECT_TRUE(b.arrived(a_ip, b_ip, stray, tick)) << "a RST to a listener is ignored";
}

TEST_F(Transfer, AStreamArrivesWholeInOrder) {
    const Bytes data = pattern(200'000);
    EXPECT_EQ(move(data, [](std::uint64_t, const Sent&) { return false; }), data);
}

TEST_F(Transfer, LostSegmentsAreResentAndTheStreamArrivesExact) {
    const Bytes data = pattern(300'000);
    std::mt19937 random(7);
    // Segments without data are spared, so the handshake cannot be lost. The fixed seed makes the
    // same choices on every run.
    const Bytes got =
        move(data, [&](std::uint64_t, const Sent& s) { return !s.data.empty() && random() % 20 == 0; });
    EXPECT_EQ(got, data);
    // move() keeps its handle to itself; 0 is the handle of the first connection a opened.
    const auto& c = *a.connection(0);
    EXPECT_GT(c.counters().retransmissions, 0u);
    EXPECT_GT(c.counters().fast_retransmits, 0u) << "most losses are found by duplicate ACKs";
}

TEST_F(Transfer, OneLossIsFastRetransmittedAndTheWindowHalved) {
    const Bytes data = pattern(100'000);
    // Segment 40 falls in mid-stream, with enough data behind it for three duplicate ACKs, so the
    // loss is repaired without a timeout.
    const Bytes got = move(data, [](std::uint64_t n, const Sent&) { return n == 40; });
    EXPECT_EQ(got, data);
    const auto& c = *a.connection(0);
    EXPECT_EQ(c.counters().retransmissions, 1u);
    EXPECT_EQ(c.counters().fast_retransmits, 1u);
    EXPECT_EQ(c.counters().timeouts, 0u);
    EXPECT_LT(c.congestion().ssthresh(), Congestion::initial_ssthresh);
    // The Stevens graph's points: one retransmission, below the highest sequence sent before it.
    std::uint32_t highest = 0, resent_at = 0;
    bool seen = false;
    // highest stops growing at the first retransmission, so it holds the furthest offset sent
    // before it; this relies on points being visited in the order sent.
    c.for_each_point([&](const Sent_point& p) {
        if (p.retransmission)
            seen = true, resent_at = p.offset;
        else if (!seen)
            highest = std::max(highest, p.offset);
    });
    EXPECT_TRUE(seen);
    EXPECT_LT(resent_at, highest);
}

TEST_F(Transfer, SegmentsReorderedAreKeptAndDeliveredInOrder) {
    const Bytes data = pattern(50'000);
    const Stack::Handle h = open();
    run(3);
    const Stack::Handle s = *b.accept(80);
    a.connection(h)->write(data, tick);
    // Deliver what a sent in reverse order, each round.
    Bytes got;
    for (int round = 0; round < 200 && got.size() < data.size(); ++round) {
        ++tick;
        // The last segment of each batch arrives first, so b must hold the batch until the first
        // one fills the gap. No timers run in this loop: progress comes from ACKs alone.
        std::reverse(a_side.out.begin(), a_side.out.end());
        deliver(a_side, b);
        deliver(b_side, a);
        std::array<std::uint8_t, 65536> buffer;
        const std::size_t r = b.connection(s)->read(buffer, tick);
        got.insert(got.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(r));
    }
    EXPECT_EQ(got, data);
}

TEST_F(Pair, AZeroWindowIsProbedUntilItOpens) {
    const Stack::Handle h = open();
    run(3);
    const Stack::Handle s = *b.accept(80);
    const Bytes data = pattern(100'000);
    std::size_t written = 0;
    // Nothing is read at b, so data piles up first in its buffer and then in a's.
    for (int i = 0; i < 2000 && written < data.size(); ++i) {
        written += a.connection(h)->write(std::span(data).subspan(written), tick);
        run(1);
    }
    EXPECT_EQ(b.connection(s)->receive_queued(), buffer_bytes) << "the reader reads nothing: its buffer full";
    EXPECT_EQ(a.connection(h)->peer_window(), 0u);
    // Taken once the window is shut, so that the difference counts the probes and not the
    // transfer.
    const auto before = a.connection(h)->counters().segments_out;
    run(3'000'000);
    const auto probes = a.connection(h)->counters().segments_out - before;
    EXPECT_GE(probes, 3u) << "probes, backed off";
    EXPECT_LE(probes, 20u);
    EXPECT_EQ(a.connection(h)->state(), State::established) << "a peer that answers probes is not given up";
    Bytes got;
    // Now b reads, the window opens, and what a could not take before is written as room appears;
    // written carries on from the first loop.
    for (int i = 0; i < 5000 && got.size() < data.size(); ++i) {
        std::array<std::uint8_t, 8192> buffer;
        const std::size_t r = b.connection(s)->read(buffer, tick);
        got.insert(got.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(r));
        written += a.connection(h)->write(std::span(data).subspan(written), tick);
        run(1);
    }
    EXPECT_EQ(got, data);
}

TEST_F(Pair, SequenceNumbersWrapPastTwoToThe32) {
    Side near_wrap_side;
    // Starting 30,000 below the top makes a stream of 100,000 bytes cross 2^32 on its way.
    Stack near_wrap(near_wrap_side, 0xFFFFFFFFu - 30'000);
    b.listen(80);
    const auto h = near_wrap.connect(a_ip, {b_ip, 80}, tick);
    const Bytes data = pattern(100'000);
    std::size_t written = 0;
    std::optional<Stack::Handle> s;
    Bytes got;
    for (int i = 0; i < 100'000 && got.size() < data.size(); ++i) {
        // run() drives only a and b, so this third stack needs its own timers and deliveries.
        ++tick;
        near_wrap.timers(tick);
        b.timers(tick);
        written += near_wrap.connection(*h)->write(std::span(data).subspan(written), tick);
        deliver(near_wrap_side, b);
        deliver(b_side, near_wrap);
        if (!s) s = b.accept(80);
        if (!s) continue;
        std::array<std::uint8_t, 8192> buffer;
        const std::size_t r = b.connection(*s)->read(buffer, tick);
        got.insert(got.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(r));
    }
    EXPECT_EQ(got, data);
    EXPECT_LT(near_wrap.connection(*h)->iss(), 0xFFFFFFFFu);
    // Nothing is delivered after the last read, so every ACK has to be in by then.
    EXPECT_EQ(near_wrap.connection(*h)->send_queued(), 0u) << "all acknowledged across the wrap";
}

TEST_F(Pair, APeerThatNeverAnswersTimesOutAfterBackedOffTries) {
    const auto syn = a.connect(a_ip, {b_ip, 80}, tick);
    std::vector<std::uint64_t> sent_at;
    for (int i = 0; i < 20'000'000 && a.connection(*syn)->state() != State::closed; ++i) {
        ++tick;
        a.timers(tick);
        // The tick is the one stored at sending, so the first entry is the SYN queued by connect
        // before the loop began.
        for (const Sent& s : a_side.out) sent_at.push_back(s.tick);
        a_side.out.clear();
    }
    EXPECT_STREQ(a.connection(*syn)->error(), "connection timed out");
    ASSERT_EQ(sent_at.size(), std::size_t(syn_tries) + 1) << "the SYN and its retransmissions";
    // Starts at 2 because a wait needs an earlier one to compare with: gaps of g, 2g, 4g and so
    // on, until the ceiling caps them.
    for (std::size_t i = 2; i < sent_at.size(); ++i)
        EXPECT_EQ(sent_at[i] - sent_at[i - 1],
                  std::min<std::uint64_t>(2 * (sent_at[i - 1] - sent_at[i - 2]), Retransmission::ceiling))
            << "each wait twice the last";

    // Established, then the peer goes silent.
    Pair::b.listen(80);
    const Stack::Handle h = open();
    run(3);
    a.connection(h)->write(pattern(5000), tick);
    std::uint64_t i = 0;
    for (; i < 50'000'000 && a.connection(h)->state() != State::closed; ++i) {
        ++tick;
        a.timers(tick);
        // Whatever a sends is thrown away, so b never sees it and no ACK comes back.
        a_side.out.clear();
    }
    EXPECT_STREQ(a.connection(h)->error(), "connection timed out");
    EXPECT_EQ(a.connection(h)->counters().timeouts, std::uint64_t(data_tries));
}

TEST_F(Pair, TheLineBeingFullHoldsSegmentsBackUntilItTakesThem) {
    const Stack::Handle h = open();
    run(3);
    const Stack::Handle s = *b.accept(80);
    // While this is set, send returns false and nothing enters the queue.
    a_side.line_full = true;
    a.connection(h)->write(pattern(3000), tick);
    EXPECT_TRUE(a.due(tick + 1)) << "it tries again the next tick";
    run(5);
    a_side.line_full = false;
    run(5);
    EXPECT_EQ(b.connection(s)->receive_queued(), 3000u);
    // A refused segment never left, so sending it later counts as a first transmission and not as
    // a retransmission.
    EXPECT_EQ(a.connection(h)->counters().retransmissions, 0u);
}
