// conductor.h: one electrical conductor of a cable.
// A conductor has P ports and lives in cycles ended by step(). The calling contract per cycle:
// step(), then exactly P calls of set_voltage(), then any number of reads, then step() again.
// A new conductor stands at the end of a cycle (every port counted as set, all at 0 V). Every
// breach stops the process with an assertion. Nothing here allocates after construction.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <span>
#include <vector>

class Conductor {
public:
    static constexpr int history_length = 1000;

    explicit Conductor(int ports); // `ports` must not be negative

    // Inline: a cable calls these four and eight times a tick.
    inline void step();                         // ends the cycle and moves to the next sample
    inline void set_voltage(int port, float U); // applies U at `port` and rewrites the current sample
    // U[p] at every port p, in one pass: the same as set_voltage(p, U[p]) for p = 0 ... P-1.
    inline void set_voltages(std::span<const float> U);
    float voltage(float U);  // U minus a third of the current sample
    float voltage(int port); // the voltage at `port` minus a third of the current sample
    void draw_graph_view();  // the history as a sparkline, into the current window

    // Read-only views of the history, for views and tests.
    const std::array<float, history_length>& history() const { return voltages; }
    int history_index() const { return voltages_index; }
    float sample() const { return voltages[std::size_t(voltages_index)]; } // the current cycle's sum

private:
    std::vector<float> port_voltage;
    std::array<float, history_length> voltages{};
    int voltages_index = 0;
    std::uint64_t DEBUG_port_voltages_set;
};

//-----------------------------------------------------------------------------
// [SECTION] Cycle
//-----------------------------------------------------------------------------
// The contract compares ports as unsigned numbers, so that a negative port fails as well.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"

inline void Conductor::step() {
    assert((DEBUG_port_voltages_set == port_voltage.size()) &&
           "Did not set the voltage on all conductor ports");
    DEBUG_port_voltages_set = 0;
    voltages_index = voltages_index + 1 == history_length ? 0 : voltages_index + 1;
    assert(voltages_index < voltages.size());
}

inline void Conductor::set_voltage(int port, float U) {
    ++DEBUG_port_voltages_set; // counted before any check: an over-set conductor stays over-set
    assert(port < port_voltage.size());
    assert(voltages_index < voltages.size());
    port_voltage[std::size_t(port)] = U;
    float& sample = voltages[std::size_t(voltages_index)];
    sample = 0.0f;
    for (const float u : port_voltage) sample += u;
}

inline void Conductor::set_voltages(std::span<const float> U) {
    DEBUG_port_voltages_set += U.size();
    assert(U.size() == port_voltage.size() && "Set the voltage on every conductor port at once");
    assert(voltages_index < voltages.size());
    float sample = 0.0f;
    for (std::size_t p = 0; p < U.size(); ++p) {
        port_voltage[p] = U[p];
        sample += U[p];
    }
    voltages[std::size_t(voltages_index)] = sample;
}

#pragma GCC diagnostic pop
