// Placeholder until the plots land: contexts only.
#include "implot.h"

struct ImPlotContext {};
static ImPlotContext* g_current = nullptr;

namespace ImPlot {
ImPlotContext* CreateContext() {
    auto* ctx = new ImPlotContext();
    if (!g_current) g_current = ctx;
    return ctx;
}
void DestroyContext(ImPlotContext* ctx) {
    if (!ctx) ctx = g_current;
    if (ctx == g_current) g_current = nullptr;
    delete ctx;
}
ImPlotContext* GetCurrentContext() { return g_current; }
void SetCurrentContext(ImPlotContext* ctx) { g_current = ctx; }
void PushStyleVar(ImPlotStyleVar, const ImVec2&) {}
void PopStyleVar(int) {}
bool BeginPlot(const char*, const ImVec2&, ImPlotFlags) { return false; }
void EndPlot() {}
void SetupAxes(const char*, const char*, ImPlotAxisFlags, ImPlotAxisFlags) {}
void SetupAxesLimits(double, double, double, double, ImPlotCond) {}
void SetNextLineStyle(const ImVec4&, float) {}
void SetNextFillStyle(const ImVec4&, float) {}
ImVec4 GetColormapColor(int, ImPlotColormap) { return ImVec4(); }
void PlotLine(const char*, const float*, int, double, double, ImPlotLineFlags, int, int) {}
} // namespace ImPlot
