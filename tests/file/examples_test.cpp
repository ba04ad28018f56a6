// The examples installed with the program: listed with their titles, in the order of their files,
// without opening any.
#include "file/examples.h"

#include "scratch_dir.h"
#include "world/world_internal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

TEST(Examples, EachHasATitleAndADescriptionInTheOrderOfTheirFiles) {
    const std::vector<Examples::Example> examples = Examples::list(NETSANDBOX_EXAMPLES_DIR);
    std::vector<std::string> titles;
    for (const auto& e : examples) {
        titles.push_back(e.title);
        EXPECT_FALSE(e.description.empty()) << e.title;
        EXPECT_TRUE(std::filesystem::exists(e.path)) << e.title;
    }
    // Comparing whole vectors checks the number of examples and their order as well as the titles,
    // so adding, renaming or reordering an example file means changing this list.
    EXPECT_EQ(titles, (std::vector<std::string>{"Two computers on a cable", "A switched LAN",
                                                "Two networks and a router", "Three networks, two routers",
                                                "A web page across two routers", "DHCP and DNS"}));
    EXPECT_TRUE(World::Internal::keys().empty()) << "listing opens nothing";
}

TEST(Examples, FilesWithoutATitleOrNotJsonAreLeftOut) {
    Harness::Scratch_dir dir;
    // Each stream is a temporary, destroyed at the end of its statement, so the file is flushed
    // and closed before the directory is listed. Of the four, a has no title, c is cut-off JSON,
    // and d would qualify but for its .txt extension, which leaves b.
    std::ofstream(dir.file("b.netsandbox")) << R"({"netsandbox": 1, "title": "B", "nodes": [], "links": []})";
    std::ofstream(dir.file("a.netsandbox")) << R"({"netsandbox": 1, "nodes": [], "links": []})";
    std::ofstream(dir.file("c.netsandbox")) << "{";
    std::ofstream(dir.file("d.txt")) << R"({"netsandbox": 1, "title": "D", "nodes": [], "links": []})";
    const auto examples = Examples::list(dir.path());
    ASSERT_EQ(examples.size(), 1u);
    EXPECT_EQ(examples[0].title, "B");
    // A missing description leaves the field empty and doesn't drop the example, unlike a missing
    // title.
    EXPECT_EQ(examples[0].description, "");
    // A directory that doesn't exist gives an empty list, not an exception.
    EXPECT_TRUE(Examples::list(dir.path() / "none").empty());
}
