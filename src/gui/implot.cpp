// implot.cpp: line plots for the conductor sparklines.
// See implot.h for the calling order and implot_internal.h for the context.

// Index of this file:
// [SECTION] Context
// [SECTION] Style
// [SECTION] Colormap
// [SECTION] Plot
// [SECTION] Axes
// [SECTION] Items

#define IMGUI_DEFINE_MATH_OPERATORS
#include "implot_internal.h"

ImPlotContext* GImPlot = nullptr;

//-----------------------------------------------------------------------------
// [SECTION] Context
//-----------------------------------------------------------------------------

namespace {
// Deep: seaborn's default palette.
constexpr ImU32 colormap_deep[] = {IM_COL32(76, 114, 176, 255),  IM_COL32(221, 132, 82, 255),
                                   IM_COL32(85, 168, 104, 255),  IM_COL32(196, 78, 82, 255),
                                   IM_COL32(129, 114, 178, 255), IM_COL32(147, 120, 96, 255),
                                   IM_COL32(218, 139, 195, 255), IM_COL32(140, 140, 140, 255),
                                   IM_COL32(204, 185, 116, 255), IM_COL32(100, 181, 205, 255)};
} // namespace

ImPlotContext* ImPlot::CreateContext() {
    ImPlotContext* ctx = IM_NEW(ImPlotContext)();
    for (ImU32 col : colormap_deep) ctx->Colormap.push_back(col);
    if (!GImPlot) GImPlot = ctx;
    return ctx;
}

void ImPlot::DestroyContext(ImPlotContext* ctx) {
    if (!ctx) ctx = GImPlot;
    if (ctx == GImPlot) GImPlot = nullptr;
    IM_DELETE(ctx);
}

ImPlotContext* ImPlot::GetCurrentContext() {
    return GImPlot;
}

void ImPlot::SetCurrentContext(ImPlotContext* ctx) {
    GImPlot = ctx;
}

//-----------------------------------------------------------------------------
// [SECTION] Style
//-----------------------------------------------------------------------------

void ImPlot::PushStyleVar(ImPlotStyleVar idx, const ImVec2& val) {
    IM_ASSERT(GImPlot != nullptr && "No current ImPlot context");
    IM_ASSERT(idx == ImPlotStyleVar_PlotPadding && "Unknown ImVec2 style variable");
    ImPlotContext& gp = *GImPlot;
    gp.StyleModifiers.push_back(gp.Style.PlotPadding);
    gp.Style.PlotPadding = val;
}

void ImPlot::PopStyleVar(int count) {
    IM_ASSERT(GImPlot != nullptr && "No current ImPlot context");
    ImPlotContext& gp = *GImPlot;
    IM_ASSERT(count <= gp.StyleModifiers.Size && "Calling PopStyleVar() too many times");
    for (; count > 0; --count) {
        gp.Style.PlotPadding = gp.StyleModifiers.back();
        gp.StyleModifiers.pop_back();
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Colormap
//-----------------------------------------------------------------------------
// One colormap so far: Deep, index 0.

ImVec4 ImPlot::GetColormapColor(int idx, ImPlotColormap cmap) {
    IM_ASSERT(GImPlot != nullptr && "No current ImPlot context");
    IM_ASSERT((cmap == IMPLOT_AUTO || cmap == 0) && "Unknown colormap");
    (void)cmap;
    const ImVector<ImU32>& colors = GImPlot->Colormap;
    const int n = ((idx % colors.Size) + colors.Size) % colors.Size;
    return ImGui::ColorConvertU32ToFloat4(colors[n]);
}

//-----------------------------------------------------------------------------
// [SECTION] Plot
//-----------------------------------------------------------------------------
// A plot is one ImGui item: the frame lays out like a widget, the plot area inside it (the frame
// less PlotPadding) clips every item plotted. Titles, legends, labels, ticks and grid lines are
// never drawn, so CanvasOnly and NoDecorations cost nothing.

bool ImPlot::BeginPlot(const char* title_id, const ImVec2& size, ImPlotFlags flags) {
    IM_ASSERT(GImPlot != nullptr && "No current ImPlot context");
    ImPlotContext& gp = *GImPlot;
    IM_ASSERT(gp.CurrentPlot == nullptr && "Mismatched BeginPlot()/EndPlot()");
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return false;

    const ImGuiID id = window->GetID(title_id);
    const float scale = ImGui::GetStyle().FontScaleDpi;
    const ImVec2 frame_size = ImGui::CalcItemSize(size, 400.0f * scale, 300.0f * scale);
    const ImRect frame_bb(window->DC.CursorPos, window->DC.CursorPos + frame_size);
    ImGui::ItemSize(frame_bb);
    if (!ImGui::ItemAdd(frame_bb, id)) return false;

    ImPlotPlot* plot = gp.Plots.GetOrAddByKey(id);
    plot->SetupLocked = false;
    plot->ItemCount = 0;
    plot->PlotRect = ImRect(frame_bb.Min + gp.Style.PlotPadding, frame_bb.Max - gp.Style.PlotPadding);
    plot->PlotRect.Max = ImMax(plot->PlotRect.Min, plot->PlotRect.Max);
    gp.CurrentPlot = plot;

    if (!(flags & ImPlotFlags_NoFrame))
        ImGui::RenderFrame(frame_bb.Min, frame_bb.Max, ImGui::GetColorU32(ImGuiCol_FrameBg), true,
                           ImGui::GetStyle().FrameRounding);
    ImGui::PushClipRect(plot->PlotRect.Min, plot->PlotRect.Max, true);
    return true;
}

void ImPlot::EndPlot() {
    IM_ASSERT(GImPlot != nullptr && "No current ImPlot context");
    ImPlotContext& gp = *GImPlot;
    IM_ASSERT(gp.CurrentPlot != nullptr && "Mismatched BeginPlot()/EndPlot()");
    ImGui::PopClipRect();
    gp.CurrentPlot->JustCreated = false;
    gp.CurrentPlot = nullptr;
    gp.NextItemData = ImPlotNextItemData();
}

//-----------------------------------------------------------------------------
// [SECTION] Axes
//-----------------------------------------------------------------------------

static ImPlotPlot& SetupTarget() {
    IM_ASSERT(GImPlot != nullptr && "No current ImPlot context");
    ImPlotPlot* plot = GImPlot->CurrentPlot;
    IM_ASSERT(plot != nullptr && !plot->SetupLocked &&
              "Setup needs to be called after BeginPlot() and before any items");
    return *plot;
}

void ImPlot::SetupAxes(const char* x_label, const char* y_label, ImPlotAxisFlags, ImPlotAxisFlags) {
    SetupTarget();
    (void)x_label;
    (void)y_label;
}

void ImPlot::SetupAxesLimits(double x_min, double x_max, double y_min, double y_max, ImPlotCond cond) {
    ImPlotPlot& plot = SetupTarget();
    IM_ASSERT(x_min != x_max && y_min != y_max && "Axis limits must span a range");
    if (cond == ImPlotCond_Once && !plot.JustCreated) return;
    plot.XMin = x_min;
    plot.XMax = x_max;
    plot.YMin = y_min;
    plot.YMax = y_max;
}

//-----------------------------------------------------------------------------
// [SECTION] Items
//-----------------------------------------------------------------------------

void ImPlot::SetNextLineStyle(const ImVec4& col, float weight) {
    IM_ASSERT(GImPlot != nullptr && "No current ImPlot context");
    GImPlot->NextItemData.LineColor = col;
    GImPlot->NextItemData.LineWeight = weight;
}

void ImPlot::SetNextFillStyle(const ImVec4& col, float alpha_mod) {
    IM_ASSERT(GImPlot != nullptr && "No current ImPlot context");
    GImPlot->NextItemData.FillColor = col;
    GImPlot->NextItemData.FillAlpha = alpha_mod;
}

// Fills between the line and the pixel row base_y, one quad a segment. A segment that crosses
// the row would make a twisted quad: it becomes two triangles meeting at the crossing instead.
static void FillToBase(ImDrawList* draw_list, const ImVec2* points, int count, float base_y, ImU32 col) {
    const int segments = count - 1;
    if (segments < 1) return;
    draw_list->PrimReserve(segments * 6, segments * 5);
    const ImVec2 uv = draw_list->_Data->TexUvWhitePixel;
    int unused_vtx = segments * 5;
    for (int i = 0; i < segments; ++i) {
        const ImVec2 a = points[i];
        const ImVec2 b = points[i + 1];
        const float da = a.y - base_y;
        const float db = b.y - base_y;
        const ImDrawIdx idx = (ImDrawIdx)draw_list->_VtxCurrentIdx;
        draw_list->PrimWriteVtx(a, uv, col);
        draw_list->PrimWriteVtx(ImVec2(a.x, base_y), uv, col);
        if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
            const float t = da / (da - db);
            draw_list->PrimWriteVtx(ImVec2(a.x + (b.x - a.x) * t, base_y), uv, col);
            draw_list->PrimWriteVtx(b, uv, col);
            draw_list->PrimWriteVtx(ImVec2(b.x, base_y), uv, col);
            draw_list->PrimWriteIdx(idx);
            draw_list->PrimWriteIdx(idx + 1);
            draw_list->PrimWriteIdx(idx + 2);
            draw_list->PrimWriteIdx(idx + 2);
            draw_list->PrimWriteIdx(idx + 3);
            draw_list->PrimWriteIdx(idx + 4);
            unused_vtx -= 5;
        } else {
            draw_list->PrimWriteVtx(ImVec2(b.x, base_y), uv, col);
            draw_list->PrimWriteVtx(b, uv, col);
            draw_list->PrimWriteIdx(idx);
            draw_list->PrimWriteIdx(idx + 1);
            draw_list->PrimWriteIdx(idx + 2);
            draw_list->PrimWriteIdx(idx);
            draw_list->PrimWriteIdx(idx + 2);
            draw_list->PrimWriteIdx(idx + 3);
            unused_vtx -= 4;
        }
    }
    draw_list->PrimUnreserve(0, unused_vtx);
}

void ImPlot::PlotLine(const char* label_id, const float* values, int count, double xscale, double xstart,
                      ImPlotLineFlags flags, int offset, int stride) {
    IM_ASSERT(GImPlot != nullptr && "No current ImPlot context");
    ImPlotContext& gp = *GImPlot;
    IM_ASSERT(gp.CurrentPlot != nullptr && "PlotLine() needs to be called between BeginPlot() and EndPlot()");
    (void)label_id;
    ImPlotPlot& plot = *gp.CurrentPlot;
    plot.SetupLocked = true;

    const ImPlotNextItemData next = gp.NextItemData;
    gp.NextItemData = ImPlotNextItemData();
    const ImVec4 auto_col = GetColormapColor(plot.ItemCount++);
    if (count <= 0) return;

    const ImVec4 line_col = next.LineColor.w >= 0 ? next.LineColor : auto_col;
    ImVec4 fill_col = next.FillColor.w >= 0 ? next.FillColor : line_col;
    fill_col.w *= next.FillAlpha >= 0 ? next.FillAlpha : gp.Style.FillAlpha;
    const float weight =
        next.LineWeight >= 0 ? next.LineWeight : gp.Style.LineWeight * ImGui::GetStyle().FontScaleDpi;

    offset = ((offset % count) + count) % count;
    gp.Points.resize(count);
    const char* bytes = reinterpret_cast<const char*>(values);
    for (int i = 0, n = offset; i < count; ++i, n = (n + 1 == count) ? 0 : n + 1) {
        const float value = *reinterpret_cast<const float*>(bytes + size_t(n) * size_t(stride));
        gp.Points[i] = plot.ToPixels(xstart + i * xscale, value);
    }

    ImDrawList* draw_list = ImGui::GetWindowDrawList();
    if (flags & ImPlotLineFlags_Shaded)
        FillToBase(draw_list, gp.Points.Data, count, plot.ToPixels(0, 0).y, ImGui::GetColorU32(fill_col));
    draw_list->AddPolyline(gp.Points.Data, count, ImGui::GetColorU32(line_col), ImDrawFlags_None, weight);
}
