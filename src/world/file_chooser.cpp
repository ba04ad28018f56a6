// file_chooser.cpp: the chooser of network files.
//
// Index of this file:
// [SECTION] Folders and paths
// [SECTION] The chooser

#include "world/file_chooser.h"

#include "imgui.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

//-----------------------------------------------------------------------------
// [SECTION] Folders and paths
//-----------------------------------------------------------------------------

File_chooser::Listing File_chooser::list(const fs::path& folder) {
    Listing listing;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        listing.error = "Cannot read " + folder.string() + ": " + ec.message();
        return listing;
    }
    std::vector<Entry> folders, files;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        // Kept apart from ec, which ends the walk: an entry whose status cannot be read, such as a
        // dangling link, just counts as no folder and is judged by its extension.
        std::error_code status_ec;
        if (it->is_directory(status_ec)) // a link to a folder is one too
            folders.push_back({std::move(name), true});
        else if (it->path().extension() == extension)
            files.push_back({std::move(name), false});
    }
    // Compares bytes, so capitals come first: "Zoo" stands before "abc".
    const auto by_name = [](const Entry& a, const Entry& b) { return a.name < b.name; };
    std::sort(folders.begin(), folders.end(), by_name);
    std::sort(files.begin(), files.end(), by_name);
    if (folder.has_relative_path()) listing.entries.push_back({"..", true});
    listing.entries.insert(listing.entries.end(), folders.begin(), folders.end());
    listing.entries.insert(listing.entries.end(), files.begin(), files.end());
    return listing;
}

fs::path File_chooser::resolve(const fs::path& folder, std::string_view typed) {
    fs::path path;
    if (typed == "~" || typed.starts_with("~/")) {
        const char* home = std::getenv("HOME");
        // The min keeps substr() within the text: "~" has one character, and substr(2) on it would
        // throw. "~" leaves "", "~/nets" leaves "nets".
        path = fs::path(home ? home : "/") / fs::path(typed.substr(std::min<std::size_t>(typed.size(), 2)));
    } else {
        path = folder / fs::path(typed); // an absolute path replaces the folder
    }
    // Works on the text alone, without following links on disk. From "/srv/nets", ".." gives
    // "/srv/", which the next step cuts to "/srv"; "/" has no relative part and stays as it is.
    path = path.lexically_normal();
    // "a/b/" names the folder b: its name is the last part, not an empty one.
    if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
    return path;
}

fs::path File_chooser::with_extension(fs::path path) {
    // Appends rather than replaces, so a dot within the name survives: "v1.2" becomes
    // "v1.2.netsandbox".
    if (path.extension() != extension) path += extension;
    return path;
}

//-----------------------------------------------------------------------------
// [SECTION] The chooser
//-----------------------------------------------------------------------------

namespace {
constexpr float width_em = 40.0f;
constexpr int listed_lines = 14;

// Cuts the text to N - 1 characters and ends it with a null. The precision is passed because a
// string_view need not be null-terminated.
template<std::size_t N> void put(std::array<char, N>& field, std::string_view text) {
    std::snprintf(field.data(), field.size(), "%.*s", int(text.size()), text.data());
}
} // namespace

// The title is also the popup's ImGui id in draw(), so OpenPopup() and BeginPopupModal() have to
// get the same one.
const char* File_chooser::title(Mode mode) {
    return mode == Mode::open ? "Open Network" : "Save Network As";
}

const char* File_chooser::button(Mode mode) {
    return mode == Mode::open ? "Open" : "Save";
}

void File_chooser::show(Mode t_mode, std::string_view name) {
    mode = t_mode;
    // The popup itself is opened by the next draw(), which clears opening again; visible stays set
    // until the chooser closes.
    visible = opening = true;
    put(name_field, name);
    folder_refusal.clear();
    if (current.empty()) { // the first time: the working directory
        std::error_code ec;
        current = fs::current_path(ec);
        if (ec) current = "/";
    }
    go_to(current); // what the folder holds now
}

// Keeps current, its listing and the folder field in step. show() passes current itself, to read
// the same folder again.
void File_chooser::go_to(const fs::path& folder) {
    current = folder;
    listing = list(current);
    put(folder_field, current.string());
}

bool File_chooser::take_typed_name() {
    const std::string_view typed(name_field.data());
    // A name of blanks alone chooses nothing, and the chooser stays up. Blanks around a real name
    // are kept.
    if (typed.find_first_not_of(" \t") == std::string_view::npos) return false;
    fs::path path = resolve(current, typed);
    std::error_code ec;
    // Tested before the extension is added, so in Save too a typed "labs" that is a folder is
    // entered, not saved as labs.netsandbox.
    if (fs::is_directory(path, ec)) {
        go_to(path);
        // Left in place, "labs" would at the next Enter be looked up again, inside labs.
        name_field[0] = '\0';
        return false;
    }
    if (mode == Mode::save) {
        // The file as typed wins when it exists. If neither form exists, the typed path is still
        // chosen, and it is the caller's open that reports the failure.
        path = with_extension(path);
    } else if (!fs::exists(path, ec) && fs::exists(with_extension(path), ec)) {
        path = with_extension(path); // "lesson" opens lesson.netsandbox
    }
    chosen_path = path;
    // Moves current without the listing or the folder field, as the chooser closes now; the next
    // show() brings them in line through go_to().
    current = path.parent_path();
    return true;
}

void File_chooser::draw_entries() {
    const float height = ImGui::GetTextLineHeightWithSpacing() * float(listed_lines);
    if (!ImGui::BeginListBox("##entries", ImVec2(-1.0f, height))) return;
    if (!listing.error.empty())
        ImGui::TextColored(ImVec4(0.8f, 0.1f, 0.1f, 1.0f), "%s", listing.error.c_str());
    // Only noted during the loop: go_to() replaces listing, and with it the entries being walked
    // and the one entry refers to.
    fs::path enter;
    for (const Entry& entry : listing.entries) {
        const std::string shown = entry.folder ? entry.name + "/" : entry.name;
        // The highlight follows the name field, so typing a listed file's full name selects it as
        // a click does.
        const bool selected = !entry.folder && entry.name == name_field.data();
        if (!ImGui::Selectable(shown.c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick)) continue;
        if (entry.folder) {
            enter = resolve(current, entry.name);
        } else {
            put(name_field, entry.name);
            // The first click has filled the name field; the second only sets choose, which draw()
            // acts on after the name field and buttons.
            if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) choose = true;
        }
    }
    ImGui::EndListBox();
    if (!enter.empty()) go_to(enter); // after the walk over the entries
}

bool File_chooser::draw() {
    if (!visible) return false;
    const char* id = title(mode);
    if (opening) {
        ImGui::OpenPopup(id);
        opening = false;
    }
    const float font = ImGui::GetFontSize();
    // Its height fits what it shows, a refusal line too.
    ImGui::SetNextWindowSize(ImVec2(width_em * font, 0.0f), ImGuiCond_Always);
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // False when ImGui no longer has the popup open; visible follows, so that shown() does not go
    // on reporting a chooser that is gone.
    if (!ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_None)) {
        visible = false;
        return false;
    }
    const bool appearing = ImGui::IsWindowAppearing();
    // Cleared before the widgets: a double click, Enter in the name field or the button may each
    // set it, and it is read once, below them.
    choose = false;

    // A negative width ends the field that far from the right edge, which leaves room for its
    // label.
    ImGui::SetNextItemWidth(-ImGui::CalcTextSize("Folder").x - ImGui::GetStyle().ItemInnerSpacing.x);
    if (ImGui::InputText("Folder", folder_field.data(), folder_field.size(),
                         ImGuiInputTextFlags_EnterReturnsTrue)) {
        // A relative folder starts from the one shown. When it is refused, current and the listing
        // stay as they were.
        const fs::path typed = resolve(current, folder_field.data());
        std::error_code ec;
        folder_refusal.clear();
        if (fs::is_directory(typed, ec))
            go_to(typed);
        else
            folder_refusal = "No folder " + typed.string() + ": nothing changed";
    }
    if (!folder_refusal.empty())
        ImGui::TextColored(ImVec4(0.8f, 0.1f, 0.1f, 1.0f), "%s", folder_refusal.c_str());
    draw_entries();

    ImGui::SetNextItemWidth(-ImGui::CalcTextSize("Name").x - ImGui::GetStyle().ItemInnerSpacing.x);
    // Applies to the next widget, so it has to come just before the name field.
    if (appearing) ImGui::SetKeyboardFocusHere();
    if (ImGui::InputText("Name", name_field.data(), name_field.size(),
                         ImGuiInputTextFlags_EnterReturnsTrue)) {
        choose = true;
        ImGui::SetKeyboardFocusHere(-1); // a folder typed is entered: the field keeps the keyboard
    }
    if (ImGui::Button(button(mode))) choose = true;
    ImGui::SameLine();
    const bool cancel = ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGuiKey_Escape, false);

    // take_typed_name() may enter a folder, so it runs only when asked for. It then returns false,
    // and the popup stays open on the new folder.
    const bool chosen = choose && take_typed_name();
    if (chosen || cancel) {
        visible = false;
        // Acts on the popup being built, so it has to come before EndPopup().
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
    return chosen;
}
