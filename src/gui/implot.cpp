// implot.cpp: line plots for the conductor sparklines and the cable scope.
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

#include <cstring>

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
// less PlotPadding, less the room of the y tick labels) clips every item plotted. The setup ends
// with the first item, the first question about the plot area or EndPlot(): the tick labels and
// grid lines are drawn then, under whatever comes after.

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
    ImGui::ItemHoverable(frame_bb, id, ImGuiItemFlags_None); // as a widget: SetItemKeyOwner() works on it

    ImPlotPlot* plot = gp.Plots.GetOrAddByKey(id);
    plot->SetupLocked = false;
    plot->ItemCount = 0;
    plot->XFlags = plot->YFlags = 0;
    plot->FrameRect = frame_bb;
    plot->PlotRect = ImRect(frame_bb.Min + gp.Style.PlotPadding, frame_bb.Max - gp.Style.PlotPadding);
    plot->PlotRect.Max = ImMax(plot->PlotRect.Min, plot->PlotRect.Max);
    gp.XTicks.Reset();
    gp.YTicks.Reset();
    gp.CurrentPlot = plot;

    if (!(flags & ImPlotFlags_NoFrame))
        ImGui::RenderFrame(frame_bb.Min, frame_bb.Max, ImGui::GetColorU32(ImGuiCol_FrameBg), true,
                           ImGui::GetStyle().FrameRounding);
    return true;
}

// Ends the setup: the y tick labels take their room, then the grid lines go under the items.
static void LockSetup(ImPlotContext& gp, ImPlotPlot& plot) {
    if (plot.SetupLocked) return;
    plot.SetupLocked = true;
    const ImPlotTicks& x_ticks = gp.XTicks;
    const ImPlotTicks& y_ticks = gp.YTicks;
    if (y_ticks.LabelOffsets.Size > 0 && !(plot.YFlags & ImPlotAxisFlags_NoTickLabels)) {
        float width = 0.0f;
        for (int i = 0; i < y_ticks.Values.Size; ++i)
            width = ImMax(width, ImGui::CalcTextSize(y_ticks.Label(i)).x);
        plot.PlotRect.Min.x = ImMin(plot.PlotRect.Min.x + width + gp.Style.LabelPadding, plot.PlotRect.Max.x);
        const float half_line = ImGui::GetTextLineHeight() * 0.5f;
        for (int i = 0; i < y_ticks.Values.Size; ++i) {
            const char* label = y_ticks.Label(i);
            const float y = plot.ToPixelY(y_ticks.Values[i]);
            if (y < plot.PlotRect.Min.y - 0.5f || y > plot.PlotRect.Max.y + 0.5f) continue;
            const float x = plot.PlotRect.Min.x - gp.Style.LabelPadding - ImGui::CalcTextSize(label).x;
            ImGui::RenderText(ImVec2(x, y - half_line), label);
        }
    }

    ImGui::PushClipRect(plot.PlotRect.Min, plot.PlotRect.Max, true);
    ImDrawList* draw_list = ImGui::GetWindowDrawList();
    const ImU32 grid = ImGui::GetColorU32(ImGuiCol_Text, gp.Style.GridAlpha);
    const ImRect& r = plot.PlotRect;
    // On whole pixels: AddLine puts a line of one pixel on the middle of the pixel it is given.
    if (!(plot.XFlags & ImPlotAxisFlags_NoGridLines))
        for (const double v : x_ticks.Values) {
            const float x = ImFloor(plot.ToPixelX(v));
            draw_list->AddLine(ImVec2(x, r.Min.y), ImVec2(x, r.Max.y), grid);
        }
    if (!(plot.YFlags & ImPlotAxisFlags_NoGridLines))
        for (const double v : y_ticks.Values) {
            const float y = ImFloor(plot.ToPixelY(v));
            draw_list->AddLine(ImVec2(r.Min.x, y), ImVec2(r.Max.x, y), grid);
        }
}

void ImPlot::EndPlot() {
    IM_ASSERT(GImPlot != nullptr && "No current ImPlot context");
    ImPlotContext& gp = *GImPlot;
    IM_ASSERT(gp.CurrentPlot != nullptr && "Mismatched BeginPlot()/EndPlot()");
    LockSetup(gp, *gp.CurrentPlot);
    ImGui::PopClipRect();
    gp.CurrentPlot->JustCreated = false;
    gp.CurrentPlot = nullptr;
    gp.NextItemData = ImPlotNextItemData();
}

// The current plot with its setup ended, for the questions about its area.
static ImPlotPlot& LockedPlot() {
    ImPlotContext& gp = *GImPlot;
    LockSetup(gp, *gp.CurrentPlot);
    return *gp.CurrentPlot;
}

#define IMPLOT_ASSERT_IN_PLOT(message)                                                                       \
    IM_ASSERT(GImPlot != nullptr && "No current ImPlot context");                                            \
    IM_ASSERT(GImPlot->CurrentPlot != nullptr && message)

ImVec2 ImPlot::PlotToPixels(double x, double y) {
    IMPLOT_ASSERT_IN_PLOT("PlotToPixels() needs to be called between BeginPlot() and EndPlot()");
    return LockedPlot().ToPixels(x, y);
}

ImVec2 ImPlot::GetPlotPos() {
    IMPLOT_ASSERT_IN_PLOT("GetPlotPos() needs to be called between BeginPlot() and EndPlot()");
    return LockedPlot().PlotRect.Min;
}

ImVec2 ImPlot::GetPlotSize() {
    IMPLOT_ASSERT_IN_PLOT("GetPlotSize() needs to be called between BeginPlot() and EndPlot()");
    return LockedPlot().PlotRect.GetSize();
}

ImDrawList* ImPlot::GetPlotDrawList() {
    IMPLOT_ASSERT_IN_PLOT("GetPlotDrawList() needs to be called between BeginPlot() and EndPlot()");
    LockedPlot();
    return ImGui::GetWindowDrawList();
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

void ImPlot::SetupAxes(const char* x_label, const char* y_label, ImPlotAxisFlags x_flags,
                       ImPlotAxisFlags y_flags) {
    ImPlotPlot& plot = SetupTarget();
    (void)x_label;
    (void)y_label;
    plot.XFlags = x_flags;
    plot.YFlags = y_flags;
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

static ImPlotTicks& TicksOf(ImAxis axis, int n_ticks) {
    SetupTarget();
    IM_ASSERT((axis == ImAxis_X1 || axis == ImAxis_Y1) && "Unknown axis");
    IM_ASSERT(n_ticks >= 0 && "A negative number of ticks");
    ImPlotTicks& ticks = axis == ImAxis_X1 ? GImPlot->XTicks : GImPlot->YTicks;
    ticks.Reset();
    return ticks;
}

static void AddTick(ImPlotTicks& ticks, double value, const char* label) {
    ticks.Values.push_back(value);
    if (!label) return;
    ticks.LabelOffsets.push_back(ticks.Text.Size);
    const int length = int(strlen(label)) + 1;
    ticks.Text.resize(ticks.Text.Size + length);
    memcpy(ticks.Text.Data + ticks.Text.Size - length, label, size_t(length));
}

void ImPlot::SetupAxisTicks(ImAxis axis, const double* values, int n_ticks, const char* const labels[]) {
    ImPlotTicks& ticks = TicksOf(axis, n_ticks);
    for (int i = 0; i < n_ticks; ++i) AddTick(ticks, values[i], labels ? labels[i] : nullptr);
}

void ImPlot::SetupAxisTicks(ImAxis axis, double v_min, double v_max, int n_ticks,
                            const char* const labels[]) {
    ImPlotTicks& ticks = TicksOf(axis, n_ticks);
    const double step = n_ticks > 1 ? (v_max - v_min) / (n_ticks - 1) : 0.0;
    for (int i = 0; i < n_ticks; ++i) AddTick(ticks, v_min + i * step, labels ? labels[i] : nullptr);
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

namespace {
// The samples first..last of a ring, as the points of a line (a point a sample) or of stairs (two
// points a sample: where its level begins and where it ends).
template<bool Stairs> struct Trace {
    const char* bytes;
    int count, offset, stride, first;
    double xscale, xstart;

    int points(int last) const { return (last - first + 1) * (Stairs ? 2 : 1); }
    float value(int i) const {
        int n = offset + i;
        if (n >= count) n -= count;
        return *reinterpret_cast<const float*>(bytes + size_t(n) * size_t(stride));
    }
    double x(int k) const { return xstart + (first + (Stairs ? (k + 1) / 2 : k)) * xscale; }
    float y(int k) const { return value(first + (Stairs ? k / 2 : k)); }

    // The first sample after i, up to `last`, whose value is not v; last + 1 when there is none.
    // Idle lines are long runs: packed samples are compared eight at a time, without a branch.
    int run_end(int i, int last, float v) const {
        for (++i; i <= last;) {
            int n = offset + i;
            if (n >= count) n -= count;
            const int piece = ImMin(last - i + 1, count - n); // contiguous in the ring
            const char* p = bytes + size_t(n) * size_t(stride);
            int k = 0;
            if (stride == int(sizeof(float)))
                for (const float* f = reinterpret_cast<const float*>(p); k + 8 <= piece; k += 8) {
                    bool differs = false;
                    for (int j = 0; j < 8; ++j) differs |= f[k + j] != v;
                    if (differs) break;
                }
            for (; k < piece; ++k)
                if (*reinterpret_cast<const float*>(p + size_t(k) * size_t(stride)) != v) return i + k;
            i += piece;
        }
        return last + 1;
    }
};

// Collects a polyline: a point on the row of the two before it, further the same way, moves the
// last one instead, so that a level stretch keeps its two ends only.
class Polyline {
public:
    explicit Polyline(ImVector<ImVec2>& t_out) : out(t_out) { out.resize(0); }

    void add(ImVec2 p) {
        const int size = out.Size;
        if (size >= 1 && out[size - 1].x == p.x && out[size - 1].y == p.y) return;
        if (size >= 2 && out[size - 1].y == p.y && out[size - 2].y == p.y &&
            (out[size - 1].x - out[size - 2].x) * (p.x - out[size - 1].x) >= 0.0f) {
            out[size - 1] = p;
            return;
        }
        out.push_back(p);
    }

private:
    ImVector<ImVec2>& out;
};

// The points of `trace` that one pixel column can show: of those on the column, the lowest and
// the highest value, in their order (both ends of a level column), so at most two a column, which
// span there exactly what all of them span. A trace of one value is its two ends. Branch-free
// within a column: on a busy line the branches would be a coin toss.
template<bool Stairs>
void Reduce(Polyline& line, const ImPlotPlot& plot, const Trace<Stairs>& trace, int last) {
    // ToPixelX as an affine function of the sample: its float result matches ToPixelX's own but
    // for rounding a hair from a float midpoint.
    const double scale = plot.PlotRect.GetWidth() / (plot.XMax - plot.XMin);
    const double origin =
        plot.PlotRect.Min.x + (trace.xstart + trace.first * trace.xscale - plot.XMin) * scale;
    const double step = trace.xscale * scale;
    auto pixel_x = [&](int k) { return float(origin + (Stairs ? (k + 1) / 2 : k) * step); };
    auto point = [&](int k, float v) { return ImVec2(pixel_x(k), plot.ToPixelY(v)); };
    const int n = trace.points(last);

    const float v0 = trace.value(trace.first);
    if (trace.run_end(trace.first, last, v0) > last) {
        line.add(point(0, v0));
        line.add(point(n - 1, v0));
        return;
    }

    const float first_column = ImFloor(plot.PlotRect.Min.x);
    const float last_column = ImMax(0.0f, ImCeil(plot.PlotRect.Max.x) - 1.0f - first_column);
    auto column = [&](int k) { return int(ImClamp(pixel_x(k) - first_column, 0.0f, last_column)); };
    for (int k = 0; k < n;) {
        const int c = column(k);
        float lo = trace.y(k), hi = lo;
        int lo_at = k, hi_at = k, j = k + 1;
        for (; j < n && column(j) == c; ++j) {
            const float v = trace.y(j);
            lo_at = v < lo ? j : lo_at;
            lo = ImMin(lo, v);
            hi_at = v > hi ? j : hi_at;
            hi = ImMax(hi, v);
        }
        const bool level = lo == hi; // then both stand at k: take the column's two ends
        const int a = ImMin(lo_at, hi_at);
        const int b = level ? j - 1 : ImMax(lo_at, hi_at);
        line.add(point(a, a == lo_at ? lo : hi));
        line.add(point(b, b == hi_at ? hi : lo));
        k = j;
    }
}

// Fills between the polyline and the pixel row base_y as one strip: each point and its foot on
// the row. A segment that crosses the row would make a twisted quad: it meets the row at one more
// vertex instead, between two triangles.
void FillToBase(ImDrawList* draw_list, const ImVec2* points, int count, float base_y, ImU32 col) {
    if (count < 2) return;
    const int segments = count - 1;
    draw_list->PrimReserve(segments * 6, count * 2 + segments);
    const ImVec2 uv = draw_list->_Data->TexUvWhitePixel;
    int unused_vtx = segments;
    ImDrawIdx top = ImDrawIdx(draw_list->_VtxCurrentIdx);
    draw_list->PrimWriteVtx(points[0], uv, col);
    draw_list->PrimWriteVtx(ImVec2(points[0].x, base_y), uv, col);
    for (int i = 0; i < segments; ++i) {
        const ImVec2 a = points[i];
        const ImVec2 b = points[i + 1];
        const float da = a.y - base_y;
        const float db = b.y - base_y;
        if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
            const float t = da / (da - db);
            const ImDrawIdx cross = ImDrawIdx(draw_list->_VtxCurrentIdx);
            draw_list->PrimWriteVtx(ImVec2(a.x + (b.x - a.x) * t, base_y), uv, col);
            const ImDrawIdx next = ImDrawIdx(cross + 1);
            draw_list->PrimWriteVtx(b, uv, col);
            draw_list->PrimWriteVtx(ImVec2(b.x, base_y), uv, col);
            draw_list->PrimWriteIdx(top);
            draw_list->PrimWriteIdx(ImDrawIdx(top + 1));
            draw_list->PrimWriteIdx(cross);
            draw_list->PrimWriteIdx(cross);
            draw_list->PrimWriteIdx(ImDrawIdx(next + 1));
            draw_list->PrimWriteIdx(next);
            top = next;
            --unused_vtx;
        } else {
            const ImDrawIdx next = ImDrawIdx(draw_list->_VtxCurrentIdx);
            draw_list->PrimWriteVtx(b, uv, col);
            draw_list->PrimWriteVtx(ImVec2(b.x, base_y), uv, col);
            draw_list->PrimWriteIdx(top);
            draw_list->PrimWriteIdx(ImDrawIdx(top + 1));
            draw_list->PrimWriteIdx(ImDrawIdx(next + 1));
            draw_list->PrimWriteIdx(top);
            draw_list->PrimWriteIdx(ImDrawIdx(next + 1));
            draw_list->PrimWriteIdx(next);
            top = next;
        }
    }
    draw_list->PrimUnreserve(0, unused_vtx);
}

// The samples whose line or level reaches into [x_min, x_max], and one on either side.
void VisibleRange(const ImPlotPlot& plot, int count, double xscale, double xstart, bool stairs, int* first,
                  int* last) {
    *first = 0;
    *last = count - 1;
    if (!(xscale > 0) || !(plot.XMax > plot.XMin)) return;
    const double lo = ImFloor((plot.XMin - xstart) / xscale);
    const double hi = stairs ? ImFloor((plot.XMax - xstart) / xscale) : ImCeil((plot.XMax - xstart) / xscale);
    *first = int(ImClamp(lo, 0.0, double(count - 1)));
    *last = int(ImClamp(hi, 0.0, double(count - 1)));
}

void PlotSamples(const float* values, int count, double xscale, double xstart, bool shaded, bool stairs,
                 int offset, int stride) {
    ImPlotContext& gp = *GImPlot;
    ImPlotPlot& plot = *gp.CurrentPlot;
    LockSetup(gp, plot);

    const ImPlotNextItemData next = gp.NextItemData;
    gp.NextItemData = ImPlotNextItemData();
    const ImVec4 auto_col = ImPlot::GetColormapColor(plot.ItemCount++);
    if (count <= 0) return;

    const ImVec4 line_col = next.LineColor.w >= 0 ? next.LineColor : auto_col;
    ImVec4 fill_col = next.FillColor.w >= 0 ? next.FillColor : line_col;
    fill_col.w *= next.FillAlpha >= 0 ? next.FillAlpha : gp.Style.FillAlpha;
    const float weight =
        next.LineWeight >= 0 ? next.LineWeight : gp.Style.LineWeight * ImGui::GetStyle().FontScaleDpi;

    offset = ((offset % count) + count) % count;
    int first = 0, last = 0;
    VisibleRange(plot, count, xscale, xstart, stairs, &first, &last);
    Polyline line(gp.Points);
    const char* bytes = reinterpret_cast<const char*>(values);
    if (stairs)
        Reduce(line, plot, Trace<true>{bytes, count, offset, stride, first, xscale, xstart}, last);
    else
        Reduce(line, plot, Trace<false>{bytes, count, offset, stride, first, xscale, xstart}, last);

    ImDrawList* draw_list = ImGui::GetWindowDrawList();
    if (shaded)
        FillToBase(draw_list, gp.Points.Data, gp.Points.Size, plot.ToPixels(0, 0).y,
                   ImGui::GetColorU32(fill_col));
    draw_list->AddPolyline(gp.Points.Data, gp.Points.Size, ImGui::GetColorU32(line_col), ImDrawFlags_None,
                           weight);
}
} // namespace

void ImPlot::PlotLine(const char* label_id, const float* values, int count, double xscale, double xstart,
                      ImPlotLineFlags flags, int offset, int stride) {
    IMPLOT_ASSERT_IN_PLOT("PlotLine() needs to be called between BeginPlot() and EndPlot()");
    (void)label_id;
    PlotSamples(values, count, xscale, xstart, flags & ImPlotLineFlags_Shaded, false, offset, stride);
}

void ImPlot::PlotStairs(const char* label_id, const float* values, int count, double xscale, double xstart,
                        ImPlotStairsFlags flags, int offset, int stride) {
    IMPLOT_ASSERT_IN_PLOT("PlotStairs() needs to be called between BeginPlot() and EndPlot()");
    (void)label_id;
    PlotSamples(values, count, xscale, xstart, flags & ImPlotStairsFlags_Shaded, true, offset, stride);
}
