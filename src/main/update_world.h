// update_world.h: the tick test of the frame loop.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <iosfwd>

// True when a tick is due: a "Step" request waits (each is taken here, one a call), or the
// processor time used since `last_update_time` (a clock() reading), scaled by the simulation
// speed, exceeds one millisecond.
bool update_world(long last_update_time);

// The same test on given readings: `now` and `last_update_time` in clock() units (1/1,000,000 s).
bool tick_due(long now, long last_update_time, float sim_speed_ms);

// Fast forward: ticks back to back, each with its "STEP!" line on `out` and World::step, until
// `budget` of wall-clock time has passed since the call; at least one. `out` is flushed once, at
// the end. Returns how many ticks ran.
constexpr std::chrono::milliseconds fast_forward_budget{8};
long run_ticks_for(std::ostream& out, std::chrono::steady_clock::duration budget);

// Ticks back to back without a line for each, as `netsandbox run` runs them: World::step until
// `done()` holds before a tick, or `limit` ticks ran. Returns how many ran.
std::uint64_t run_ticks_until(const std::function<bool()>& done, std::uint64_t limit);
