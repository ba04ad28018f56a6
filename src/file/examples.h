// examples.h: the example networks installed with the program, for a menu to open.
//
// Examples are network files (network_file.h) in one folder: the build tree's "examples" beside
// the binary, or the installed share/netsandbox/examples. Each has a title and a one-line
// description in its "title" and "description" keys.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Examples {
struct Example {
    std::string title;       // "Two computers on a cable"
    std::string description; // one line, for the menu
    std::filesystem::path path;
};

// The folder the examples are found in: "examples" beside the running binary when there is
// one (a build tree), otherwise ../share/netsandbox/examples from it (an installed tree); empty
// when neither exists.
std::filesystem::path folder();

// Every example of `dir` (folder() when empty), in the order of their file names; files that
// cannot be read or have no title are left out. Reading them changes nothing in the world.
std::vector<Example> list(const std::filesystem::path& dir = {});
} // namespace Examples
