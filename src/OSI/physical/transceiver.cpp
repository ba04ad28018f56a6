/*
 * Sends queued bytes as line levels, one per tick asked for, and turns the levels heard back into
 * bytes and framing errors. The transceiver joins the two halves: it lets its user queue bytes
 * before each level and tells it what the receiver heard. The receiver also keeps rings of its
 * latest bytes and events, indexed by running totals. A restart affects only the frame in
 * progress; queued bytes stay.
 */
#include "OSI/physical/transceiver.h"

#include <algorithm>

namespace Unipolar {

//-----------------------------------------------------------------------------
// [SECTION] Transmitter
//-----------------------------------------------------------------------------

bool Transmitter::queue(std::span<const std::uint8_t> bytes) {
    // All or nothing: bytes that don't all fit leave the queue unchanged.
    if (bytes.size() > capacity - count) return false;
    // The ring gets its memory with the first call that passes the check above.
    if (ring.empty()) ring.resize(capacity);
    for (const std::uint8_t b : bytes) ring[(head + count++) % capacity] = b;
    return true;
}

float Transmitter::next_level() {
    if (count == 0) return low_level;
    const float level = frame_level(ring[head], bit);
    if (++bit == frame_bits) { // the stop bit is out: the byte is sent
        bit = 0;
        head = (head + 1) % capacity;
        --count;
    }
    return level;
}

void Transmitter::restart() {
    // The byte at the head leaves the queue only after its last bit, so one that was cut short
    // goes out again from its first bit.
    bit = 0;
}

//-----------------------------------------------------------------------------
// [SECTION] Receiver
//-----------------------------------------------------------------------------

Receiver::Heard Receiver::feed(float volts, std::uint64_t tick) {
    if (decoder.idle() && volts <= threshold) return Heard::nothing; // most ticks of most lines
    std::uint8_t byte = 0;
    // The decoder only counts its errors, so a changed count after the feed is how a new one is
    // noticed.
    const std::uint64_t errors = decoder.framing_errors();
    const bool was_in_byte = decoder.in_byte();
    if (decoder.feed(volts, &byte)) {
        tail[received++ % kept] = byte;
        record(Line_event::Kind::byte, tick, byte);
        return Heard::byte;
    }
    // Remembers the tick on which the decoder entered a byte; record() measures the frame from it.
    if (!was_in_byte && decoder.in_byte()) frame_start = tick;
    if (decoder.framing_errors() == errors) return Heard::nothing;
    record(Line_event::Kind::framing_error, tick);
    return Heard::framing_error;
}

Receiver::Heard Receiver::restart(std::uint64_t tick) {
    const std::uint64_t errors = decoder.framing_errors();
    decoder.restart();
    if (decoder.framing_errors() == errors) return Heard::nothing;
    record(Line_event::Kind::framing_error, tick);
    return Heard::framing_error;
}

void Receiver::record(Line_event::Kind kind, std::uint64_t tick, std::uint8_t byte) {
    // Both ends count: a frame begun at tick 100 and recorded at 109 lasted 10 ticks.
    events[events_heard++ % events_kept] = {frame_start, std::uint8_t(tick - frame_start + 1), byte, kind};
}

std::size_t Receiver::last_events(std::span<Line_event, events_kept> out) const {
    const std::size_t n = std::size_t(std::min<std::uint64_t>(events_heard, events_kept));
    // The oldest entry kept has running number events_heard - n, so the copy goes from oldest to
    // newest.
    for (std::size_t i = 0; i < n; ++i) out[i] = events[(events_heard - n + i) % events_kept];
    return n;
}

std::size_t Receiver::last_bytes(std::span<std::uint8_t, kept> out) const {
    const std::size_t n = std::size_t(std::min<std::uint64_t>(received, kept));
    for (std::size_t i = 0; i < n; ++i) out[i] = tail[(received - n + i) % kept];
    return n;
}

//-----------------------------------------------------------------------------
// [SECTION] Transceiver
//-----------------------------------------------------------------------------

bool Transceiver::serve(int end, std::uint64_t tick) {
    // A last_end of 0 means no end was served. After tick 50, the same end continues at 51 but
    // starts a new service at 52.
    const bool continues = last_end != 0 && end == last_end && tick <= last_tick + 1;
    if (!continues) service_start = tick;
    last_end = end;
    last_tick = tick;
    return continues;
}

float Transceiver::next_level(std::uint64_t tick) {
    // Asked before the level is taken, so a byte queued here on an empty queue starts on this very
    // tick.
    if (user) user->before_bit(transmitter, tick);
    return transmitter.next_level();
}

void Transceiver::feed(float volts, std::uint64_t tick) {
    tell(receiver.feed(volts, tick), tick);
}

void Transceiver::tell(Receiver::Heard heard, std::uint64_t tick) {
    if (!user) return;
    if (heard == Receiver::Heard::byte) user->byte_received(receiver.last_byte(), tick);
    if (heard == Receiver::Heard::framing_error) user->framing_error(tick);
}

void Transceiver::restart(std::uint64_t tick) {
    transmitter.restart();
    // Restarting inside a byte can count as a framing error, which the user hears of like any
    // other.
    tell(receiver.restart(tick), tick);
}

void Transceiver::unplug(int end, std::uint64_t tick) {
    if (end != last_end) return; // served by another end already; that one restarted it
    restart(tick);
    // Makes the next serve() start a new service, even for the same end one tick later.
    last_end = 0;
}

} // namespace Unipolar
