// main_menu.cpp: the main menu bar, the questions it asks and what it does with files.
//
// Index of this file:
// [SECTION] State
// [SECTION] Actions
// [SECTION] Questions and messages
// [SECTION] The bar and its shortcuts

#include "world/main_menu.h"

#include "file/examples.h"
#include "file/network_file.h"
#include "world/document.h"
#include "world/file_chooser.h"
#include "world/world.h"

#include "imgui.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <vector>

//-----------------------------------------------------------------------------
// [SECTION] State
//-----------------------------------------------------------------------------

namespace {
// What replaces the network on the canvas, or ends the program: asked about first when there are
// unsaved changes.
enum class Action { none, new_network, open, open_example, quit };

enum class Popup { none, discard, replace, message };

struct State {
    File_chooser chooser;
    bool choosing_to_save = false; // the chooser is up for Save As, not for Open
    Action pending = Action::none; // waits for the question's answer, or for the save it asked for
    std::size_t example = 0;       // the example Action::open_example opens
    std::vector<Examples::Example> examples;
    bool examples_listed = false;

    Popup popup = Popup::none;
    bool popup_opening = false; // ImGui opens it in the next draw
    std::string replace_path;   // the file Save As would replace
    std::string message_title;  // "Cannot open", ...
    std::string message;        // what could not be opened or saved, and why
    bool quit = false;
};
State state;

const std::vector<Examples::Example>& examples() {
    if (!state.examples_listed) {
        state.examples = Examples::list();
        state.examples_listed = true;
    }
    return state.examples;
}

void show_popup(Popup popup) {
    state.popup = popup;
    state.popup_opening = true;
}

void show_message(const char* title, std::string message) {
    state.message_title = title;
    state.message = std::move(message);
    show_popup(Popup::message);
}
} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Actions
//-----------------------------------------------------------------------------

namespace {
void go(Action action);

// Where Save As proposes to save: the file's own name, an example's file name, or a new one.
std::string proposed_name() {
    const std::string name = Document::name();
    return name == Document::untitled ? "network.netsandbox" : name;
}

// The network of `file` on the canvas, all of it in view; or its message, the world unchanged.
bool open_network(const std::filesystem::path& file) {
    if (const Network_file::Outcome outcome = Network_file::open(file); !outcome) {
        show_message("Cannot open", outcome.error);
        return false;
    }
    World::show_all_nodes();
    return true;
}

void open_file(const std::string& file) {
    if (open_network(file)) Document::opened(file);
}

// Then goes on with what the save was asked for.
void save_to(const std::string& file) {
    if (const Network_file::Outcome outcome = Network_file::save(file); !outcome) {
        state.pending = Action::none;
        show_message("Cannot save", outcome.error);
        return;
    }
    Document::saved(file);
    const Action then = state.pending;
    state.pending = Action::none;
    go(then);
}

void save_as() {
    state.choosing_to_save = true;
    state.chooser.show(File_chooser::Mode::save, proposed_name());
}

void save() {
    if (Document::path().empty())
        save_as();
    else
        save_to(Document::path());
}

void go(Action action) {
    switch (action) {
    case Action::none:
        break;
    case Action::new_network:
        Network_file::new_world();
        Document::started_new();
        break;
    case Action::open:
        state.choosing_to_save = false;
        state.chooser.show(File_chooser::Mode::open);
        break;
    case Action::open_example: {
        const Examples::Example& example = examples().at(state.example);
        if (open_network(example.path)) Document::opened_copy(example.path.filename().string());
        break;
    }
    case Action::quit:
        state.quit = true;
        break;
    }
}

// Asks first when there are unsaved changes.
void request(Action action) {
    if (!Document::unsaved()) {
        go(action);
        return;
    }
    state.pending = action;
    show_popup(Popup::discard);
}

void take_chosen_file() {
    const std::string file = state.chooser.chosen().string();
    if (!state.choosing_to_save) {
        open_file(file);
        return;
    }
    std::error_code ec;
    if (std::filesystem::exists(file, ec) && file != Document::path()) {
        state.replace_path = file;
        show_popup(Popup::replace);
        return;
    }
    save_to(file);
}
} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Questions and messages
//-----------------------------------------------------------------------------

namespace {
constexpr float text_width_em = 30.0f;

// A modal popup with its text and a row of buttons; the index of the button pressed, or -1.
// Escape presses the last one.
template<std::size_t N> int ask(const char* title, const std::string& text, const char* const (&buttons)[N]) {
    if (state.popup_opening) {
        ImGui::OpenPopup(title);
        state.popup_opening = false;
    }
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return -1;
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * text_width_em);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopTextWrapPos();
    int pressed = -1;
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) ImGui::SameLine();
        if (i == 0 && ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
        if (ImGui::Button(buttons[i])) pressed = int(i);
    }
    if (ImGui::IsKeyPressed(ImGuiKey_Escape, false)) pressed = int(N) - 1;
    if (pressed >= 0) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return pressed;
}

void draw_popup() {
    switch (state.popup) {
    case Popup::none:
        return;
    case Popup::discard: {
        static constexpr const char* buttons[] = {"Save", "Discard", "Cancel"};
        const int answer =
            ask("Unsaved changes", "Discard the changes to " + Document::name() + "?", buttons);
        if (answer < 0) return;
        state.popup = Popup::none;
        if (answer == 0) {
            save(); // goes on with the pending action once saved
        } else if (answer == 1) {
            const Action then = state.pending;
            state.pending = Action::none;
            go(then);
        } else {
            state.pending = Action::none;
        }
        return;
    }
    case Popup::replace: {
        static constexpr const char* buttons[] = {"Replace", "Cancel"};
        const std::string name = std::filesystem::path(state.replace_path).filename().string();
        const int answer = ask("File exists", name + " already exists. Replace it?", buttons);
        if (answer < 0) return;
        state.popup = Popup::none;
        if (answer == 0)
            save_to(state.replace_path);
        else
            state.pending = Action::none;
        return;
    }
    case Popup::message: {
        static constexpr const char* buttons[] = {"OK"};
        if (ask(state.message_title.c_str(), state.message, buttons) >= 0) state.popup = Popup::none;
        return;
    }
    }
}
} // namespace

//-----------------------------------------------------------------------------
// [SECTION] The bar and its shortcuts
//-----------------------------------------------------------------------------

namespace {
void draw_examples() {
    if (!ImGui::BeginMenu("Open Example")) return;
    if (examples().empty()) ImGui::TextDisabled("No examples installed");
    for (std::size_t i = 0; i < examples().size(); ++i) {
        const Examples::Example& example = examples()[i];
        ImGui::PushID(int(i));
        if (ImGui::MenuItem(example.title.c_str())) {
            state.example = i;
            request(Action::open_example);
        }
        ImGui::Indent();
        ImGui::TextDisabled("%s", example.description.c_str());
        ImGui::Unindent();
        ImGui::PopID();
    }
    ImGui::EndMenu();
}

void draw_bar() {
    if (!ImGui::BeginMainMenuBar()) return;
    if (ImGui::BeginMenu("File")) {
        if (ImGui::MenuItem("New", "Ctrl+N")) request(Action::new_network);
        if (ImGui::MenuItem("Open...", "Ctrl+O")) request(Action::open);
        draw_examples();
        ImGui::Separator();
        if (ImGui::MenuItem("Save", "Ctrl+S")) save();
        if (ImGui::MenuItem("Save As...", "Ctrl+Shift+S")) save_as();
        ImGui::Separator();
        if (ImGui::MenuItem("Quit", "Ctrl+Q")) request(Action::quit);
        ImGui::EndMenu();
    }
    ImGui::EndMainMenuBar();
}

// Wherever the keyboard is, but not while a question or the chooser waits for an answer.
void take_shortcuts() {
    if (state.popup != Popup::none || state.chooser.shown()) return;
    constexpr ImGuiInputFlags global = ImGuiInputFlags_RouteGlobal;
    if (ImGui::Shortcut(ImGuiMod_Ctrl | ImGuiKey_N, global)) request(Action::new_network);
    if (ImGui::Shortcut(ImGuiMod_Ctrl | ImGuiKey_O, global)) request(Action::open);
    if (ImGui::Shortcut(ImGuiMod_Ctrl | ImGuiKey_S, global)) save();
    if (ImGui::Shortcut(ImGuiMod_Ctrl | ImGuiMod_Shift | ImGuiKey_S, global)) save_as();
    if (ImGui::Shortcut(ImGuiMod_Ctrl | ImGuiKey_Q, global)) request(Action::quit);
}
} // namespace

void Main_menu::draw() {
    draw_bar();
    take_shortcuts();
    if (state.chooser.draw()) take_chosen_file();
    // A Save As for the question, cancelled: what it was for is called off too.
    if (state.choosing_to_save && !state.chooser.shown() && state.popup == Popup::none)
        state.pending = Action::none;
    draw_popup();
}

void Main_menu::request_quit() {
    request(Action::quit);
}

bool Main_menu::quit_confirmed() {
    return state.quit;
}

void Main_menu::open_at_start(const std::string& file) {
    open_file(file);
    if (state.popup == Popup::message) std::cerr << state.message << std::endl;
}
