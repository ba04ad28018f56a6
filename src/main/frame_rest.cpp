// frame_rest.cpp: how the frame loop rests.

#include "main/frame_rest.h"

#include <algorithm>

Frame_rest::Clock::duration Frame_rest::period(int refresh_hz) {
    const int hz = refresh_hz > 0 ? refresh_hz : default_refresh_hz;
    // For 60 Hz, a clock of nanoseconds gets 16666666: the cast drops the fraction.
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz));
}

Frame_rest::Clock::duration Frame_rest::rest(Clock::duration period, Clock::duration pass_length) {
    return std::max(Clock::duration::zero(), period - pass_length);
}

Frame_rest::Clock::duration Frame_rest::fast_forward_budget(Clock::duration least, Clock::duration period,
                                                            Clock::duration drawing) {
    // With `least` 4 ms and `period` 16 ms, drawing of 5 ms leaves 11; drawing of 15 would leave
    // 1, so 4 is returned.
    return std::max(least, period - drawing);
}
