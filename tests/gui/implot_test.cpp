/*
 * Checks plots by what they leave behind: a test runs a frame or more through a harness, then
 * reads the draw list's vertices and triangles, the context's point buffer or the rectangles its
 * callback saved. Shapes are told apart by exact colour, so the tests give fills and lines colours
 * of their own before looking for them. Pixel positions are turned back into plot units where a
 * test compares them with its data. The callbacks capture locals by reference, which lets a test
 * change limits or ids between frames. Results are read after the frame call, while the harness
 * and its contexts are still alive. Wrong calling orders run as death tests matched on their
 * message.
 */
#include "gui/implot.h"
#include "gui/implot_internal.h"

#include "gui_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Opaque form of the colormap's entry 2, as the colormap test below confirms. At fill alpha 1 the
// vertices carry exactly this value, so fills can be matched by equality.
constexpr ImU32 deep_green = IM_COL32(85, 168, 104, 255);

// Three corners as read from the draw list: pixels from triangles(), plot units once
// PlotView::fill() has converted them.
struct Triangle {
    ImVec2 p[3];
};

// Triangles of colour `col` in the draw list of window `name`, as the last frame left them.
std::vector<Triangle> triangles(const char* name, ImU32 col) {
    // The window must have been submitted by a frame before this runs, since the lookup result is
    // used directly. The triangles are copied out, so they stay valid when a later frame rebuilds
    // the draw list.
    std::vector<Triangle> found;
    const ImDrawList* list = ImGui::FindWindowByName(name)->DrawList;
    // Indices are relative to their command: IdxOffset gives where its indices start and VtxOffset
    // is added to every index read. Leaving out either one would pick wrong vertices as soon as a
    // list has several commands.
    for (const ImDrawCmd& cmd : list->CmdBuffer)
        for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
            Triangle t;
            // All three corners must have the colour. A triangle that blends into another colour
            // or alpha, such as the soft edge of an anti-aliased shape, is left out.
            bool match = true;
            for (int k = 0; k < 3; ++k) {
                const ImDrawVert& v =
                    list->VtxBuffer[int(cmd.VtxOffset + list->IdxBuffer[int(cmd.IdxOffset + i) + k])];
                t.p[k] = v.pos;
                match = match && v.col == col;
            }
            if (match) found.push_back(t);
        }
    return found;
}

// Looser than triangles(): one vertex of the colour is enough, whether it belongs to a line, a
// fill or a frame. It suits checks that a colour was used at all or not at all.
bool drew_colour(const char* name, ImU32 col) {
    for (const ImDrawVert& v : ImGui::FindWindowByName(name)->DrawList->VtxBuffer)
        if (v.col == col) return true;
    return false;
}

// One shaded plot in window "W" whose plot area is `width` x `height` pixels and shows x in
// [x_min, x_max], y in [y_min, y_max]; the fill is opaque green so that its triangles can be found.
struct PlotView {
    // With these defaults one plot unit is one pixel on both axes, so samples one x apart land one
    // pixel apart and can be looked up one by one.
    double x_min = 0, x_max = 999, y_min = 0, y_max = 1000;
    float width = 999, height = 1000;
    // Called between BeginPlot and EndPlot once the limits and fill style are set. It must be
    // assigned before the first frame, because calling an empty std::function throws.
    std::function<void()> plot;
    // The plot's item rectangle in pixels, saved by the last frame. With zero padding and no tick
    // labels it is also the plot area, which to_plot() relies on.
    ImRect frame;

    // The callback holds this, so a PlotView must stay where it was built: a copy or move would
    // leave it drawing from the old object. Fields may be changed up to the next frame, as they
    // are read anew each time.
    Harness::Gui gui{[this] {
                         ImGui::SetNextWindowPos(ImVec2(0, 0));
                         // Bigger than the default 999 x 1000 plot, so the whole of it fits in the
                         // window.
                         ImGui::SetNextWindowSize(ImVec2(1300, 1300));
                         ImGui::Begin("W");
                         ImPlot::PushStyleVar(ImPlotStyleVar_PlotPadding, ImVec2(0, 0));
                         if (ImPlot::BeginPlot("p", ImVec2(width, height), ImPlotFlags_CanvasOnly)) {
                             ImPlot::SetupAxesLimits(x_min, x_max, y_min, y_max, ImPlotCond_Always);
                             // Applies to the next item alone, so a plot callback that draws
                             // several items gets the green on its first one.
                             ImPlot::SetNextFillStyle(ImGui::ColorConvertU32ToFloat4(deep_green), 1.0f);
                             plot();
                             ImPlot::EndPlot();
                             // The item rectangle is that of the last item submitted, so it is
                             // read straight after EndPlot, before another widget can replace it.
                             frame = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
                         }
                         ImPlot::PopStyleVar();
                         ImGui::End();
                     },
                     ImVec2(1400, 1400)};

    // Inverse of the plot's mapping. Pixel y grows downwards, so y is measured up from
    // frame.Max.y: with the default limits, a point 989 pixels right of the left edge and 11 above
    // the bottom gives (989, 11).
    ImVec2 to_plot(ImVec2 px) const {
        return ImVec2(float(x_min + (px.x - frame.Min.x) / width * (x_max - x_min)),
                      float(y_min + (frame.Max.y - px.y) / height * (y_max - y_min)));
    }
    // Needs a frame to have run, both for the draw list and for the rectangle that to_plot()
    // measures from.
    std::vector<Triangle> fill() {
        std::vector<Triangle> t = triangles("W", deep_green);
        for (Triangle& tri : t)
            for (ImVec2& p : tri.p) p = to_plot(p);
        return t;
    }
};

// Compares in plot units with a small tolerance, since positions went to float pixels and back.
// The line itself is not searched, just the fill's corners, so a sample is found where the fill's
// edge touches it.
bool has_vertex(const std::vector<Triangle>& fill, float x, float y) {
    for (const Triangle& t : fill)
        for (const ImVec2& p : t.p)
            if (std::fabs(p.x - x) < 1e-3f && std::fabs(p.y - y) < 1e-3f) return true;
    return false;
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Reading the values
//-----------------------------------------------------------------------------

struct Sample {
    // Negative and below the view's y range, so a decoy read by mistake cannot match an expected
    // value. With the stride ignored, the second value read would be sample 1's decoy, -501.
    float decoy; // read only when the stride is ignored
    float value;
};

// Arguments of one PlotLine call. Count and offset differ from case to case so that the ring is
// read from its start, from inside and from an offset beyond its end.
struct MappingCase {
    const char* name;
    int count, offset;
    double xscale, xstart;
};

// Point i sits at x = xstart + i * xscale and shows the sample at (offset + i) mod count; the
// samples are read through a stride that skips a decoy field.
TEST(ImPlot, PointsReadTheRingFromTheOffsetWithTheStride) {
    // Offset 1010 in a ring of 1000 must read like offset 10. In the last case the points run from
    // x = 50 to 50 + 99 * 9 = 941, inside the view's 0 to 999.
    const MappingCase cases[] = {
        {"ring", 1000, 10, 1, 0},
        {"offset past the end", 1000, 1010, 1, 0},
        {"no offset", 1000, 0, 1, 0},
        {"scaled and shifted", 100, 30, 9, 50},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Sample> samples(size_t(c.count));
        // Every value is different, so finding the right y at an x also proves which sample was
        // read there.
        for (int k = 0; k < c.count; ++k) samples[size_t(k)] = {-500.0f - float(k), 1.0f + float(k)};
        PlotView view;
        view.plot = [&] {
            // The pointer goes to the first value, not to the struct's start, and the stride is
            // the size of the whole struct; together they step from value to value over the
            // decoys.
            ImPlot::PlotLine("line", &samples[0].value, c.count, c.xscale, c.xstart, ImPlotLineFlags_Shaded,
                             c.offset, sizeof(Sample));
        };
        view.gui.frame();
        const std::vector<Triangle> fill = view.fill();
        ASSERT_FALSE(fill.empty());
        for (int i = 0; i < c.count; ++i) {
            const float x = float(c.xstart + i * c.xscale);
            // In the last case point 0 shows sample 30, so value 31 at x = 50. Point 70 wraps to
            // sample (30 + 70) % 100 = 0, so value 1 at x = 50 + 70 * 9 = 680.
            const float expected = samples[size_t((c.offset + i) % c.count)].value;
            ASSERT_TRUE(has_vertex(fill, x, expected)) << "point " << i;
        }
    }
}

TEST(ImPlot, RingOfAThousandSamplesWrapsAtTheOffset) {
    std::vector<float> samples(1000);
    for (int k = 0; k < 1000; ++k) samples[size_t(k)] = 1.0f + float(k); // sample k shows as k + 1
    PlotView view;
    view.plot = [&] { ImPlot::PlotLine("ring", samples.data(), 1000, 1, 0, ImPlotLineFlags_Shaded, 10); };
    view.gui.frame();
    const std::vector<Triangle> fill = view.fill();
    // Point 0 shows sample 10, value 11. The ring's end, sample 999, falls on point 989, so point
    // 990 starts again at sample 0 with value 1, and the last point shows sample 9, value 10.
    EXPECT_TRUE(has_vertex(fill, 0, 11));
    EXPECT_TRUE(has_vertex(fill, 989, 1000));
    EXPECT_TRUE(has_vertex(fill, 990, 1));
    EXPECT_TRUE(has_vertex(fill, 999, 10));
}

//-----------------------------------------------------------------------------
// [SECTION] Shading
//-----------------------------------------------------------------------------

struct ShadeCase {
    // Shown in the trace of a failing case; the values sit 10 x units apart when plotted.
    const char* name;
    std::vector<float> values;
};

// Area between the polyline through `values` (one unit apart) and y = 0.
double area_to_zero(const std::vector<float>& values, double dx) {
    // Neighbouring values lie dx apart. Fewer than two values make no segment and give 0.
    double area = 0;
    for (size_t i = 0; i + 1 < values.size(); ++i) {
        const double a = values[i], b = values[i + 1];
        // Ends on one side of zero, or touching it, make a trapezoid. A product of 0 belongs here
        // too, which keeps two zero ends away from the division below. Ends on opposite sides make
        // two triangles that meet at the crossing: 6 to -4 with dx 10 crosses after 6 units,
        // giving 18 + 8 = 26, the same as 10 * (36 + 16) / (2 * 10).
        if (a * b >= 0)
            area += dx * (std::fabs(a) + std::fabs(b)) / 2;
        else
            area += dx * (a * a + b * b) / (2 * (std::fabs(a) + std::fabs(b)));
    }
    return area;
}

// The fill covers exactly the area between the line and y = 0, from above or below, and no fill
// triangle straddles y = 0 (a segment crossing zero must not become a twisted quad).
TEST(ImPlot, ShadedLineFillsDownToZeroFromEitherSide) {
    const ShadeCase cases[] = {
        {"positive", {1, 4, 2, 8, 5}},         {"negative", {-1, -4, -2, -8, -5}},
        {"alternating", {6, -4, 2, -8, 5}},    {"touching zero", {0, 3, 0, -3, 0}},
        {"offset from zero", {7, 9, 8, 9, 7}},
    };
    for (const ShadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlotView view;
        // Five values 10 apart span x from 0 to 40, and both axes come to 10 pixels a unit. No
        // value passes the limits of -10 and 10, so the limits cut nothing off the area.
        view.x_min = 0, view.x_max = 40, view.y_min = -10, view.y_max = 10;
        view.width = 400, view.height = 200;
        view.plot = [&] {
            ImPlot::PlotLine("l", c.values.data(), int(c.values.size()), 10, 0, ImPlotLineFlags_Shaded);
        };
        view.gui.frame();
        double area = 0;
        for (const Triangle& t : view.fill()) {
            const ImVec2 &a = t.p[0], &b = t.p[1], &d = t.p[2];
            // Half the cross product of two edges. The absolute value makes the winding
            // irrelevant, since triangles above and below zero may turn in opposite directions.
            area += std::fabs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) / 2;
            // The tolerance runs both ways, so a corner on y = 0 counts for either side and just a
            // triangle with corners clearly on both sides fails.
            const bool above = a.y >= -1e-4f && b.y >= -1e-4f && d.y >= -1e-4f;
            const bool below = a.y <= 1e-4f && b.y <= 1e-4f && d.y <= 1e-4f;
            EXPECT_TRUE(above || below) << "triangle across y = 0 at x " << a.x;
        }
        // The sum catches gaps, which make it too small, and overlaps, which count twice and make
        // it too large. The side check above is still needed because a sum alone does not tell
        // where the area lies.
        EXPECT_NEAR(area, area_to_zero(c.values, 10), 1e-2);
    }
}

TEST(ImPlot, FillTakesItsColourAndAlphaAndTheLineItsOwn) {
    const float values[] = {2, 5, 3};
    Harness::Gui gui([&] {
        ImGui::Begin("W");
        if (ImPlot::BeginPlot("p", ImVec2(200, 100))) {
            ImPlot::SetupAxesLimits(0, 2, 0, 10, ImPlotCond_Always);
            ImPlot::SetNextLineStyle(ImVec4(1, 0, 0, 1), 2.0f);
            // The colour comes from the colormap and its alpha from the second argument: 0.25 of
            // 255 rounds to the 64 expected below.
            ImPlot::SetNextFillStyle(ImPlot::GetColormapColor(2), 0.25f);
            ImPlot::PlotLine("styled", values, 3, 1, 0, ImPlotLineFlags_Shaded);
            // No style is set before this item, so anything left over from the first would show
            // here as a missing colormap colour.
            ImPlot::PlotLine("auto", values, 3, 1, 0, ImPlotLineFlags_Shaded);
            ImPlot::EndPlot();
        }
        ImGui::End();
    });
    gui.frame();
    // Matched with its alpha, so an opaque fill or one with the line's colour would not be found.
    // The red line keeps alpha 255 although the fill is translucent.
    EXPECT_FALSE(triangles("W", IM_COL32(85, 168, 104, 64)).empty());
    EXPECT_TRUE(drew_colour("W", IM_COL32(255, 0, 0, 255)));
    // The styles held for one item only: the second takes the colormap's next entry for both.
    EXPECT_TRUE(drew_colour("W", IM_COL32(221, 132, 82, 255)));
    EXPECT_FALSE(triangles("W", IM_COL32(221, 132, 82, 255)).empty());
}

TEST(ImPlot, UnshadedLineHasNoFill) {
    const float values[] = {2, 5, 3};
    Harness::Gui gui([&] {
        ImGui::Begin("W");
        if (ImPlot::BeginPlot("p", ImVec2(200, 100))) {
            ImPlot::SetupAxesLimits(0, 2, 0, 10, ImPlotCond_Always);
            // A fill style by itself must draw nothing without the shaded flag. Blue is used
            // nowhere else in the window, so a single vertex of it would give a fill away.
            ImPlot::SetNextFillStyle(ImVec4(0, 0, 1, 1), 1.0f);
            ImPlot::PlotLine("l", values, 3);
            ImPlot::EndPlot();
        }
        ImGui::End();
    });
    gui.frame();
    // The first item without a line style takes colormap entry 0, which also proves that the line
    // was drawn and the missing fill is not just an empty plot.
    EXPECT_TRUE(drew_colour("W", IM_COL32(76, 114, 176, 255)));
    EXPECT_FALSE(drew_colour("W", IM_COL32(0, 0, 255, 255)));
}

//-----------------------------------------------------------------------------
// [SECTION] Colormap
//-----------------------------------------------------------------------------

TEST(ImPlot, DefaultColormapIsDeepAndWraps) {
    // Ten entries, indexed in a circle both ways: 10 and 12 come back to 0 and 2, and -1 is the
    // last entry, 9.
    const struct {
        int index;
        ImU32 rgb;
    } cases[] = {
        {0, IM_COL32(76, 114, 176, 255)},
        {1, IM_COL32(221, 132, 82, 255)},
        {2, deep_green},
        {3, IM_COL32(196, 78, 82, 255)},
        {9, IM_COL32(100, 181, 205, 255)},
        {10, IM_COL32(76, 114, 176, 255)},
        {12, deep_green},
        {-1, IM_COL32(100, 181, 205, 255)},
    };
    // No frame is run: the harness is here for the contexts that the colour lookups use.
    Harness::Gui gui;
    for (const auto& c : cases) {
        EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(ImPlot::GetColormapColor(c.index)), c.rgb) << c.index;
        // An explicit -1 for the second argument must mean the same as leaving it out.
        EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(ImPlot::GetColormapColor(c.index, -1)), c.rgb) << c.index;
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Layout
//-----------------------------------------------------------------------------

// Width -1 is the available width less one pixel, as for any ImGui widget; the plot is one item
// and the next widget lays out below it.
TEST(ImPlot, PlotIsOneItemAndMinusOneTakesTheAvailableWidth) {
    // Two window widths, so that a plot of some fixed width could not pass.
    for (const float window_width : {300.0f, 640.0f}) {
        float avail = 0;
        ImRect plot, button;
        Harness::Gui gui([&] {
            ImGui::SetNextWindowSize(ImVec2(window_width, 300));
            ImGui::Begin("W");
            // Taken before BeginPlot, while the cursor is still at the start of the line and the
            // full content width is available.
            avail = ImGui::GetContentRegionAvail().x;
            if (ImPlot::BeginPlot("p", ImVec2(-1, 35), ImPlotFlags_CanvasOnly)) ImPlot::EndPlot();
            // Has to be read before the button is submitted, since that becomes the last item and
            // replaces the rectangle.
            plot = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
            ImGui::Button("after");
            button = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
            ImGui::End();
        });
        gui.frame();
        EXPECT_FLOAT_EQ(plot.GetWidth(), avail - 1);
        EXPECT_FLOAT_EQ(plot.GetHeight(), 35);
        // If the plot left the cursor inside itself or submitted further items after its frame,
        // the button would not sit exactly one item spacing below.
        EXPECT_FLOAT_EQ(button.Min.y, plot.Max.y + ImGui::GetStyle().ItemSpacing.y);
        // The frame's background is drawn even though the plot has no items.
        EXPECT_TRUE(drew_colour("W", ImGui::GetColorU32(ImGuiCol_FrameBg)));
    }
}

TEST(ImPlot, BeginPlotIsFalseWhenNothingShows) {
    const float values[] = {2, 5, 3};
    // Each starts as the opposite of what is expected, so a callback that did not run would fail
    // the test.
    bool collapsed_plot = true, clipped_plot = true, visible_plot = false;
    Harness::Gui gui([&] {
        ImGui::SetNextWindowCollapsed(true, ImGuiCond_Always);
        ImGui::Begin("Collapsed");
        // BeginPlot is called although the window is collapsed, and EndPlot is not called since it
        // returned false; the window's own End is due either way.
        collapsed_plot = ImPlot::BeginPlot("p", ImVec2(-1, 35));
        ImGui::End();

        ImGui::SetNextWindowSize(ImVec2(200, 100));
        ImGui::Begin("Short");
        // Pushes the cursor 1000 pixels down in a window 100 high, so the plot would lie wholly
        // below the visible part.
        ImGui::Dummy(ImVec2(10, 1000));
        clipped_plot = ImPlot::BeginPlot("p", ImVec2(-1, 35));
        ImGui::End();

        // Neither left a plot open.
        ImGui::Begin("Open");
        // Would trip the check on nested plots if either refused plot had stayed open.
        visible_plot = ImPlot::BeginPlot("p", ImVec2(-1, 35));
        if (visible_plot) {
            ImPlot::SetNextFillStyle(ImVec4(0, 0, 1, 1), 1.0f);
            ImPlot::PlotLine("l", values, 3, 1, 0, ImPlotLineFlags_Shaded);
            ImPlot::EndPlot();
        }
        ImGui::End();
    });
    // Both frames assign the results, so the values checked are those of the second.
    gui.frames(2);
    EXPECT_FALSE(collapsed_plot);
    EXPECT_FALSE(clipped_plot);
    EXPECT_TRUE(visible_plot);
    // A clipped plot leaves out its background as well as its items.
    EXPECT_FALSE(drew_colour("Short", ImGui::GetColorU32(ImGuiCol_FrameBg)));
    EXPECT_FALSE(triangles("Open", IM_COL32(0, 0, 255, 255)).empty());
}

//-----------------------------------------------------------------------------
// [SECTION] Style and axes
//-----------------------------------------------------------------------------

TEST(ImPlot, StyleVarsRestoreInPushOrder) {
    Harness::Gui gui;
    // A reference into the live context, so the expectations below see each push and pop at once,
    // with no frame needed.
    ImPlotContext& gp = *ImPlot::GetCurrentContext();
    const ImVec2 original = gp.Style.PlotPadding;
    ImPlot::PushStyleVar(ImPlotStyleVar_PlotPadding, ImVec2(5, 7));
    ImPlot::PushStyleVar(ImPlotStyleVar_PlotPadding, ImVec2(0, 0));
    // Undoes just the inner push: the padding returns to the outer push's (5, 7), not to the
    // original.
    ImPlot::PopStyleVar();
    EXPECT_EQ(gp.Style.PlotPadding.x, 5);
    EXPECT_EQ(gp.Style.PlotPadding.y, 7);
    ImPlot::PushStyleVar(ImPlotStyleVar_PlotPadding, ImVec2(1, 1));
    // Two entries are open here and the newest must be undone first: (1, 1) goes back to (5, 7),
    // then to the original. The other order would end at (5, 7), the value saved by the second
    // push.
    ImPlot::PopStyleVar(2);
    EXPECT_EQ(gp.Style.PlotPadding.x, original.x);
    EXPECT_EQ(gp.Style.PlotPadding.y, original.y);
    EXPECT_EQ(gp.StyleModifiers.Size, 0);
}

// The plot area is the frame less the padding: x and y limits land on its edges.
TEST(ImPlot, PlotPaddingInsetsThePlotArea) {
    // At x = 0, 1 and 2 the line touches the top, the bottom and the top again, so its fill down
    // to zero reaches all four edges of the plot area.
    const float values[] = {10, 0, 10};
    ImRect frame;
    Harness::Gui gui([&] {
        ImGui::Begin("W");
        ImPlot::PushStyleVar(ImPlotStyleVar_PlotPadding, ImVec2(6, 4));
        if (ImPlot::BeginPlot("p", ImVec2(200, 100), ImPlotFlags_CanvasOnly)) {
            ImPlot::SetupAxesLimits(0, 2, 0, 10, ImPlotCond_Always);
            ImPlot::SetNextFillStyle(ImVec4(0, 0, 1, 1), 1.0f);
            ImPlot::PlotLine("l", values, 3, 1, 0, ImPlotLineFlags_Shaded);
            ImPlot::EndPlot();
            frame = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        }
        ImPlot::PopStyleVar();
        ImGui::End();
    });
    gui.frame();
    // Starts inside out so that the first corner added sets all four sides. If no blue triangle is
    // found it stays that way and the expectations fail.
    ImRect covered(ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX));
    for (const Triangle& t : triangles("W", IM_COL32(0, 0, 255, 255)))
        for (const ImVec2& p : t.p) covered.Add(p);
    // The saved frame includes the padding, so the fill's bounds must lie 6 pixels inside it at
    // the sides and 4 at top and bottom.
    EXPECT_FLOAT_EQ(covered.Min.x, frame.Min.x + 6);
    EXPECT_FLOAT_EQ(covered.Max.x, frame.Max.x - 6);
    EXPECT_FLOAT_EQ(covered.Min.y, frame.Min.y + 4);
    EXPECT_FLOAT_EQ(covered.Max.y, frame.Max.y - 4);
}

// Limits given Once hold from the frame the plot was first seen; Always replaces them each frame.
TEST(ImPlot, OnceLimitsKeepTheFirstFramesAlwaysLimitsFollow) {
    const struct {
        ImPlotCond cond;
        float top_fraction; // where y = 10 shows in the second frame, from the bottom of the area
    } cases[] = {{ImPlotCond_Once, 1.0f}, {ImPlotCond_Always, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cond);
        // A level line across the whole width, so the top of the fill is the height at which y =
        // 10 shows.
        const float values[] = {10, 10};
        // This and the id are captured by reference and changed between frames; the context keeps
        // what it knows of each plot from one frame to the next.
        double y_max = 10;
        const char* id = "first";
        ImRect frame;
        Harness::Gui gui([&] {
            ImGui::Begin("W");
            ImPlot::PushStyleVar(ImPlotStyleVar_PlotPadding, ImVec2(0, 0));
            if (ImPlot::BeginPlot(id, ImVec2(100, 100))) {
                ImPlot::SetupAxesLimits(0, 1, 0, y_max, c.cond);
                ImPlot::SetNextFillStyle(ImVec4(0, 0, 1, 1), 1.0f);
                ImPlot::PlotLine("l", values, 2, 1, 0, ImPlotLineFlags_Shaded);
                ImPlot::EndPlot();
                frame = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
            }
            ImPlot::PopStyleVar();
            ImGui::End();
        });
        // The smallest pixel y is the highest point. Its distance from the bottom over the frame's
        // height is the fraction of the y range that 10 reaches.
        auto top = [&] {
            float y = FLT_MAX;
            for (const Triangle& t : triangles("W", IM_COL32(0, 0, 255, 255)))
                for (const ImVec2& p : t.p) y = ImMin(y, p.y);
            return (frame.Max.y - y) / frame.GetHeight();
        };
        gui.frame();
        EXPECT_FLOAT_EQ(top(), 1.0f);
        // With limits of 0 to 20 the value 10 shows at half height, while limits kept from the
        // first frame leave it at the top.
        y_max = 20;
        gui.frame();
        EXPECT_FLOAT_EQ(top(), c.top_fraction);
        // Another plot is first seen now: its Once limits apply.
        id = "second";
        gui.frame();
        // The new plot starts with a top limit of 20 under either condition, so 10 / 20 = 0.5 in
        // both cases. A limit remembered for the window instead of the plot would give 1.
        EXPECT_FLOAT_EQ(top(), 0.5f);
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Stairs
//-----------------------------------------------------------------------------

// Each value holds from its x to the next one's, and a run of equal values is one level.
TEST(ImPlot, StairsHoldEachValueUntilTheNextX) {
    const float values[] = {0, 5, 5, 0};
    PlotView view;
    // Four values reach x = 4, not 3, because the last one holds for a full step too.
    view.x_min = 0, view.x_max = 4, view.y_min = 0, view.y_max = 10;
    view.width = 400, view.height = 100;
    view.plot = [&] { ImPlot::PlotStairs("s", values, 4, 1, 0, ImPlotStairsFlags_Shaded); };
    view.gui.frame();
    // The context's point buffer as the last item left it, in pixels; it is read before anything
    // else is plotted.
    const ImVector<ImVec2>& drawn = ImPlot::GetCurrentContext()->Points;
    // Two points a value would make eight. The end of the first 5 and the start of the second,
    // both at (2, 5), are dropped because the level goes on, which leaves six.
    const ImVec2 want[] = {{0, 0}, {1, 0}, {1, 5}, {3, 5}, {3, 0}, {4, 0}};
    ASSERT_EQ(drawn.Size, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(view.to_plot(drawn[i]).x, want[i].x) << i;
        EXPECT_FLOAT_EQ(view.to_plot(drawn[i]).y, want[i].y) << i;
    }
    double area = 0;
    for (const Triangle& t : view.fill()) {
        const ImVec2 &a = t.p[0], &b = t.p[1], &d = t.p[2];
        area += std::fabs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) / 2;
    }
    // The level of 5 runs from x = 1 to 3, and the levels at 0 add no area.
    EXPECT_NEAR(area, 2 * 5, 1e-3);
}

//-----------------------------------------------------------------------------
// [SECTION] Ticks and the plot area
//-----------------------------------------------------------------------------

namespace {
// Sets the y ticks from labels that are gone before anything is drawn.
void label_y_ticks_from_temporaries() {
    // The strings and the pointer array all end with this function, so the tick setup has to copy
    // the text. Overwriting the strings before returning makes a kept pointer likely to show up as
    // "gone" in the frame's text.
    const double values[] = {0, 5};
    std::string texts[] = {"0 V", "5 V"};
    const char* labels[] = {texts[0].c_str(), texts[1].c_str()};
    ImPlot::SetupAxisTicks(ImAxis_Y1, values, 2, labels);
    texts[0] = "gone", texts[1] = "gone";
}
} // namespace

// Y tick labels stand left of the plot area, which gives them the room; PlotToPixels maps the
// limits onto the area's edges.
TEST(ImPlot, TickLabelsTakeRoomLeftOfThePlotArea) {
    const float values[] = {1, 2};
    ImRect frame, area;
    ImVec2 corner_min, corner_max;
    std::string text;
    Harness::Gui gui([&] {
        ImGui::Begin("W");
        ImPlot::PushStyleVar(ImPlotStyleVar_PlotPadding, ImVec2(3, 4));
        if (ImPlot::BeginPlot("p", ImVec2(300, 80), ImPlotFlags_CanvasOnly)) {
            ImPlot::SetupAxesLimits(0, 10, -1, 6, ImPlotCond_Always);
            // Placed before PlotLine, since the first item closes the setup stage.
            label_y_ticks_from_temporaries();
            ImPlot::PlotLine("l", values, 2);
            area = ImRect(ImPlot::GetPlotPos(), ImPlot::GetPlotPos() + ImPlot::GetPlotSize());
            // Pixel y grows downwards, so the largest y goes with the area's top left corner and
            // the smallest with its bottom right.
            corner_min = ImPlot::PlotToPixels(0, 6);
            corner_max = ImPlot::PlotToPixels(10, -1);
            ImPlot::EndPlot();
            frame = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        }
        ImPlot::PopStyleVar();
        ImGui::End();
    });
    gui.frame();
    text = gui.frame_text();
    EXPECT_NE(text.find("0 V"), std::string::npos) << text;
    EXPECT_NE(text.find("5 V"), std::string::npos) << text;
    EXPECT_EQ(text.find("gone"), std::string::npos) << text;
    // The left edge moves in by the padding, the label's width and the gap beside it. The other
    // three sides have no labels and keep the padding alone.
    const float label = ImGui::CalcTextSize("0 V").x;
    EXPECT_FLOAT_EQ(area.Min.x, frame.Min.x + 3 + label + ImPlot::GetCurrentContext()->Style.LabelPadding);
    EXPECT_FLOAT_EQ(area.Max.x, frame.Max.x - 3);
    EXPECT_FLOAT_EQ(area.Min.y, frame.Min.y + 4);
    EXPECT_FLOAT_EQ(area.Max.y, frame.Max.y - 4);
    EXPECT_FLOAT_EQ(corner_min.x, area.Min.x);
    EXPECT_FLOAT_EQ(corner_min.y, area.Min.y);
    EXPECT_FLOAT_EQ(corner_max.x, area.Max.x);
    EXPECT_FLOAT_EQ(corner_max.y, area.Max.y);
}

// Evenly spread ticks give a grid line each, on the pixel column of its x; NoGridLines drops them.
TEST(ImPlot, TicksDrawGridLinesUnlessTheAxisHidesThem) {
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden);
        const float values[] = {1, 1};
        ImRect area;
        Harness::Gui gui([&] {
            ImGui::Begin("W");
            ImPlot::PushStyleVar(ImPlotStyleVar_PlotPadding, ImVec2(0, 0));
            if (ImPlot::BeginPlot("p", ImVec2(200, 50), ImPlotFlags_CanvasOnly)) {
                // The y axis has its decorations off, so the grid lines found below can come from
                // the x ticks alone.
                ImPlot::SetupAxes(nullptr, nullptr, hidden ? ImPlotAxisFlags_NoGridLines : 0,
                                  ImPlotAxisFlags_NoDecorations);
                ImPlot::SetupAxesLimits(0, 10, 0, 2, ImPlotCond_Always);
                // Eleven ticks from 0 to 10 include both ends, so they lie one unit apart: 200
                // pixels over 10 steps, or 20 pixels each.
                ImPlot::SetupAxisTicks(ImAxis_X1, 0, 10, 11);
                // Red keeps the plotted line's vertices from being taken for grid lines, which are
                // told by colour.
                ImPlot::SetNextLineStyle(ImVec4(1, 0, 0, 1));
                ImPlot::PlotLine("l", values, 2);
                area = ImRect(ImPlot::GetPlotPos(), ImPlot::GetPlotPos() + ImPlot::GetPlotSize());
                ImPlot::EndPlot();
            }
            ImPlot::PopStyleVar();
            ImGui::End();
        });
        gui.frame();
        // Built from the text colour and the style's grid alpha, the same pair the grid is
        // expected to use. A different alpha would leave the visible case with no lines found.
        const ImU32 grid = ImGui::GetColorU32(ImGuiCol_Text, ImPlot::GetCurrentContext()->Style.GridAlpha);
        std::vector<int> near_tick(11, 0);
        int stray = 0;
        for (const ImDrawVert& v : ImGui::FindWindowByName("W")->DrawList->VtxBuffer) {
            if (v.col != grid) continue;
            const float tick = (v.pos.x - area.Min.x) / 20.0f; // 20 pixels a tick
            const int nearest = int(std::lround(tick));
            // Grid lines are centred on a pixel, so the tick's x is floored and half a pixel
            // added; the vertices lie to the sides of that centre, hence the margin. With the area
            // starting at x = 8, tick 3 is centred on 68.5 and takes vertices from 66.9 to 70.1.
            if (std::fabs(v.pos.x - (std::floor(area.Min.x + float(nearest) * 20.0f) + 0.5f)) <= 1.6f)
                ++near_tick[size_t(std::clamp(nearest, 0, 10))];
            else
                ++stray;
        }
        // Together with the counts below, this means that no vertex of the grid colour exists at
        // all when the lines are hidden.
        EXPECT_EQ(stray, 0);
        for (int t = 0; t <= 10; ++t)
            if (hidden)
                EXPECT_EQ(near_tick[size_t(t)], 0) << t;
            else
                EXPECT_GT(near_tick[size_t(t)], 0) << t;
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Cost
//-----------------------------------------------------------------------------

// Once warm, a frame of plots allocates nothing: ImGui counts every allocation of its allocator.
TEST(ImPlot, WarmPlotsDoNotAllocate) {
    std::vector<float> samples(1000);
    // Values cycle from -5 to 17 against limits of 0 to 11, so the line crosses zero and leaves
    // the view at both top and bottom.
    for (int k = 0; k < 1000; ++k) samples[size_t(k)] = float(k % 23) - 5.0f;
    // Not a possible count, so a callback that did not run would fail.
    int allocations = -1;
    Harness::Gui gui([&] {
        ImGui::Begin("W");
        // Taken after Begin and compared before End, so the count covers the plots and their style
        // and id calls but not the window's own work.
        const int before = ImGui::GetCurrentContext()->DebugAllocInfo.TotalAllocCount;
        for (int p = 0; p < 6; ++p) {
            // All six plots share one label; the pushed id keeps them apart as separate plots.
            ImGui::PushID(p);
            ImPlot::PushStyleVar(ImPlotStyleVar_PlotPadding, ImVec2(0, 0));
            if (ImPlot::BeginPlot("##spark", ImVec2(-1, 35), ImPlotFlags_CanvasOnly)) {
                ImPlot::SetupAxes(nullptr, nullptr, ImPlotAxisFlags_NoDecorations,
                                  ImPlotAxisFlags_NoDecorations);
                ImPlot::SetupAxesLimits(0, 999, 0, 11, ImPlotCond_Always);
                ImPlot::SetNextLineStyle(ImPlot::GetColormapColor(2), -1);
                ImPlot::SetNextFillStyle(ImPlot::GetColormapColor(2), 0.25f);
                // Each plot starts 100 samples further into the ring, so the six do not draw the
                // same shape.
                ImPlot::PlotLine("##spark", samples.data(), 1000, 1, 0, ImPlotLineFlags_Shaded, p * 100);
                ImPlot::EndPlot();
            }
            ImPlot::PopStyleVar();
            ImGui::PopID();
        }
        allocations = ImGui::GetCurrentContext()->DebugAllocInfo.TotalAllocCount - before;
        ImGui::End();
    });
    // The early frames may allocate while buffers grow. Each frame overwrites the count, so the
    // one checked is that of the third.
    gui.frames(3);
    EXPECT_EQ(allocations, 0);
}

// The same for plots like the cable scope's: ticks with labels, a grid line per tick and stairs
// over random bits.
TEST(ImPlot, WarmPlotsWithTicksAndStairsDoNotAllocate) {
    std::vector<float> samples(1000);
    // A fixed seed gives the same bits in every run, so the number of points to draw, and with it
    // the buffer sizes, does not change between runs.
    std::mt19937 bits(3);
    for (float& v : samples) v = bits() & 1 ? 5.0f : 0.0f;
    int allocations = -1;
    Harness::Gui gui([&] {
        ImGui::Begin("W");
        const int before = ImGui::GetCurrentContext()->DebugAllocInfo.TotalAllocCount;
        for (int p = 0; p < 4; ++p) {
            ImGui::PushID(p);
            if (ImPlot::BeginPlot("##scope", ImVec2(-1, 50), ImPlotFlags_CanvasOnly)) {
                const double volts[] = {0, 5};
                const char* labels[] = {"0 V", "5 V"};
                ImPlot::SetupAxesLimits(0, 60, -1, 6, ImPlotCond_Always);
                // Labelled ticks are set anew every frame, so copying their text must also reuse
                // memory once warm.
                ImPlot::SetupAxisTicks(ImAxis_Y1, volts, 2, labels);
                ImPlot::SetupAxisTicks(ImAxis_X1, 0, 60, 61);
                // Starting at -940 puts the last sample at x = 59 and its step's end at 60, the
                // right limit. The other samples before x = 0 lie left of the view but are still
                // passed in.
                ImPlot::PlotStairs("##bits", samples.data(), 1000, 1, -940, ImPlotStairsFlags_Shaded,
                                   p * 100);
                ImPlot::EndPlot();
            }
            ImGui::PopID();
        }
        allocations = ImGui::GetCurrentContext()->DebugAllocInfo.TotalAllocCount - before;
        ImGui::End();
    });
    gui.frames(3);
    EXPECT_EQ(allocations, 0);
}

//-----------------------------------------------------------------------------
// [SECTION] Calling order
//-----------------------------------------------------------------------------

TEST(ImPlotDeathTest, CallingOrderIsChecked) {
    const float values[] = {1, 2};
    // Each case names one wrong order, the calls that make it, and a regular expression for the
    // expected message, which is why its parentheses are escaped.
    const struct {
        const char* name;
        std::function<void()> body;
        const char* message;
    } cases[] = {
        {"SetupAxes outside a plot", [] { ImPlot::SetupAxes(nullptr, nullptr); },
         "Setup needs to be called after BeginPlot\\(\\) and before any items"},
        {"SetupAxesLimits outside a plot", [] { ImPlot::SetupAxesLimits(0, 1, 0, 1); },
         "Setup needs to be called after BeginPlot\\(\\) and before any items"},
        {"SetupAxes after an item",
         [&] {
             if (ImPlot::BeginPlot("p")) {
                 ImPlot::PlotLine("l", values, 2);
                 // The plotted item has closed the setup stage, so this fails although a plot is
                 // still open.
                 ImPlot::SetupAxes(nullptr, nullptr);
             }
         },
         "Setup needs to be called after BeginPlot\\(\\) and before any items"},
        {"PlotLine outside a plot", [&] { ImPlot::PlotLine("l", values, 2); },
         "PlotLine\\(\\) needs to be called between BeginPlot\\(\\) and EndPlot\\(\\)"},
        {"PlotStairs outside a plot", [&] { ImPlot::PlotStairs("s", values, 2); },
         "PlotStairs\\(\\) needs to be called between BeginPlot\\(\\) and EndPlot\\(\\)"},
        {"PlotToPixels outside a plot", [] { ImPlot::PlotToPixels(0, 0); },
         "PlotToPixels\\(\\) needs to be called between BeginPlot\\(\\) and EndPlot\\(\\)"},
        {"SetupAxisTicks after an item",
         [&] {
             if (ImPlot::BeginPlot("p")) {
                 ImPlot::PlotLine("l", values, 2);
                 ImPlot::SetupAxisTicks(ImAxis_X1, 0, 1, 2);
             }
         },
         "Setup needs to be called after BeginPlot\\(\\) and before any items"},
        {"SetupAxisTicks after asking for the plot area",
         [&] {
             if (ImPlot::BeginPlot("p")) {
                 // Asking for the plot's size fixes the layout, which ticks could still change, so
                 // it ends setup just as an item does.
                 ImPlot::GetPlotSize();
                 ImPlot::SetupAxisTicks(ImAxis_Y1, 0, 1, 2);
             }
         },
         "Setup needs to be called after BeginPlot\\(\\) and before any items"},
        {"EndPlot without BeginPlot", [] { ImPlot::EndPlot(); }, "Mismatched BeginPlot\\(\\)/EndPlot\\(\\)"},
        {"EndPlot after a failed BeginPlot",
         [] {
             ImGui::SetNextWindowCollapsed(true, ImGuiCond_Always);
             ImGui::Begin("Collapsed");
             ImPlot::BeginPlot("p");
             // BeginPlot returns false in a collapsed window and opens nothing, so there is no
             // plot for this to end.
             ImPlot::EndPlot();
         },
         "Mismatched BeginPlot\\(\\)/EndPlot\\(\\)"},
        {"BeginPlot inside a plot", [] { ImPlot::BeginPlot("a") && ImPlot::BeginPlot("b"); },
         "Mismatched BeginPlot\\(\\)/EndPlot\\(\\)"},
        {"PopStyleVar with nothing pushed", [] { ImPlot::PopStyleVar(); },
         "Calling PopStyleVar\\(\\) too many times"},
        {"PopStyleVar more than pushed",
         [] {
             ImPlot::PushStyleVar(ImPlotStyleVar_PlotPadding, ImVec2(0, 0));
             // One entry was pushed and two are popped: the number asked for is checked, not just
             // whether the stack is empty.
             ImPlot::PopStyleVar(2);
         },
         "Calling PopStyleVar\\(\\) too many times"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The statement runs in a child process, so an abort there does not stop the test and no
        // case inherits a half-open plot from another. The harness is built inside it for the same
        // reason.
        EXPECT_DEATH(
            {
                Harness::Gui gui([&] {
                    ImGui::Begin("W");
                    // Expected to abort here, so no End follows for the window.
                    c.body();
                });
                gui.frame();
            },
            c.message);
    }
}
