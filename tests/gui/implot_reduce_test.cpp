// A plotted line keeps only what its pixels can show. On a table of signals, drawn as lines and as
// stairs into plots narrower and wider than the samples, the polyline drawn spans in every pixel
// column exactly what the polyline through every sample spans there, with at most two points a
// column and at most four vertices a column for the line and as many for its fill.
#include "gui/implot.h"
#include "gui/implot_internal.h"

#include "gui_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

namespace {

constexpr ImU32 line_colour = IM_COL32(200, 0, 0, 255);
constexpr ImU32 fill_colour = IM_COL32(0, 160, 0, 255);
constexpr double y_min = -1, y_max = 6;
constexpr float plot_height = 70;

struct Signal {
    const char* name;
    std::vector<float> values; // by ring index
    int offset;                // the ring index of point 0
};

std::vector<Signal> signals() {
    constexpr int n = 1000;
    std::vector<Signal> s;
    s.push_back({"idle", std::vector<float>(n, 0.0f), 0});
    std::vector<float> pulse(n, 0.0f);
    std::fill(pulse.begin() + 400, pulse.begin() + 410, 5.0f);
    s.push_back({"one pulse", pulse, 0});
    std::vector<float> alternating(n);
    for (int i = 0; i < n; ++i) alternating[size_t(i)] = i % 2 ? 5.0f : 0.0f;
    s.push_back({"alternating bits", alternating, 0});
    std::vector<float> random(n);
    std::mt19937 bits(13);
    for (float& v : random) v = bits() & 1 ? 5.0f : 0.0f;
    s.push_back({"random bits", random, 0});
    std::vector<float> spike(n, 0.0f);
    spike[517] = 5.0f;
    s.push_back({"single-sample spike", spike, 0});
    std::vector<float> last(n, 0.0f), after_wrap(n, 0.0f);
    last[n - 1] = 5.0f;
    after_wrap[0] = 5.0f;
    s.push_back({"a spike on the last sample", last, 0});
    s.push_back({"a spike just after the wrap", after_wrap, 613});
    // A ramp by ring index read from the middle: the wrap is a drop from 4.995 to 0 at point 387.
    std::vector<float> ramp(n);
    for (int i = 0; i < n; ++i) ramp[size_t(i)] = float(i) * 0.005f;
    s.push_back({"the ring's wrap", ramp, 613});
    return s;
}

// One plot of `width` x 70 pixels showing x in [0, samples] and y in [-1, 6].
struct ReducedPlot {
    float width;
    bool stairs;
    const Signal* signal = nullptr;
    ImRect area;
    int line_vertices = 0, fill_vertices = 0;

    Harness::Gui gui{
        [this] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(width + 40, plot_height + 40));
            ImGui::Begin("W", nullptr, ImGuiWindowFlags_NoDecoration);
            ImDrawList* list = ImGui::GetWindowDrawList();
            const int before = list->VtxBuffer.Size;
            ImPlot::PushStyleVar(ImPlotStyleVar_PlotPadding, ImVec2(0, 0));
            if (ImPlot::BeginPlot("p", ImVec2(width, plot_height), ImPlotFlags_CanvasOnly)) {
                ImPlot::SetupAxesLimits(0, double(samples()), y_min, y_max, ImPlotCond_Always);
                ImPlot::SetNextLineStyle(ImGui::ColorConvertU32ToFloat4(line_colour));
                ImPlot::SetNextFillStyle(ImGui::ColorConvertU32ToFloat4(fill_colour), 1.0f);
                const float* v = signal->values.data();
                if (stairs)
                    ImPlot::PlotStairs("s", v, samples(), 1, 0, ImPlotStairsFlags_Shaded, signal->offset);
                else
                    ImPlot::PlotLine("l", v, samples(), 1, 0, ImPlotLineFlags_Shaded, signal->offset);
                area = ImRect(ImPlot::GetPlotPos(), ImPlot::GetPlotPos() + ImPlot::GetPlotSize());
                ImPlot::EndPlot();
            }
            ImPlot::PopStyleVar();
            line_vertices = fill_vertices = 0;
            for (int i = before; i < list->VtxBuffer.Size; ++i) {
                const ImU32 col = list->VtxBuffer[i].col;
                line_vertices += (col & IM_COL32(255, 255, 255, 0)) == (line_colour & 0x00FFFFFF);
                fill_vertices += col == fill_colour;
            }
            ImGui::End();
        },
        ImVec2(3000, 300)};

    int samples() const { return int(signal->values.size()); }
    float first_column() const { return std::floor(area.Min.x); }
    float last_column() const { return std::ceil(area.Max.x) - 1; }
    int columns() const { return int(last_column() - first_column()) + 1; }
    float column_of(float x) const { return std::floor(std::clamp(x, first_column(), last_column())); }

    // Every sample's points, as the plot maps them.
    std::vector<ImVec2> full() const {
        auto px = [&](double x) {
            return float(area.Min.x + (x - 0.0) / (double(samples()) - 0.0) * area.GetWidth());
        };
        auto py = [&](double y) {
            return float(area.Max.y - (y - y_min) / (y_max - y_min) * area.GetHeight());
        };
        std::vector<ImVec2> points;
        const int n = samples();
        for (int i = 0; i < n; ++i) {
            const float v = signal->values[size_t((signal->offset + i) % n)];
            points.push_back(ImVec2(px(i), py(v)));
            if (stairs) points.push_back(ImVec2(px(i + 1), py(v)));
        }
        return points;
    }
};

struct Span {
    float lo, hi;
};

// The y span of a polyline in each pixel column: of its points there, or where it crosses the
// column's middle when it has none there.
std::map<int, Span> spans(const ReducedPlot& plot, const std::vector<ImVec2>& points) {
    std::map<int, Span> by_column;
    for (const ImVec2& p : points) {
        const int c = int(plot.column_of(p.x));
        auto [it, fresh] = by_column.try_emplace(c, Span{p.y, p.y});
        it->second.lo = std::min(it->second.lo, p.y);
        it->second.hi = std::max(it->second.hi, p.y);
    }
    const int first = int(plot.column_of(points.front().x)), last = int(plot.column_of(points.back().x));
    for (int c = first; c <= last; ++c) {
        if (by_column.contains(c)) continue;
        const float x = float(c) + 0.5f;
        for (size_t i = 0; i + 1 < points.size(); ++i)
            if (points[i].x <= x && x <= points[i + 1].x) {
                const float t = (x - points[i].x) / (points[i + 1].x - points[i].x);
                const float y = points[i].y + (points[i + 1].y - points[i].y) * t;
                by_column[c] = Span{y, y};
                break;
            }
    }
    return by_column;
}

} // namespace

TEST(ImPlotReduction, EveryColumnSpansWhatAllSamplesSpanWithinAVertexBudget) {
    const std::vector<Signal> table = signals();
    for (const bool stairs : {false, true})
        for (const float width : {296.0f, 1000.0f, 2500.0f})
            for (const Signal& signal : table) {
                SCOPED_TRACE(testing::Message()
                             << (stairs ? "stairs, " : "line, ") << width << " px, " << signal.name);
                ReducedPlot plot{width, stairs, &signal, {}};
                plot.gui.frame();
                const ImVector<ImVec2>& drawn = ImPlot::GetCurrentContext()->Points;
                const std::vector<ImVec2> reduced(drawn.begin(), drawn.end());
                ASSERT_GE(reduced.size(), 2u);

                std::map<int, int> per_column;
                for (const ImVec2& p : reduced) ++per_column[int(plot.column_of(p.x))];
                for (const auto& [column, count] : per_column) ASSERT_LE(count, 2) << "column " << column;

                const std::vector<ImVec2> all = plot.full();
                const std::map<int, Span> want = spans(plot, all), got = spans(plot, reduced);
                ASSERT_EQ(got.size(), want.size());
                for (const auto& [column, span] : want) {
                    ASSERT_TRUE(got.contains(column)) << "column " << column;
                    ASSERT_NEAR(got.at(column).lo, span.lo, 1e-3f) << "column " << column;
                    ASSERT_NEAR(got.at(column).hi, span.hi, 1e-3f) << "column " << column;
                }

                // Where the line starts or ends on a level column, it reaches the very end.
                if (want.begin()->second.lo == want.begin()->second.hi) {
                    EXPECT_FLOAT_EQ(reduced.front().x, all.front().x);
                }
                if (want.rbegin()->second.lo == want.rbegin()->second.hi) {
                    EXPECT_FLOAT_EQ(reduced.back().x, all.back().x);
                }

                EXPECT_LE(plot.line_vertices, 4 * plot.columns());
                EXPECT_LE(plot.fill_vertices, 4 * plot.columns());
            }
}

// Equal samples make one segment, however many there are and however wide the plot.
TEST(ImPlotReduction, AConstantLineIsTwoPoints) {
    const Signal flat{"flat", std::vector<float>(1000, 3.0f), 250};
    for (const bool stairs : {false, true})
        for (const float width : {50.0f, 296.0f, 2500.0f}) {
            SCOPED_TRACE(testing::Message() << (stairs ? "stairs, " : "line, ") << width << " px");
            ReducedPlot plot{width, stairs, &flat, {}};
            plot.gui.frame();
            const ImVector<ImVec2>& drawn = ImPlot::GetCurrentContext()->Points;
            ASSERT_EQ(drawn.Size, 2);
            EXPECT_FLOAT_EQ(drawn[0].x, plot.area.Min.x);
            EXPECT_FLOAT_EQ(drawn[1].x, stairs ? plot.area.Max.x : plot.full().back().x);
            EXPECT_FLOAT_EQ(drawn[0].y, drawn[1].y);
            EXPECT_LE(plot.line_vertices + plot.fill_vertices, 8);
        }
}
