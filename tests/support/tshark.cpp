/*
 * Runs tshark through the shell and turns its tab-separated output into rows of fields. Standard
 * error goes to a scratch file, read once the pipe is closed, so that its text never mixes with
 * the rows. Whatever the caller passes enters the command through quoted().
 */
#include "tshark.h"

#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sys/wait.h>

namespace Tshark {

namespace {
// A single quote cannot stand inside single quotes: each one closes the string, adds an escaped
// quote and opens it again, so a'b becomes 'a'\''b'.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::vector<std::string> split(const std::string& line, char separator) {
    // One empty part to begin with keeps empty fields in their columns: two tabs in a row still
    // give three parts.
    std::vector<std::string> parts(1);
    for (const char c : line) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}
} // namespace

bool installed() {
    if (std::system("command -v tshark >/dev/null 2>&1") == 0) return true;
    ADD_FAILURE() << "tshark is not installed, and this test decodes its capture files with it: run "
                     "scripts/setup, or install Debian's package tshark";
    return false;
}

Run read(const std::string& file, const std::vector<std::string>& fields,
         const std::vector<std::string>& preferences, const std::vector<std::string>& decode_as) {
    Run run;
    if (!installed()) return run;
    Harness::Scratch_dir scratch;
    const std::string errors = scratch.file("stderr");
    std::string command =
        "tshark -n -r " + quoted(file) + " -o eth.check_fcs:TRUE -T fields -E separator=/t -E occurrence=f";
    for (const std::string& p : preferences) command += " -o " + quoted(p);
    for (const std::string& d : decode_as) command += " -d " + quoted(d);
    for (const std::string& f : fields) command += " -e " + quoted(f);
    command += " 2>" + quoted(errors);
    FILE* out = popen(command.c_str(), "r");
    if (!out) {
        run.errors = "cannot run " + command;
        return run;
    }
    std::string line;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, out)) {
        line += buffer;
        // fgets takes at most 4095 characters, so a longer row comes in pieces, joined until its
        // newline.
        if (line.back() != '\n') continue;
        line.pop_back();
        run.rows.push_back(split(line, '\t'));
        line.clear();
    }
    const int status = pclose(out);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errors);
    for (std::string l; std::getline(in, l);)
        if (l.find("This could be dangerous") == std::string::npos) run.errors += l + "\n";
    return run;
}

} // namespace Tshark
