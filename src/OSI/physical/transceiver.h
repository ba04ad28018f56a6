// transceiver.h: what a port sends and receives over a cable, in the unipolar line code.
//
// The cable a port is linked into drives it: once per tick it takes one level from the port's
// transmitter and feeds one sample to its receiver. A port that is not linked into a cable that
// carries signals is not driven: its queue waits, its receiver hears nothing. A layer above the
// line (frames, say) hears of every decoded byte and may hand the transmitter bytes before a bit.
#pragma once

#include "OSI/physical/unipolar.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Unipolar {

// A bounded byte queue, sent one bit per call of next_level().
class Transmitter {
public:
    static constexpr std::size_t capacity = 64 * 1024;

    // Queues all of `bytes`, or nothing when they do not fit: a full queue refuses, it never drops.
    bool queue(std::span<const std::uint8_t> bytes);
    std::size_t waiting() const { return count; } // bytes not yet sent whole, the one on the line included

    float next_level(); // the level of the next bit; the idle level when nothing waits
    void restart();     // the byte on the line is sent again from its start bit

private:
    std::vector<std::uint8_t> ring; // allocated on the first queue, never grown afterwards
    std::size_t head = 0;           // the byte on the line, or the next to go
    std::size_t count = 0;
    int bit = 0; // the next bit of the frame of ring[head]
};

// What a receiver heard, and the ticks its frame took on the line: from the start bit to the tick
// it was heard (a byte's stop bit, or where a framing error showed).
struct Line_event {
    enum class Kind : std::uint8_t { byte, framing_error };

    std::uint64_t first_tick = 0;
    std::uint8_t ticks = 0; // at most a frame's
    std::uint8_t byte = 0;  // for a byte
    Kind kind = Kind::byte;

    std::uint64_t last_tick() const { return first_tick + ticks - 1; }
};

// The decoder and what it decoded: every byte is counted, the last `kept` are kept for display,
// and the last `events_kept` events with the ticks they took, enough for a thousand ticks of
// frames back to back. The events lie apart, allocated with the receiver: a tick touches few
// cache lines of each port, and thousands of ports must stay in the processor's caches.
class Receiver {
public:
    static constexpr std::size_t kept = 256;
    static constexpr std::size_t events_kept = 128;

    enum class Heard { nothing, byte, framing_error };
    Heard feed(float volts, std::uint64_t tick); // the sample of `tick`; a byte is then last_byte()
    Heard restart(std::uint64_t tick);           // a byte in progress is dropped: a framing error

    std::uint64_t bytes_received() const { return received; }
    std::uint64_t framing_errors() const { return decoder.framing_errors(); }
    // The last min(kept, bytes_received()) bytes, oldest first, into `out`; returns how many.
    std::size_t last_bytes(std::span<std::uint8_t, kept> out) const;
    std::uint8_t last_byte() const { return tail[(received + kept - 1) % kept]; } // needs one received
    // The last min(events_kept, events heard) events, oldest first, into `out`; returns how many.
    std::size_t last_events(std::span<Line_event, events_kept> out) const;

private:
    void record(Line_event::Kind kind, std::uint64_t tick, std::uint8_t byte = 0);

    Decoder decoder;
    std::array<std::uint8_t, kept> tail{}; // a ring: byte n sits at n % kept
    std::uint64_t received = 0;
    std::uint64_t frame_start = 0; // the tick of the start bit of the frame in progress
    std::uint64_t events_heard = 0;
    std::vector<Line_event> events = std::vector<Line_event>(events_kept); // event n sits at n % events_kept
};

// What uses a line from above: told of every byte its receiver decodes and of every framing error,
// and given the transmitter before each bit, to queue what is due by then.
class Line_user {
public:
    virtual void before_bit(Transmitter& tx, std::uint64_t tick) = 0;
    virtual void byte_received(std::uint8_t byte, std::uint64_t tick) = 0;
    virtual void framing_error(std::uint64_t tick) = 0;

protected:
    ~Line_user() = default;
};

// A port's two halves, and which cable end served them last. A link that moves, or goes away,
// in the middle of a byte must not let either half carry on with that byte.
class Transceiver {
public:
    Transmitter transmitter;
    Receiver receiver;
    Line_user* user = nullptr; // the layer above, if any; it outlives the transceiver's service

    // What a cable calls once per tick: the level to send, then the sample heard.
    float next_level(std::uint64_t tick);
    void feed(float volts, std::uint64_t tick);

    // True when `end` (a cable pin) serves this port in `tick` straight after serving it in the
    // tick before (or earlier in the same one); records the service.
    bool serve(int end, std::uint64_t tick);
    // Both halves back to a frame boundary: the byte being sent goes again from its start bit,
    // the byte being received is dropped.
    void restart(std::uint64_t tick);
    // The link from cable pin `end` went away. Unless another end has served the port since,
    // both halves go back to a frame boundary at once.
    void unplug(int end, std::uint64_t tick);

    // The cable pin that serves the port (0: none), and the first tick of its unbroken service.
    int serving_end() const { return last_end; }
    std::uint64_t served_since() const { return service_start; }

private:
    void tell(Receiver::Heard heard, std::uint64_t tick);

    int last_end = 0; // 0: never served
    std::uint64_t last_tick = 0;
    std::uint64_t service_start = 0;
};

} // namespace Unipolar
