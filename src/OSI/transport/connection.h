// connection.h: one TCP connection (RFC 9293): its state, its two buffers, its timers.
//
// Made by an active open (a SYN goes at once) or by a SYN that reached a listening port. Segments
// go out through a Segment_out, which may refuse one (the port's queue is full): the connection
// then tries again the next tick, as if the line had paused. Everything is in ticks.
//
// - Every segment that arrives is acknowledged at once: no delayed ACKs, so that a sender's
//   duplicate ACKs and the ACK clock are as RFC 5681 describes them without the timer.
// - The receive window is the room in the 64 KiB receive buffer, at most 65,535 (no window
//   scaling: one buffer never offers more than the field holds); it is advertised as it opens only
//   once it has grown by a segment, so no silly window is offered (RFC 9293, section 3.8.6.2.2).
// - A sender sends a segment when it is full, or all that is queued, or when nothing is in flight
//   (so a peer's window smaller than a segment is used too). A zero window is probed with one byte
//   after a retransmission timeout, backed off as the timer is, for as long as the peer answers.
// - RST: a segment in no window of a closed port answers with RST (the stack's, segment.h); a RST
//   in the window resets (RFC 5961's challenge ACK is not sent); a RST to a SYN answers "connection
//   refused".
// - TIME-WAIT lasts 2 MSL, an MSL of 100,000 ticks: well past any segment's life on a path of a
//   few lines, as two minutes are on the internet.
// - The retransmission timer gives up after 6 tries of a SYN and 10 of data: "connection timed
//   out".
#pragma once

#include "OSI/network/address.h"
#include "OSI/transport/buffers.h"
#include "OSI/transport/congestion.h"
#include "OSI/transport/retransmission.h"
#include "OSI/transport/segment.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Tcp {
constexpr std::uint16_t mss = 1460;        // 1500 bytes of payload a frame, less two headers of 20
constexpr std::uint16_t default_mss = 536; // RFC 9293, section 3.7.1: a peer that sends no option
constexpr std::uint64_t msl = 100'000;
constexpr int syn_tries = 6, data_tries = 10;

struct Endpoint {
    Network::Address address;
    std::uint16_t port = 0;
    friend constexpr bool operator==(const Endpoint&, const Endpoint&) = default;
};

enum class State : std::uint8_t {
    closed,
    syn_sent,
    syn_received,
    established,
    fin_wait_1,
    fin_wait_2,
    close_wait,
    closing,
    last_ack,
    time_wait,
};
const char* name(State s); // as ss prints them: "ESTAB", "SYN-SENT", "TIME-WAIT", ...

class Connection;
// Where a connection's segments go. False: not sent now (the line's queue is full); the
// connection tries again the next tick.
class Segment_out {
public:
    virtual bool send(const Connection& from, const Segment& s, std::uint64_t tick) = 0;

protected:
    ~Segment_out() = default;
};

// What the sender did, for a Stevens graph: every segment with data or SYN/FIN that went.
struct Sent_point {
    std::uint64_t tick = 0;
    std::uint32_t offset = 0; // its first sequence number, from the ISS
    std::uint32_t length = 0;
    std::uint32_t cwnd = 0; // after it went
    bool retransmission = false;
};

class Connection {
public:
    static constexpr std::size_t points_kept = 4096;

    struct Counters {
        std::uint64_t segments_in = 0, segments_out = 0, retransmissions = 0, fast_retransmits = 0,
                      timeouts = 0, bytes_sent = 0, bytes_received = 0, duplicates_in = 0; // duplicate ACKs
    };

    // An active open: the SYN goes at once (or the next tick the line takes it).
    Connection(Segment_out& out, Endpoint local, Endpoint remote, Seq iss, std::uint64_t tick);
    // A passive open, from a SYN to a listening port: the SYN-ACK goes at once.
    Connection(Segment_out& out, Endpoint local, Endpoint remote, Seq iss, const Segment& syn,
               std::uint64_t tick);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void arrived(const Segment& s, std::uint64_t tick); // for this connection's four numbers
    void timers(std::uint64_t tick);                    // call from due() on
    std::uint64_t due() const;                          // the tick of the next timer; ~0 for none

    // The application's side. write() takes what fits the send buffer (none once closed for
    // sending); close() sends FIN after what was written; abort() sends RST and closes.
    std::size_t write(std::span<const std::uint8_t> bytes, std::uint64_t tick);
    std::size_t read(std::span<std::uint8_t> out, std::uint64_t tick);
    void close(std::uint64_t tick);
    void abort(std::uint64_t tick);

    State state() const { return now; }
    bool passive() const { return from_listener; }
    // The peer closed its side and every byte before its FIN was read.
    bool at_end() const;
    // Why the connection closed other than by both sides' FIN: "connection timed out",
    // "connection refused", "connection reset by peer"; empty otherwise.
    const char* error() const { return why; }
    // A passive connection reset before it was established goes back to its listener: gone,
    // without an error.
    bool vanished() const { return reset_in_handshake; }

    const Endpoint& local() const { return near; }
    const Endpoint& remote() const { return far; }
    std::size_t send_queued() const { return send.size(); }        // not yet acknowledged
    std::size_t receive_queued() const { return recv.readable(); } // not yet read
    std::size_t send_room() const { return send_closed ? 0 : send.room(); }
    const Congestion& congestion() const { return cc; }
    const Retransmission& timer() const { return rtx; }
    const Counters& counters() const { return counts; }
    std::uint16_t peer_mss() const { return smss; }
    std::uint32_t peer_window() const { return snd_wnd; }
    Seq iss() const { return initial; }
    // f(const Sent_point&) for the last points_kept points, oldest first.
    template<class F> void for_each_point(F f) const {
        const std::uint64_t n = point_count < points_kept ? point_count : points_kept;
        for (std::uint64_t i = point_count - n; i < point_count; ++i) f(points[std::size_t(i % points_kept)]);
    }

private:
    void syn_sent_arrived(const Segment& s, std::uint64_t tick);
    bool acceptable(const Segment& s) const;
    void reset_arrived();
    bool ack_arrived(const Segment& s, std::uint64_t tick); // false: drop the segment
    void new_ack(const Segment& s, std::uint64_t tick);
    void text_arrived(const Segment& s, std::uint64_t tick);
    void fin_reached(std::uint64_t tick);
    void our_fin_acked(std::uint64_t tick);
    void enter_time_wait(std::uint64_t tick);

    void output(std::uint64_t tick);
    bool send_data(Seq seq, std::size_t length, bool fin, std::uint64_t tick);
    bool send_control(std::uint8_t flags, Seq seq, std::uint64_t tick);
    void send_syn(std::uint64_t tick);
    void send_ack(std::uint64_t tick) { ack_due = true, output(tick); }
    void retransmit_first(std::uint64_t tick);
    void probe(std::uint64_t tick);
    void expired(std::uint64_t tick);
    void give_up(const char* reason);
    void closed_with(const char* reason);
    void record(Seq seq, std::uint32_t length, bool retransmission, std::uint64_t tick);
    std::uint16_t window_field();
    std::uint32_t flight() const { return std::uint32_t(distance(snd_una, snd_nxt)); }
    Seq data_end() const; // the sequence number after the last byte written
    bool fin_sent() const { return fin_queued && after(snd_max, fin_seq); }

    Segment_out& out;
    Endpoint near, far;
    State now;
    bool from_listener;
    Seq initial, snd_una, snd_nxt, snd_max;
    std::uint32_t snd_wnd = 0;
    Seq snd_wl1 = 0, snd_wl2 = 0;
    std::uint16_t smss = default_mss;
    Send_buffer send;
    Receive_buffer recv;
    Congestion cc;
    Retransmission rtx;
    bool fin_queued = false, send_closed = false;
    Seq fin_seq = 0;           // ours, once queued: after the last byte written
    bool fin_received = false; // in order: RCV.NXT is past it
    std::optional<Seq> fin_at; // a FIN that came beyond a hole
    bool ack_due = false, blocked = false;
    bool resend_due = false;                                    // a retransmission the line did not take yet
    std::uint32_t advertised = 0;                               // the window last sent
    std::uint64_t rtx_at = 0, persist_at = 0, time_wait_at = 0; // 0: not running
    int tries = 0;
    int persist_shift = 0;
    const char* why = "";
    bool reset_in_handshake = false;
    Counters counts;

    // Segments sent once whose round trip is being timed (Karn's rule: cleared on a retransmission).
    struct Timed {
        Seq end;
        std::uint64_t tick;
    };
    static constexpr std::size_t timed_kept = 64;
    std::array<Timed, timed_kept> timed{};
    std::size_t timed_first = 0, timed_count = 0;

    std::vector<Sent_point> points;
    std::uint64_t point_count = 0;
};
} // namespace Tcp
