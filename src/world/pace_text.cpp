// pace_text.cpp: the world's pace in words.

#include "world/pace_text.h"

#include "world/world.h"

#include "imgui.h"

#include <cmath>
#include <cstdio>

// Prints the plain digits, then copies them with commas between. The largest 64-bit number has 20
// digits and 6 commas, which fits in 32 with the zero.
Pace_text::Number Pace_text::grouped(std::uint64_t n) {
    Number digits{};
    const int length = std::snprintf(digits.data(), digits.size(), "%llu", (unsigned long long)n);
    Number text{};
    std::size_t at = 0;
    for (int i = 0; i < length; ++i) {
        // A comma goes where the digits still to come are a multiple of three. For 1234567 that is
        // before index 1 (6 left) and index 4 (3 left): "1,234,567". The test on i keeps 123 from
        // starting with one.
        if (i > 0 && (length - i) % 3 == 0) text[at++] = ',';
        text[at++] = digits[std::size_t(i)];
    }
    return text;
}

namespace {
// Whole ticks per second, grouped; below 10, with a tenth.
Pace_text::Number rate_text(double ticks_per_second) {
    // Adding 0.5 before the cast rounds to the nearest whole: 59.6 gives 60.
    if (ticks_per_second >= 10.0) return Pace_text::grouped(std::uint64_t(ticks_per_second + 0.5));
    Pace_text::Number text{};
    std::snprintf(text.data(), text.size(), "%.1f", ticks_per_second);
    return text;
}
} // namespace

Pace_text::Notice Pace_text::long_wait(const char* what, std::uint64_t ticks, double ticks_per_second) {
    Notice notice{};
    // Written as a negated comparison so that a NaN rate is turned away along with zero and
    // negative ones, before the division.
    if (!(ticks_per_second > 0.0)) return notice;
    const double seconds = double(ticks) / ticks_per_second;
    if (!(seconds > long_wait_seconds)) return notice;
    // An upper bound, so rounded up.
    std::array<char, 32> wait{};
    // Units change at 120 s and 120 min, to keep small numbers from rounding coarsely. 96,000
    // ticks at 60 ticks/s are 1600 s, or 26.7 min, told as "27 min".
    if (seconds < 120.0)
        std::snprintf(wait.data(), wait.size(), "%.0f s", std::ceil(seconds));
    else if (seconds < 120.0 * 60.0)
        std::snprintf(wait.data(), wait.size(), "%.0f min", std::ceil(seconds / 60.0));
    else
        std::snprintf(wait.data(), wait.size(), "%.0f h", std::ceil(seconds / 3600.0));
    std::snprintf(notice.data(), notice.size(),
                  "Up to %s more for %s at %s ticks/s: check \"Fast forward\" to go faster", wait.data(),
                  what, rate_text(ticks_per_second).data());
    return notice;
}

bool Pace_text::draw_long_wait(const char* what, std::uint64_t ticks) {
    // The notice advises turning fast forward on, so it has no use while that runs.
    if (World::fast_forward()) return false;
    const Notice notice = long_wait(what, ticks, World::ticks_per_second());
    if (notice[0] == '\0') return false;
    ImGui::TextWrapped("%s", notice.data());
    return true;
}
