// update_world.cpp: the tick test of the frame loop, and the ticks of fast forward.
//
// Index of this file:
// [SECTION] The paced clock
// [SECTION] Ticks back to back
// [SECTION] Fast forward
// [SECTION] The ticks of a pass of the frame loop

#include "main/update_world.h"

#include "world/world.h"

#include <cmath>
#include <limits>
#include <ostream>

//-----------------------------------------------------------------------------
// [SECTION] The paced clock
//-----------------------------------------------------------------------------

bool tick_due(long now, long last_update_time, float sim_speed_ms) {
    // At speed 1, a difference of 2000 gives 2.0 and a tick is due; 1000 gives exactly 1.0 and
    // none is.
    const float sim_seconds = float(std::int64_t(now) - std::int64_t(last_update_time)) * sim_speed_ms;
    const float sim_ms = sim_seconds / 1000.0f;
    return sim_ms > 1.0f;
}

bool update_world(long last_update_time) {
    if (World::take_step_request()) return true;
    const float sim_speed_ms = World::simulation_speed();
    return tick_due(long(clock()), last_update_time, sim_speed_ms);
}

//-----------------------------------------------------------------------------
// [SECTION] Ticks back to back
//-----------------------------------------------------------------------------

void announce_ticks(std::ostream& out, std::int64_t ticks) {
    if (ticks > 0) out << "STEP! x" << ticks << '\n';
}

std::int64_t run_ticks(std::ostream& out, std::int64_t limit, Wall_clock::duration budget, Wall_time now) {
    const Wall_clock::time_point end = now() + budget;
    std::int64_t ticks = 0;
    while (ticks < limit) {
        World::step();
        ++ticks;
        if (now() >= end) break;
    }
    announce_ticks(out, ticks);
    out.flush();
    return ticks;
}

std::uint64_t run_ticks_until(const std::function<bool()>& done, std::uint64_t limit) {
    std::uint64_t ticks = 0;
    while (ticks < limit && !done()) {
        World::step();
        ++ticks;
    }
    return ticks;
}

//-----------------------------------------------------------------------------
// [SECTION] Fast forward
//-----------------------------------------------------------------------------

std::int64_t Tick_pace::due(Wall_clock::time_point now, double rate) {
    if (!begun) {
        begun = true;
        last = now;
        owed = 0.0;
    }
    owed += std::chrono::duration<double>(now - last).count() * rate;
    last = now;
    return std::int64_t(std::floor(owed));
}

void Tick_pace::ran(std::int64_t ticks) {
    owed = ticks < std::int64_t(std::floor(owed)) ? 0.0 : owed - double(ticks);
}

std::int64_t fast_forward_pass(std::ostream& out, Tick_pace& pace, std::optional<double> rate,
                               Wall_clock::duration budget, Wall_time now) {
    if (!rate) {
        pace.stop();
        return run_ticks(out, std::numeric_limits<std::int64_t>::max(), budget, now);
    }
    const std::int64_t ticks = run_ticks(out, pace.due(now(), *rate), budget, now);
    pace.ran(ticks);
    return ticks;
}

//-----------------------------------------------------------------------------
// [SECTION] The ticks of a pass of the frame loop
//-----------------------------------------------------------------------------

Tick_clock::Tick_clock() : last_step_time(long(clock())) {}

std::int64_t Tick_clock::pass(std::ostream& out, Wall_clock::duration budget, Wall_time now) {
    if (World::fast_forward()) {
        const std::optional<double> rate = World::fast_forward_rate();
        const std::int64_t ticks = fast_forward_pass(
            out, pace, rate, rate ? Wall_clock::duration(fast_forward_budget) : budget, now);
        last_step_time = long(clock()); // once cleared, the clock goes on from here
        return ticks;
    }
    pace.stop();
    if (!update_world(last_step_time)) return 0;
    last_step_time = long(clock());
    out << "STEP!" << std::endl;
    World::step();
    return 1;
}
