/*
 * Turns line samples back into bytes with a state machine that moves one sample per feed() call
 * and keeps the partial byte between calls.
 */
#include "OSI/physical/unipolar.h"

namespace Unipolar {

bool Decoder::feed(float volts, std::uint8_t* byte) {
    const bool high = volts > threshold;
    switch (state) {
    case State::idle:
        if (high) {
            state = State::data;
            bits_done = 0;
            shift = 0;
        }
        return false;
    case State::data:
        // For 0x05 the samples at bits_done 0 and 2 are high, adding 1 and 4.
        shift = std::uint8_t(shift | (high ? 1u << bits_done : 0u));
        if (++bits_done == frame_bits - 2) state = State::stop;
        return false;
    case State::stop:
        if (!high) {
            ++errors;
            state = State::wait_low;
            return false;
        }
        // A good stop bit: the next high sample is the start bit of the following frame.
        state = State::idle;
        *byte = shift;
        return true;
    case State::wait_low:
        if (!high) state = State::idle;
        return false;
    }
    return false;
}

void Decoder::restart() {
    // A bad stop bit leaves the decoder in wait_low, outside in_byte(), so its error is not
    // counted twice.
    if (in_byte()) ++errors;
    state = State::idle;
}

} // namespace Unipolar
