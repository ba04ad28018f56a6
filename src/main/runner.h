// runner.h: `netsandbox run FILE [SCRIPT]`: a network opened without any display, and commands
// (commands.h) read one a line from the script or standard input, each run at once.
//
// The frame loop without the frames: the world opens, ticks and takes commands through the code
// the window uses. Standard output carries only what the commands print: no "id: N" lines (the
// world's console is turned off) and no "STEP!" lines (ticks run back to back, as fast forward's,
// without them). Messages go to standard error.
#pragma once

#include "main/command_line.h"

#include <iosfwd>
#include <string>

namespace Runner {
// The whole run: opens r.file, reads r.script (standard input when empty) and runs its lines.
// The exit status: Command_line::exit_ok when every command succeeded, exit_failed when one
// failed (the run goes on with the next line), exit_usage when the file or the script cannot be
// opened.
int run(const Command_line::Request& r);

// Runs the lines of `in` on the world as it is. Before each line, `prompt` is written to `err`
// when not empty (standard input is a terminal). Messages begin with "<source>:<line>: ", unless
// `source` is empty. Ends after the last line, or after `quit`. Returns exit_ok or exit_failed.
constexpr const char* prompt_text = "netsandbox> ";
int run_lines(std::istream& in, const std::string& source, const char* prompt, std::ostream& out,
              std::ostream& err);
} // namespace Runner
