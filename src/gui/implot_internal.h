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
};

// Styles given by SetNext*Style() for the next plot item; w < 0 and negative numbers mean "automatic".
struct ImPlotNextItemData {
    ImVec4 LineColor = IMPLOT_AUTO_COL;
    float LineWeight = IMPLOT_AUTO;
    ImVec4 FillColor = IMPLOT_AUTO_COL;
    float FillAlpha = IMPLOT_AUTO;
};

// State of one plot, kept across frames under its ImGui ID.
struct ImPlotPlot {
    double XMin = 0, XMax = 1, YMin = 0, YMax = 1;
    bool JustCreated = true;  // first frame this ID is seen: ImPlotCond_Once applies
    bool SetupLocked = false; // an item was plotted: no more Setup*() this frame
    int ItemCount = 0;        // items plotted this frame, to pick automatic colours
    ImRect PlotRect;

    // Plot coordinates to pixels.
    ImVec2 ToPixels(double x, double y) const {
        return ImVec2(float(PlotRect.Min.x + (x - XMin) / (XMax - XMin) * PlotRect.GetWidth()),
                      float(PlotRect.Max.y - (y - YMin) / (YMax - YMin) * PlotRect.GetHeight()));
    }
};

struct ImPlotContext {
    ImPlotStyle Style;
    ImVector<ImVec2> StyleModifiers; // values that PushStyleVar() replaced; PlotPadding is the only variable
    ImVector<ImU32> Colormap;
    ImPool<ImPlotPlot> Plots;
    ImPlotPlot* CurrentPlot = nullptr;
    ImPlotNextItemData NextItemData;
    ImVector<ImVec2> Points; // the current line in pixels, kept to spare an allocation per frame
};
