// quiet_stdout.h: keeps standard output off a benchmark's report while it lives. Identifiers are
// echoed there ("id: N"); a benchmark issuing thousands sends them to /dev/null while it builds.
#pragma once

namespace Bench {
class QuietStdout {
public:
    QuietStdout();  // flushes and points standard output at /dev/null
    ~QuietStdout(); // flushes and gives it back
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved;
};
} // namespace Bench
