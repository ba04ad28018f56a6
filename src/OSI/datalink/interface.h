// interface.h: a port's data-link layer, on top of its transceiver.
//
// Each port of a computer or a switch has one: its address, a deframer fed the bytes its receiver
// decodes, and the way frames go out, stuffed into the transmitter's queue. Good frames go to the
// port's owner through a Frame_sink; bad ones are only counted. A Frame_tap, when one is set, sees
// every frame as a tap on the line at the port would (a capture).
//
// Frames go out in ticks: one handed over with tick t starts on the line no earlier than t + 1,
// whichever order the cables step in. An answer to a frame whose closing flag came in tick t, or a
// frame forwarded then, is handed over with t; one handed over between ticks, with the number of
// the last tick (World::tick_count()).
#pragma once

#include "OSI/datalink/address.h"
#include "OSI/datalink/deframer.h"
#include "OSI/datalink/frame.h"
#include "OSI/physical/transceiver.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Datalink {
class Interface;

// What a port's owner does with a good frame: a computer keeps it, a switch forwards it. The
// frame's bytes are valid for the call only.
class Frame_sink {
public:
    virtual void frame_received(Interface& port, std::span<const std::uint8_t> frame, std::uint64_t tick) = 0;

protected:
    ~Frame_sink() = default;
};

// What a tap at a port sees: every frame the port queued to send, in the tick it was handed over
// with, and every frame its deframer closed, good or bad, in the tick of its closing flag. A frame
// refused for a full queue never reaches the line, so it is not seen. The bytes are valid for the
// call only; a tap may unset itself from within a call.
class Frame_tap {
public:
    virtual void frame_queued(std::span<const std::uint8_t> frame, std::uint64_t tick) = 0;
    virtual void frame_closed(const Deframer::Closed& frame, std::uint64_t tick) = 0;

protected:
    ~Frame_tap() = default;
};

class Interface final : public Unipolar::Line_user {
public:
    Interface(int port_id, Frame_sink* sink);
    Interface(const Interface&) = delete; // the transceiver points back at it
    Interface& operator=(const Interface&) = delete;

    int port_id() const { return id; }
    const Address& address() const { return own; }
    Unipolar::Transceiver& line() { return transceiver; }
    const Unipolar::Transceiver& line() const { return transceiver; }

    // Queues a whole frame (check sequence included), stuffed, behind what the line is sending.
    // All of it, or nothing when it does not fit the queue: the sender's to handle.
    bool send(std::span<const std::uint8_t> frame, std::uint64_t tick);
    // The same for a frame passed on from elsewhere: one that does not fit is counted as dropped.
    bool forward(std::span<const std::uint8_t> frame, std::uint64_t tick);
    // Builds a frame from this port's address and sends it. At most max_payload bytes.
    bool send_frame(const Address& to, std::uint16_t type, std::span<const std::uint8_t> payload,
                    std::uint64_t tick);

    std::uint64_t frames_in() const { return good_in; }      // good frames received
    std::uint64_t frames_out() const { return sent; }        // frames queued to go out
    std::uint64_t frames_dropped() const { return dropped; } // forwarded ones that found the queue full
    std::uint64_t bad_frames() const { return deframer.bad_frames(); }
    std::size_t waiting() const { return transceiver.transmitter.waiting() + held.size(); } // bytes

    // The tap that sees this port's frames; nullptr (the default) for none.
    void set_tap(Frame_tap* t_tap) { tap = t_tap; }
    Frame_tap* frame_tap() const { return tap; }

    // Unipolar::Line_user
    void before_bit(Unipolar::Transmitter& tx, std::uint64_t tick) override;
    void byte_received(std::uint8_t byte, std::uint64_t tick) override;
    void framing_error(std::uint64_t tick) override;

private:
    bool queue(std::span<const std::uint8_t> frame, std::uint64_t tick);
    void release(std::uint64_t tick); // held bytes due by `tick` into the transmitter

    int id;
    Address own;
    Frame_sink* sink;
    Frame_tap* tap = nullptr;
    Unipolar::Transceiver transceiver;
    Deframer deframer;
    std::vector<std::uint8_t> held; // handed over with tick held_tick, not yet due; reserved once
    std::uint64_t held_tick = 0;
    std::uint64_t good_in = 0, sent = 0, dropped = 0;
};
} // namespace Datalink
