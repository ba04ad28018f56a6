// main_menu.h: the main menu bar and what it leads to: File → New, Open…, Open Example ▸, Save,
// Save As…, Quit, their shortcuts (Ctrl+N, Ctrl+O, Ctrl+S, Ctrl+Shift+S, Ctrl+Q), the file
// chooser, the question "Discard the changes to network.netsandbox?" (Save / Discard / Cancel)
// before the network on the canvas is replaced or the program quits with unsaved changes, and
// the messages of what could not be opened or saved. Main thread.
#pragma once

#include <string>

namespace Main_menu {
// The bar and whatever it has open, once per drawn frame, before World::draw_gui: the world's
// windows then open below the bar.
void draw();

// A request to quit (the menu, Ctrl+Q, the main window's close button): taken at once when there
// are no unsaved changes, asked about first otherwise.
void request_quit();
bool quit_confirmed(); // the frame loop may end

// Opens `file` at start. One that cannot be opened leaves the empty network, its message on
// standard error and in the window.
void open_at_start(const std::string& file);
} // namespace Main_menu
