// The main menu bar: its items and shortcuts, the unsaved-changes question and its three answers,
// opening and saving through the chooser, examples, and the world's windows below the bar,
// headless.
#include "file/examples.h"
#include "world/document.h"
#include "world/main_menu.h"
#include "world/window_layout.h"
#include "world/world.h"
#include "world/world_internal.h"

#include "gui_harness.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {
// Drives the menu bar, the document, the chooser and the world together, by clicks and key chords,
// as a user would. Requests to start anew, open or quit are rows of a table, and each runs through
// the same four tests: nothing unsaved, Cancel, Discard and Save. The tests after them follow
// single paths through saving, replacing, failed opening and examples, and the last compares
// window positions with and without the bar. The helpers end with two frames, so that a window
// asked for in one frame is up before the next check.
constexpr const char* question = "Unsaved changes";
constexpr const char* open_chooser = "Open Network";
constexpr const char* save_chooser = "Save Network As";

// Begun in the last frame under this title: the questions share one window (""), as
// do the chooser's two modes.
bool shown(const char* window_name) {
    const ImGuiWindow* window = ImGui::FindWindowByName(window_name);
    // Where several titles share one window, its current name tells which of them was begun last.
    // The string_view makes this a comparison of characters, not of pointers.
    return window && window->Active && std::string_view(window->Name) == window_name;
}

struct Menu : testing::Test {
    // Declared before the GUI, so the directory is entered before anything is drawn and left only
    // after the GUI is gone.
    Harness::Scratch_dir dir{Harness::Scratch_dir::enter}; // the chooser starts in the working directory
    Harness::Gui gui{[] {
        Main_menu::draw();
        World::draw_gui();
    }};

    // Items can be found and clicked only once they have been drawn.
    void SetUp() override { gui.frames(2); }

    // The items of the menu exist only while it is open, so File is clicked first.
    void menu(const char* item) {
        ASSERT_TRUE(gui.click("File")) << "no File menu";
        ASSERT_TRUE(gui.click(item)) << "no menu item " << item;
        gui.frames(2);
    }
    void shortcut(ImGuiKeyChord chord) {
        // Splits the chord: Ctrl+Shift+S with its modifier bits masked off leaves S, and the two
        // tests below press Ctrl and Shift. Other modifiers in a chord are ignored.
        const ImGuiKey key = ImGuiKey(chord & ~ImGuiMod_Mask_);
        if (chord & ImGuiMod_Ctrl) gui.key(ImGuiMod_Ctrl, true);
        if (chord & ImGuiMod_Shift) gui.key(ImGuiMod_Shift, true);
        // The modifiers are already down here, so the key arrives as part of the chord and not as
        // a plain letter.
        gui.key(key, true);
        gui.frame();
        gui.key(key, false);
        // Released whether pressed or not, which does nothing to a key that is up. One left down
        // would turn the text typed next into shortcuts.
        gui.key(ImGuiMod_Shift, false);
        gui.key(ImGuiMod_Ctrl, false);
        gui.frames(2);
    }
    void answer(const char* button) {
        ASSERT_TRUE(shown(question));
        // Looked up in the question's window only, since the chooser has buttons named Save and
        // Cancel too.
        ASSERT_TRUE(gui.click(button, question)) << button;
        gui.frames(2);
    }
    // Gives a test its unsaved change, and fails here if the click did not count as one, rather
    // than later at a question that never came.
    void add_computer() {
        ASSERT_TRUE(gui.click("Add Computer"));
        ASSERT_TRUE(Document::unsaved());
    }
    // Types `name` into the chooser's name field and presses Return.
    void choose(const char* name) {
        const Harness::Item* field = gui.find("Name");
        ASSERT_TRUE(field);
        gui.fill(*field, name);
        gui.key(ImGuiKey_Enter, true);
        gui.frame();
        gui.key(ImGuiKey_Enter, false);
        gui.frames(2);
    }
    // The first thing added to an empty world gets id 1, so this tells a world with the test's
    // computer from an emptied one. It does not look at what kind of node it is.
    bool has_computer() const { return World::Internal::entry_at(1) == World::Internal::Entry::node; }
};

//-----------------------------------------------------------------------------
// The question
//-----------------------------------------------------------------------------

// What each request does once it may go ahead, whether asked first or not.
struct Request {
    const char* what;
    std::function<void(Menu&)> ask;
    // Reads the state the request leaves behind: the world emptied, the chooser shown or quitting
    // confirmed.
    std::function<bool(Menu&)> went_ahead;
};
// Seven rows: New, Open and Quit, each by menu and by shortcut, and quitting by the close button.
const Request requests[] = {
    {"File → New", [](Menu& t) { t.menu("New"); }, [](Menu& t) { return !t.has_computer(); }},
    {"Ctrl+N", [](Menu& t) { t.shortcut(ImGuiMod_Ctrl | ImGuiKey_N); },
     [](Menu& t) { return !t.has_computer(); }},
    {"File → Open...", [](Menu& t) { t.menu("Open..."); }, [](Menu&) { return shown(open_chooser); }},
    {"Ctrl+O", [](Menu& t) { t.shortcut(ImGuiMod_Ctrl | ImGuiKey_O); },
     [](Menu&) { return shown(open_chooser); }},
    {"File → Quit", [](Menu& t) { t.menu("Quit"); }, [](Menu&) { return Main_menu::quit_confirmed(); }},
    {"Ctrl+Q", [](Menu& t) { t.shortcut(ImGuiMod_Ctrl | ImGuiKey_Q); },
     [](Menu&) { return Main_menu::quit_confirmed(); }},
    {"the close button",
     [](Menu& t) {
         // A headless run has no window to close, so the request is made directly; the frames let
         // the question appear or the quit be confirmed.
         Main_menu::request_quit();
         t.gui.frames(2);
     },
     [](Menu&) { return Main_menu::quit_confirmed(); }},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Request.
// Without it a failing test would print the parameter as raw bytes.
void PrintTo(const Request& r, std::ostream* os) {
    *os << r.what;
}

// Each TEST_P below runs once for each request, on a fresh fixture: four tests by seven rows make
// 28.
class Asked : public Menu, public testing::WithParamInterface<Request> {};

TEST_P(Asked, NeverWithoutUnsavedChanges) {
    const Request& r = GetParam();
    r.ask(*this);
    EXPECT_FALSE(shown(question)) << r.what;
    EXPECT_TRUE(r.went_ahead(*this)) << r.what;
}

TEST_P(Asked, CancelKeepsEverythingAsItWas) {
    const Request& r = GetParam();
    add_computer();
    r.ask(*this);
    ASSERT_TRUE(shown(question)) << r.what;
    // "Untitled" because the document has no file yet.
    EXPECT_NE(gui.frame_text().find("Discard the changes to Untitled?"), std::string::npos);
    answer("Cancel");
    EXPECT_FALSE(shown(question));
    // Cancelling must also drop the request itself; a quit left confirmed would show here.
    EXPECT_FALSE(r.went_ahead(*this)) << r.what;
    EXPECT_TRUE(has_computer());
    EXPECT_TRUE(Document::unsaved());
}

TEST_P(Asked, DiscardGoesAhead) {
    const Request& r = GetParam();
    add_computer();
    r.ask(*this);
    answer("Discard");
    EXPECT_TRUE(r.went_ahead(*this)) << r.what;
    EXPECT_FALSE(shown(question));
}

// Save asks for a name (the network has none yet), saves, then goes ahead.
TEST_P(Asked, SaveSavesThenGoesAhead) {
    const Request& r = GetParam();
    add_computer();
    r.ask(*this);
    answer("Save");
    ASSERT_TRUE(shown(save_chooser));
    choose("kept");
    std::stringstream saved;
    // A file that could not be opened gives an empty string, and the check below then fails.
    // Finding the computer also proves the order for New: saved after the world was emptied, the
    // file would lack it.
    saved << std::ifstream(dir.path() / "kept.netsandbox").rdbuf();
    EXPECT_NE(saved.str().find("\"kind\": \"computer\""), std::string::npos) << saved.str();
    EXPECT_TRUE(r.went_ahead(*this)) << r.what;
}

INSTANTIATE_TEST_SUITE_P(Requests, Asked, testing::ValuesIn(requests),
                         [](const testing::TestParamInfo<Request>& info) {
                             // GoogleTest takes only letters, digits and underscores in test
                             // names, so the rest is dropped: "Ctrl+N" becomes CtrlN and "File →
                             // Open..." becomes FileOpen. The rows must stay distinct after that.
                             std::string name;
                             // The arrow is several bytes in UTF-8, which may be negative as char;
                             // isalnum() is undefined for such values, hence the cast.
                             for (const char c : std::string_view(info.param.what))
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

TEST_F(Menu, ASaveAsCancelledForTheQuestionCallsOffWhatItWasFor) {
    add_computer();
    shortcut(ImGuiMod_Ctrl | ImGuiKey_N);
    answer("Save");
    // This cancels the chooser, not the question, which has already been answered with Save. The
    // New waiting behind it has to be dropped as well.
    ASSERT_TRUE(gui.click("Cancel", save_chooser));
    gui.frames(2);
    EXPECT_TRUE(has_computer());
    EXPECT_TRUE(Document::unsaved());
    // A later request starts afresh: the earlier answer must not count for it.
    menu("Quit");
    EXPECT_TRUE(shown(question)) << "still asked";
    EXPECT_FALSE(Main_menu::quit_confirmed());
}

//-----------------------------------------------------------------------------
// Saving and opening
//-----------------------------------------------------------------------------

TEST_F(Menu, SaveAsThenSaveWritesTheFileAndTheTitleFollows) {
    add_computer();
    shortcut(ImGuiMod_Ctrl | ImGuiMod_Shift | ImGuiKey_S);
    ASSERT_TRUE(shown(save_chooser));
    choose("lesson");
    const fs::path file = dir.path() / "lesson.netsandbox";
    ASSERT_TRUE(fs::exists(file));
    // The title comes from the file name alone, without its folder.
    EXPECT_EQ(Document::window_title("P"), "lesson.netsandbox - P");

    ASSERT_TRUE(gui.click("Add Computer"));
    EXPECT_EQ(Document::window_title("P"), "lesson.netsandbox* - P");
    shortcut(ImGuiMod_Ctrl | ImGuiKey_S);
    EXPECT_FALSE(shown(save_chooser)) << "a file of its own: Save asks nothing";
    EXPECT_EQ(Document::window_title("P"), "lesson.netsandbox - P");

    shortcut(ImGuiMod_Ctrl | ImGuiKey_N);
    // The world must be empty here, or finding a computer after the opening would prove nothing.
    EXPECT_FALSE(has_computer());
    shortcut(ImGuiMod_Ctrl | ImGuiKey_O);
    choose("lesson.netsandbox");
    EXPECT_TRUE(has_computer());
    EXPECT_EQ(Document::path(), file.string());
    EXPECT_FALSE(Document::unsaved());
}

TEST_F(Menu, SaveAsOverAnotherFileAsksToReplaceIt) {
    // The text is no network on purpose: it shows below whether the file was left alone.
    std::ofstream(dir.file("old.netsandbox")) << "kept\n";
    add_computer();
    shortcut(ImGuiMod_Ctrl | ImGuiMod_Shift | ImGuiKey_S);
    // The extension is added before the check for an existing file; "old" by itself does not
    // exist.
    choose("old");
    ASSERT_TRUE(shown("File exists"));
    EXPECT_NE(gui.frame_text().find("old.netsandbox already exists. Replace it?"), std::string::npos);
    ASSERT_TRUE(gui.click("Cancel", "File exists"));
    gui.frames(2);
    std::string text;
    std::getline(std::ifstream(dir.file("old.netsandbox")), text);
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(Document::unsaved());

    shortcut(ImGuiMod_Ctrl | ImGuiMod_Shift | ImGuiKey_S);
    choose("old");
    ASSERT_TRUE(gui.click("Replace", "File exists"));
    gui.frames(2);
    // Replacing counts as a full save: the changes are no longer unsaved and the document takes
    // over the file's path.
    EXPECT_FALSE(Document::unsaved());
    EXPECT_EQ(Document::path(), dir.file("old.netsandbox"));
}

TEST_F(Menu, AFileThatCannotBeOpenedSaysWhyAndChangesNothing) {
    std::ofstream(dir.file("broken.netsandbox")) << "{ not json\n";
    add_computer();
    shortcut(ImGuiMod_Ctrl | ImGuiKey_S); // saved as network.netsandbox
    choose("network");
    // With nothing unsaved, Ctrl+O goes straight to the chooser. The path saved above is also what
    // the failed opening must leave in place.
    ASSERT_FALSE(Document::unsaved());
    shortcut(ImGuiMod_Ctrl | ImGuiKey_O);
    choose("broken.netsandbox");
    ASSERT_TRUE(shown("Cannot open"));
    EXPECT_NE(gui.frame_text().find("broken.netsandbox"), std::string::npos) << "the message names the file";
    ASSERT_TRUE(gui.click("OK", "Cannot open"));
    gui.frames(2);
    EXPECT_FALSE(shown("Cannot open"));
    EXPECT_TRUE(has_computer());
    EXPECT_EQ(Document::path(), dir.file("network.netsandbox"));
}

TEST_F(Menu, AFileGivenAtStartIsOpenedOrItsMessageShown) {
    add_computer();
    shortcut(ImGuiMod_Ctrl | ImGuiKey_S);
    choose("start");
    shortcut(ImGuiMod_Ctrl | ImGuiKey_N);
    // The computer found after the opening must come from the file, not from the world it was
    // saved from.
    ASSERT_FALSE(has_computer());

    Main_menu::open_at_start(dir.file("start.netsandbox"));
    gui.frames(2);
    EXPECT_TRUE(has_computer());
    EXPECT_EQ(Document::name(), "start.netsandbox");

    shortcut(ImGuiMod_Ctrl | ImGuiKey_N);
    // The message goes to stderr as well as to a window, so it is captured and the two are
    // compared.
    testing::internal::CaptureStderr();
    Main_menu::open_at_start(dir.file("missing.netsandbox"));
    const std::string err = testing::internal::GetCapturedStderr();
    gui.frames(2);
    EXPECT_NE(err.find("missing.netsandbox"), std::string::npos) << err;
    EXPECT_TRUE(shown("Cannot open"));
    // Leaves out the last character, the line end that the window's text does not have: "text\n"
    // is searched for as "text".
    EXPECT_NE(gui.frame_text().find(err.substr(0, err.size() - 1)), std::string::npos) << "the same message";
    EXPECT_FALSE(has_computer());
    // The failed opening leaves a new document, so the title is the program's name alone, without
    // the missing file.
    EXPECT_EQ(Document::window_title("P"), "P");
}

//-----------------------------------------------------------------------------
// Examples
//-----------------------------------------------------------------------------

TEST_F(Menu, AnExampleOpensAsACopyThatSaveAsksANameFor) {
    const std::vector<Examples::Example> examples = Examples::list();
    ASSERT_FALSE(examples.empty()) << "no examples beside the program";
    ASSERT_TRUE(gui.click("File"));
    ASSERT_TRUE(gui.click("Open Example"));
    gui.frames(2);
    const std::string text = gui.frame_text();
    for (const Examples::Example& e : examples) {
        EXPECT_NE(text.find(e.title), std::string::npos) << e.title;
        EXPECT_NE(text.find(e.description), std::string::npos) << e.description;
    }
    ASSERT_TRUE(gui.click(examples.front().title));
    gui.frames(2);
    // An id has been given out, so the example did put something into the world.
    EXPECT_TRUE(World::Internal::last_id() > 0);
    EXPECT_EQ(Document::path(), "");
    EXPECT_EQ(Document::name(), examples.front().path.filename().string());
    EXPECT_FALSE(Document::unsaved());

    // Nothing is unsaved, yet Save still asks: the copy has a name to propose but no path to write
    // to.
    shortcut(ImGuiMod_Ctrl | ImGuiKey_S);
    ASSERT_TRUE(shown(save_chooser));
    const Harness::Item* field = gui.find("Name");
    ASSERT_TRUE(field);
    choose(
        examples.front().path.filename().c_str()); // saved into the working directory, not over the example
    EXPECT_EQ(Document::path(), (dir.path() / examples.front().path.filename()).string());
    EXPECT_TRUE(fs::exists(examples.front().path));
}

//-----------------------------------------------------------------------------
// The bar and the world's windows
//-----------------------------------------------------------------------------

// Each window opens as far below the bar as it stood below the top without one, its contents in
// the same places relative to it; the windows that reached the bottom give up the bar's height.
TEST(Bar, TheWorldsWindowsOpenBelowIt) {
    // Holds copies of the rectangles, since the windows themselves go when the first GUI ends.
    std::map<std::string, ImRect> without;
    {
        // The inner scope ends this GUI before the second is made, so the windows there are placed
        // anew and not where these stood.
        Harness::Gui gui([] { World::draw_gui(); });
        gui.frames(2);
        for (const Window_layout::Window w :
             {Window_layout::Window::add_nodes, Window_layout::Window::world_view,
              Window_layout::Window::inspect_node}) {
            const ImGuiWindow* window = ImGui::FindWindowByName(Window_layout::title(w));
            // SizeFull is the size of the window when not collapsed.
            without[window->Name] = ImRect(window->Pos, window->Pos + window->SizeFull);
        }
    }
    Harness::Gui gui([] {
        // Drawn before the world, so that the bar has taken its strip when the windows are first
        // placed.
        Main_menu::draw();
        World::draw_gui();
    });
    gui.frame(); // the first frame: the windows take their first places in it
    const float bar = ImGui::GetFrameHeight();
    const ImGuiWindow* menu_bar = ImGui::FindWindowByName("##MainMenuBar");
    ASSERT_TRUE(menu_bar);
    EXPECT_EQ(menu_bar->Size.y, bar);
    for (const auto& [name, before] : without) {
        const ImGuiWindow* window = ImGui::FindWindowByName(name.c_str());
        EXPECT_EQ(window->Pos.x, before.Min.x) << name;
        EXPECT_EQ(window->Pos.y, before.Min.y + bar) << name;
        // With a bar of 20, a window from y = 10 to 110 must stand from 30 to 130. World View
        // keeps its bottom instead: from 0 to 700 it becomes 20 to 700, 20 shorter.
        const float bottom = name == "World View" ? before.Max.y : before.Max.y + bar;
        EXPECT_EQ(window->Pos.y + window->SizeFull.y, bottom) << name;
    }
}
} // namespace
