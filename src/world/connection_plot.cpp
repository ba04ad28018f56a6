// connection_plot.cpp: a Stevens graph of one TCP connection.
//
// Index of this file:
// [SECTION] The connection followed
// [SECTION] Drawing

#include "world/connection_plot.h"

#include "world/inspector_region.h"

#include "gui/implot.h"
#include "imgui.h"

#include <algorithm>
#include <cstdio>

namespace {
// Draws one connection's sent segments and congestion window under an ImGui tree node, from a copy
// of its points kept by the plot. Each draw() first walks the stack's connections: the chosen one,
// if it is still there, has its title and points copied afresh, and if none was ever chosen the
// busiest becomes the choice. The drawing then reads only the copy, so a connection that left the
// stack keeps its last picture, marked as gone. The copy is refreshed even while the tree node is
// closed.
constexpr float plot_height_em = 12.0f;
constexpr int y_ticks = 5;
const ImU32 retransmission_colour = IM_COL32(220, 40, 40, 255);
constexpr int sent_colour = 0, cwnd_colour = 1; // of the colormap

// "64 KiB", "1.5 MiB", "900 B": a tick label of bytes.
void bytes_label(double bytes, char (&out)[16]) {
    // KiB are rounded to whole numbers: 1300 bytes read "1 KiB", and a value just below 1 MiB
    // reads "1024 KiB".
    if (bytes >= 1024.0 * 1024.0)
        std::snprintf(out, sizeof out, "%.1f MiB", bytes / (1024.0 * 1024.0));
    else if (bytes >= 1024.0)
        std::snprintf(out, sizeof out, "%.0f KiB", bytes / 1024.0);
    else
        std::snprintf(out, sizeof out, "%.0f B", bytes);
}
} // namespace

//-----------------------------------------------------------------------------
// [SECTION] The connection followed
//-----------------------------------------------------------------------------

void Connection_plot::choose(const Tcp::Connection& c) {
    // Stays set from here on, so the automatic choice in draw() happens at most once and never
    // replaces a clicked connection.
    chosen = true;
    key = key_of(c);
    follow(c);
}

bool Connection_plot::shows(const Tcp::Connection& c) const {
    // The initial sequence number is part of the key, so a later connection between the same two
    // endpoints, with another ISS, is not taken for this one.
    return chosen && key == key_of(c);
}

// Rebuilds the copy instead of appending to it, so points the connection has dropped go from the
// picture too.
void Connection_plot::follow(const Tcp::Connection& c) {
    live = true;
    title = Tcp::line_of(c);
    points.clear();
    c.for_each_point([&](const Tcp::Sent_point& p) { points.push_back(p); });
}

Connection_plot::Extent Connection_plot::extent() const {
    Extent e;
    // front() and back() below need at least one point.
    if (points.empty()) return e;
    // The ends give the range only because the points come oldest first.
    e.first_tick = points.front().tick;
    e.last_tick = points.back().tick;
    for (const Tcp::Sent_point& p : points) {
        // The offset is widened to 64 bits before the length is added, so the sum cannot wrap.
        // Offset 3000 with length 1000 and a cwnd of 2920 gives a top of 4000; a cwnd of 8000
        // would give 8000.
        e.top = std::max<std::uint64_t>({e.top, std::uint64_t(p.offset) + p.length, p.cwnd});
        if (p.retransmission) ++e.retransmissions;
    }
    return e;
}

//-----------------------------------------------------------------------------
// [SECTION] Drawing
//-----------------------------------------------------------------------------

void Connection_plot::draw(const Tcp::Stack& tcp) {
    // Cleared before the walk and set again by follow(): still false afterwards, it means the
    // chosen connection is gone.
    live = false;
    const Tcp::Connection* most = nullptr;
    std::uint64_t most_sent = 0;
    tcp.for_each([&](Tcp::Stack::Handle, const Tcp::Connection& c) {
        if (shows(c)) follow(c);
        // With >= a connection that has sent nothing can still be picked, and of equals the last
        // one visited wins.
        if (c.counters().segments_out >= most_sent) most = &c, most_sent = c.counters().segments_out;
    });
    if (!chosen && most) choose(*most);
    // Set before the early return, so drawn() is false while the node is closed.
    on_screen = false;
    if (!ImGui::TreeNodeEx("Plot of a connection", ImGuiTreeNodeFlags_NoAutoOpenOnLog)) return;

    ImGui::TextWrapped(
        "Sequence numbers sent (red: again) and cwnd over ticks, of the connection clicked above:");
    Inspector_region::begin_steady("##plot title");
    ImGui::PushTextWrapPos(0.0f);
    if (chosen)
        ImGui::TextDisabled("%s%s", title.data(), live ? "" : " (gone)");
    else
        ImGui::TextDisabled("no connection");
    ImGui::PopTextWrapPos();
    Inspector_region::end_steady();

    const Extent e = extent();
    // Both ranges are kept from being empty: a single point at tick 500 spans 500 to 501, and no
    // points at all span 0 to 1.
    const double x_min = double(e.first_tick), x_max = double(std::max(e.last_tick, e.first_tick + 1));
    const double y_max = double(std::max<std::uint64_t>(e.top, 1));
    on_screen = ImPlot::BeginPlot("##stevens", ImVec2(-1, ImGui::GetFontSize() * plot_height_em),
                                  ImPlotFlags_CanvasOnly);
    if (on_screen) {
        ImPlot::SetupAxes(nullptr, nullptr, ImPlotAxisFlags_NoTickLabels, 0);
        // Applied on every frame, so the view follows new points and a pan or zoom does not last;
        // the factor leaves 5% free above the highest value.
        ImPlot::SetupAxesLimits(x_min, x_max, 0, y_max * 1.05, ImPlotCond_Always);
        double values[y_ticks];
        char labels[y_ticks][16];
        const char* label_ptrs[y_ticks];
        for (int i = 0; i < y_ticks; ++i) {
            // Evenly spaced from zero to the top: for 65536 bytes the labels are 0 B, 16 KiB, 32
            // KiB, 48 KiB and 64 KiB.
            values[i] = y_max * i / (y_ticks - 1);
            bytes_label(values[i], labels[i]);
            label_ptrs[i] = labels[i];
        }
        ImPlot::SetupAxisTicks(ImAxis_Y1, values, y_ticks, label_ptrs);
        // All axis setup has to come before this point: ImPlot locks it once plotting starts.
        ImDrawList* draw = ImPlot::GetPlotDrawList();
        const ImU32 sent = ImGui::ColorConvertFloat4ToU32(ImPlot::GetColormapColor(sent_colour));
        const ImU32 cwnd = ImGui::ColorConvertFloat4ToU32(ImPlot::GetColormapColor(cwnd_colour));
        const float weight = ImGui::GetFontSize() / 8.0f;
        ImVec2 last_cwnd;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Tcp::Sent_point& p = points[i];
            const double x = double(p.tick);
            const ImVec2 low = ImPlot::PlotToPixels(x, double(p.offset));
            ImVec2 high = ImPlot::PlotToPixels(x, double(p.offset) + std::max<std::uint32_t>(p.length, 1));
            // Pixel rows grow downwards, so the upper end of a bar has the smaller y.
            if (low.y - high.y < weight) high.y = low.y - weight; // a SYN or FIN: a dot
            draw->AddLine(low, high, p.retransmission ? retransmission_colour : sent, weight);
            const ImVec2 c = ImPlot::PlotToPixels(x, double(p.cwnd));
            // The window is drawn as steps, level at the old value up to this tick and then
            // straight to the new one. The first point has nothing to join to.
            if (i > 0) {
                draw->AddLine(last_cwnd, ImVec2(c.x, last_cwnd.y), cwnd, weight / 2); // held until it changes
                draw->AddLine(ImVec2(c.x, last_cwnd.y), c, cwnd, weight / 2);
            }
            last_cwnd = c;
        }
        ImPlot::EndPlot();
    }
    Inspector_region::begin_steady("##plot range");
    ImGui::PushTextWrapPos(0.0f);
    if (points.empty())
        ImGui::TextDisabled("nothing sent yet");
    else
        ImGui::TextDisabled("ticks %llu to %llu, %zu segments, %zu sent again",
                            (unsigned long long)e.first_tick, (unsigned long long)e.last_tick, points.size(),
                            e.retransmissions);
    ImGui::PopTextWrapPos();
    Inspector_region::end_steady();
    ImGui::TreePop();
}
