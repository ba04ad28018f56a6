// gui_harness.h: Dear ImGui without a window, driven by simulated input.
//
// A Gui owns an ImGui context (with the node-editor and plot contexts the program uses), runs a
// body of GUI code once per frame and records every item ImGui registers, through ImGui's item
// hooks, so that tests can find items by label and click or drag them as a user would.
//
//   Harness::Gui gui([] { World::draw_gui(); });
//   gui.frame();
//   gui.click("Add Computer");
#pragma once

#include "imgui.h"
#include "imgui_internal.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct ImNodesContext;
struct ImPlotContext;

namespace Harness {

// One item as ImGui registered it in the last frame.
struct Item {
    ImGuiID id = 0;
    ImRect rect;
    std::string label;  // as given to the widget, "##" part included; empty for unlabelled items
    std::string window; // name of the root window the item was submitted in
};

// Begins a window that covers the whole display, so that an editor inside it has room.
// Pair with ImGui::End().
void begin_full_window(const char* name);

class Gui {
public:
    static constexpr ImVec2 default_display = ImVec2(1280, 720);

    // content_scale is applied as the program applies the display's: ScaleAllSizes and FontScaleDpi.
    explicit Gui(std::function<void()> body = {}, ImVec2 display_size = default_display,
                 float content_scale = 1.0f);
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    void set_body(std::function<void()> body) { m_body = std::move(body); }

    // Runs one frame (NewFrame, the body, Render). Items seen in it replace those of the last one.
    void frame();
    void frames(int count);
    // Runs one frame with ImGui's text log on and returns every text it rendered (titles, labels,
    // texts), line by line in submission order. Clipping is off for that frame.
    std::string frame_text();

    // Raw input, taken by the next frame.
    void mouse_move(ImVec2 pos);
    void mouse_down(ImGuiMouseButton button = ImGuiMouseButton_Left);
    void mouse_up(ImGuiMouseButton button = ImGuiMouseButton_Left);
    void mouse_wheel(float dy, float dx = 0.0f);
    void key(ImGuiKey key, bool down);
    void type(const char* utf8);
    ImVec2 mouse_pos() const { return m_mouse; }

    // Items of the last frame. `window` narrows the search to one root window when not empty.
    const Item* find(std::string_view label, std::string_view window = {}) const;
    std::vector<const Item*> find_all(std::string_view label, std::string_view window = {}) const;
    const std::vector<Item>& items() const { return m_items; }

    // Gestures; each runs as many frames as a real click or drag takes (move, press, release).
    void click(ImVec2 pos, ImGuiMouseButton button = ImGuiMouseButton_Left);
    bool click(std::string_view label, std::string_view window = {}); // false when no such item
    // A left click that returns the text of its release frame: the frame in which a button acts,
    // so the text shows what the press added at once.
    std::string click_text(ImVec2 pos);
    void drag(ImVec2 from, ImVec2 to, ImGuiMouseButton button = ImGuiMouseButton_Left, int steps = 4);
    // A click into a text field, all it holds selected and deleted, then `text` typed.
    void fill(const Item& field, const char* text);
    // Ctrl+click on a slider or drag item, then type `text` and Enter.
    bool type_into(std::string_view label, const char* text, std::string_view window = {});

    ImGuiContext* context() const { return m_ctx; }

    // Called by ImGui's item hooks.
    void on_item_add(ImGuiID id, const ImRect& bb);
    void on_item_info(ImGuiID id, const char* label);

private:
    std::string run_frame(bool log_text);

    std::function<void()> m_body;
    ImGuiContext* m_ctx = nullptr;
    ImNodesContext* m_nodes = nullptr;
    ImPlotContext* m_plot = nullptr;
    ImVec2 m_mouse = ImVec2(-1, -1);
    std::vector<Item> m_items;   // the last complete frame
    std::vector<Item> m_pending; // the frame being built
};

} // namespace Harness
