/*
 * Runs ImGui frames without a window or renderer and lets a test look up what each frame
 * registered. During a frame the hooks report to on_item_add and then on_item_info, which build
 * m_pending; once Render is done, that list becomes m_items, which find and find_all search. Input
 * calls only queue events, so nothing reacts until a frame runs, and the gestures alternate events
 * with frames. Item pointers refer into these two lists and must not be kept across frames.
 */
#include "gui_harness.h"

#include "gui/imnodes.h"
#include "gui/implot.h"

//-----------------------------------------------------------------------------
// [SECTION] ImGui item hooks
//-----------------------------------------------------------------------------
// ImGui built with IMGUI_ENABLE_TEST_ENGINE calls these for every item it adds; the context's
// TestEngine pointer leads back to the Gui that owns it.

void ImGuiTestEngineHook_ItemAdd(ImGuiContext* ctx, ImGuiID id, const ImRect& bb, const ImGuiLastItemData*) {
    // TestEngine is null until the constructor ends and again during teardown, so items of a
    // context with no live Gui behind it are ignored.
    if (ctx->TestEngine) static_cast<Harness::Gui*>(ctx->TestEngine)->on_item_add(id, bb);
}

void ImGuiTestEngineHook_ItemInfo(ImGuiContext* ctx, ImGuiID id, const char* label, ImGuiItemStatusFlags) {
    if (ctx->TestEngine) static_cast<Harness::Gui*>(ctx->TestEngine)->on_item_info(id, label);
}

// An ImGui build with the test engine enabled refers to this function and the next, so both must
// be defined although the harness needs neither.
void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}

const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID) {
    return nullptr;
}

namespace Harness {

void begin_full_window(const char* name) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin(name);
}

//-----------------------------------------------------------------------------
// [SECTION] Context and frames
//-----------------------------------------------------------------------------

Gui::Gui(std::function<void()> body, ImVec2 display_size, float content_scale) : m_body(std::move(body)) {
    m_ctx = ImGui::CreateContext();
    // CreateContext puts back a context that was current before, so without this call a second Gui
    // would configure the first one's style and IO.
    ImGui::SetCurrentContext(m_ctx);
    m_nodes = ImNodes::CreateContext();
    m_plot = ImPlot::CreateContext();
    ImGui::StyleColorsLight();
    // ScaleAllSizes leaves fonts alone, hence the separate FontScaleDpi: at 2.0 a padding of 8
    // becomes 16 and text doubles too.
    if (content_scale != 1.0f) {
        ImGuiStyle& style = ImGui::GetStyle();
        style.ScaleAllSizes(content_scale);
        style.FontScaleDpi = content_scale;
    }

    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // tests never touch the working directory
    io.DisplaySize = display_size;
    // A fixed step ties ImGui's timing to the number of frames, not to wall time: 60 frames are
    // one second.
    io.DeltaTime = 1.0f / 60.0f;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // What the OpenGL 3 renderer reports on Mesa: large meshes and textures it manages itself.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset | ImGuiBackendFlags_RendererHasTextures;

    m_ctx->TestEngine = this;
    m_ctx->TestEngineHookItems = true;
}

Gui::~Gui() {
    ImGui::SetCurrentContext(m_ctx);
    ImPlot::DestroyContext(m_plot);
    ImNodes::DestroyContext(m_nodes);
    // The hooks cast this pointer back to a Gui, so it is cleared before the context goes.
    m_ctx->TestEngine = nullptr;
    ImGui::DestroyContext(m_ctx);
}

void Gui::frame() {
    run_frame(false);
}

std::string Gui::frame_text() {
    return run_frame(true);
}

std::string Gui::run_frame(bool log_text) {
    // Each library keeps its current context in a global, so all three are selected again every
    // frame; this lets several Guis take turns.
    ImGui::SetCurrentContext(m_ctx);
    ImNodes::SetCurrentContext(m_nodes);
    ImPlot::SetCurrentContext(m_plot);
    m_pending.clear();
    ImGui::NewFrame();
    if (log_text) ImGui::LogToBuffer();
    if (m_body) m_body();
    std::string text;
    if (log_text) {
        // The text is copied before LogFinish, which empties the buffer.
        text = m_ctx->LogBuffer.c_str();
        m_ctx->LogBuffer.clear();
        ImGui::LogFinish();
    }
    ImGui::Render();
    // No renderer serves texture requests here: take them as served, as a backend would.
    for (ImTextureData* tex : ImGui::GetPlatformIO().Textures) {
        // ImGui reads texture id 0 as no texture, so any nonzero id will do; nothing is drawn with
        // it.
        if (tex->Status == ImTextureStatus_WantCreate) tex->SetTexID((ImTextureID)1);
        if (tex->Status != ImTextureStatus_OK && tex->Status != ImTextureStatus_Destroyed)
            tex->SetStatus(tex->Status == ImTextureStatus_WantDestroy ? ImTextureStatus_Destroyed
                                                                      : ImTextureStatus_OK);
    }
    // Swapping only after Render means a search made from inside the body still sees the previous
    // complete frame.
    m_items.swap(m_pending);
    return text;
}

void Gui::frames(int count) {
    for (int i = 0; i < count; ++i) frame();
}

void Gui::on_item_add(ImGuiID id, const ImRect& bb) {
    ImGuiWindow* window = m_ctx->CurrentWindow;
    Item item;
    item.id = id;
    item.rect = bb;
    // The root window's name is stored, so an item inside a child window is found under the title
    // of the window around it.
    if (window) item.window = window->RootWindow ? window->RootWindow->Name : window->Name;
    m_pending.push_back(std::move(item));
}

// If an id was added twice, the later entry gets the label; an id not added in this frame is
// dropped.
void Gui::on_item_info(ImGuiID id, const char* label) {
    // ItemInfo follows the ItemAdd of the same item, so the match is almost always the last one.
    for (auto it = m_pending.rbegin(); it != m_pending.rend(); ++it)
        if (it->id == id) {
            it->label = label ? label : "";
            return;
        }
}

//-----------------------------------------------------------------------------
// [SECTION] Input
//-----------------------------------------------------------------------------

void Gui::mouse_move(ImVec2 pos) {
    m_mouse = pos;
    ImGui::SetCurrentContext(m_ctx);
    ImGui::GetIO().AddMousePosEvent(pos.x, pos.y);
}

void Gui::mouse_down(ImGuiMouseButton button) {
    ImGui::SetCurrentContext(m_ctx);
    ImGui::GetIO().AddMouseButtonEvent(button, true);
}

void Gui::mouse_up(ImGuiMouseButton button) {
    ImGui::SetCurrentContext(m_ctx);
    ImGui::GetIO().AddMouseButtonEvent(button, false);
}

void Gui::mouse_wheel(float dy, float dx) {
    ImGui::SetCurrentContext(m_ctx);
    // ImGui takes the horizontal amount first, the reverse of this function's order.
    ImGui::GetIO().AddMouseWheelEvent(dx, dy);
}

void Gui::key(ImGuiKey key, bool down) {
    ImGui::SetCurrentContext(m_ctx);
    ImGui::GetIO().AddKeyEvent(key, down);
}

void Gui::type(const char* utf8) {
    ImGui::SetCurrentContext(m_ctx);
    ImGui::GetIO().AddInputCharactersUTF8(utf8);
}

//-----------------------------------------------------------------------------
// [SECTION] Finding items
//-----------------------------------------------------------------------------

std::vector<const Item*> Gui::find_all(std::string_view label, std::string_view window) const {
    std::vector<const Item*> found;
    for (const Item& item : m_items)
        if (item.label == label && (window.empty() || item.window == window)) found.push_back(&item);
    return found;
}

const Item* Gui::find(std::string_view label, std::string_view window) const {
    // With duplicate labels the item submitted first wins; find_all gives access to the others.
    auto found = find_all(label, window);
    return found.empty() ? nullptr : found.front();
}

//-----------------------------------------------------------------------------
// [SECTION] Gestures
//-----------------------------------------------------------------------------
// One event a frame, as ImGui's input queue would trickle them anyway: hover first, so that the
// press lands on an item that was hovered in the frame before, as with a real mouse.

void Gui::click(ImVec2 pos, ImGuiMouseButton button) {
    // Three frames last 0.05 s, so two clicks in a row on one spot fall within ImGui's default
    // double-click time of 0.30 s.
    mouse_move(pos);
    frame();
    mouse_down(button);
    frame();
    mouse_up(button);
    frame();
}

std::string Gui::click_text(ImVec2 pos) {
    mouse_move(pos);
    frame();
    mouse_down();
    frame();
    mouse_up();
    // Repeats the steps of click, because only the release frame is to be logged.
    return frame_text();
}

bool Gui::click(std::string_view label, std::string_view window) {
    const Item* item = find(label, window);
    if (!item) return false;
    click(item->rect.GetCenter());
    return true;
}

void Gui::drag(ImVec2 from, ImVec2 to, ImGuiMouseButton button, int steps) {
    mouse_move(from);
    frame();
    mouse_down(button);
    frame();
    for (int i = 1; i <= steps; ++i) {
        // With 4 steps from x = 0 to 100 the mouse visits 25, 50, 75 and 100, so the release
        // happens exactly at the target. With 0 steps it never leaves the start.
        mouse_move(ImLerp(from, to, float(i) / float(steps)));
        frame();
    }
    mouse_up(button);
    frame();
}

void Gui::fill(const Item& field, const char* text) {
    // The rect is read before any frame runs, as field may belong to m_items.
    click(field.rect.GetCenter());
    key(ImGuiMod_Ctrl, true);
    key(ImGuiKey_A, true);
    frame();
    key(ImGuiKey_A, false);
    // Ctrl must be up before the text arrives, since ImGui's text fields ignore characters typed
    // while it is held.
    key(ImGuiMod_Ctrl, false);
    // An explicit delete lets an empty text clear the field. No Enter follows, so the field keeps
    // the focus.
    key(ImGuiKey_Backspace, true);
    frame();
    key(ImGuiKey_Backspace, false);
    type(text);
    frame();
}

bool Gui::type_into(std::string_view label, const char* text, std::string_view window) {
    const Item* item = find(label, window);
    if (!item) return false;
    const ImVec2 pos = item->rect.GetCenter();
    mouse_move(pos);
    frame();
    // Ctrl has to be down in the frame of the press, as that turns a slider or drag item into a
    // text field.
    key(ImGuiMod_Ctrl, true);
    frame();
    mouse_down();
    frame();
    mouse_up();
    frame();
    key(ImGuiMod_Ctrl, false);
    frame();
    // Select what the field holds, so the typed text replaces it.
    key(ImGuiMod_Ctrl, true);
    key(ImGuiKey_A, true);
    frame();
    key(ImGuiKey_A, false);
    key(ImGuiMod_Ctrl, false);
    frame();
    type(text);
    frame();
    // Enter commits the value. The result only says that the item was found, not that the text was
    // accepted.
    key(ImGuiKey_Enter, true);
    frame();
    key(ImGuiKey_Enter, false);
    frame();
    return true;
}

} // namespace Harness
