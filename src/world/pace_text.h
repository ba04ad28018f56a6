// pace_text.h: the world's pace in words: tick counts and rates with their digits grouped, and the
// notice of a wait that the paced clock makes long ("Up to 27 min more for an answer at 60
// ticks/s: check "Fast forward" to go faster").
#pragma once

#include <array>
#include <cstdint>

namespace Pace_text {
using Number = std::array<char, 32>;
Number grouped(std::uint64_t n); // "845,643,676"

// A wait is long when it may last more than this at the current pace.
constexpr double long_wait_seconds = 5.0;

using Notice = std::array<char, 128>;
// The notice of a wait of up to `ticks` more ticks for `what` ("an answer", "ARP") at
// `ticks_per_second`; empty when that rate is 0 (a stopped clock, or none measured yet) or the
// wait is not long.
Notice long_wait(const char* what, std::uint64_t ticks, double ticks_per_second);

// The notice at the world's pace (World::ticks_per_second), wrapped into the current window; none
// while fast forward runs. Returns whether there was one.
bool draw_long_wait(const char* what, std::uint64_t ticks);
} // namespace Pace_text
