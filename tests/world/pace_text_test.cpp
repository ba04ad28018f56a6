// The pace in words: grouped digits, and when a wait is told and how.
#include "world/pace_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(PaceText, DigitsGroupedByThousands) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1'000, "1,000"},
        {52'000, "52,000"},
        {845'643'676, "845,643,676"},
        {18'446'744'073'709'551'615u, "18,446,744,073,709,551,615"},
    };
    for (const auto& [n, text] : cases) EXPECT_STREQ(Pace_text::grouped(n).data(), text) << n;
}

// A wait is told once it may last more than 5 s at the pace, rounded up; a stopped or unmeasured
// clock tells nothing.
TEST(PaceText, ALongWaitIsToldWithWhatShortensIt) {
    struct Case {
        std::uint64_t ticks;
        double rate;
        const char* notice; // empty: none
    };
    const Case cases[] = {
        {300, 60.0, ""}, // exactly 5 s
        {301, 60.0, "Up to 6 s more for ARP at 60 ticks/s: check \"Fast forward\" to go faster"},
        {30'000, 60.0, "Up to 9 min more for ARP at 60 ticks/s: check \"Fast forward\" to go faster"},
        {100'000, 20.5, "Up to 82 min more for ARP at 21 ticks/s: check \"Fast forward\" to go faster"},
        {100'000, 20'000.0, ""},
        {30'000, 2.5, "Up to 4 h more for ARP at 2.5 ticks/s: check \"Fast forward\" to go faster"},
        {100'000, 0.0, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(Pace_text::long_wait("ARP", c.ticks, c.rate).data(), c.notice)
            << c.ticks << " at " << c.rate;
}
