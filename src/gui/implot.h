// implot.h: line plots for the conductor sparklines and the cable scope.
// An immediate-mode plot on top of Dear ImGui, offering the part of a plotting interface that the
// program uses: one plot at a time, fixed axes, shaded lines and stairs read from a ring buffer.
// A plot is one ImGui item, hovered as a widget is: a frame (ImGuiCol_FrameBg) and, PlotPadding
// inside it, the plot area that clips the lines. Titles, legends and axis labels are never drawn,
// so the flags that hide them are accepted and change nothing; ImPlotFlags_NoFrame drops the frame.
// An axis has ticks only where SetupAxisTicks() puts them: a grid line each, and their labels (y
// axis only) left of the plot area, which gives them the room.
//
// A line draws only what its pixels can show: a run of equal samples is one segment, and of the
// points that fall on one pixel column only the lowest and the highest are kept, in their order, so
// that a line has at most two points a pixel column and looks as if it had them all.
//
// Calling order:
//   CreateContext()
//   each frame, inside an ImGui window:
//     if (BeginPlot(...)) {
//         SetupAxes(...); SetupAxesLimits(...); SetupAxisTicks(...);   setup, all optional
//         Set*Style(...); PlotLine(...) / PlotStairs(...); PlotToPixels(...) ...
//         EndPlot();
//     }
//   DestroyContext()
#pragma once

#include "imgui.h"

struct ImPlotContext;

typedef int ImPlotFlags;
typedef int ImPlotAxisFlags;
typedef int ImPlotLineFlags;
typedef int ImPlotStairsFlags;
typedef int ImAxis;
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

// Values i and i + 1 are joined by a level line from x_i to x_{i+1}, then a vertical step.
enum ImPlotStairsFlags_ {
    ImPlotStairsFlags_None = 0,
    ImPlotStairsFlags_Shaded = 1 << 11 // fill the area between the stairs and y = 0
};

enum ImAxis_ { ImAxis_X1 = 0, ImAxis_Y1 = 3 };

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
// Ticks at `values`, labelled with `labels` (nullptr: no labels), or n_ticks ticks evenly from v_min
// to v_max. The labels are copied.
void SetupAxisTicks(ImAxis axis, const double* values, int n_ticks, const char* const labels[] = nullptr);
void SetupAxisTicks(ImAxis axis, double v_min, double v_max, int n_ticks,
                    const char* const labels[] = nullptr);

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
// The same points as stairs: value i holds from x_i to x_i + xscale.
void PlotStairs(const char* label_id, const float* values, int count, double xscale = 1, double xstart = 0,
                ImPlotStairsFlags flags = 0, int offset = 0, int stride = sizeof(float));

// The current plot, for drawing of one's own; each ends the setup as a plot item does.
ImVec2 PlotToPixels(double x, double y);
ImVec2 GetPlotPos();           // the plot area's top-left corner, in pixels
ImVec2 GetPlotSize();          // the plot area's size, in pixels
ImDrawList* GetPlotDrawList(); // clipped to the plot area until EndPlot()
} // namespace ImPlot
