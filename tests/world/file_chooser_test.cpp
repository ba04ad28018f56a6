// The file chooser: what a folder lists, where typed paths lead, and choosing with the mouse and
// the keyboard, headless.
#include "world/file_chooser.h"

#include "gui_harness.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Tests File_chooser on a real scratch folder, first through its listing and path functions, then
// as a window driven by simulated mouse and keys. Listings are flattened to strings, folders with
// a trailing slash, so that one comparison covers order, kind and name. In the window tests show()
// opens the chooser and types the scratch folder into it, later steps click or type, and the draw
// callback sets `chosen` once draw() returns true. It stays set, so a test that chooses twice
// resets it in between.
std::vector<std::string> names(const File_chooser::Listing& listing) {
    std::vector<std::string> out;
    for (const File_chooser::Entry& e : listing.entries) out.push_back(e.folder ? e.name + "/" : e.name);
    return out;
}

// ImGui keeps its record of a window that is no longer drawn, so finding it is not enough; one
// never begun gives null.
bool window_shown(const char* name) {
    const ImGuiWindow* window = ImGui::FindWindowByName(name);
    return window && window->Active; // begun in the last frame
}

// The temporary stream is closed at the end of the statement, so the file is complete on disk
// before anything lists it.
void touch(const fs::path& file) {
    std::ofstream(file) << "{}\n";
}

// lessons/ and b-old/ folders, a link to one, hidden entries, networks and other files.
struct Folder : testing::Test {
    Harness::Scratch_dir dir;
    void SetUp() override {
        fs::create_directory(dir.path() / "lessons");
        fs::create_directory(dir.path() / "b-old");
        fs::create_directory(dir.path() / ".cache");
        // Must be listed as a folder under its own name, not its target's.
        fs::create_directory_symlink(dir.path() / "lessons", dir.path() / "linked");
        // Not created in sorted order, so the order of a listing must come from sorting.
        // "netsandbox" is a name without a dot and so has no extension.
        for (const char* file : {"two.netsandbox", "a.netsandbox", ".hidden.netsandbox", "notes.txt",
                                 "netsandbox", "capture.pcapng"})
            touch(dir.path() / file);
        touch(dir.path() / "lessons" / "first.netsandbox");
    }
};

TEST_F(Folder, ListsFoldersThenNetworksEachByName) {
    // Of the folder's ten entries five are listed, after the parent: .cache and .hidden.netsandbox
    // drop out for their leading dot, notes.txt, netsandbox and capture.pcapng for their
    // extension.
    EXPECT_EQ(
        names(File_chooser::list(dir.path())),
        (std::vector<std::string>{"../", "b-old/", "lessons/", "linked/", "a.netsandbox", "two.netsandbox"}));
    EXPECT_EQ(names(File_chooser::list("/")).front().substr(0, 3) == "../", false)
        << "the root has no parent";
}

TEST(FolderListing, OneThatCannotBeReadSaysWhy) {
    const File_chooser::Listing listing = File_chooser::list("/no/such/folder");
    EXPECT_TRUE(listing.entries.empty());
    EXPECT_EQ(listing.error, "Cannot read /no/such/folder: No such file or directory");
}

TEST(TypedPath, LeadsWhereAShellWouldTakeIt) {
    // A fixed home makes the "~" rows independent of who runs the test. It stays set for the rest
    // of the process.
    setenv("HOME", "/home/learner", 1);
    struct Case {
        const char* typed;
        const char* path;
    } cases[] = {
        {"net.netsandbox", "/work/nets/net.netsandbox"},
        {"lessons/first", "/work/nets/lessons/first"},
        {"lessons/", "/work/nets/lessons"},
        {"../other/x.netsandbox", "/work/other/x.netsandbox"},
        {"/tmp/x.netsandbox", "/tmp/x.netsandbox"},
        {"~", "/home/learner"},
        {"~/nets/a.netsandbox", "/home/learner/nets/a.netsandbox"},
        {"..", "/work"},
        {"/", "/"},
    };
    // /work/nets need not exist. fs::path compares "lessons/" and "lessons" as different, so the
    // third row also checks that the trailing slash is dropped.
    for (const Case& c : cases)
        EXPECT_EQ(File_chooser::resolve("/work/nets", c.typed), fs::path(c.path)) << c.typed;
}

TEST(TypedPath, SaveAddsTheExtensionUnlessItIsThere) {
    EXPECT_EQ(File_chooser::with_extension("/a/lesson"), fs::path("/a/lesson.netsandbox"));
    EXPECT_EQ(File_chooser::with_extension("/a/lesson.netsandbox"), fs::path("/a/lesson.netsandbox"));
    // Another extension is kept and added to, not replaced.
    EXPECT_EQ(File_chooser::with_extension("/a/lesson.json"), fs::path("/a/lesson.json.netsandbox"));
}

//-----------------------------------------------------------------------------
// Choosing
//-----------------------------------------------------------------------------

struct Choosing : Folder {
    File_chooser chooser;
    bool chosen = false;
    // draw() stands left of the ||, so it runs in each frame even once `chosen` is true; the other
    // way round the chooser would no longer be drawn after the first choice.
    Harness::Gui gui{[this] { chosen = chooser.draw() || chosen; }};

    void SetUp() override {
        // Overriding SetUp() hides the base's, so the scratch folder stays empty unless it is
        // called here.
        Folder::SetUp();
        ASSERT_TRUE(gui.context());
    }
    // Shows the chooser in the scratch folder: typed into its folder field.
    void show(File_chooser::Mode mode, const char* name = "") {
        chooser.show(mode, name);
        // The folder field can be found only once it has been drawn.
        gui.frames(2);
        type_into("Folder", dir.path().string().c_str());
        ASSERT_EQ(chooser.folder(), dir.path());
    }
    // A failed ASSERT in here returns from this helper only; the test that called it runs on.
    void type_into(const char* label, const char* text) {
        const Harness::Item* field = gui.find(label);
        ASSERT_TRUE(field) << label;
        gui.fill(*field, text);
        gui.key(ImGuiKey_Enter, true);
        gui.frame();
        gui.key(ImGuiKey_Enter, false);
        gui.frame();
    }
    void double_click(const char* label) {
        const Harness::Item* item = gui.find(label);
        ASSERT_TRUE(item) << label;
        gui.mouse_move(item->rect.GetCenter());
        // Lets ImGui see the item hovered before the first press. The mouse then stays put, as two
        // presses make a double click only when close in time and place.
        gui.frame();
        for (int i = 0; i < 2; ++i) {
            gui.mouse_down();
            gui.frame();
            gui.mouse_up();
            gui.frame();
        }
    }
};

TEST_F(Choosing, AClickEntersAFolderAndADoubleClickOpensAFile) {
    show(File_chooser::Mode::open);
    ASSERT_TRUE(window_shown("Open Network"));
    ASSERT_TRUE(gui.click("lessons/"));
    gui.frame(); // the list drawn anew
    EXPECT_EQ(chooser.folder(), dir.path() / "lessons");
    EXPECT_FALSE(gui.find("two.netsandbox"));
    ASSERT_TRUE(gui.find("first.netsandbox"));
    ASSERT_TRUE(gui.click("../"));
    gui.frame();
    EXPECT_EQ(chooser.folder(), dir.path());
    double_click("two.netsandbox");
    EXPECT_TRUE(chosen);
    EXPECT_EQ(chooser.chosen(), dir.path() / "two.netsandbox");
    EXPECT_FALSE(chooser.shown());
}

TEST_F(Choosing, ATypedNameOpensThatFileAndATypedFolderIsEntered) {
    show(File_chooser::Mode::open);
    type_into("Name", "lessons");
    EXPECT_FALSE(chosen) << "a folder is entered, not chosen";
    EXPECT_EQ(chooser.folder(), dir.path() / "lessons");
    type_into("Name", "first"); // its .netsandbox is found
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chooser.chosen(), dir.path() / "lessons" / "first.netsandbox");

    // The last folder is kept for the next time; an absolute path is taken as it is.
    chosen = false;
    chooser.show(File_chooser::Mode::open);
    gui.frames(2);
    EXPECT_EQ(chooser.folder(), dir.path() / "lessons");
    type_into("Name", (dir.path() / "a.netsandbox").c_str());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chooser.chosen(), dir.path() / "a.netsandbox");
}

TEST_F(Choosing, SaveProposesTheNameAndAddsTheExtension) {
    show(File_chooser::Mode::save, "network.netsandbox");
    ASSERT_TRUE(window_shown("Save Network As"));
    // The name is left untouched, so the proposed one must already be in the field, and its
    // extension must not be added twice.
    const Harness::Item* save = gui.find("Save");
    ASSERT_TRUE(save);
    gui.click(save->rect.GetCenter());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chooser.chosen(), dir.path() / "network.netsandbox");

    chosen = false;
    show(File_chooser::Mode::save);
    // Unlike opening, saving may name a file that does not exist yet; its folder part is taken
    // from the current folder.
    type_into("Name", "lessons/third");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chooser.chosen(), dir.path() / "lessons" / "third.netsandbox");
}

TEST_F(Choosing, AFolderThatIsNoneIsRefusedAndCancelChoosesNothing) {
    show(File_chooser::Mode::open);
    // notes.txt exists but is a file, so a check for mere existence would let it through.
    type_into("Folder", (dir.path() / "notes.txt").c_str());
    EXPECT_EQ(chooser.folder(), dir.path());
    EXPECT_NE(gui.frame_text().find("No folder " + (dir.path() / "notes.txt").string() + ": nothing changed"),
              std::string::npos);
    ASSERT_TRUE(gui.click("Cancel"));
    EXPECT_FALSE(chosen);
    EXPECT_FALSE(chooser.shown());
    // Active tells of the last frame begun, so one more frame has to pass without the window.
    gui.frame();
    EXPECT_FALSE(window_shown("Open Network"));

    chooser.show(File_chooser::Mode::open);
    gui.frames(2);
    gui.key(ImGuiKey_Escape, true);
    gui.frame();
    gui.key(ImGuiKey_Escape, false);
    gui.frame();
    EXPECT_FALSE(chooser.shown()) << "Escape cancels";
    EXPECT_FALSE(chosen);
}
} // namespace
