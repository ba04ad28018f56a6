// The state machine as a table: a connection brought to a state by the segments a peer would send,
// then one segment more; the state it is in after, and what it sent in answer. Then whole stacks
// on a wire the test holds: handshakes, closes, data in and out of order, loss, a zero window, the
// 2^32 wrap, a peer that never answers.
#include "wire.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

using namespace Wire;

namespace {
// A SYN takes one sequence number, so after the handshake the peer's next number is 7001 and ours
// is 1001.
constexpr Seq peer_iss = 7000, our_iss = 1000;
const Endpoint here{a_ip, 80}, there{b_ip, 40000};

// Stands in for the layer below the connection. The data is copied into Bytes because a segment
// only views its payload, and returning true reports each segment as sent.
struct Recorder final : Segment_out {
    std::vector<Sent> sent;
    bool send(const Connection&, const Segment& s, std::uint64_t tick) override {
        sent.push_back({a_ip, b_ip, s, Bytes(s.data.begin(), s.data.end()), tick});
        return true;
    }
};

// A segment of the peer's, its numbers from the connection's: seq from RCV.NXT, ack from SND.NXT.
struct Peer_segment {
    std::uint8_t flags;
    // Zero in both means exactly the number expected next. A negative seq offset is something old,
    // such as the peer's SYN or FIN sent again.
    std::int32_t seq_from_next = 0, ack_from_next = 0;
    std::uint16_t length = 0; // of data
    std::uint16_t window = 65535;
};

struct Row {
    const char* name;
    State from;
    Peer_segment segment;
    State to;
    const char* answer; // the flags of what the connection sent, "" for nothing
    const char* error = "";
};

// One connection and its peer's side of the numbers. reach has to come before feed, since c is
// empty until then; calling reach again starts over with a new connection. out is declared before
// c so that it outlives the connection that sends through it.
struct Machine {
    Recorder out;
    std::unique_ptr<Connection> c;
    // These are moved by hand in reach, never by feed. After a segment with data or a FIN they
    // still hold the old values unless the caller raises them.
    Seq rcv_nxt = 0, snd_nxt = 0; // as the peer knows them
    std::uint64_t tick = 1;
    Bytes data = Bytes(2000, 'x');

    Segment make(const Peer_segment& p) {
        Segment s;
        s.source_port = there.port;
        s.destination_port = here.port;
        // The cast turns a negative offset into its value modulo 2^32, and the sum wraps back:
        // 7001 with offset -1 gives 7000.
        s.seq = rcv_nxt + Seq(p.seq_from_next);
        s.ack = snd_nxt + Seq(p.ack_from_next);
        s.flags = p.flags;
        s.window = p.window;
        // The segment views this machine's buffer, so it must not outlive the machine, and length
        // may be at most 2000.
        s.data = std::span(data).first(p.length);
        return s;
    }
    void feed(const Peer_segment& p) {
        const Segment s = make(p);
        c->arrived(s, tick);
    }
    // Brings the connection to `state` as a peer would.
    void reach(State state) {
        // The active open: this constructor takes no SYN from a peer and sends our own. The peer's
        // SYN is still to come, so rcv_nxt stays at 7000, while snd_nxt is already past our SYN.
        if (state == State::syn_sent) {
            c = std::make_unique<Connection>(out, here, there, our_iss, tick);
            rcv_nxt = peer_iss;
            snd_nxt = our_iss + 1;
            // Drops what was sent on the way, so that a test sees only the answers to the segment
            // it feeds next.
            out.sent.clear();
            return;
        }
        // Built by hand, since make takes its numbers from rcv_nxt and snd_nxt, which are not set
        // before this SYN.
        Segment syn;
        syn.source_port = there.port;
        syn.destination_port = here.port;
        syn.seq = peer_iss;
        syn.flags = Flag::syn;
        syn.window = 65535;
        syn.mss = 1460;
        c = std::make_unique<Connection>(out, here, there, our_iss, syn, tick);
        rcv_nxt = peer_iss + 1;
        snd_nxt = our_iss + 1;
        if (state == State::syn_received) {
            out.sent.clear();
            return;
        }
        // Completes the handshake with seq 7001 and ack 1001. ESTABLISHED needs nothing more and
        // takes the default case below.
        feed({Flag::ack});
        switch (state) {
        case State::fin_wait_1:
            c->close(tick);
            // Our FIN takes number 1001, so an ACK that covers it has to say 1002.
            snd_nxt += 1;
            break;
        case State::fin_wait_2:
            // snd_nxt is raised before feed because make reads it: an ACK of 1001 would not cover
            // our FIN and the connection would stay in FIN-WAIT-1.
            c->close(tick), snd_nxt += 1, feed({Flag::ack});
            break;
        case State::close_wait:
            // Here the number goes up after feed. The FIN itself has to carry 7001; at 7002 it
            // would lie beyond a hole and wait.
            feed({Flag::fin | Flag::ack}), rcv_nxt += 1;
            break;
        case State::closing:
            // The offset -1 makes the ack 1001, which leaves our FIN unacknowledged, so the two
            // FINs cross. With 0 the same segment would lead to TIME-WAIT.
            c->close(tick), snd_nxt += 1, feed({Flag::fin | Flag::ack, 0, -1}), rcv_nxt += 1;
            break;
        case State::last_ack:
            feed({Flag::fin | Flag::ack}), rcv_nxt += 1, c->close(tick), snd_nxt += 1;
            break;
        case State::time_wait:
            // Our FIN is acknowledged first, through FIN-WAIT-2, and only then does the peer's FIN
            // arrive.
            c->close(tick), snd_nxt += 1, feed({Flag::ack}), feed({Flag::fin | Flag::ack}), rcv_nxt += 1;
            break;
        default:
            break;
        }
        // A failure here means the path to the state broke, not the row under test.
        EXPECT_EQ(c->state(), state) << "reaching " << name(state);
        out.sent.clear();
    }
};

using S = State;
// SYN | ACK is an int. Braces accept it for the 8-bit flags only because these are constants whose
// value is known to fit.
constexpr std::uint8_t SYN = Flag::syn, ACK = Flag::ack, RST = Flag::rst, FIN = Flag::fin;

// The inner braces hold flags, seq offset, ack offset and data length. In SYN-SENT an ack offset
// of 0 acknowledges 1001, so 5 gives 1006, never sent, and -1 gives 1000, the ISS itself. From
// SYN-RECEIVED on, seq offset 0 is the left edge of the window; 70000 is past the largest window a
// 16-bit field can announce without scaling, and -1 is just before the edge.
const Row rows[] = {
    // Opening.
    {"a SYN-ACK completes an active open", S::syn_sent, {SYN | ACK, 0, 0}, S::established, "ACK"},
    {"a SYN alone is a simultaneous open", S::syn_sent, {SYN, 0, 0}, S::syn_received, "SYN,ACK"},
    {"a RST with an acceptable ACK refuses",
     S::syn_sent,
     {RST | ACK, 0, 0},
     S::closed,
     "",
     "connection refused"},
    {"a RST without ACK is ignored", S::syn_sent, {RST, 0, 0}, S::syn_sent, ""},
    {"an ACK of something never sent answers RST", S::syn_sent, {SYN | ACK, 0, 5}, S::syn_sent, "RST"},
    {"an ACK of the ISS itself answers RST", S::syn_sent, {ACK, 0, -1}, S::syn_sent, "RST"},
    {"a RST with a bad ACK is ignored", S::syn_sent, {RST | ACK, 0, 9}, S::syn_sent, ""},
    {"neither SYN nor RST is dropped", S::syn_sent, {ACK, 0, 0}, S::syn_sent, ""},
    {"the handshake's ACK establishes", S::syn_received, {ACK, 0, 0}, S::established, ""},
    {"an unacceptable ACK in SYN-RECEIVED answers RST", S::syn_received, {ACK, 0, 7}, S::syn_received, "RST"},
    {"the peer's SYN again is answered with SYN-ACK again",
     S::syn_received,
     {SYN, -1, 0},
     S::syn_received,
     "SYN,ACK"},
    {"a RST goes back to listening", S::syn_received, {RST, 0, 0}, S::closed, ""},
    {"a SYN in the window goes back to listening", S::syn_received, {SYN, 0, 0}, S::closed, ""},
    {"FIN with the handshake's ACK", S::syn_received, {FIN | ACK, 0, 0}, S::close_wait, "ACK"},
    // Established.
    {"data is acknowledged", S::established, {ACK, 0, 0, 100}, S::established, "ACK"},
    {"data out of order is acknowledged with RCV.NXT",
     S::established,
     {ACK, 500, 0, 100},
     S::established,
     "ACK"},
    {"data before the window is old: an ACK", S::established, {ACK, -200, 0, 100}, S::established, "ACK"},
    {"data past the window: an ACK, dropped", S::established, {ACK, 70000, 0, 100}, S::established, "ACK"},
    {"an ACK of the future: an ACK, dropped", S::established, {ACK, 0, 10}, S::established, "ACK"},
    {"no ACK bit: dropped", S::established, {0, 0, 0, 10}, S::established, ""},
    {"a RST in the window resets", S::established, {RST, 100, 0}, S::closed, "", "connection reset by peer"},
    {"a RST outside the window is ignored", S::established, {RST, 70000, 0}, S::established, ""},
    {"a RST before the window is ignored", S::established, {RST, -1, 0}, S::established, ""},
    {"a SYN in the window is answered with an ACK", S::established, {SYN, 0, 0}, S::established, "ACK"},
    {"a FIN closes the peer's side", S::established, {FIN | ACK, 0, 0}, S::close_wait, "ACK"},
    {"a FIN beyond a hole waits for it", S::established, {FIN | ACK, 10, 0}, S::established, "ACK"},
    // Closing.
    {"our FIN acknowledged", S::fin_wait_1, {ACK, 0, 0}, S::fin_wait_2, ""},
    {"a FIN before ours is acknowledged: simultaneous close",
     S::fin_wait_1,
     {FIN | ACK, 0, -1},
     S::closing,
     "ACK"},
    {"a FIN acknowledging ours", S::fin_wait_1, {FIN | ACK, 0, 0}, S::time_wait, "ACK"},
    {"a RST in FIN-WAIT-1 resets", S::fin_wait_1, {RST, 0, 0}, S::closed, "", "connection reset by peer"},
    {"data in FIN-WAIT-2 is still taken", S::fin_wait_2, {ACK, 0, 0, 50}, S::fin_wait_2, "ACK"},
    {"the peer's FIN in FIN-WAIT-2", S::fin_wait_2, {FIN | ACK, 0, 0}, S::time_wait, "ACK"},
    {"a RST in FIN-WAIT-2 resets", S::fin_wait_2, {RST, 0, 0}, S::closed, "", "connection reset by peer"},
    {"the peer's FIN again in CLOSE-WAIT: our ACK again",
     S::close_wait,
     {FIN | ACK, -1, 0},
     S::close_wait,
     "ACK"},
    {"a RST in CLOSE-WAIT resets", S::close_wait, {RST, 0, 0}, S::closed, "", "connection reset by peer"},
    {"our FIN acknowledged in CLOSING", S::closing, {ACK, 0, 0}, S::time_wait, ""},
    {"a RST in CLOSING closes quietly", S::closing, {RST, 0, 0}, S::closed, ""},
    {"our FIN acknowledged in LAST-ACK", S::last_ack, {ACK, 0, 0}, S::closed, ""},
    {"a RST in LAST-ACK closes quietly", S::last_ack, {RST, 0, 0}, S::closed, ""},
    {"the peer's FIN again in TIME-WAIT: our ACK again",
     S::time_wait,
     {FIN | ACK, -1, 0},
     S::time_wait,
     "ACK"},
    {"a RST in TIME-WAIT closes", S::time_wait, {RST, 0, 0}, S::closed, ""},
    {"a SYN in TIME-WAIT in the window: an ACK", S::time_wait, {SYN, 0, 0}, S::time_wait, "ACK"},
};
} // namespace

TEST(TcpStateMachine, EachStateAndSegmentLeadsToItsStateAndAnswer) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new machine for each row, so no row depends on the one before it.
        Machine m;
        m.reach(row.from);
        m.feed(row.segment);
        EXPECT_EQ(name(m.c->state()), std::string(name(row.to)));
        std::string answer;
        // Flags within a segment are joined by commas and segments by spaces. A row that expects
        // "ACK" thus also demands exactly one segment, as two would read "ACK ACK". PSH is masked
        // out, so rows need not mention it.
        for (const Sent& s : m.out.sent)
            answer += (answer.empty() ? "" : " ") + flags_of(s.segment.flags & ~Flag::psh);
        EXPECT_EQ(answer, row.answer);
        // Compares the text, not the pointers. A null error would not equal "", so a connection
        // without an error has to return an empty string.
        EXPECT_STREQ(m.c->error(), row.error);
    }
}

TEST(TcpStateMachine, AnswersCarryTheNumbersTheRfcGives) {
    Machine m;
    m.reach(State::established);
    m.feed({ACK, 500, 0, 100}); // out of order: the ACK says what is still expected
    ASSERT_EQ(m.out.sent.size(), 1u);
    // The segment started at 7501, but the hole begins at 7001, and that is the number the ACK
    // must repeat. m.rcv_nxt still holds it because feed leaves it alone.
    EXPECT_EQ(m.out.sent[0].segment.ack, m.rcv_nxt);
    EXPECT_EQ(m.out.sent[0].segment.seq, m.snd_nxt);

    m.reach(State::syn_received);
    m.feed({ACK, 0, 7});
    ASSERT_EQ(m.out.sent.size(), 1u);
    // The offending segment acknowledged 1001 + 7 = 1008, and the RST takes that as its own seq,
    // which makes it acceptable to the side that sent the ACK.
    EXPECT_EQ(m.out.sent[0].segment.seq, m.snd_nxt + 7) << "<SEQ=SEG.ACK><CTL=RST>";

    m.reach(State::syn_sent);
    ASSERT_TRUE(true);
    // reach clears the SYN of an active open, so this connection is built directly and its first
    // segment is still in the recorder.
    Machine fresh;
    fresh.c = std::make_unique<Connection>(fresh.out, here, there, our_iss, 1);
    ASSERT_EQ(fresh.out.sent.size(), 1u);
    EXPECT_EQ(fresh.out.sent[0].segment.mss, std::optional<std::uint16_t>(1460))
        << "the SYN carries the MSS option";
    EXPECT_EQ(fresh.out.sent[0].segment.seq, our_iss);
    EXPECT_EQ(fresh.out.sent[0].segment.window, 65535);
}

TEST(TcpStateMachine, ASegmentToNoConnectionIsAnsweredPerRfc9293) {
    struct Case {
        std::uint8_t flags;
        Seq seq, ack;
        std::uint16_t length;
        // Empty for a segment that carries RST itself: answering one reset with another could go
        // on without end.
        std::optional<std::pair<Seq, Seq>> answer; // seq, ack of the RST
        std::uint8_t answer_flags;
    };
    // With an ACK the reset takes its seq from it, 555, and carries no ACK of its own. Without
    // one, seq is 0 and ack covers all the segment occupies, where SYN and FIN count one each: 100
    // + 0 + 1 = 101. The FIN case wraps: 0xFFFFFFFF + 3 bytes + 1 is 3 modulo 2^32.
    const Case cases[] = {
        {SYN, 100, 0, 0, std::pair<Seq, Seq>{0, 101}, RST | ACK},
        {ACK, 100, 555, 10, std::pair<Seq, Seq>{555, 0}, RST},
        {FIN, 0xFFFFFFFFu, 0, 3, std::pair<Seq, Seq>{0, 3}, RST | ACK},
        {RST, 100, 0, 0, std::nullopt, 0},
        {RST | ACK, 100, 9, 0, std::nullopt, 0},
    };
    // Ten bytes cover the longest length in the table; first(length) requires that many.
    const Bytes data(10, 0);
    for (const Case& c : cases) {
        Segment s;
        s.source_port = 1234, s.destination_port = 81, s.seq = c.seq, s.ack = c.ack, s.flags = c.flags;
        s.data = std::span(data).first(c.length);
        const auto r = reset_for(s);
        // Stops the test on a mismatch, so past the next line both r and the expected answer hold
        // a value.
        ASSERT_EQ(r.has_value(), c.answer.has_value()) << flags_of(c.flags);
        if (!r) continue;
        EXPECT_EQ(r->seq, c.answer->first);
        EXPECT_EQ(r->ack, c.answer->second);
        EXPECT_EQ(r->flags, c.answer_flags);
        // The ports are swapped, since the reset travels back to the sender.
        EXPECT_EQ(r->source_port, 81);
        EXPECT_EQ(r->destination_port, 1234);
    }
}
