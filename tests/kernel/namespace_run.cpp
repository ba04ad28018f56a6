// namespace_run.cpp: the kernel's tools run from a test, and each test run again inside a
// network namespace of its own.
//
// Index of this file:
// [SECTION] Tools: programs run from the test, their output in a file
// [SECTION] Outside: the namespace, made and removed around a run of the test inside it
// [SECTION] Inside: the world ticked while the kernel's side works

#include "namespace_run.h"

#include "world/world.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Kernel_peer {
namespace {
constexpr const char* namespace_variable = "NETSANDBOX_NETNS";
constexpr const char* namespace_prefix = "nsb-test-";
} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Tools: programs run from the test, their output in a file
//-----------------------------------------------------------------------------

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool tool_installed(const char* name) {
    for (const char* dir : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"})
        if (access((std::string(dir) + name).c_str(), X_OK) == 0) return true;
    return false;
}

Tool::Tool(const std::vector<std::string>& argv, std::string t_log) : log(std::move(t_log)) {
    pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
}

Tool::~Tool() {
    if (running()) kill(-pid, SIGKILL);
    if (running()) waitpid(pid, &status, 0);
}

bool Tool::running() {
    if (pid <= 0 || done) return false;
    if (waitpid(pid, &status, WNOHANG) == pid) done = true;
    return !done;
}

void Tool::interrupt() {
    if (running()) kill(pid, SIGINT);
}

int Tool::exit_status() {
    if (running() || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

int run(const std::vector<std::string>& argv, std::string* out) {
    char log[] = "/tmp/nsb-kernel-XXXXXX";
    const int fd = mkstemp(log);
    close(fd);
    int status = -1;
    {
        Tool t(argv, log);
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (t.running() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        status = t.exit_status();
        if (out) *out = t.output();
    }
    unlink(log);
    return status;
}

//-----------------------------------------------------------------------------
// [SECTION] Outside: the namespace, made and removed around a run of the test inside it
//-----------------------------------------------------------------------------

bool inside() {
    return std::getenv(namespace_variable) != nullptr;
}

namespace {
// Namespaces of ours left by a run that was killed before it could remove them: of a process
// that is no more.
void remove_stale_namespaces() {
    std::error_code e;
    for (const auto& entry : std::filesystem::directory_iterator("/run/netns", e)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(namespace_prefix, 0) != 0) continue;
        const long owner = std::strtol(name.c_str() + std::strlen(namespace_prefix), nullptr, 10);
        if (owner > 0 && kill(pid_t(owner), 0) != 0 && errno == ESRCH) run({"ip", "netns", "del", name});
    }
}

class Namespace {
public:
    Namespace() {
        static int count = 0;
        name = namespace_prefix + std::to_string(getpid()) + "-" + std::to_string(++count);
        made = run({"ip", "netns", "add", name}) == 0;
    }
    // Whatever still runs in it (a tool of a run inside that crashed) is ended first: it would
    // keep the namespace alive after its name is gone.
    ~Namespace() {
        if (!made) return;
        std::string pids;
        run({"ip", "netns", "pids", name}, &pids);
        std::istringstream in(pids);
        for (long pid = 0; in >> pid;)
            if (pid > 1) kill(pid_t(pid), SIGKILL);
        run({"ip", "netns", "del", name});
    }
    Namespace(const Namespace&) = delete;
    Namespace& operator=(const Namespace&) = delete;

    std::string name;
    bool made = false;
};

} // namespace

void run_inside_a_namespace(std::initializer_list<const char*> tools, const char* packages) {
    if (geteuid() != 0)
        FAIL() << "the kernel tests need root (to make network namespaces and tap devices): run them as "
                  "root, as CI does";
    for (const char* tool : tools)
        if (!tool_installed(tool))
            FAIL() << tool << " is not installed: scripts/setup installs it (" << packages << ")";
    remove_stale_namespaces();
    Namespace ns;
    ASSERT_TRUE(ns.made) << "ip netns add " << ns.name << " failed";

    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string log = "/tmp/" + ns.name + ".log";
    setenv(namespace_variable, ns.name.c_str(), 1);
    int status = -1;
    {
        Tool t({"ip", "netns", "exec", ns.name, self, filter}, log);
        const auto until = Clock::now() + inside_limit;
        while (t.running() && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        status = t.exit_status(); // the tool ends what it started when it goes out of scope
        std::fputs(t.output().c_str(), stdout);
    }
    unsetenv(namespace_variable);
    unlink(log.c_str());
    EXPECT_EQ(status, 0) << "the run inside " << ns.name
                         << " failed (-1: it was ended by a signal, or killed "
                         << "after " << inside_limit.count() << " s)";
}
//-----------------------------------------------------------------------------
// [SECTION] Inside: the world ticked while the kernel's side works
//-----------------------------------------------------------------------------

bool tick_until(const std::function<bool()>& done, double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    for (long chunk = 0; chunk < 100'000; ++chunk) {
        if (done()) return true;
        if (Clock::now() > until) return false;
        for (int i = 0; i < 1000; ++i) World::step();
    }
    return done();
}

bool tick_while(Tool& t, double seconds) {
    return tick_until([&] { return !t.running(); }, seconds);
}
} // namespace Kernel_peer
