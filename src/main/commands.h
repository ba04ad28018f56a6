// commands.h: the commands of `netsandbox run`, one a line, each doing what the window's
// inspector does and printing what it would show.
//
// A command is a row of the table: its name, its parameters, a line of help and the function that
// runs it on the words after the name. A later feature adds its commands as rows, its functions
// beside them, and reaches the world as the others do:
//
//   {"open", "NODE", "opens the tap of a tap node", 1, 1, open_tap},
//
// NODE is a node's name ("A"), or its id as "#5"; a name that fits several nodes is refused, naming
// them. What a command shows goes to the session's output; why it failed, to its error stream.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Commands {
// Where a run's commands write, and what they ask of the run.
class Session {
public:
    Session(std::ostream& t_out, std::ostream& t_err) : out(t_out), err(t_err) {}

    std::ostream& out; // what the commands show
    // Writes `message` on the error stream, after where the line came from; false, so that a
    // command can `return s.fail(...)`.
    bool fail(std::string_view message);
    // "script:3: ", written before each message of the line being run; empty for none.
    void set_place(std::string where) { place = std::move(where); }

    bool quit = false; // `quit` was run: no further line is read

private:
    std::ostream& err;
    std::string place;
};

using Words = std::span<const std::string>;

struct Command {
    const char* name;
    const char* parameters;               // as help shows them: "NODE DEST [COUNT]"
    const char* help;                     // what it does, in a line
    std::size_t min_words, max_words;     // after the name
    bool (*run)(Session& s, Words words); // true when it succeeded
};
std::span<const Command> table();

// A line's words: blanks part them, double quotes keep blanks in one ("a b"; \" and \\ within),
// and a `#` that begins a word starts a comment, to the end of the line, unless a digit follows
// it (`#5` names node 5). nullopt, with `error` set, when a quote is not closed.
std::optional<std::vector<std::string>> split(std::string_view line, std::string& error);

// Runs one line: true when its command succeeded, or when it holds none (blank, a comment).
bool execute(Session& s, std::string_view line);
} // namespace Commands
