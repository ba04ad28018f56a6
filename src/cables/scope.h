// scope.h: a twisted-pair cable's scope, its "Inspect Node" view.
//
// "Inspecting a TP4 cable", where each pin leads, "Ticks shown" (20 to 1000, also set by the mouse
// wheel over a plot) and "Hold", then one plot per conductor under the tooltip's labels, with a
// voltage axis and the newest tick at the right edge. When a tick is at least 6 pixels wide each
// has a grid line and each bit shows as a level held for the whole tick.
//
// On the two sending conductors, every byte that the far end's receiver decoded, and whose ten
// ticks lie wholly in view, is marked on the ticks its receiver took it in: start and stop bits
// shaded, data bits labelled 0 or 1 where they fit, and under the frame its value in hex and, when
// printable, as a character. A framing error is marked on the tick it showed in. Only what the
// receiver heard while linked into this cable counts.
//
// "Hold" freezes the picture (the samples and the marks) while the world ticks on.
#pragma once

#include "OSI/physical/transceiver.h"
#include "cables/TP4.h"
#include "cables/conductor.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Cables {

class Scope {
public:
    static constexpr int min_ticks = 20;
    static constexpr int max_ticks = Conductor::history_length;
    static constexpr int default_ticks = 100;
    static constexpr float min_tick_width = 6.0f; // pixels, for grid lines and held levels

    // The whole view of `cable`, into the current window.
    void draw(const TP4& cable);

    int ticks_shown() const { return shown; }
    bool held() const { return hold; }

    // What the last draw marked, for tests: the event, on which conductor, and the pixels of the
    // ticks it covers (a byte's frame, a framing error's tick).
    struct Mark {
        int conductor = 0;
        Unipolar::Line_event event;
        float left = 0, right = 0;
    };
    std::span<const Mark> marks() const { return {drawn.data(), drawn_count}; }

private:
    // What the plots show: each conductor's samples, oldest first, up to the newest tick, and what
    // the receiver at the far end of each sending conductor heard on this cable.
    struct Picture {
        std::array<std::array<float, Conductor::history_length>, TP4::conductor_count> samples{};
        std::uint64_t newest_tick = 0;
        std::array<std::array<Unipolar::Line_event, Unipolar::Receiver::events_kept>, TP4::port_count>
            heard{};
        std::array<std::size_t, TP4::port_count> heard_count{};
    };
    void take(const TP4& cable);
    void draw_controls();
    void draw_conductor(int c);
    // Marks `e` on the plot of conductor c, whose first cell is tick `first_shown`.
    void mark(int c, const Unipolar::Line_event& e, std::int64_t first_shown, float top, float bottom);
    void label_marks(std::size_t first, float left, float right); // of the marks from `first` on

    int shown = default_ticks;
    bool hold = false;
    float plot_width = 0; // of the last frame's plot area, to tell the tick width before the setup
    Picture picture;
    std::array<Mark, TP4::port_count * Unipolar::Receiver::events_kept> drawn{};
    std::size_t drawn_count = 0;
};

} // namespace Cables
