// file_chooser.h: the program's own chooser of network files, for Open and Save As: a folder's
// sub-folders and .netsandbox files, a folder field and a name field, into either of which any
// path may be typed. Needs nothing outside the program. Main thread, inside a GUI frame.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class File_chooser {
public:
    static constexpr std::string_view extension = ".netsandbox";
    static constexpr std::size_t field_bytes = 4096; // a path as long as Linux takes one

    enum class Mode { open, save };

    struct Entry {
        std::string name;
        bool folder = false;
    };
    // A folder's entries: ".." first (but at the root), then its sub-folders, then its .netsandbox
    // files, each group sorted by name; hidden entries left out. A folder that cannot be read
    // gives its message ("Cannot read /root: Permission denied") and no entries.
    struct Listing {
        std::vector<Entry> entries;
        std::string error;
    };
    static Listing list(const std::filesystem::path& folder);

    // Where a typed path leads from `folder`: an absolute path as it is, "~" and "~/..." from the
    // home folder, anything else relative to `folder`; made lexically normal ("a/../b" is "b").
    static std::filesystem::path resolve(const std::filesystem::path& folder, std::string_view typed);
    // The file Save writes for a typed name: the name with .netsandbox added when it has another
    // extension or none.
    static std::filesystem::path with_extension(std::filesystem::path path);

    // Shows the chooser from the next draw on, in the last folder it showed (kept for the run;
    // the working directory the first time), with `name` in the name field.
    void show(Mode mode, std::string_view name = {});
    bool shown() const { return visible; }
    // Draws the chooser while it is shown. True in the frame in which the user chose a file:
    // chosen() is its path (for Save, with .netsandbox added), and the chooser closes.
    bool draw();
    const std::filesystem::path& chosen() const { return chosen_path; }
    const std::filesystem::path& folder() const { return current; }

    // The title, the button that chooses, as drawn.
    static const char* title(Mode mode);
    static const char* button(Mode mode);

private:
    void go_to(const std::filesystem::path& folder);
    bool take_typed_name(); // true when it chose a file; a folder is entered instead
    void draw_entries();

    Mode mode = Mode::open;
    bool visible = false;
    bool opening = false; // the popup is to be opened in the next draw
    std::filesystem::path current, chosen_path;
    Listing listing;
    std::array<char, field_bytes> folder_field{}, name_field{};
    std::string folder_refusal; // why the folder typed last was not entered
    bool choose = false;        // set by a double click on a file while the entries are drawn
};
