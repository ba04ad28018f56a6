// implot.h: line plots for the conductor sparklines.
// An immediate-mode plot on top of Dear ImGui, offering the part of a plotting interface that the
// program uses: one plot at a time, fixed axes, shaded lines read from a ring buffer.
// A plot is one ImGui item: a frame (ImGuiCol_FrameBg) and, PlotPadding inside it, the plot area
// that clips the lines. Titles, legends, axis labels, ticks and grid lines are never drawn, so the
// flags that hide them are accepted and change nothing; ImPlotFlags_NoFrame drops the frame.
//
// Calling order:
//   CreateContext()
//   each frame, inside an ImGui window:
//     if (BeginPlot(...)) { SetupAxes(...); SetupAxesLimits(...); Set*Style(...); PlotLine(...); EndPlot(); }
//   DestroyContext()
#pragma once

#include "imgui.h"

struct ImPlotContext;

typedef int ImPlotFlags;
typedef int ImPlotAxisFlags;
typedef int ImPlotLineFlags;
typedef int ImPlotStyleVar;
typedef int ImPlotColormap;
typedef int ImPlotCond;

enum ImPlotFlags_ {
    ImPlotFlags_None = 0,
    ImPlotFlags_NoTitle = 1 << 0,
    ImPlotFlags_NoLegend = 1 << 1,
    ImPlotFlags_NoMouseText = 1 << 2,
    ImPlotFlags_NoInputs = 1 << 3,
    ImPlotFlags_NoMenus = 1 << 4,
    ImPlotFlags_NoBoxSelect = 1 << 5,
    ImPlotFlags_NoFrame = 1 << 6,
    ImPlotFlags_CanvasOnly = ImPlotFlags_NoTitle | ImPlotFlags_NoLegend | ImPlotFlags_NoMenus |
                             ImPlotFlags_NoBoxSelect | ImPlotFlags_NoMouseText
};

enum ImPlotAxisFlags_ {
    ImPlotAxisFlags_None = 0,
    ImPlotAxisFlags_NoLabel = 1 << 0,
    ImPlotAxisFlags_NoGridLines = 1 << 1,
    ImPlotAxisFlags_NoTickMarks = 1 << 2,
    ImPlotAxisFlags_NoTickLabels = 1 << 3,
    ImPlotAxisFlags_NoDecorations = ImPlotAxisFlags_NoLabel | ImPlotAxisFlags_NoGridLines |
                                    ImPlotAxisFlags_NoTickMarks | ImPlotAxisFlags_NoTickLabels
};

enum ImPlotLineFlags_ {
    ImPlotLineFlags_None = 0,
    ImPlotLineFlags_Shaded = 1 << 14 // fill the area between the line and y = 0
};

enum ImPlotStyleVar_ {
    ImPlotStyleVar_PlotPadding = 17 // ImVec2: space between the frame and the plot area
};

enum ImPlotCond_ {
    ImPlotCond_None = ImGuiCond_None,
    ImPlotCond_Always = ImGuiCond_Always,
    ImPlotCond_Once = ImGuiCond_Once
};

// Style weights and colours that mean "take the style's own".
#define IMPLOT_AUTO -1
#define IMPLOT_AUTO_COL ImVec4(0, 0, 0, -1)

namespace ImPlot {
// Contexts. DestroyContext(nullptr) destroys the current one.
ImPlotContext* CreateContext();
void DestroyContext(ImPlotContext* ctx = nullptr);
ImPlotContext* GetCurrentContext();
void SetCurrentContext(ImPlotContext* ctx);

// Style variables, pushed and popped like ImGui's.
void PushStyleVar(ImPlotStyleVar idx, const ImVec2& val);
void PopStyleVar(int count = 1);

// Returns false when there is nothing to draw into (window collapsed, plot clipped away); then
// EndPlot() must not be called. A width of -1 takes the available width.
bool BeginPlot(const char* title_id, const ImVec2& size = ImVec2(-1, 0), ImPlotFlags flags = 0);
void EndPlot();

// Axis set-up, between BeginPlot() and the first plot item.
void SetupAxes(const char* x_label, const char* y_label, ImPlotAxisFlags x_flags = 0,
               ImPlotAxisFlags y_flags = 0);
void SetupAxesLimits(double x_min, double x_max, double y_min, double y_max,
                     ImPlotCond cond = ImPlotCond_Once);

// Styles for the next plot item only. Automatic: the line takes the colormap's next entry (one per
// item in the plot) and a weight of 1 pixel times the DPI scale; the fill takes the line colour.
void SetNextLineStyle(const ImVec4& col = IMPLOT_AUTO_COL, float weight = IMPLOT_AUTO);
void SetNextFillStyle(const ImVec4& col = IMPLOT_AUTO_COL, float alpha_mod = IMPLOT_AUTO);

// Colour `idx` of colormap `cmap` (-1: the current one), wrapping around its length.
ImVec4 GetColormapColor(int idx, ImPlotColormap cmap = IMPLOT_AUTO);

// Point i is drawn at x = xstart + i * xscale with the value at index (offset + i) mod count,
// read `stride` bytes apart.
void PlotLine(const char* label_id, const float* values, int count, double xscale = 1, double xstart = 0,
              ImPlotLineFlags flags = 0, int offset = 0, int stride = sizeof(float));
} // namespace ImPlot
