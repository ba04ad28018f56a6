// The kernel as the peer: a tap's door opened onto a Linux TAP device, and the kernel's own IP
// stack and tools (ping, nc, tcpdump, ip) on the other side, answering or refusing what the
// canvas sends.
//
// Each test runs twice: outside, it makes a network namespace of its own (`ip netns add`), runs
// itself again inside it (`ip netns exec`, this test alone), and removes the namespace when that
// run ends, whatever it did; a run that overstays is killed with everything it started. Inside,
// it builds the canvas through the interface as a user does, opens the door (which creates nsb0
// there), addresses nsb0 and runs the tools. Nothing leaves the namespace: every address used is
// in it, or on the canvas. Every wait is bounded in ticks and in wall-clock time.
//
// The canvas, in 10.0.9.0/24 with the kernel, and 10.0.8.0/24 behind a router:
//
//   kernel nsb0 10.0.9.1 == Tap -- switch -- A 10.0.9.2
//                                     \---- 10.0.9.254 router 10.0.8.254 -- B 10.0.8.2
//
// Needs root (CI has it); without it every test fails, saying so.
#include "../OSI/datalink/frames.h"

#include "OSI/datalink/address.h"
#include "OSI/network/host.h"
#include "OSI/transport/tcp.h"
#include "device/tap_device.h"
#include "world/computer.h"
#include "world/router.h"
#include "world/switch.h"
#include "world/tap.h"
#include "world/world.h"

#include "gui_harness.h"
#include "ip_traffic.h"
#include "network.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Frames::Bytes;
using Frames::operator+;
using Clock = std::chrono::steady_clock;

namespace {
constexpr const char* namespace_variable = "NETSANDBOX_NETNS";
constexpr const char* namespace_prefix = "nsb-test-";
constexpr auto inside_limit = std::chrono::seconds(120); // a run inside that takes longer is killed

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

// A program running in a process group of its own, standard output and error into `log`.
class Tool {
public:
    Tool(const std::vector<std::string>& argv, std::string t_log) : log(std::move(t_log)) {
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
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;
    ~Tool() {
        if (running()) kill(-pid, SIGKILL);
        if (running()) waitpid(pid, &status, 0);
    }

    bool running() {
        if (pid <= 0 || done) return false;
        if (waitpid(pid, &status, WNOHANG) == pid) done = true;
        return !done;
    }
    void interrupt() {
        if (running()) kill(pid, SIGINT);
    }
    // The exit status once it ended; -1 while it runs or when it was ended by a signal.
    int exit_status() {
        if (running() || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }
    std::string output() const { return read_file(log); }

private:
    std::string log;
    pid_t pid = -1;
    int status = 0;
    bool done = false;
};

// Runs a command to its end (at most 10 s); its exit status, its output in `out` when given.
int run(const std::vector<std::string>& argv, std::string* out = nullptr) {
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

// This test, run again inside a namespace of its own: its exit status says how it went.
void run_inside_a_namespace() {
    if (geteuid() != 0)
        FAIL() << "the kernel tests need root (to make network namespaces and tap devices): run them as "
                  "root, as CI does";
    for (const char* tool : {"ip", "ping", "nc", "tcpdump"})
        if (!tool_installed(tool))
            FAIL() << tool
                   << " is not installed: scripts/setup installs it (iproute2, iputils-ping, "
                      "netcat-openbsd, tcpdump)";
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
    EXPECT_EQ(status, 0) << "the run inside " << ns.name << " failed (-1: it was killed after "
                         << inside_limit.count() << " s)";
}

//-----------------------------------------------------------------------------
// [SECTION] Inside: the canvas, the door and the kernel's side
//-----------------------------------------------------------------------------

constexpr const char* kernel_ip = "10.0.9.1";
constexpr const char* a_ip = "10.0.9.2";
constexpr const char* b_ip = "10.0.8.2";
constexpr const char* router_near = "10.0.9.254";

std::string mac_text(int port_id) {
    return Datalink::to_text(Datalink::port_address(port_id)).data();
}

struct Door : testing::Test {
    Harness::Gui gui{[] { World::draw_gui(); }, Harness::Network::tall_display};
    Harness::Network net{gui};
    Harness::Scratch_dir dir;
    std::shared_ptr<Tap> tap;
    std::shared_ptr<Switch> sw;
    std::shared_ptr<Router> router;
    std::shared_ptr<Computer> a, b;

    // The canvas built and addressed, the door opened on nsb0, nsb0 addressed: false, with a
    // failure added, when any of it did not work.
    void SetUp() override {
        if (!inside()) return;
        // No IPv6 here: its router solicitations would cross the door at random moments.
        for (const char* conf : {"all", "default"})
            std::ofstream(std::string("/proc/sys/net/ipv6/conf/") + conf + "/disable_ipv6") << "1\n";
        ASSERT_EQ(run({"ip", "link", "set", "lo", "up"}), 0);
        tap = net.tap();
        sw = net.switch_node(3);
        router = net.router(2);
        a = net.computer();
        b = net.computer();
        ASSERT_TRUE(tap && sw && router && a && b);
        Harness::Network::cable(tap->port_id(), sw->port_ids()[0]);
        Harness::Network::cable(a->port_ids()[0], sw->port_ids()[1]);
        Harness::Network::cable(router->port_ids()[0], sw->port_ids()[2]);
        Harness::Network::cable(router->port_ids()[1], b->port_ids()[0]);
        ASSERT_TRUE(net.set_address(*a, "10.0.9.2/24"));
        ASSERT_TRUE(net.set_gateway(*a, router_near));
        ASSERT_TRUE(net.set_address(*b, "10.0.8.2/24"));
        ASSERT_TRUE(net.set_gateway(*b, "10.0.8.254"));
        ASSERT_TRUE(net.set_address(*router, "10.0.9.254/24", 0));
        ASSERT_TRUE(net.set_address(*router, "10.0.8.254/24", 1));

        ASSERT_TRUE(net.open(*tap, "nsb0"));
        ASSERT_TRUE(tap->is_open()) << tap->reason();
        ASSERT_EQ(run({"ip", "addr", "add", "10.0.9.1/24", "dev", "nsb0"}), 0);
        ASSERT_EQ(run({"ip", "link", "set", "nsb0", "up"}), 0);
        ASSERT_EQ(run({"ip", "route", "add", "10.0.8.0/24", "via", router_near}), 0);
    }

    // Ticks the world, 1000 at a time, until `done` holds: at most `seconds` of wall-clock time
    // and 100 million ticks. True when it held.
    static bool tick_until(const std::function<bool()>& done, double seconds = 20.0) {
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        for (long chunk = 0; chunk < 100'000; ++chunk) {
            if (done()) return true;
            if (Clock::now() > until) return false;
            for (int i = 0; i < 1000; ++i) World::step();
        }
        return done();
    }
    // Ticks while a kernel tool runs.
    static bool tick_while(Tool& t, double seconds = 20.0) {
        return tick_until([&] { return !t.running(); }, seconds);
    }
    bool ping_done(const Computer& c) const {
        const Computer_ip* ip = c.network_layer();
        return ip && !ip->ping().running() && !ip->trace_route().running();
    }
    static std::string joined(const std::vector<std::string>& lines) {
        std::string s;
        for (const std::string& l : lines) s += l + "\n";
        return s;
    }
};

// "5 packets transmitted, 5 received, 0% packet loss" and the round trips of a kernel ping.
void expect_all_replies(const std::string& out, int count) {
    EXPECT_NE(
        out.find(std::to_string(count) + " packets transmitted, " + std::to_string(count) + " received"),
        std::string::npos)
        << out;
}

std::string round_trips(const std::string& out) {
    const std::size_t at = out.find("rtt ");
    return at == std::string::npos ? "none" : out.substr(at, out.find('\n', at) - at);
}

// Frames of a capture file, in order: classic pcap (tcpdump's) or pcapng (the canvas's, whose
// frames carry their check sequence: cut off here).
std::vector<Bytes> pcap_frames(const std::string& path) {
    const std::string s = read_file(path);
    std::vector<Bytes> frames;
    std::size_t at = 24; // the file header
    while (at + 16 <= s.size()) {
        std::uint32_t kept;
        std::memcpy(&kept, s.data() + at + 8, 4);
        at += 16;
        if (at + kept > s.size()) break;
        frames.emplace_back(s.begin() + long(at), s.begin() + long(at + kept));
        at += kept;
    }
    return frames;
}

std::vector<Bytes> pcapng_frames(const std::string& path) {
    const std::string s = read_file(path);
    std::vector<Bytes> frames;
    for (std::size_t at = 0; at + 12 <= s.size();) {
        std::uint32_t type, length;
        std::memcpy(&type, s.data() + at, 4);
        std::memcpy(&length, s.data() + at + 4, 4);
        if (length < 12 || at + length > s.size()) break;
        if (type == 6) { // an Enhanced Packet Block
            std::uint32_t kept;
            std::memcpy(&kept, s.data() + at + 20, 4);
            const std::size_t data = at + 28;
            if (kept >= 4 && data + kept <= at + length)
                frames.emplace_back(s.begin() + long(data), s.begin() + long(data + kept - 4));
        }
        at += length;
    }
    return frames;
}

// A frame written to nsb0 as if it came in from a network: the kernel sends it out of the
// device, so the door reads it.
bool send_raw(const Bytes& frame) {
    const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_ifindex = int(if_nametoindex("nsb0"));
    to.sll_halen = 6;
    const ssize_t n = sendto(fd, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    close(fd);
    return n == ssize_t(frame.size());
}
} // namespace

// Each test's body runs inside its namespace; outside, the test makes one and runs itself there.
#define INSIDE_A_NAMESPACE()                                                                                 \
    if (!inside()) return run_inside_a_namespace();                                                          \
    ASSERT_FALSE(HasFatalFailure())

//-----------------------------------------------------------------------------
// [SECTION] The kernel pings the canvas, the canvas the kernel
//-----------------------------------------------------------------------------

TEST_F(Door, TheKernelPingsACanvasComputerAndOneBehindTheRouterAndKeepsTheirHardwareAddresses) {
    INSIDE_A_NAMESPACE();
    for (const char* to : {a_ip, b_ip}) {
        Tool ping({"ping", "-n", "-c", "5", "-W", "5", "-i", "0.2", to}, dir.file("ping.txt"));
        ASSERT_TRUE(tick_while(ping)) << ping.output();
        expect_all_replies(ping.output(), 5);
        if (std::string(to) == b_ip) // the canvas's cost: ticks at this machine's speed, and the door's polls
            std::fprintf(stderr, "kernel ping across one canvas router, wall-clock %s\n",
                         round_trips(ping.output()).c_str());
    }
    std::string neighbours;
    ASSERT_EQ(run({"ip", "neigh", "show", "dev", "nsb0"}, &neighbours), 0);
    EXPECT_NE(neighbours.find(std::string(a_ip) + " lladdr " + mac_text(a->port_ids()[0])), std::string::npos)
        << neighbours;
    EXPECT_NE(neighbours.find(std::string(router_near) + " lladdr " + mac_text(router->port_ids()[0])),
              std::string::npos)
        << neighbours;
    EXPECT_EQ(tap->counters().dropped(), 0u) << tap->status().data();
    EXPECT_NE(std::string(tap->status().data()).find("open: nsb0, up, "), std::string::npos)
        << tap->status().data();
}

TEST_F(Door, ACanvasComputerPingsTheKernelAndATraceRouteFromBehindTheRouterListsEveryHop) {
    INSIDE_A_NAMESPACE();
    ASSERT_TRUE(net.ping(*a, kernel_ip));
    ASSERT_TRUE(tick_until([&] { return ping_done(*a); }));
    const std::vector<std::string> lines = Harness::ping_lines(*a);
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& l) { return l.rfind("reply from 10.0.9.1: seq=", 0) == 0; }),
        4)
        << joined(lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("4 sent, 4 received, 0% loss", 0), 0u) << joined(lines);

    ASSERT_TRUE(net.trace_route(*b, kernel_ip));
    ASSERT_TRUE(tick_until([&] { return ping_done(*b); }));
    std::vector<std::string> hops;
    b->network().trace_route().lines().for_each([&](const char* l) { hops.emplace_back(l); });
    ASSERT_EQ(hops.size(), 3u) << joined(hops);
    EXPECT_EQ(hops[0], "traceroute to 10.0.9.1, 16 hops max");
    EXPECT_EQ(hops[1].rfind("1  10.0.8.254  ", 0), 0u) << joined(hops);
    EXPECT_EQ(hops[2].rfind("2  10.0.9.1  ", 0), 0u) << joined(hops);
}

//-----------------------------------------------------------------------------
// [SECTION] UDP and TCP both ways, and the errors of both sides
//-----------------------------------------------------------------------------

TEST_F(Door, UdpFromTheKernelLandsInACanvasInboxAndACanvasMessageReachesTheKernelsListener) {
    INSIDE_A_NAMESPACE();
    const std::string to_canvas = "kernel to canvas \x01\xff byte for byte";
    {
        std::ofstream(dir.file("datagram")) << to_canvas;
        Tool nc({"sh", "-c", "nc -u -w 1 -q 1 10.0.9.2 5000 < " + dir.file("datagram")}, dir.file("nc.txt"));
        ASSERT_TRUE(tick_until([&] { return a->network().inbox().received() > 0 || !nc.running(); }))
            << nc.output();
        ASSERT_TRUE(tick_until([&] { return a->network().inbox().received() > 0; }, 5.0)) << nc.output();
        bool found = false;
        a->network().inbox().for_each([&](const Network::Inbox::Message& m) {
            found = Bytes(m.data().begin(), m.data().end()) == Bytes(to_canvas.begin(), to_canvas.end()) &&
                    m.destination_port == 5000 && Network::to_text(m.source).data() == std::string(kernel_ip);
        });
        EXPECT_TRUE(found);
    }
    {
        Tool listener({"nc", "-u", "-l", "-W", "1", "7000"}, dir.file("listened.txt"));
        // Listening once the kernel's table of UDP sockets holds port 7000 (0x1B58).
        ASSERT_TRUE(
            tick_until([] { return read_file("/proc/net/udp").find(":1B58 ") != std::string::npos; }, 5.0));
        ASSERT_TRUE(net.send_message(*a, kernel_ip, "canvas to kernel", "7000"));
        ASSERT_TRUE(tick_until([&] {
            return listener.output().find("canvas to kernel") != std::string::npos;
        })) << listener.output();
        EXPECT_EQ(listener.output(), "canvas to kernel");
    }
}

// The canvas's TCP against the kernel's, both ways: 32 KiB each, byte for byte, closed by FIN.
TEST_F(Door, TcpBetweenTheKernelAndACanvasComputerCarriesEveryByteBothWays) {
    INSIDE_A_NAMESPACE();
    Bytes data(32 * 1024);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i * 7 + i / 251);
    Tcp::Stack& tcp = a->network().transport();
    {
        Tool listener({"sh", "-c", "nc -l -d 8000 > " + dir.file("to-kernel")}, dir.file("listener.txt"));
        ASSERT_TRUE(tick_until(
            [] { return read_file("/proc/net/tcp").find(":1F40 00000000:0000 0A") != std::string::npos; },
            5.0)); // LISTEN on port 8000
        const auto h =
            a->network().connect(Network::parse_address(kernel_ip).value(), 8000, World::tick_count());
        ASSERT_TRUE(h);
        std::size_t written = 0;
        ASSERT_TRUE(tick_until([&] {
            Tcp::Connection* c = tcp.connection(*h);
            if (!c || c->error()[0] != '\0') return true;
            if (c->state() == Tcp::State::established && written < data.size())
                written += c->write(std::span(data).subspan(written), World::tick_count());
            if (written == data.size() && c->state() == Tcp::State::established)
                c->close(World::tick_count());
            return written == data.size() && !listener.running();
        }));
        ASSERT_STREQ(tcp.connection(*h)->error(), "");
        tcp.release(*h);
        const std::string got = read_file(dir.file("to-kernel"));
        EXPECT_EQ(Bytes(got.begin(), got.end()), data);
    }
    {
        std::ofstream(dir.file("to-canvas"), std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        tcp.listen(9000);
        Tool sender({"sh", "-c", "nc -N 10.0.9.2 9000 < " + dir.file("to-canvas")}, dir.file("sender.txt"));
        Bytes got;
        std::optional<Tcp::Stack::Handle> h;
        std::array<std::uint8_t, 4096> chunk;
        ASSERT_TRUE(tick_until([&] {
            if (!h) h = tcp.accept(9000);
            Tcp::Connection* c = h ? tcp.connection(*h) : nullptr;
            if (!c) return false;
            for (std::size_t n; (n = c->read(chunk, World::tick_count())) > 0;)
                got.insert(got.end(), chunk.begin(), chunk.begin() + long(n));
            if (c->at_end() && c->state() == Tcp::State::close_wait) c->close(World::tick_count());
            return c->at_end() && !sender.running();
        })) << sender.output();
        EXPECT_EQ(sender.exit_status(), 0) << sender.output();
        EXPECT_EQ(got, data);
    }
}

TEST_F(Door, AnAddressNoOneHoldsIsHostUnreachableAndAClosedPortOfTheKernelIsCountedAndShown) {
    INSIDE_A_NAMESPACE();
    ASSERT_TRUE(net.ping(*a, "10.0.9.77")); // in the kernel's subnet, held by no one
    ASSERT_TRUE(tick_until([&] { return ping_done(*a); }, 30.0));
    const std::vector<std::string> lines = Harness::ping_lines(*a);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "destination host unreachable"), 4) << joined(lines);

    ASSERT_TRUE(net.send_message(*a, kernel_ip, "anyone?", "7001"));
    ASSERT_TRUE(tick_until([&] { return a->network().messages_refused() > 0; }));
    EXPECT_EQ(std::string(a->network().last_message_refusal().data()),
              "10.0.9.1 port 7001: port unreachable (from 10.0.9.1)");
    net.inspect(*a);
    EXPECT_NE(gui.frame_text().find("Messages refused: 1; the last: 10.0.9.1 port 7001: port unreachable"),
              std::string::npos);
}

//-----------------------------------------------------------------------------
// [SECTION] What the kernel saw and what the canvas captured
//-----------------------------------------------------------------------------

TEST_F(Door, TcpdumpOnTheDeviceAndTheTapPortsCaptureHoldTheSameFramesInTheSameOrder) {
    INSIDE_A_NAMESPACE();
    Tool tcpdump({"tcpdump", "-i", "nsb0", "-n", "-U", "--immediate-mode", "-w", dir.file("kernel.pcap")},
                 dir.file("tcpdump.txt"));
    ASSERT_TRUE(
        tick_until([&] { return tcpdump.output().find("listening on nsb0") != std::string::npos; }, 10.0))
        << tcpdump.output();
    net.inspect(*tap);
    ASSERT_TRUE(net.capture(dir.file("canvas.pcapng").c_str()));
    {
        Tool ping({"ping", "-n", "-c", "3", "-W", "5", "-i", "0.2", b_ip}, dir.file("ping.txt"));
        ASSERT_TRUE(tick_while(ping)) << ping.output();
        expect_all_replies(ping.output(), 3);
    }
    ASSERT_TRUE(net.capture("")); // stops it
    const std::vector<Bytes> canvas = pcapng_frames(dir.file("canvas.pcapng"));
    EXPECT_GE(canvas.size(), 8u); // ARP both ways, three echoes both ways
    // tcpdump writes each frame as it comes; the last may still be on its way.
    tick_until([&] { return pcap_frames(dir.file("kernel.pcap")).size() >= canvas.size(); }, 5.0);
    tcpdump.interrupt();
    ASSERT_TRUE(tick_until([&] { return !tcpdump.running(); }, 10.0));
    ASSERT_EQ(tcpdump.exit_status(), 0) << tcpdump.output();
    const std::vector<Bytes> kernel = pcap_frames(dir.file("kernel.pcap"));
    EXPECT_EQ(kernel, canvas);
}

//-----------------------------------------------------------------------------
// [SECTION] Bad frames from outside
//-----------------------------------------------------------------------------

TEST_F(Door, FramesTheKernelWouldNeverSendAreDroppedAndCountedWhereTheCanvasDropsThem) {
    INSIDE_A_NAMESPACE();
    // A first ping, so that the switch knows where A is and the frames below go to A alone.
    Tool ping({"ping", "-n", "-c", "1", "-W", "5", a_ip}, dir.file("ping.txt"));
    ASSERT_TRUE(tick_while(ping));
    expect_all_replies(ping.output(), 1);

    const Datalink::Address to_a = Datalink::port_address(a->port_ids()[0]);
    const Bytes header = Bytes(to_a.begin(), to_a.end()) + Bytes{0x02, 0, 0, 0, 0, 0x99};
    Bytes ipv4_bad =
        header + Bytes{0x08, 0x00, 0x45, 0, 0, 28, 0, 0, 0, 0, 64, 17, 0xde, 0xad, 10, 0, 9, 1, 10, 0, 9, 2};
    ipv4_bad.resize(ipv4_bad.size() + 8, 0); // a UDP header of zeros behind a wrong header checksum
    const Bytes ipv4_runt = header + Bytes{0x08, 0x00}; // a header, no datagram
    const Bytes garbage = header + Bytes{0x12, 0x34, 'n', 'o', 't', 'h', 'i', 'n', 'g'}; // an unknown type
    const Bytes arp_bad = header + Bytes{0x08, 0x06, 0, 9, 9, 9}; // an ARP packet cut short
    Bytes giant = header + Bytes{0x12, 0x34};
    giant.resize(3000, 0x55);

    const Network::Host::Port* a_port = a->network().host().port(*a->interface(a->port_ids()[0]));
    ASSERT_TRUE(a_port);
    const std::uint64_t bad_before = a_port->counters.bad;
    const std::uint64_t kept_before = a->port(a->port_ids()[0])->station().accepted();
    const Datalink::Door::Counters before = tap->counters();
    ASSERT_EQ(run({"ip", "link", "set", "nsb0", "mtu", "4000"}), 0); // so that the giant can be written
    for (const Bytes& f : {ipv4_bad, ipv4_runt, garbage, arp_bad, giant}) ASSERT_TRUE(send_raw(f));
    ASSERT_TRUE(
        tick_until([&] { return tap->counters().in - before.in == 4 && tap->counters().too_long == 1; }));
    ASSERT_TRUE(tick_until([&] { return a_port->counters.bad - bad_before == 3; }, 5.0))
        << a_port->counters.bad - bad_before;
    EXPECT_EQ(a->port(a->port_ids()[0])->station().accepted() - kept_before,
              4u); // the frames themselves are good
    EXPECT_EQ(tap->counters().too_long, 1u);

    // And the canvas still answers.
    Tool again({"ping", "-n", "-c", "2", "-W", "5", "-i", "0.2", a_ip}, dir.file("again.txt"));
    ASSERT_TRUE(tick_while(again));
    expect_all_replies(again.output(), 2);
    net.inspect(*tap);
    EXPECT_NE(gui.frame_text().find("Dropped: 1 too long for the canvas, 0 too short"), std::string::npos);
    EXPECT_NE(gui.frame_text().find("nsb0's MTU is 4000"), std::string::npos);
}

//-----------------------------------------------------------------------------
// [SECTION] The runner's door
//-----------------------------------------------------------------------------

// `netsandbox run` opens the door of a network file's tap; the kernel pings a computer behind
// the canvas router across it, and the round trip in wall-clock time is the canvas's cost. A
// device another program holds fails the run with the inspector's reason.
TEST(RunnerDoor, OpensTheTapOfAFileAndTheKernelPingsAcrossTheCanvasRouter) {
    INSIDE_A_NAMESPACE();
    for (const char* conf : {"all", "default"})
        std::ofstream(std::string("/proc/sys/net/ipv6/conf/") + conf + "/disable_ipv6") << "1\n";
    Harness::Scratch_dir dir;
    std::ofstream(dir.file("door.netsandbox")) << R"({"netsandbox": 1, "nodes": [
 {"id": 1, "kind": "tap", "name": "Door", "device": "nsb0", "at": [0, 0], "ports": [{"id": 2}]},
 {"id": 3, "kind": "tp4", "at": [200, 0], "ports": [4, 5]},
 {"id": 6, "kind": "router", "name": "R", "at": [400, 0],
  "ports": [{"id": 7, "ipv4": "10.0.9.254/24"}, {"id": 8, "ipv4": "10.0.8.254/24"}]},
 {"id": 9, "kind": "tp4", "at": [600, 0], "ports": [10, 11]},
 {"id": 12, "kind": "computer", "name": "B", "at": [800, 0],
  "ports": [{"id": 13, "ipv4": "10.0.8.2/24"}], "gateway": "10.0.8.254"}],
 "links": [[2, 4], [7, 5], [8, 10], [13, 11]]})";
    std::ofstream(dir.file("door.txt")) << "open Door\nrun 6\nclose Door\n";
    {
        Tool runner({NETSANDBOX_BINARY, "run", dir.file("door.netsandbox"), dir.file("door.txt")},
                    dir.file("runner.txt"));
        const auto until = Clock::now() + std::chrono::seconds(5);
        while (if_nametoindex("nsb0") == 0 && runner.running() && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_NE(if_nametoindex("nsb0"), 0u) << runner.output();
        ASSERT_EQ(run({"ip", "addr", "add", "10.0.9.1/24", "dev", "nsb0"}), 0);
        ASSERT_EQ(run({"ip", "link", "set", "nsb0", "up"}), 0);
        ASSERT_EQ(run({"ip", "route", "add", "10.0.8.0/24", "via", router_near}), 0);
        std::string out;
        run({"ping", "-n", "-c", "5", "-W", "5", "-i", "0.2", b_ip}, &out);
        expect_all_replies(out, 5);
        std::fprintf(stderr, "kernel ping across one canvas router in netsandbox run, wall-clock %s\n",
                     round_trips(out).c_str());
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (runner.running() && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(runner.exit_status(), 0) << runner.output();
        EXPECT_EQ(runner.output(), "open: nsb0, up, 0 frames in, 0 out, 0 dropped\nclosed\n");
    }
    // nsb0 went with the runner's door, which made it: held here now, it is busy for the runner.
    Device::Tap_device held;
    ASSERT_EQ(held.open("nsb0"), Device::Fault::none);
    std::ofstream(dir.file("busy.txt")) << "open Door\n";
    std::string out;
    EXPECT_EQ(run({NETSANDBOX_BINARY, "run", dir.file("door.netsandbox"), dir.file("busy.txt")}, &out), 1);
    EXPECT_NE(out.find("busy.txt:1: nsb0 is busy: another program"), std::string::npos) << out;
}
