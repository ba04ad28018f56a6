// runner.cpp: `netsandbox run`.

#include "main/runner.h"

#include "file/network_file.h"
#include "main/commands.h"
#include "world/world.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

namespace Runner {

int run_lines(std::istream& in, const std::string& source, const char* prompt, std::ostream& out,
              std::ostream& err) {
    Commands::Session session(out, err);
    // Set by the first command that fails and not cleared by later successes, since the run goes
    // on.
    bool failed = false;
    std::string line;
    // Blank and comment lines count too, so the number in a message is the line's own in the
    // script.
    for (long number = 1; !session.quit; ++number) {
        if (prompt && prompt[0] != '\0') err << prompt << std::flush;
        if (!std::getline(in, line)) break;
        session.set_place(source.empty() ? "" : source + ":" + std::to_string(number) + ": ");
        if (!Commands::execute(session, line)) failed = true;
        // Flushed after each line, so that a reader on a pipe has its output before the next line
        // is awaited.
        out.flush();
    }
    // After `quit` the line typed has already ended the prompt's line.
    if (prompt && prompt[0] != '\0' && !session.quit) err << '\n'; // after the prompt that met the end
    return failed ? Command_line::exit_failed : Command_line::exit_ok;
}

int run(const Command_line::Request& r) {
    // Comes before the open, so that the nodes it creates print no id lines either.
    World::set_id_lines(nullptr);
    if (const Network_file::Outcome opened = Network_file::open(r.file); !opened) {
        std::cerr << "netsandbox: " << opened.error << '\n';
        return Command_line::exit_usage;
    }
    if (r.script.empty()) {
        // At a terminal, a prompt and bare messages; from a pipe, no prompt, and the third line's
        // messages begin "stdin:3: ".
        const bool terminal = isatty(STDIN_FILENO) == 1;
        return run_lines(std::cin, terminal ? "" : "stdin", terminal ? prompt_text : nullptr, std::cout,
                         std::cerr);
    }
    std::ifstream script(r.script);
    if (!script) {
        std::cerr << "netsandbox: cannot open " << r.script << ": " << std::strerror(errno) << '\n';
        return Command_line::exit_usage;
    }
    return run_lines(script, r.script, nullptr, std::cout, std::cerr);
}

} // namespace Runner
