// window_layout.h: where the world's windows first open, how those still there follow the main
// window's size, and how they come back when the layout in imgui.ini, or a main window shrunk to
// nothing, has left one of them unusable.
// Main thread, inside a GUI frame.
#pragma once

#include "imgui.h"

namespace Window_layout {
// The windows of the world, each known to ImGui by its title.
enum class Window { add_nodes, world_view, inspect_node, my_window };
inline constexpr Window all_windows[] = {Window::add_nodes, Window::world_view, Window::inspect_node,
                                         Window::my_window};

// Call right before every ImGui::Begin of `window`. A window that imgui.ini does not know opens at
// its first-use place and size. While it stays there, it follows the main viewport's work area in
// proportion as that changes (maximised, restored, resized); once the user moves or resizes it, it
// stays where it was put. Otherwise it keeps what the file or the user made of it (place,
// size, collapsed state, docking) unless that is unusable, and then goes back to its first-use
// place and size:
// - as loaded: smaller than its title bar plus a few lines, not mostly inside the main
//   viewport's work area, or with its title bar out of reach;
// - while the program runs: its title bar has left the work area (never while the user is
//   moving or resizing it, nor while the work area is too small to hold a usable window).
// Docked windows follow their dock node; a window in a viewport of its own is measured against
// the monitors' work areas instead.
void place(Window window);

const char* title(Window window); // as passed to ImGui::Begin

// The first-use place and size in the main viewport's current work area, in pixels.
struct Rect {
    ImVec2 pos, size;
};
Rect first_use(Window window);
} // namespace Window_layout
