// connection.cpp: the TCP state machine (RFC 9293, section 3.10).
//
// Index of this file:
// [SECTION] Opening
// [SECTION] Segments arriving
// [SECTION] The application's side
// [SECTION] Sending
// [SECTION] Timers

#include "OSI/transport/connection.h"

#include <algorithm>
#include <cassert>

namespace Tcp {

const char* name(State s) {
    switch (s) {
    case State::closed:
        return "CLOSED";
    case State::syn_sent:
        return "SYN-SENT";
    case State::syn_received:
        return "SYN-RECV";
    case State::established:
        return "ESTAB";
    case State::fin_wait_1:
        return "FIN-WAIT-1";
    case State::fin_wait_2:
        return "FIN-WAIT-2";
    case State::close_wait:
        return "CLOSE-WAIT";
    case State::closing:
        return "CLOSING";
    case State::last_ack:
        return "LAST-ACK";
    case State::time_wait:
        return "TIME-WAIT";
    }
    return "";
}

namespace {
constexpr std::uint64_t never = ~std::uint64_t(0);

bool synchronized(State s) {
    return s != State::closed && s != State::syn_sent && s != State::syn_received;
}
// States in which the peer's data is taken (RFC 9293, section 3.10.7.4, seventh step).
bool receiving(State s) {
    return s == State::established || s == State::fin_wait_1 || s == State::fin_wait_2;
}
} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Opening
//-----------------------------------------------------------------------------

Connection::Connection(Segment_out& t_out, Endpoint t_local, Endpoint t_remote, Seq t_iss, std::uint64_t tick)
    : out(t_out), near(t_local), far(t_remote), now(State::syn_sent), from_listener(false), initial(t_iss),
      snd_una(t_iss), snd_nxt(t_iss), snd_max(t_iss), recv(0), cc(default_mss, t_iss), points(points_kept) {
    send_syn(tick);
}

Connection::Connection(Segment_out& t_out, Endpoint t_local, Endpoint t_remote, Seq t_iss, const Segment& syn,
                       std::uint64_t tick)
    : out(t_out), near(t_local), far(t_remote), now(State::syn_received), from_listener(true), initial(t_iss),
      snd_una(t_iss), snd_nxt(t_iss), snd_max(t_iss), smss(std::min(syn.mss.value_or(default_mss), mss)),
      recv(syn.seq + 1), cc(smss, t_iss), points(points_kept) {
    ++counts.segments_in;
    snd_wnd = syn.window;
    snd_wl1 = syn.seq;
    send_syn(tick);
}

// A SYN, or a SYN-ACK from SYN-RECEIVED, carrying the maximum segment size option.
void Connection::send_syn(std::uint64_t tick) {
    Segment s;
    s.source_port = near.port;
    s.destination_port = far.port;
    s.seq = initial;
    s.flags = Flag::syn;
    if (now == State::syn_received) {
        s.flags |= Flag::ack;
        s.ack = recv.next();
    }
    s.window = window_field();
    s.mss = mss;
    const bool again = snd_max != initial;
    if (!out.send(*this, s, tick)) {
        blocked = true;
        return;
    }
    blocked = false;
    ++counts.segments_out;
    if (again) {
        ++counts.retransmissions;
        timed_count = 0;
    } else if (timed_count < timed_kept) {
        timed[(timed_first + timed_count++) % timed_kept] = {initial + 1, tick};
    }
    snd_nxt = snd_max = initial + 1;
    record(initial, 1, again, tick);
    if (rtx_at == 0) rtx_at = tick + rtx.rto();
}

//-----------------------------------------------------------------------------
// [SECTION] Segments arriving
//-----------------------------------------------------------------------------

void Connection::arrived(const Segment& s, std::uint64_t tick) {
    ++counts.segments_in;
    if (now == State::closed) return;
    if (now == State::syn_sent) {
        syn_sent_arrived(s, tick);
        output(tick);
        return;
    }
    // A SYN again from a peer whose SYN-ACK was lost: answered with the SYN-ACK again.
    if (now == State::syn_received && s.has(Flag::syn) && !s.has(Flag::ack) && !s.has(Flag::rst) &&
        s.seq + 1 == recv.next()) {
        send_syn(tick);
        return;
    }
    // First: the sequence number (RFC 9293, section 3.10.7.4).
    if (!acceptable(s)) {
        if (!s.has(Flag::rst)) send_ack(tick);
        return;
    }
    // Second: RST, in the window.
    if (s.has(Flag::rst)) {
        reset_arrived();
        return;
    }
    // Fourth: a SYN in the window of a synchronized connection is an error of the peer's; a
    // passive connection in SYN-RECEIVED goes back to its listener.
    if (s.has(Flag::syn)) {
        if (now == State::syn_received && from_listener) {
            reset_in_handshake = true;
            closed_with("");
            return;
        }
        send_ack(tick);
        return;
    }
    // Fifth: the ACK.
    if (!s.has(Flag::ack)) return;
    if (!ack_arrived(s, tick)) return;
    if (now == State::closed) return;
    // Seventh and eighth: the data and the FIN.
    text_arrived(s, tick);
    output(tick);
}

// RFC 9293, section 3.10.7.3.
void Connection::syn_sent_arrived(const Segment& s, std::uint64_t tick) {
    const bool has_ack = s.has(Flag::ack);
    if (has_ack && (at_or_before(s.ack, initial) || after(s.ack, snd_max))) {
        if (!s.has(Flag::rst)) {
            Segment r;
            r.source_port = near.port;
            r.destination_port = far.port;
            r.seq = s.ack;
            r.flags = Flag::rst;
            out.send(*this, r, tick);
        }
        return;
    }
    if (s.has(Flag::rst)) {
        if (has_ack) closed_with("connection refused");
        return;
    }
    if (!s.has(Flag::syn)) return;
    recv = Receive_buffer(s.seq + 1);
    smss = std::min(s.mss.value_or(default_mss), mss);
    cc = Congestion(smss, initial);
    snd_wnd = s.window;
    snd_wl1 = s.seq;
    snd_wl2 = s.ack;
    if (has_ack) {
        new_ack(s, tick);
        now = State::established;
        Segment rest = s; // data or a FIN on the SYN-ACK, after the SYN's sequence number
        rest.seq = s.seq + 1;
        rest.flags = std::uint8_t(s.flags & ~Flag::syn);
        text_arrived(rest, tick);
        ack_due = true;
        return;
    }
    // Simultaneous open: both sent SYN; ours is answered with SYN-ACK.
    now = State::syn_received;
    rtx_at = 0;
    snd_max = initial; // the SYN-ACK is our SYN again, now with an ACK
    send_syn(tick);
}

// RFC 9293, section 3.10.7.4: the four cases of a segment's length and the receive window.
bool Connection::acceptable(const Segment& s) const {
    const std::uint32_t wnd = std::uint32_t(recv.window());
    const std::uint32_t len = s.length();
    const Seq next = recv.next();
    if (len == 0) return wnd == 0 ? s.seq == next : in_window(s.seq, next, wnd);
    if (wnd == 0) return false;
    return in_window(s.seq, next, wnd) || in_window(s.seq + len - 1, next, wnd);
}

void Connection::reset_arrived() {
    switch (now) {
    case State::syn_received:
        if (from_listener) {
            reset_in_handshake = true;
            closed_with("");
        } else {
            closed_with("connection refused");
        }
        return;
    case State::established:
    case State::fin_wait_1:
    case State::fin_wait_2:
    case State::close_wait:
        closed_with("connection reset by peer");
        return;
    default:
        closed_with("");
        return;
    }
}

bool Connection::ack_arrived(const Segment& s, std::uint64_t tick) {
    if (now == State::syn_received) {
        if (!after(s.ack, snd_una) || after(s.ack, snd_max)) {
            Segment r;
            r.source_port = near.port;
            r.destination_port = far.port;
            r.seq = s.ack;
            r.flags = Flag::rst;
            out.send(*this, r, tick);
            return false;
        }
        now = State::established;
        snd_wnd = s.window;
        snd_wl1 = s.seq;
        snd_wl2 = s.ack;
    }
    if (after(s.ack, snd_max)) { // acknowledges what was never sent
        send_ack(tick);
        return false;
    }
    const bool window_update = before(snd_wl1, s.seq) || (snd_wl1 == s.seq && at_or_before(snd_wl2, s.ack));
    if (after(s.ack, snd_una)) {
        if (window_update) snd_wnd = s.window, snd_wl1 = s.seq, snd_wl2 = s.ack;
        new_ack(s, tick);
    } else if (s.ack == snd_una) {
        // RFC 5681, section 2: a duplicate ACK carries no data, no SYN or FIN, the same window,
        // while data is outstanding.
        const bool duplicate = s.data.empty() && !s.has(Flag::fin) && s.window == snd_wnd && flight() > 0;
        if (window_update) snd_wnd = s.window, snd_wl1 = s.seq, snd_wl2 = s.ack;
        if (duplicate) {
            ++counts.duplicates_in;
            if (cc.duplicate(s.ack, flight(), snd_max) == Congestion::Action::retransmit) {
                ++counts.fast_retransmits;
                retransmit_first(tick);
            }
        }
    }
    return true;
}

void Connection::new_ack(const Segment& s, std::uint64_t tick) {
    std::uint32_t acked = std::uint32_t(distance(snd_una, s.ack));
    const bool syn_acked = snd_una == initial;
    if (syn_acked) --acked;
    const bool fin_acked = fin_queued && after(s.ack, fin_seq);
    const std::size_t data_acked = std::min<std::size_t>(acked - (fin_acked ? 1 : 0), send.size());
    send.drop(data_acked);
    snd_una = s.ack;
    if (before(snd_nxt, snd_una)) snd_nxt = snd_una;
    tries = 0;
    // Karn's rule: only segments sent once are timed.
    std::optional<std::uint64_t> sent_at;
    while (timed_count > 0 && at_or_before(timed[timed_first].end, s.ack)) {
        sent_at = timed[timed_first].tick;
        timed_first = (timed_first + 1) % timed_kept;
        --timed_count;
    }
    if (sent_at) rtx.sample(tick - *sent_at);
    if (!syn_acked || acked > 0) {
        if (cc.acknowledged(s.ack, std::uint32_t(data_acked), flight()) == Congestion::Action::retransmit)
            retransmit_first(tick);
    }
    // RFC 6298, sections 5.2 and 5.3, on every ACK of new data; in fast recovery on every partial
    // ACK too (RFC 6582's "slow but steady" variant, section 4.1).
    rtx_at = snd_una == snd_max ? 0 : tick + rtx.rto();
    if (fin_acked) our_fin_acked(tick);
}

void Connection::our_fin_acked(std::uint64_t tick) {
    if (now == State::fin_wait_1)
        now = State::fin_wait_2;
    else if (now == State::closing)
        enter_time_wait(tick);
    else if (now == State::last_ack)
        closed_with("");
}

// The data that fits the window goes to the receive buffer; a FIN counts once RCV.NXT reaches it.
void Connection::text_arrived(const Segment& s, std::uint64_t tick) {
    if (!receiving(now) && !(s.has(Flag::fin) && synchronized(now))) return;
    const std::uint32_t len = s.length();
    if (len == 0) return;
    if (receiving(now) && !s.data.empty()) counts.bytes_received += recv.take(s.seq, s.data);
    if (s.has(Flag::fin) && !fin_received) fin_at = s.seq + std::uint32_t(s.data.size());
    if (fin_at && !fin_received && *fin_at == recv.next()) fin_reached(tick);
    ack_due = true; // every segment with data or FIN is acknowledged at once (an out-of-order one, RFC 5681
                    // section 4.2, too)
}

void Connection::fin_reached(std::uint64_t tick) {
    fin_received = true;
    recv.skip(1);
    switch (now) {
    case State::established:
        now = State::close_wait;
        break;
    case State::fin_wait_1:
        if (fin_sent() && snd_una == snd_max)
            enter_time_wait(tick);
        else
            now = State::closing;
        break;
    case State::fin_wait_2:
        enter_time_wait(tick);
        break;
    default:
        break;
    }
}

void Connection::enter_time_wait(std::uint64_t tick) {
    now = State::time_wait;
    rtx_at = persist_at = 0;
    time_wait_at = tick + 2 * msl;
}

//-----------------------------------------------------------------------------
// [SECTION] The application's side
//-----------------------------------------------------------------------------

std::size_t Connection::write(std::span<const std::uint8_t> bytes, std::uint64_t tick) {
    if (send_closed || now == State::closed) return 0;
    const std::size_t n = send.write(bytes);
    output(tick);
    return n;
}

// Reading opens the window; the peer hears of it once it has grown by a segment.
std::size_t Connection::read(std::span<std::uint8_t> buffer, std::uint64_t tick) {
    const std::size_t n = recv.read(buffer);
    if (n > 0 && synchronized(now) && now != State::time_wait &&
        std::min<std::size_t>(recv.window(), 0xFFFF) >= advertised + smss)
        send_ack(tick);
    return n;
}

bool Connection::at_end() const {
    return fin_received && recv.readable() == 0;
}

void Connection::close(std::uint64_t tick) {
    if (send_closed) return;
    send_closed = true;
    switch (now) {
    case State::syn_sent:
        closed_with("");
        return;
    case State::syn_received:
    case State::established:
        now = State::fin_wait_1;
        break;
    case State::close_wait:
        now = State::last_ack;
        break;
    default:
        return;
    }
    fin_queued = true;
    fin_seq = data_end();
    output(tick);
}

void Connection::abort(std::uint64_t tick) {
    if (now != State::closed && now != State::syn_sent && now != State::time_wait)
        send_control(Flag::rst, snd_nxt, tick);
    send_closed = true;
    closed_with("");
}

void Connection::closed_with(const char* reason) {
    now = State::closed;
    why = reason;
    rtx_at = persist_at = time_wait_at = 0;
    blocked = false;
}

//-----------------------------------------------------------------------------
// [SECTION] Sending
//-----------------------------------------------------------------------------

Seq Connection::data_end() const {
    return snd_una + std::uint32_t(send.size()) + (snd_una == initial ? 1 : 0);
}

// Sends what the windows allow, then the ACK still owed if no segment carried it.
void Connection::output(std::uint64_t tick) {
    if (now == State::syn_sent || now == State::syn_received) {
        if (blocked) send_syn(tick);
        if (ack_due && now == State::syn_received) send_control(Flag::ack, snd_nxt, tick);
        return;
    }
    if (now == State::closed || now == State::time_wait) {
        if (ack_due && now == State::time_wait) send_control(Flag::ack, snd_nxt, tick);
        return;
    }
    blocked = false;
    if (resend_due) {
        retransmit_first(tick);
        if (resend_due) return;
    }
    for (;;) {
        const Seq end = data_end();
        const std::uint32_t unsent = after(end, snd_nxt) ? std::uint32_t(distance(snd_nxt, end)) : 0;
        const std::uint32_t wnd = std::min(snd_wnd, cc.cwnd());
        const std::uint32_t usable = wnd > flight() ? wnd - flight() : 0;
        const std::uint32_t length = std::min({unsent, std::uint32_t(smss), usable});
        // The FIN follows the last byte, and goes again with it after a timeout.
        const bool fin = fin_queued && snd_nxt + length == fin_seq;
        const bool worth = length > 0 && (length == smss || length == unsent || flight() == 0);
        if (!worth && !fin) break;
        if (!send_data(snd_nxt, length, fin, tick)) return;
    }
    // Zero window with data waiting and nothing in flight: probe it when the timer says.
    if (snd_wnd == 0 && after(data_end(), snd_nxt) && flight() == 0 && persist_at == 0 && rtx_at == 0)
        persist_at = tick + std::min(rtx.rto() << persist_shift, Retransmission::ceiling);
    if (ack_due) send_control(Flag::ack, snd_nxt, tick);
}

// A segment of `length` bytes from `seq`, and the FIN after them; false when the line refused it.
bool Connection::send_data(Seq seq, std::size_t length, bool fin, std::uint64_t tick) {
    std::array<std::uint8_t, mss> bytes;
    const std::size_t n = send.copy(std::uint32_t(distance(snd_una, seq)), std::span(bytes).first(length));
    assert(n == length && "Sent past the data written");
    Segment s;
    s.source_port = near.port;
    s.destination_port = far.port;
    s.seq = seq;
    s.ack = recv.next();
    s.flags =
        Flag::ack | (fin ? Flag::fin : 0) | (n > 0 && seq + std::uint32_t(n) == data_end() ? Flag::psh : 0);
    s.window = window_field();
    s.data = std::span(bytes).first(n);
    if (!out.send(*this, s, tick)) {
        blocked = true;
        return false;
    }
    ack_due = false;
    ++counts.segments_out;
    const Seq end = seq + s.length();
    const bool again = before(seq, snd_max);
    if (again) {
        ++counts.retransmissions;
        timed_count = 0; // Karn: what is in flight now may be answered by either copy
    } else {
        counts.bytes_sent += n;
        if (timed_count < timed_kept) timed[(timed_first + timed_count++) % timed_kept] = {end, tick};
    }
    snd_nxt = end;
    snd_max = later(snd_max, end);
    record(seq, s.length(), again, tick);
    persist_at = 0;
    persist_shift = 0;
    if (rtx_at == 0) rtx_at = tick + rtx.rto();
    return true;
}

bool Connection::send_control(std::uint8_t flags, Seq seq, std::uint64_t tick) {
    Segment s;
    s.source_port = near.port;
    s.destination_port = far.port;
    s.seq = seq;
    s.ack = recv.next();
    s.flags = flags;
    if (flags & Flag::rst) s.flags = s.flags | Flag::ack;
    s.window = window_field();
    if (!out.send(*this, s, tick)) {
        if (flags == Flag::ack) blocked = true;
        return false;
    }
    ++counts.segments_out;
    if (flags == Flag::ack) ack_due = false;
    return true;
}

std::uint16_t Connection::window_field() {
    const std::size_t room = std::min<std::size_t>(recv.window(), 0xFFFF);
    // Receiver-side silly window avoidance: a window opens in steps of a segment at least.
    if (room < advertised + smss && room >= advertised) return std::uint16_t(advertised);
    advertised = std::uint32_t(room);
    return std::uint16_t(room);
}

// The first unacknowledged segment again.
void Connection::retransmit_first(std::uint64_t tick) {
    if (now == State::syn_sent || now == State::syn_received) {
        snd_max = initial;
        const std::uint64_t keep = rtx_at;
        send_syn(tick);
        rtx_at = keep;
        return;
    }
    resend_due = false;
    const Seq end = data_end();
    const std::uint32_t unacked = after(end, snd_una) ? std::uint32_t(distance(snd_una, end)) : 0;
    const std::uint32_t length = std::min(unacked, std::uint32_t(smss));
    const bool fin = fin_queued && snd_una + length == fin_seq && fin_sent();
    if (length == 0 && !fin) return;
    const Seq next = snd_nxt;
    resend_due = !send_data(snd_una, length, fin, tick); // tried again when the line takes it
    snd_nxt = later(next, snd_nxt);
}

//-----------------------------------------------------------------------------
// [SECTION] Timers
//-----------------------------------------------------------------------------

std::uint64_t Connection::due() const {
    std::uint64_t at = never;
    for (const std::uint64_t t : {rtx_at, persist_at, time_wait_at})
        if (t != 0) at = std::min(at, t);
    return blocked ? 0 : at;
}

void Connection::timers(std::uint64_t tick) {
    if (blocked) output(tick);
    if (time_wait_at != 0 && tick >= time_wait_at) {
        closed_with("");
        return;
    }
    if (rtx_at != 0 && tick >= rtx_at) expired(tick);
    if (persist_at != 0 && tick >= persist_at) probe(tick);
}

// RFC 6298, section 5.4 to 5.6; RFC 5681, section 3.1, for the window.
void Connection::expired(std::uint64_t tick) {
    rtx_at = 0;
    const bool handshake = now == State::syn_sent || now == State::syn_received;
    if (++tries > (handshake ? syn_tries : data_tries)) {
        give_up("connection timed out");
        return;
    }
    ++counts.timeouts;
    rtx.back_off();
    if (!handshake) {
        cc.timed_out(flight(), snd_max);
        snd_nxt = snd_una;
    }
    retransmit_first(tick);
    rtx_at = tick + rtx.rto();
}

// One byte past the zero window (RFC 9293, section 3.8.6.1); the peer's ACK says whether it opened.
void Connection::probe(std::uint64_t tick) {
    persist_at = 0;
    std::array<std::uint8_t, 1> byte;
    if (send.copy(std::uint32_t(distance(snd_una, snd_nxt)), byte) == 1) {
        Segment s;
        s.source_port = near.port;
        s.destination_port = far.port;
        s.seq = snd_nxt;
        s.ack = recv.next();
        s.flags = Flag::ack;
        s.window = window_field();
        s.data = byte;
        if (out.send(*this, s, tick)) {
            ++counts.segments_out;
            snd_max = later(snd_max, snd_nxt + 1); // its ACK is then acceptable
            record(snd_nxt, 1, false, tick);
        }
    }
    persist_shift = std::min(persist_shift + 1, 8);
    persist_at = tick + std::min(rtx.rto() << persist_shift, Retransmission::ceiling);
}

void Connection::give_up(const char* reason) {
    closed_with(reason);
}

void Connection::record(Seq seq, std::uint32_t length, bool retransmission, std::uint64_t tick) {
    points[std::size_t(point_count++ % points_kept)] = {tick, std::uint32_t(distance(initial, seq)), length,
                                                        cc.cwnd(), retransmission};
}

} // namespace Tcp
