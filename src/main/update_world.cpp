#include "main/update_world.h"

#include "world/world.h"

#include <cstdint>
#include <ostream>

bool tick_due(long now, long last_update_time, float sim_speed_ms) {
    const float sim_seconds = float(std::int64_t(now) - std::int64_t(last_update_time)) * sim_speed_ms;
    const float sim_ms = sim_seconds / 1000.0f;
    return sim_ms > 1.0f;
}

bool update_world(long last_update_time) {
    if (World::take_step_request()) return true;
    const float sim_speed_ms = World::simulation_speed();
    return tick_due(long(clock()), last_update_time, sim_speed_ms);
}

long run_ticks_for(std::ostream& out, std::chrono::steady_clock::duration budget) {
    const auto end = std::chrono::steady_clock::now() + budget;
    long ticks = 0;
    do {
        out << "STEP!\n";
        World::step();
        ++ticks;
    } while (std::chrono::steady_clock::now() < end);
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
