// frame_rest.h: how the frame loop rests, so that it never draws faster than the display refreshes.
//
// A swap that waits for the vertical blank paces the loop by itself. One that returns at once (a
// driver without vertical sync, such as Xvfb's) would let it draw as fast as the processor goes:
// the pass then sleeps what is left of the display's refresh period.
#pragma once

#include <chrono>

namespace Frame_rest {
using Clock = std::chrono::steady_clock;

constexpr int default_refresh_hz = 60; // when the display does not say

// One refresh of a display of `refresh_hz` (its mode's rate; 0 or less when unknown).
Clock::duration period(int refresh_hz);

// The sleep after a pass that took `pass_length`, its swap included: what is left of `period`;
// none when the swap waited for the vertical blank, or the pass took longer.
Clock::duration rest(Clock::duration period, Clock::duration pass_length);

// A pass of fast forward as fast as it can: `least` on ticks, or all that the last pass's drawing
// (from its ticks' end to its swap's return) left of `period`, so that it ticks instead of
// resting. Where the swap waits for the vertical blank that drawing fills the period: `least`.
Clock::duration fast_forward_budget(Clock::duration least, Clock::duration period, Clock::duration drawing);

// With the clock stopped nothing moves but what input moves: once this many passes in a row had
// no input and no tick, each pass first waits for input, up to `idle_wait`.
constexpr int quiet_passes = 30;
constexpr std::chrono::milliseconds idle_wait{100};
} // namespace Frame_rest
