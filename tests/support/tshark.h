// tshark.h: Wireshark's tshark, the tests' outside decoder of capture files.
//
// One run reads a whole file and prints the fields asked for, a row per frame, with the check of
// Ethernet's frame check sequence on (eth.check_fcs; the file's if_fcslen says the frames carry
// one). A test that needs tshark fails, saying so, where it is not installed (scripts/setup
// installs it). tshark starts in about half a second: a test reads each file once.
//
//   const Tshark::Run run = Tshark::read(file, {"eth.src", "eth.fcs.status"});
//   ASSERT_TRUE(run.ok()) << run.errors;
#pragma once

#include <string>
#include <vector>

namespace Tshark {
struct Run {
    int status = -1;                            // tshark's exit status; -1 when it did not run
    std::vector<std::vector<std::string>> rows; // per frame, the fields in the order asked for
    std::string errors;                         // what it wrote to standard error, but its warning about root
    bool ok() const { return status == 0 && errors.empty(); }
};

// True when tshark can be run; otherwise adds a test failure that says how to install it.
bool installed();

// Reads `file`, one row of `fields` per frame (empty where a frame has no such field; the first
// occurrence where it has several), with `preferences` set besides ("ip.check_checksum:TRUE") and
// the dissectors of `decode_as` in place of the usual ones ("udp.port==5000,data").
Run read(const std::string& file, const std::vector<std::string>& fields,
         const std::vector<std::string>& preferences = {}, const std::vector<std::string>& decode_as = {});
} // namespace Tshark
