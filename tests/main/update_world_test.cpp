// The tick test, on given clock readings (units of 1/1,000,000 s), so nothing depends on wall time.
#include "main/update_world.h"

#include "world/world_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

struct TickCase {
    long elapsed;
    float speed;
    bool due;
};

class TickDue : public testing::TestWithParam<TickCase> {};

TEST_P(TickDue, StrictlyMoreThanOneScaledMillisecond) {
    const TickCase& c = GetParam();
    const long last = 123456;
    EXPECT_EQ(tick_due(last + c.elapsed, last, c.speed), c.due) << c.elapsed << " units at speed " << c.speed;
}

// clang-format off: one case a line
INSTANTIATE_TEST_SUITE_P(
    Thresholds, TickDue,
    testing::Values(TickCase{1000, 1.0f, false},                            // exactly 1.0 ms is not due
                    TickCase{1001, 1.0f, true}, TickCase{200, 5.0f, false}, // top of the slider: 0.2 ms
                    TickCase{201, 5.0f, true}, TickCase{2000, 0.5f, false}, TickCase{2001, 0.5f, true},
                    TickCase{1000000000L, 0.0f, false},                 // speed 0 never ticks
                    TickCase{0, 5.0f, false}, TickCase{1, 1e30f, true}, // a huge typed speed ticks every pass
                    TickCase{0, std::numeric_limits<float>::infinity(), false}));
// clang-format on

TEST(UpdateWorld, MeasuresFromTheGivenReadingWithTheWorldsSpeed) {
    // A reading far in the future is never due; one far in the past always is, but only once per
    // call: the caller takes a fresh reading after each tick.
    const long now = long(clock());
    EXPECT_FALSE(update_world(now + 10'000'000L));
    EXPECT_TRUE(update_world(now - 10'000'000L));
    World::Internal::set_simulation_speed(0.0f);
    EXPECT_FALSE(update_world(now - 10'000'000L));
}
