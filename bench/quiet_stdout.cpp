/*
 * Silences standard output, restoring it from a duplicate descriptor.
 */
#include "quiet_stdout.h"

#include <cstdio>
#include <unistd.h>

namespace Bench {
QuietStdout::QuietStdout() {
    std::fflush(stdout);
    saved = dup(1);
    std::freopen("/dev/null", "w", stdout);
}

QuietStdout::~QuietStdout() {
    // Otherwise text still buffered would reach the restored output.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
}
} // namespace Bench
