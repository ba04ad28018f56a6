// command_line.cpp: the program's arguments.

#include "main/command_line.h"

#include <vector>

#ifndef NETSANDBOX_VERSION
#error "the build defines NETSANDBOX_VERSION"
#endif

namespace Command_line {

namespace {
Request bad(std::string error) {
    Request r;
    r.mode = Mode::bad_usage;
    r.error = std::move(error);
    return r;
}
} // namespace

Request parse(std::span<const std::string_view> args) {
    std::vector<std::string_view> words; // the arguments that are no options
    bool options = true;
    for (const std::string_view a : args) {
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "--help" || a == "-h")) {
            return {Mode::help, {}, {}, {}};
        } else if (options && a == "--version") {
            return {Mode::version, {}, {}, {}};
        } else if (options && a.size() > 1 && a[0] == '-') {
            return bad("unknown option " + std::string(a));
        } else {
            words.push_back(a);
        }
    }
    // "run" is the command only where it comes first and before "--".
    const bool run = !words.empty() && words[0] == "run" && (args.empty() || args[0] == "run");
    if (run) {
        if (words.size() < 2) return bad("run needs a network file: netsandbox run FILE [SCRIPT]");
        if (words.size() > 3) return bad("run takes a network file and at most one script");
        return {Mode::run, std::string(words[1]), words.size() == 3 ? std::string(words[2]) : "", {}};
    }
    if (words.size() > 1) return bad("one network file at most");
    return {Mode::window, words.empty() ? "" : std::string(words[0]), {}, {}};
}

Request parse(int argc, char** argv) {
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return parse(args);
}

const char* usage() {
    return "Usage: netsandbox [FILE]\n"
           "       netsandbox run FILE [SCRIPT]\n"
           "       netsandbox --help | --version\n"
           "\n"
           "A sandbox for building a computer network and watching it work at every layer.\n"
           "\n"
           "  FILE          a network (.netsandbox) to open in the window at start\n"
           "  run FILE      open FILE without a window and run commands on it, one a line,\n"
           "                from SCRIPT or standard input; \"help\" lists them\n"
           "  -h, --help    print this help and exit\n"
           "  --version     print the version and exit\n"
           "\n"
           "Exit status of run: 0 when every command succeeded, 1 when one failed,\n"
           "2 for bad usage or a file that cannot be opened.\n"
           "See netsandbox(1).\n";
}

std::string version() {
    return std::string("netsandbox ") + NETSANDBOX_VERSION;
}

} // namespace Command_line
