#include "OSI/physical/transceiver.h"

#include <algorithm>

namespace Unipolar {

//-----------------------------------------------------------------------------
// [SECTION] Transmitter
//-----------------------------------------------------------------------------

bool Transmitter::queue(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > capacity - count) return false;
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
    bit = 0;
}

//-----------------------------------------------------------------------------
// [SECTION] Receiver
//-----------------------------------------------------------------------------

void Receiver::feed(float volts) {
    std::uint8_t byte = 0;
    if (decoder.feed(volts, &byte)) tail[received++ % kept] = byte;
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
    const bool continues = last_end != 0 && end == last_end && tick <= last_tick + 1;
    last_end = end;
    last_tick = tick;
    return continues;
}

void Transceiver::restart() {
    transmitter.restart();
    receiver.restart();
}

void Transceiver::unplug(int end) {
    if (end != last_end) return; // served by another end already; that one restarted it
    restart();
    last_end = 0;
}

} // namespace Unipolar
