// A node's name: what may become one, and how the program writes it before and after.
#include "world/node_name.h"

#include <gtest/gtest.h>

#include <string>

// The four forms differ: text() is the bare first name, who() puts the id after the kind, body()
// puts it after the first name, and port() adds a port id to what who() says.
TEST(NodeName, UntilRenamedTheKindAndIdThenTheNameAlone) {
    Node_name name("computer", "PC", 5);
    EXPECT_EQ(name.text(), "PC");
    EXPECT_FALSE(name.renamed());
    EXPECT_STREQ(name.who().data(), "computer 5");
    EXPECT_STREQ(name.body(), "PC 5");
    EXPECT_STREQ(name.port(6).data(), "computer 5, port 6");

    ASSERT_TRUE(name.rename("A"));
    EXPECT_TRUE(name.renamed());
    EXPECT_STREQ(name.who().data(), "A");
    EXPECT_STREQ(name.body(), "A");
    EXPECT_STREQ(name.port(6).data(), "A, port 6");

    ASSERT_TRUE(name.rename("PC")); // its first name again: called by kind and id again
    EXPECT_STREQ(name.who().data(), "computer 5");
    EXPECT_STREQ(name.body(), "PC 5");
}

// Each case starts from a fresh switch already renamed "A", so a refusal must leave "A" and not
// fall back to "Switch".
TEST(NodeName, WhatIsTakenAndWhatIsRefusedWithItsReason) {
    const std::string longest(Node_name::max_bytes, 'W');
    struct Case {
        std::string typed;
        std::string name;    // afterwards
        std::string refusal; // empty: taken
    };
    // Blanks at both ends go before the length is measured: 32 letters between two pairs of spaces
    // are 36 bytes typed, yet taken.
    const Case cases[] = {
        {"B", "B", ""},
        {"  B\t ", "B", ""},
        {"two words", "two words", ""},
        {"", "A", "A name needs more than blanks"},
        {"   ", "A", "A name needs more than blanks"},
        {longest, longest, ""},
        {longest + "W", "A", "A name has at most 32 bytes; this one has 33"},
        {"  " + longest + "  ", longest, ""},
        {std::string(255, 'x'), "A", "A name has at most 32 bytes; this one has 255"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         ""}, // bytes, not characters, count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.typed + "\"");
        Node_name name("switch", "Switch", 7);
        ASSERT_TRUE(name.rename("A"));
        // refusal() needs no node, and rename() must agree with it: it returns true exactly where
        // the reason is empty.
        EXPECT_STREQ(Node_name::refusal(c.typed).data(), c.refusal.c_str());
        EXPECT_EQ(name.rename(c.typed), c.refusal.empty());
        EXPECT_EQ(name.text(), c.name);
        EXPECT_STREQ(name.body(), c.name.c_str());
    }
}

// Bounds the text port() must hold: the unrenamed form takes 36 characters, a 32-byte name with ",
// port 2147483647" takes 49, neither cut.
TEST(NodeName, TheLongestNameWithTheLargestPortIdFits) {
    Node_name name("computer", "PC", 2147483647);
    EXPECT_STREQ(name.port(2147483647).data(), "computer 2147483647, port 2147483647");
    const std::string longest(Node_name::max_bytes, 'n');
    ASSERT_TRUE(name.rename(longest));
    EXPECT_EQ(std::string(name.port(2147483647).data()), longest + ", port 2147483647");
}
