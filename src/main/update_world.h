// update_world.h: the tick test of the frame loop, and the ticks of fast forward.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <iosfwd>
#include <optional>

//-----------------------------------------------------------------------------
// The paced clock
//-----------------------------------------------------------------------------

// True when a tick is due: a "Step" request waits (each is taken here, one a call), or the
// processor time used since `last_update_time` (a clock() reading), scaled by the simulation
// speed, exceeds one millisecond.
bool update_world(long last_update_time);

// The same test on given readings: `now` and `last_update_time` in clock() units (1/1,000,000 s).
bool tick_due(long now, long last_update_time, float sim_speed_ms);

//-----------------------------------------------------------------------------
// Ticks back to back
//-----------------------------------------------------------------------------
// Ticks run back to back are announced together, one line "STEP! xN" for N of them, so that
// standard output stays a few lines a second at any rate; a paced tick prints its own "STEP!".

using Wall_clock = std::chrono::steady_clock;
using Wall_time = Wall_clock::time_point (*)(); // the clock read: Wall_clock::now, or a test's

// One line "STEP! xN" for `ticks` ticks; nothing for none.
void announce_ticks(std::ostream& out, std::int64_t ticks);

// Runs up to `limit` ticks back to back (World::step each) while less than `budget` of
// wall-clock time has passed since the call, reading the clock after each tick: at least one
// tick unless `limit` is 0. Then announces them and flushes `out` once. Returns how many ran.
std::int64_t run_ticks(std::ostream& out, std::int64_t limit, Wall_clock::duration budget,
                       Wall_time now = Wall_clock::now);

// Ticks back to back without announcing them, as `netsandbox run` runs them: World::step until
// `done()` holds before a tick, or `limit` ticks ran. Returns how many ran.
std::uint64_t run_ticks_until(const std::function<bool()>& done, std::uint64_t limit);

//-----------------------------------------------------------------------------
// Fast forward
//-----------------------------------------------------------------------------

// A pass of fast forward spends this on ticks, at least, as fast as it can; at a set rate it
// runs no more ticks than fit in it.
constexpr std::chrono::milliseconds fast_forward_budget{8};

// Fast forward at a set rate: the ticks due are those that the wall-clock time since the last
// pass gives at the rate, with the fraction of a tick left over. What a pass could not fit is let
// go, so that a slow stretch is never caught up with a burst. A change of rate counts from the
// pass it is seen in.
class Tick_pace {
public:
    // Ticks due at `now` at `rate` ticks per second (above 0). A pace not begun begins at `now`,
    // with none due.
    std::int64_t due(Wall_clock::time_point now, double rate);
    void ran(std::int64_t ticks);  // of those due; fewer lets the rest go
    void stop() { begun = false; } // the next due() begins afresh

private:
    bool begun = false;
    Wall_clock::time_point last; // of the last due()
    double owed = 0.0;           // ticks, fraction included
};

// One pass of fast forward, announced with one line. As fast as it can (no `rate`): ticks for
// `budget`. At a set rate (ticks per second): the ticks `pace` finds due, no more than fit in
// `budget`. Returns how many ran.
std::int64_t fast_forward_pass(std::ostream& out, Tick_pace& pace, std::optional<double> rate,
                               Wall_clock::duration budget, Wall_time now = Wall_clock::now);

//-----------------------------------------------------------------------------
// The ticks of a pass of the frame loop
//-----------------------------------------------------------------------------

class Tick_clock {
public:
    Tick_clock(); // the paced clock measures its first tick from here

    // While World::fast_forward(): a pass of fast forward at World::fast_forward_rate(), with
    // `budget` as fast as it can and fast_forward_budget at a set rate; the paced clock goes on
    // from its end. Otherwise the tick test (update_world): a tick due prints "STEP!", flushed,
    // and runs. Returns how many ticks ran.
    std::int64_t pass(std::ostream& out, Wall_clock::duration budget, Wall_time now = Wall_clock::now);

private:
    long last_step_time; // the clock() reading at the last tick
    Tick_pace pace;
};
