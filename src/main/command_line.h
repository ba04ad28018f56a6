// command_line.h: what the program was asked to do, read from its arguments.
//
//   netsandbox                    the window, an empty network
//   netsandbox FILE               the window, FILE opened at start
//   netsandbox run FILE [SCRIPT]  no window: FILE opened, commands read from SCRIPT or standard input
//   netsandbox --help | -h        usage, on standard output
//   netsandbox --version          the version, on standard output
// "--" ends the options, so that a file named "-x" or "run" can be opened: `netsandbox -- run`.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace Command_line {
enum class Mode { window, run, help, version, bad_usage };

struct Request {
    Mode mode = Mode::window;
    std::string file;   // the network file; empty in the window without one
    std::string script; // for run: the script; empty for standard input
    std::string error;  // for bad_usage: what is wrong, in a line
};

// `args` without the program's name.
Request parse(std::span<const std::string_view> args);
Request parse(int argc, char** argv);

const char* usage();   // the lines --help prints, each ended by a line end
std::string version(); // "netsandbox 0.1.0"

// Exit statuses, as the manual page gives them.
constexpr int exit_ok = 0;
constexpr int exit_failed = 1; // a command of a run failed
constexpr int exit_usage = 2;  // bad usage, or a file that cannot be opened
} // namespace Command_line
