#include "cables/conductor.h"

#include "gui/implot.h"

#include <cassert>

// The contract compares ports as unsigned numbers, so that a negative port fails as well.
#pragma GCC diagnostic ignored "-Wsign-compare"

namespace {
// The sparkline's fixed vertical range, in the caller's voltage unit.
constexpr double graph_min_voltage = 0.0;
constexpr double graph_max_voltage = 11.0;
constexpr float graph_height = 35.0f;
constexpr float graph_fill_alpha = 0.25f;
constexpr int graph_colour = 2; // entry of the current colormap
} // namespace

Conductor::Conductor(int ports) : port_voltage(ports), DEBUG_port_voltages_set(port_voltage.size()) {}

//-----------------------------------------------------------------------------
// [SECTION] Reads
//-----------------------------------------------------------------------------
// The divisor is 3 for every conductor, whatever its port count.

float Conductor::voltage(float U) {
    assert((DEBUG_port_voltages_set == port_voltage.size()) &&
           "Did not set the voltage on all conductor ports");
    return U - voltages[size_t(voltages_index)] / 3.0f;
}

float Conductor::voltage(int port) {
    assert((DEBUG_port_voltages_set == port_voltage.size()) &&
           "Did not set the voltage on all conductor ports");
    return port_voltage.at(size_t(port)) - voltages[size_t(voltages_index)] / 3.0f;
}

//-----------------------------------------------------------------------------
// [SECTION] Sparkline
//-----------------------------------------------------------------------------

void Conductor::draw_graph_view() {
    ImPlot::PushStyleVar(ImPlotStyleVar_PlotPadding, ImVec2(0, 0));
    if (ImPlot::BeginPlot("##spark", ImVec2(-1, graph_height), ImPlotFlags_CanvasOnly)) {
        ImPlot::SetupAxes(nullptr, nullptr, ImPlotAxisFlags_NoDecorations, ImPlotAxisFlags_NoDecorations);
        ImPlot::SetupAxesLimits(0, history_length - 1, graph_min_voltage, graph_max_voltage,
                                ImGuiCond_Always);
        ImPlot::SetNextLineStyle(ImPlot::GetColormapColor(graph_colour, -1), -1);
        ImPlot::SetNextFillStyle(ImPlot::GetColormapColor(graph_colour, -1), graph_fill_alpha);
        ImPlot::PlotLine("##spark", voltages.data(), history_length, 1, 0, ImPlotLineFlags_Shaded,
                         voltages_index, sizeof(float));
        ImPlot::EndPlot();
    }
    ImPlot::PopStyleVar(1);
}
