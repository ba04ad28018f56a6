// implot_internal.h: the plot context, for implot.cpp and for tests that look inside it.
// Like imgui_internal.h, nothing here is a stable interface.
#pragma once

#include "implot.h"

#include "imgui_internal.h"

// The current context. Every ImPlot function works on it.
extern ImPlotContext* GImPlot;

struct ImPlotStyle {
    ImVec2 PlotPadding = ImVec2(10, 10); // space between the frame and the plot area
    float LineWeight = 1.0f;             // in pixels, before the DPI scale
    float FillAlpha = 1.0f;              // applied to fill colours
    float GridAlpha = 0.15f;             // grid lines: the text colour at this alpha
    float LabelPadding = 5.0f;           // between tick labels and the plot area
};

// Styles given by SetNext*Style() for the next plot item; w < 0 and negative numbers mean "automatic".
struct ImPlotNextItemData {
    ImVec4 LineColor = IMPLOT_AUTO_COL;
    float LineWeight = IMPLOT_AUTO;
    ImVec4 FillColor = IMPLOT_AUTO_COL;
    float FillAlpha = IMPLOT_AUTO;
};

// Ticks of one axis of the current plot. Labels sit end to end in Text, each closed by a zero.
struct ImPlotTicks {
    ImVector<double> Values;
    ImVector<int> LabelOffsets; // into Text, one per value; empty when unlabelled
    ImVector<char> Text;

    void Reset() {
        Values.resize(0);
        LabelOffsets.resize(0);
        Text.resize(0);
    }
    const char* Label(int i) const { return LabelOffsets.Size ? Text.Data + LabelOffsets[i] : nullptr; }
};

// State of one plot, kept across frames under its ImGui ID.
struct ImPlotPlot {
    double XMin = 0, XMax = 1, YMin = 0, YMax = 1;
    bool JustCreated = true;  // first frame this ID is seen: ImPlotCond_Once applies
    bool SetupLocked = false; // an item was plotted (or the area asked for): no more Setup*() this frame
    int ItemCount = 0;        // items plotted this frame, to pick automatic colours
    ImPlotAxisFlags XFlags = 0, YFlags = 0;
    ImRect FrameRect;
    ImRect PlotRect; // final once the setup is locked

    // Plot coordinates to pixels.
    float ToPixelX(double x) const {
        return float(PlotRect.Min.x + (x - XMin) / (XMax - XMin) * PlotRect.GetWidth());
    }
    float ToPixelY(double y) const {
        return float(PlotRect.Max.y - (y - YMin) / (YMax - YMin) * PlotRect.GetHeight());
    }
    ImVec2 ToPixels(double x, double y) const { return ImVec2(ToPixelX(x), ToPixelY(y)); }
};

struct ImPlotContext {
    ImPlotStyle Style;
    ImVector<ImVec2> StyleModifiers; // values that PushStyleVar() replaced; PlotPadding is the only variable
    ImVector<ImU32> Colormap;
    ImPool<ImPlotPlot> Plots;
    ImPlotPlot* CurrentPlot = nullptr;
    ImPlotNextItemData NextItemData;
    ImPlotTicks XTicks, YTicks; // of the current plot
    ImVector<ImVec2> Points;    // the last line drawn, in pixels, kept to spare an allocation per frame
};
