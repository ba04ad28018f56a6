// JSON text: the line a value stands on, found again from its path, and the bounds a text is
// refused for, each with its line.
#include "file/json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
const std::string text = "{\n"
                         "  \"a\": [1,\n"
                         "        {\"b\": \"x\",\n"
                         "         \"c\": [true,\n"
                         "                null]},\n"
                         "        3],\n"
                         "  \"\": 4\n"
                         "}\n";
} // namespace

TEST(JsonText, AValuesLineIsFoundFromItsPath) {
    const struct {
        Json_text::Path path;
        std::size_t line;
    } cases[] = {
        {{}, 1},                   // the top
        {{"a"}, 2},                // an array, where it opens
        {{"a", "0"}, 2},           // a number, ended by the comma
        {{"a", "1", "b"}, 3},      // a string
        {{"a", "1", "c", "1"}, 5}, // deeper, on a line of its own
        {{"a", "2"}, 6},
        {{""}, 7},       // an empty key is a key
        {{"a", "7"}, 1}, // none: the top
        {{"b"}, 1},
    };
    for (const auto& c : cases) {
        std::string where;
        for (const auto& p : c.path) where += "/" + p;
        EXPECT_EQ(Json_text::line_of(text, c.path), c.line) << where;
    }
}

TEST(JsonText, ATextBreakingABoundIsRefusedWithTheLineWhereItShows) {
    const struct {
        std::string text, message;
        std::size_t line;
    } cases[] = {
        {"{\"a\": 1,\n \"b\": 2,\n \"a\": 3}", "\"a\" given twice in one object", 3},
        {"[\n" + std::string(40, '[') + std::string(40, ']') + "]", "nested deeper than 32 levels", 2},
        {"[1,\n2,\n}",
         "not JSON: syntax error while parsing value - unexpected '}'; expected '[', '{', or a literal", 3},
        {"\"\xff\"",
         "not JSON: syntax error while parsing value - invalid string: ill-formed UTF-8 byte; last read: "
         "'\"\\xFF'",
         1},
        {"{\"a\": 1} 2",
         "not JSON: syntax error while parsing value - unexpected number literal; expected end of input", 1},
    };
    for (const auto& c : cases) {
        nlohmann::json tree;
        Json_text::Failure failure;
        EXPECT_FALSE(Json_text::parse(c.text, tree, failure)) << c.text;
        EXPECT_EQ(failure.message, c.message) << c.text;
        EXPECT_EQ(failure.line, c.line) << c.text;
    }
    // As many values as the bound, and keys given once each at every depth, pass.
    std::string many = "[0";
    for (std::size_t i = 1; i + 1 < Json_text::max_values; ++i) many += ",0";
    nlohmann::json tree;
    Json_text::Failure failure;
    EXPECT_TRUE(Json_text::parse(many + "]", tree, failure)) << failure.message;
    EXPECT_FALSE(Json_text::parse(many + ",0,0]", tree, failure));
    EXPECT_EQ(failure.message, "more than 2000000 values");
    EXPECT_TRUE(Json_text::parse("{\"a\": {\"a\": {\"a\": 1}}, \"b\": {\"a\": 2}}", tree, failure))
        << failure.message;
}

TEST(JsonText, QuotedTextIsOneLineOfJson) {
    EXPECT_EQ(Json_text::quoted("a\"b\n"), "\"a\\\"b\\n\"");
    EXPECT_EQ(Json_text::quoted("\xff"), "\"\xef\xbf\xbd\""); // U+FFFD
}
