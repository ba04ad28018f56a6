// The program's arguments: every form the manual page gives, and the bad ones.
#include "main/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {
using Command_line::Mode;

// `args` holds what follows the program's name, so an empty list is the bare command. `error`
// counts for `Mode::bad_usage` rows; rows of another mode leave it "", since their request must
// carry no error at all.
struct Case {
    std::vector<std::string_view> args;
    Mode mode;
    std::string file, script;
    std::string error; // a part of it, for bad usage
};

class Arguments : public testing::TestWithParam<Case> {};

// Mode and both paths are compared for refused arguments too, so a bad usage must leave `file` and
// `script` empty: `run a b c` yields neither "a" nor "b".
TEST_P(Arguments, GiveTheModeAndThePaths) {
    const Case& c = GetParam();
    const Command_line::Request r = Command_line::parse(c.args);
    EXPECT_EQ(r.mode, c.mode);
    EXPECT_EQ(r.file, c.file);
    EXPECT_EQ(r.script, c.script);
    // An empty `error` in a bad-usage row would be found in any text, so each such row needs words
    // of its own.
    if (c.mode == Mode::bad_usage)
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    else
        EXPECT_EQ(r.error, "");
}

// Help wins over what stands before it: `run a --help` drops the file "a".
INSTANTIATE_TEST_SUITE_P(
    Forms, Arguments,
    testing::Values(
        Case{{}, Mode::window, "", "", ""}, Case{{"net.netsandbox"}, Mode::window, "net.netsandbox", "", ""},
        Case{{"run", "net.netsandbox"}, Mode::run, "net.netsandbox", "", ""},
        Case{{"run", "net.netsandbox", "check.txt"}, Mode::run, "net.netsandbox", "check.txt", ""},
        Case{{"--help"}, Mode::help, "", "", ""}, Case{{"-h"}, Mode::help, "", "", ""},
        Case{{"run", "a", "--help"}, Mode::help, "", "", ""}, Case{{"--version"}, Mode::version, "", "", ""},
        // "--" ends the options: files named as options, or "run", open in the window.
        Case{{"--", "-x.netsandbox"}, Mode::window, "-x.netsandbox", "", ""},
        Case{{"--", "run"}, Mode::window, "run", "", ""}, Case{{"run", "--", "-x"}, Mode::run, "-x", "", ""},
        Case{{"-"}, Mode::window, "-", "", ""}));

INSTANTIATE_TEST_SUITE_P(
    BadUsage, Arguments,
    testing::Values(Case{{"--bogus"}, Mode::bad_usage, "", "", "unknown option --bogus"},
                    Case{{"-v"}, Mode::bad_usage, "", "", "unknown option -v"},
                    Case{{"run"}, Mode::bad_usage, "", "", "run needs a network file"},
                    Case{{"run", "a", "b", "c"}, Mode::bad_usage, "", "", "at most one script"},
                    Case{{"a", "b"}, Mode::bad_usage, "", "", "one network file at most"}));

TEST(CommandLine, TheVersionAndTheUsageNameTheProgramAndEveryForm) {
    // `rfind` with position 0 looks at the start alone, so this is a prefix test; what follows the
    // blank is left open.
    EXPECT_EQ(Command_line::version().rfind("netsandbox ", 0), 0u);
    const std::string usage = Command_line::usage();
    for (const char* form : {"netsandbox [FILE]", "netsandbox run FILE [SCRIPT]", "--help", "--version"})
        EXPECT_NE(usage.find(form), std::string::npos) << form;
}
} // namespace
