// scope.cpp: a twisted-pair cable's scope. See scope.h for what it shows.
//
// Index of this file:
// [SECTION] Picture
// [SECTION] Pins and controls
// [SECTION] Plots
// [SECTION] Marks

#include "cables/scope.h"

#include "gui/implot.h"
#include "world/node_text.h"
#include "world/port_inspector.h"
#include "world/world.h"

#include "imgui_internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <span>

namespace {
constexpr float plot_height_em = 3.5f;
constexpr double volts_min = -0.75, volts_max = 6.0;
constexpr float fill_alpha = 0.25f;
constexpr int trace_colour = 2;     // of the colormap, as the sparklines
constexpr float wheel_zoom = 1.25f; // ticks shown, per wheel notch
constexpr ImU32 frame_bit_colour = IM_COL32(70, 130, 220, 110);
constexpr ImU32 error_colour = IM_COL32(220, 40, 40, 110);
constexpr float min_error_width = 2.0f; // pixels: an error stays visible on a thousand ticks

void draw_pins(const Cables::TP4& cable) {
    for (int j = 0; j < Cables::TP4::port_count; ++j) {
        const int pin = cable.port_ids()[size_t(j)];
        ImGui::TextWrapped("%s", Node_text::pin_line(pin, j + 1).c_str());
        if (!World::source_of(pin).linked) Port_inspector::replaced_line(pin);
    }
}

// What a mark says under the plot, at most `room` pixels wide; empty when nothing fits.
void mark_text(const Unipolar::Line_event& e, float room, std::span<char, 16> text) {
    if (e.kind == Unipolar::Line_event::Kind::framing_error) {
        std::snprintf(text.data(), text.size(), "framing error");
        return;
    }
    const std::uint8_t b = e.byte;
    if (b >= 0x20 && b < 0x7f)
        std::snprintf(text.data(), text.size(), "0x%02X '%c'", b, char(b));
    else
        std::snprintf(text.data(), text.size(), "0x%02X", b);
    if (ImGui::CalcTextSize(text.data()).x > room) std::snprintf(text.data(), text.size(), "%02X", b);
    if (ImGui::CalcTextSize(text.data()).x > room) text[0] = '\0';
}
} // namespace

namespace Cables {

//-----------------------------------------------------------------------------
// [SECTION] Picture
//-----------------------------------------------------------------------------
// The receiver's ticks and the conductors' samples line up: in tick t the cable sets the sample
// of t and feeds that same sample to the receiver at the far end, and the newest sample of a
// conductor is the current tick's.

void Scope::take(const TP4& cable) {
    picture.newest_tick = World::tick_count();
    for (int c = 0; c < TP4::conductor_count; ++c) {
        const Conductor& conductor = cable.conductor[size_t(c)];
        const auto& ring = conductor.history();
        const size_t oldest = size_t(conductor.history_index() + 1) % ring.size();
        auto& out = picture.samples[size_t(c)];
        std::copy(ring.begin() + long(oldest), ring.end(), out.begin());
        std::copy(ring.begin(), ring.begin() + long(oldest), out.end() - long(oldest));
    }
    for (int end = 0; end < TP4::port_count; ++end) {
        picture.heard_count[size_t(end)] = 0;
        const int far_pin = cable.port_ids()[size_t(1 - end)];
        const Unipolar::Transceiver* far = World::transceiver_into(far_pin);
        if (!far || far->serving_end() != far_pin) continue;
        auto& heard = picture.heard[size_t(end)];
        const size_t n = far->receiver.last_events(heard);
        // Only what came in since this pin began serving it: earlier events were another line's.
        const auto from_elsewhere = [far](const Unipolar::Line_event& e) {
            return e.first_tick < far->served_since();
        };
        picture.heard_count[size_t(end)] =
            size_t(std::remove_if(heard.begin(), heard.begin() + long(n), from_elsewhere) - heard.begin());
    }
}

void Scope::draw(const TP4& cable) {
    ImGui::TextUnformatted("Inspecting a TP4 cable");
    draw_pins(cable);
    draw_controls();
    if (!hold) take(cable);
    drawn_count = 0;
    for (int c = 0; c < TP4::conductor_count; ++c) {
        ImGui::PushID(c);
        ImGui::TextUnformatted(TP4::conductor_label(c));
        draw_conductor(c);
        ImGui::PopID();
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Pins and controls
//-----------------------------------------------------------------------------

void Scope::draw_controls() {
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 10.0f);
    ImGui::SliderInt("Ticks shown", &shown, min_ticks, max_ticks, "%d",
                     ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_Logarithmic);
    ImGui::SameLine();
    ImGui::Checkbox("Hold", &hold);
}

//-----------------------------------------------------------------------------
// [SECTION] Plots
//-----------------------------------------------------------------------------
// Tick t of the N shown is the cell [i, i + 1) of the x axis, i = t - (newest - N + 1): the newest
// ends at the right edge. Held levels fill their cells; a line joins the cells' middles.

void Scope::draw_conductor(int c) {
    const bool sending = c == TP4::sending_conductor(0) || c == TP4::sending_conductor(1);
    const double ticks = double(shown);
    const float estimate = plot_width > 0 ? plot_width : ImGui::GetContentRegionAvail().x;
    const bool wide = estimate / float(shown) >= min_tick_width;

    if (!ImPlot::BeginPlot("##scope", ImVec2(-1, ImGui::GetFontSize() * plot_height_em),
                           ImPlotFlags_CanvasOnly))
        return;
    static const double volts[] = {0.0, 5.0};
    static const char* const volt_labels[] = {"0 V", "5 V"};
    ImPlot::SetupAxes(nullptr, nullptr,
                      ImPlotAxisFlags_NoTickLabels | (wide ? 0 : ImPlotAxisFlags_NoGridLines), 0);
    ImPlot::SetupAxesLimits(0, ticks, volts_min, volts_max, ImPlotCond_Always);
    ImPlot::SetupAxisTicks(ImAxis_Y1, volts, 2, volt_labels);
    if (wide) ImPlot::SetupAxisTicks(ImAxis_X1, 0, ticks, shown + 1);
    plot_width = ImPlot::GetPlotSize().x;

    const float* samples = picture.samples[size_t(c)].data();
    const int count = Conductor::history_length;
    const ImVec4 colour = ImPlot::GetColormapColor(trace_colour);
    ImPlot::SetNextLineStyle(colour);
    ImPlot::SetNextFillStyle(colour, fill_alpha);
    if (wide)
        ImPlot::PlotStairs("##bits", samples, count, 1, ticks - count, ImPlotStairsFlags_Shaded);
    else
        ImPlot::PlotLine("##bits", samples, count, 1, ticks - count + 0.5, ImPlotLineFlags_Shaded);

    const size_t first_mark = drawn_count;
    if (sending) {
        const int end = c == TP4::sending_conductor(0) ? 0 : 1;
        const std::int64_t first_shown = std::int64_t(picture.newest_tick) - shown + 1;
        const float top = ImPlot::GetPlotPos().y, bottom = top + ImPlot::GetPlotSize().y;
        for (size_t i = 0; i < picture.heard_count[size_t(end)]; ++i)
            mark(c, picture.heard[size_t(end)][i], first_shown, top, bottom);
    }
    const float left = ImPlot::GetPlotPos().x, right = left + plot_width;
    ImPlot::EndPlot();

    // The wheel over a plot zooms, instead of scrolling the window.
    if (ImGui::IsItemHovered()) {
        ImGui::SetItemKeyOwner(ImGuiKey_MouseWheelY);
        const float wheel = ImGui::GetIO().MouseWheel;
        if (wheel != 0.0f)
            shown = std::clamp(int(std::lround(float(shown) / std::pow(wheel_zoom, wheel))), min_ticks,
                               max_ticks);
    }
    if (sending) label_marks(first_mark, left, right);
}

//-----------------------------------------------------------------------------
// [SECTION] Marks
//-----------------------------------------------------------------------------

void Scope::mark(int c, const Unipolar::Line_event& e, std::int64_t first_shown, float top, float bottom) {
    const bool byte = e.kind == Unipolar::Line_event::Kind::byte;
    // A byte shows whole or not at all; a framing error where it showed.
    const std::uint64_t from = byte ? e.first_tick : e.last_tick();
    if (std::int64_t(from) < first_shown || e.last_tick() > picture.newest_tick) return;
    auto x = [&](std::uint64_t tick) {
        return ImPlot::PlotToPixels(double(std::int64_t(tick) - first_shown), 0).x;
    };
    ImDrawList* draw_list = ImPlot::GetPlotDrawList();
    Mark& m = drawn[drawn_count++];
    m = Mark{c, e, x(from), x(e.last_tick() + 1)};
    if (!byte) {
        const float middle = (m.left + m.right) * 0.5f,
                    half = std::max(min_error_width, m.right - m.left) * 0.5f;
        draw_list->AddRectFilled(ImVec2(middle - half, top), ImVec2(middle + half, bottom), error_colour);
        return;
    }
    draw_list->AddRectFilled(ImVec2(m.left, top), ImVec2(x(from + 1), bottom), frame_bit_colour);
    draw_list->AddRectFilled(ImVec2(x(e.last_tick()), top), ImVec2(m.right, bottom), frame_bit_colour);
    const float cell = x(from + 1) - m.left;
    const float digit = ImGui::CalcTextSize("0").x;
    if (cell < digit + 2.0f) return;
    const float y = ImPlot::PlotToPixels(0, 2.5).y - ImGui::GetTextLineHeight() * 0.5f;
    for (int bit = 0; bit < Unipolar::frame_bits - 2; ++bit) {
        const float left = x(from + 1 + std::uint64_t(bit));
        ImGui::RenderText(ImVec2(left + (cell - digit) * 0.5f, y), (e.byte >> bit) & 1 ? "1" : "0");
    }
}

// Under the plot, a line for what the marks say: each centred under its mark, left out where it
// would run into the one before.
void Scope::label_marks(std::size_t first, float left, float right) {
    const ImVec2 strip = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(right - strip.x, ImGui::GetTextLineHeight()));
    float free_from = left;
    for (std::size_t i = first; i < drawn_count; ++i) {
        const Mark& m = drawn[i];
        std::array<char, 16> text;
        mark_text(m.event, m.right - m.left, text);
        if (text[0] == '\0') continue;
        const float width = ImGui::CalcTextSize(text.data()).x;
        const float x = std::clamp((m.left + m.right - width) * 0.5f, left, right - width);
        if (x < free_from) continue;
        ImGui::RenderText(ImVec2(x, strip.y), text.data());
        free_from = x + width + ImGui::GetStyle().ItemSpacing.x;
    }
}

} // namespace Cables
