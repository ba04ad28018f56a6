// window_layout.cpp: first-use places of the world's windows, their following of the main window,
// and the repair of unusable ones.
//
// Index of this file:
// [SECTION] First-use places
// [SECTION] What a usable window is
// [SECTION] Where a window stands
// [SECTION] Following the main window
// [SECTION] Placing

#define IMGUI_DEFINE_MATH_OPERATORS
#include "world/window_layout.h"

#include "imgui_internal.h"

#include <cassert>
#include <iterator>

//-----------------------------------------------------------------------------
// [SECTION] First-use places
//-----------------------------------------------------------------------------
// Fractions of the main viewport's size. A left column holds "Add Nodes", "Inspect Node" and,
// once a test cable has a port, "My Window"; "World View" takes the rest. At 1280x720 the column
// is wide enough for the slider and its label "Simulation Speed"; "Inspect Node" keeps room for a
// few lines per port. No two places overlap. The main menu bar moves them all down by its height,
// and the windows that reach the bottom give that height up, so that the windows keep their
// contents where they were.

namespace {
struct Place {
    const char* title;
    ImVec2 pos, size;
};

constexpr Place places[] = {
    {"Add Nodes", ImVec2(0.01f, 0.01f), ImVec2(0.31f, 0.35f)},
    {"World View", ImVec2(0.33f, 0.01f), ImVec2(0.66f, 0.98f)},
    {"Inspect Node", ImVec2(0.01f, 0.37f), ImVec2(0.31f, 0.48f)},
    {"My Window", ImVec2(0.01f, 0.86f), ImVec2(0.31f, 0.13f)},
};
static_assert(std::size(places) == std::size(Window_layout::all_windows));

constexpr float bottom_margin = 0.01f; // below the windows that reach the bottom

const Place& place_of(Window_layout::Window window) {
    const auto index = size_t(window);
    assert(index < std::size(places));
    return places[index];
}

// Below the main menu bar already in the frame that first draws it: the bar is drawn before the
// world's windows, and the viewport's WorkPos would take it up only in the next frame.
ImRect main_work_area() {
    return static_cast<ImGuiViewportP*>(ImGui::GetMainViewport())->GetBuildWorkRect();
}
} // namespace

//-----------------------------------------------------------------------------
// [SECTION] What a usable window is
//-----------------------------------------------------------------------------
// Measured in the current font and style, so that the same rules hold at any DPI scale.

namespace {
constexpr float min_width_em = 8.0f;    // room for a short title and a button
constexpr int min_lines = 3;            // below the title bar
constexpr float min_inside = 0.5f;      // of a loaded window's area, inside the work area
constexpr float min_grab_em = 1.0f;     // of the title bar's width, inside the work area
constexpr float min_grab_height = 0.5f; // of the title bar's height, inside the work area

struct Usable {
    float title_bar;
    ImVec2 min_size;
};

Usable usable_now() {
    const float font = ImGui::GetFontSize();
    const float title_bar = font + 2.0f * ImGui::GetStyle().FramePadding.y;
    return {title_bar, ImVec2(min_width_em * font,
                              title_bar + float(min_lines) * ImGui::GetTextLineHeightWithSpacing())};
}

bool title_bar_reachable(const ImRect& window, const ImRect& area, const Usable& usable) {
    ImRect bar(window.Min, ImVec2(window.Max.x, window.Min.y + usable.title_bar));
    bar.ClipWithFull(area);
    return bar.GetWidth() >= min_grab_em * ImGui::GetFontSize() &&
           bar.GetHeight() >= min_grab_height * usable.title_bar;
}

bool sound_as_loaded(const ImRect& window, const ImRect& area, const Usable& usable) {
    if (!(window.GetWidth() >= usable.min_size.x && window.GetHeight() >= usable.min_size.y)) return false;
    ImRect inside = window;
    inside.ClipWithFull(area);
    return inside.GetArea() >= min_inside * window.GetArea() && title_bar_reachable(window, area, usable);
}

bool can_hold_a_usable_window(const ImRect& area, const Usable& usable) {
    return area.GetWidth() >= usable.min_size.x && area.GetHeight() >= usable.min_size.y;
}
} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Where a window stands
//-----------------------------------------------------------------------------
// A window stands in the main viewport's work area; with multi-viewports one outside the main
// window has a viewport of its own and may stand on any monitor.

namespace {
template<class Fits> bool fits_somewhere(bool own_viewport, Fits fits) {
#ifdef IMGUI_HAS_VIEWPORT
    if (own_viewport) {
        const ImVector<ImGuiPlatformMonitor>& monitors = ImGui::GetPlatformIO().Monitors;
        if (monitors.empty()) return true; // nothing to measure against
        for (const ImGuiPlatformMonitor& monitor : monitors)
            if (fits(ImRect(monitor.WorkPos, monitor.WorkPos + monitor.WorkSize))) return true;
        return false;
    }
#else
    (void)own_viewport;
#endif
    return fits(main_work_area());
}

// The rectangle imgui.ini gives a window that has not been created yet, as ImGui will apply it.
bool saved_rect_unsound(const ImGuiWindowSettings& settings, const Usable& usable) {
    ImVec2 origin = ImGui::GetMainViewport()->Pos;
    bool own_viewport = false;
#ifdef IMGUI_HAS_DOCK
    if (settings.DockId != 0) return false;
#endif
#ifdef IMGUI_HAS_VIEWPORT
    if (settings.ViewportId != 0 && settings.ViewportId != ImGui::GetMainViewport()->ID) {
        origin = ImVec2(settings.ViewportPos.x, settings.ViewportPos.y);
        own_viewport = true;
    }
#endif
    const ImVec2 pos = origin + ImVec2(settings.Pos.x, settings.Pos.y);
    const ImRect rect(pos, pos + ImVec2(settings.Size.x, settings.Size.y));
    return !fits_somewhere(own_viewport,
                           [&](const ImRect& area) { return sound_as_loaded(rect, area, usable); });
}

bool lost_while_running(const ImGuiWindow& window, const Usable& usable) {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.ActiveId != 0 && g.ActiveIdWindow && g.ActiveIdWindow->RootWindow == &window) return false;
    if (!can_hold_a_usable_window(main_work_area(), usable)) return false;
    bool own_viewport = false;
#ifdef IMGUI_HAS_DOCK
    if (window.DockIsActive) return false;
#endif
#ifdef IMGUI_HAS_VIEWPORT
    own_viewport = window.Viewport && window.Viewport->ID != ImGui::GetMainViewport()->ID;
#endif
    const ImRect rect(window.Pos, window.Pos + window.SizeFull);
    return !fits_somewhere(own_viewport,
                           [&](const ImRect& area) { return title_bar_reachable(rect, area, usable); });
}

bool needs_repair(const char* title) {
    const Usable usable = usable_now();
    if (const ImGuiWindow* window = ImGui::FindWindowByName(title))
        return lost_while_running(*window, usable);
    if (const ImGuiWindowSettings* settings = ImGui::FindWindowSettingsByID(ImHashStr(title)))
        return saved_rect_unsound(*settings, usable);
    return false; // first use
}
} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Following the main window
//-----------------------------------------------------------------------------
// A window still at its first-use place and size follows the work area as it changes (the main
// window maximised, restored or resized), in proportion; once the user moves or resizes it (or
// docks it), it stays where it was put. What a window follows is kept in the window's own storage,
// as ImGui keeps a tree node's state there: it lives and goes with the window and its context.

namespace {
struct Follow {
    bool known = false;     // seen since it was created
    bool following = false; // still at its first-use place and size
    bool placed = false;    // placed in the last frame: its rect is taken as ImGui made it
    ImRect area;            // the work area it was last placed for
    ImRect rect;            // where it stood once placed, from the main viewport's corner
};

// Under consecutive keys: the flags, then the area's corners and the rect's.
constexpr int flags_key = 0, first_float_key = 1, float_count = 8;

ImGuiID key_of(const ImGuiWindow& window, int key) {
    return ImHashStr("##first use", 0, window.ID) + ImGuiID(key);
}

Follow load(const ImGuiWindow& window) {
    const ImGuiStorage& storage = window.StateStorage;
    const int flags = storage.GetInt(key_of(window, flags_key));
    float v[float_count];
    for (int i = 0; i < float_count; ++i) v[i] = storage.GetFloat(key_of(window, first_float_key + i));
    return {(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0, ImRect(v[0], v[1], v[2], v[3]),
            ImRect(v[4], v[5], v[6], v[7])};
}

void save(ImGuiWindow& window, const Follow& f) {
    ImGuiStorage& storage = window.StateStorage;
    storage.SetInt(key_of(window, flags_key), (f.known ? 1 : 0) | (f.following ? 2 : 0) | (f.placed ? 4 : 0));
    const float v[float_count] = {f.area.Min.x, f.area.Min.y, f.area.Max.x, f.area.Max.y,
                                  f.rect.Min.x, f.rect.Min.y, f.rect.Max.x, f.rect.Max.y};
    for (int i = 0; i < float_count; ++i) storage.SetFloat(key_of(window, first_float_key + i), v[i]);
}

bool same_rect(const ImRect& a, const ImRect& b, float tolerance) {
    return ImAbs(a.Min.x - b.Min.x) <= tolerance && ImAbs(a.Min.y - b.Min.y) <= tolerance &&
           ImAbs(a.Max.x - b.Max.x) <= tolerance && ImAbs(a.Max.y - b.Max.y) <= tolerance;
}

// As the window stands at first sight: made at its first-use place, or loaded from imgui.ini there.
bool at_first_use_when_seen(const ImGuiWindow& window, const ImRect& first_use) {
    if (!ImGui::FindWindowSettingsByID(window.ID)) return true; // made this run, at first use
    // ImGui truncates the place and size it was given to whole pixels.
    return same_rect(ImRect(window.Pos, window.Pos + window.SizeFull),
                     ImRect(ImTrunc(first_use.Min), ImTrunc(first_use.Min) + ImTrunc(first_use.GetSize())),
                     1.0f);
}

// Not while the user moves or resizes it, nor where ImGui places it by other rules.
bool free_to_follow(const ImGuiWindow& window) {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.ActiveId != 0 && g.ActiveIdWindow && g.ActiveIdWindow->RootWindow == &window) return false;
    if (g.MovingWindow && g.MovingWindow->RootWindow == &window) return false;
#ifdef IMGUI_HAS_DOCK
    if (window.DockIsActive) return false;
#endif
#ifdef IMGUI_HAS_VIEWPORT
    if (window.Viewport && window.Viewport->ID != ImGui::GetMainViewport()->ID) return false;
#endif
    return true;
}

// Whether the window goes to its first-use place and size in this frame, to follow the work area
// or because it was `repaired`. While the work area is too small to hold a usable window, ImGui
// pushes windows about by rules of its own: a window that follows waits, its area forgotten, and
// goes to its place once the work area is large enough again.
bool follows(ImGuiWindow& window, const ImRect& first_use, bool repaired) {
    Follow f = load(window);
    // From the main viewport's corner: with multi-viewports, ImGui carries the windows along when
    // the main window moves on the screen, as it does when maximised.
    const ImVec2 origin = ImGui::GetMainViewport()->Pos;
    const ImRect now(window.Pos - origin, window.Pos - origin + window.SizeFull), area = main_work_area();
    const bool waited = f.area.GetWidth() <= 0.0f;
    if (!f.known) {
        f = {true, at_first_use_when_seen(window, first_use), false, ImRect(), now};
    } else if (f.placed) {
        f.rect = now; // ImGui may have kept it from going below its smallest size
        f.placed = false;
    } else if (f.following && !waited && !same_rect(now, f.rect, 0.0f)) {
        f.following = false; // moved or resized
    }
    bool place = repaired;
    if (repaired) {
        f.following = true;
    } else if (!can_hold_a_usable_window(area, usable_now())) {
        f.area = ImRect();
    } else {
        place = f.following && !same_rect(f.area, area, 0.0f) && free_to_follow(window);
    }
    if (place) {
        f.area = area;
        f.placed = true;
    }
    save(window, f);
    return place;
}
} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Placing
//-----------------------------------------------------------------------------

const char* Window_layout::title(Window window) {
    return place_of(window).title;
}

Window_layout::Rect Window_layout::first_use(Window window) {
    const Place& place = place_of(window);
    const ImRect area = main_work_area();
    const ImVec2 full = area.Max - ImGui::GetMainViewport()->Pos; // the bar's height included
    const ImVec2 pos = area.Min + place.pos * full;
    ImVec2 size = place.size * full;
    size.y = ImMin(size.y, area.Max.y - bottom_margin * full.y - pos.y);
    return {pos, size};
}

void Window_layout::place(Window window) {
    const Rect rect = first_use(window);
    ImGuiCond cond = needs_repair(title(window)) ? ImGuiCond_Always : ImGuiCond_FirstUseEver;
    if (ImGuiWindow* shown = ImGui::FindWindowByName(title(window)))
        if (follows(*shown, ImRect(rect.pos, rect.pos + rect.size), cond == ImGuiCond_Always))
            cond = ImGuiCond_Always;
#ifdef IMGUI_HAS_VIEWPORT
    if (cond == ImGuiCond_Always) ImGui::SetNextWindowViewport(ImGui::GetMainViewport()->ID);
#endif
    ImGui::SetNextWindowPos(rect.pos, cond);
    ImGui::SetNextWindowSize(rect.size, cond);
}
