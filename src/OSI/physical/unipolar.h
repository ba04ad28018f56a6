// unipolar.h: unipolar NRZ line coding, one bit per tick.
//
// A bit 1 is the high level, 5 V; a bit 0 and the idle line are 0 V. Each byte is a frame of 10
// ticks: a start bit (1), the 8 data bits least significant first, a stop bit (1). Frames follow
// each other without gaps while there is data. The stop bit is high so that a line that goes
// dead in the middle of a frame reads low where the stop bit should be: a cut never decodes as a
// good byte.
//
// Pure and allocation-free: the encoder is a function of the byte and the bit position, the
// decoder a small state machine fed one sample per tick.
#pragma once

#include <cstdint>

namespace Unipolar {
constexpr float high_level = 5.0f;
constexpr float low_level = 0.0f;
constexpr float threshold = high_level / 2; // a sample above it reads as 1
constexpr int frame_bits = 10;              // start, 8 data bits, stop

// The level of bit `bit` (0 = start, 1..8 = data, 9 = stop) of the frame that carries `byte`.
constexpr float frame_level(std::uint8_t byte, int bit) {
    if (bit == 0 || bit == frame_bits - 1) return high_level;
    return (byte >> (bit - 1)) & 1 ? high_level : low_level;
}

class Decoder {
public:
    // Takes the sample of one tick. True when it completed a good byte, which is then in *byte.
    // A stop bit that reads low drops the byte, counts a framing error and waits for a low
    // sample before it looks for the next start bit.
    bool feed(float volts, std::uint8_t* byte);

    // The line was re-plugged and now stands on a frame boundary: a byte in progress is dropped
    // (and counted as a framing error), and the next high sample is a start bit.
    void restart();

    bool in_byte() const { return state == State::data || state == State::stop; }
    bool idle() const { return state == State::idle; } // a low sample then changes nothing
    std::uint64_t framing_errors() const { return errors; }

private:
    enum class State : std::uint8_t { idle, data, stop, wait_low };

    State state = State::idle;
    std::uint8_t bits_done = 0; // data bits taken so far
    std::uint8_t shift = 0;     // the data bits, least significant first
    std::uint64_t errors = 0;
};
} // namespace Unipolar
