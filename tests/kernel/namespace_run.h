// namespace_run.h: what the kernel tests share: the kernel's tools run from a test, and each test
// run again inside a network namespace of its own.
//
// Outside, a test makes a namespace (`ip netns add`), runs itself again inside it (`ip netns
// exec`, that test alone) and removes it when that run ends, whatever it did; a run that
// overstays is killed with everything it started. Inside, it does the work. Nothing leaves the
// namespace, and every wait is bounded.
#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Kernel_peer {
using Clock = std::chrono::steady_clock;
constexpr auto inside_limit = std::chrono::seconds(120); // a run inside that takes longer is killed

std::string read_file(const std::string& path);
bool tool_installed(const char* name); // an executable of that name in /usr/sbin, /usr/bin, /sbin or /bin

// A program running in a process group of its own, standard output and error into `log`; ended,
// with everything it started, when it goes out of scope.
class Tool {
public:
    Tool(const std::vector<std::string>& argv, std::string t_log);
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;
    ~Tool();

    bool running();
    void interrupt(); // SIGINT, as Ctrl+C in a terminal
    // The exit status once it ended; -1 while it runs or when it was ended by a signal.
    int exit_status();
    std::string output() const { return read_file(log); }

private:
    std::string log;
    pid_t pid = -1;
    int status = 0;
    bool done = false;
};

// Runs a command to its end (at most 10 s); its exit status, its output in `out` when given.
int run(const std::vector<std::string>& argv, std::string* out = nullptr);

// Ticks the world, 1000 at a time, until `done` holds: at most `seconds` of wall-clock time and
// 100 million ticks. True when it held.
bool tick_until(const std::function<bool()>& done, double seconds = 20.0);
bool tick_while(Tool& t, double seconds = 20.0); // ticks while a kernel tool runs

// Whether this process is the run inside a namespace.
bool inside();

// The current test, run again inside a namespace of its own; fails, saying why, without root or
// without one of `tools` (which `packages` install). Its exit status says how the run went.
void run_inside_a_namespace(std::initializer_list<const char*> tools, const char* packages);
} // namespace Kernel_peer
