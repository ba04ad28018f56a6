// The kernel as the peer: a tap's door opened onto a Linux TAP device, and the kernel's own IP
// stack and tools (ping, nc, tcpdump, ip, curl, Python's web server) on the other side, answering or refusing
// what the canvas sends.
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

#include "OSI/application/web_server.h"
#include "OSI/datalink/address.h"
#include "OSI/network/host.h"
#include "OSI/transport/tcp.h"
#include "device/tap_device.h"
#include "world/computer.h"
#include "world/computer_ip.h"
#include "world/router.h"
#include "world/switch.h"
#include "world/tap.h"
#include "world/world.h"

#include "gui_harness.h"
#include "ip_traffic.h"
#include "network.h"
#include "scratch_dir.h"

#include "namespace_run.h"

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
using namespace Kernel_peer;

namespace {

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
    if (!inside())                                                                                           \
        return run_inside_a_namespace({"ip", "ping", "nc", "tcpdump"},                                       \
                                      "iproute2, iputils-ping, netcat-openbsd, tcpdump");                    \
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
// [SECTION] Web pages between the kernel's programs and the canvas
//-----------------------------------------------------------------------------

namespace {
// Segments the kernel sent again in this namespace so far ("Tcp: ... RetransSegs" in
// /proc/net/snmp, which is the namespace's own).
long kernel_retransmissions() {
    std::istringstream in(read_file("/proc/net/snmp"));
    std::string names, values;
    while (std::getline(in, names) && std::getline(in, values)) {
        if (names.rfind("Tcp:", 0) != 0) continue;
        std::istringstream n(names), v(values);
        for (std::string name, value; n >> name && v >> value;)
            if (name == "RetransSegs") return std::strtol(value.c_str(), nullptr, 10);
    }
    return -1;
}

// Bytes that differ from one position to the next and from one KiB to the next, so that a
// segment carried twice, lost or out of order shows.
std::string page_of(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = char('a' + (i * 7 + i / 1024) % 26);
    return s;
}

bool listening_on(int port) {
    char hex[8];
    std::snprintf(hex, sizeof hex, ":%04X", port);
    return read_file("/proc/net/tcp").find(std::string(hex) + " 00000000:0000 0A") != std::string::npos;
}
} // namespace

// curl in the namespace gets a small page and a 1 MiB one from A's web server, byte for byte; the
// kernel sends nothing again: the canvas lost nothing and acknowledged in time.
TEST_F(Door, CurlGetsPagesOfACanvasWebServerByteForByte) {
    INSIDE_A_NAMESPACE();
    ASSERT_TRUE(tool_installed("curl")) << "curl is not installed: scripts/setup installs it";
    Computer_ip& ip = a->network();
    ip.start_web_server(80, World::tick_count());
    ASSERT_EQ(ip.web_server().set_page("/page.html", "<h1>From the canvas</h1>\n"), "");
    ASSERT_EQ(ip.web_server().set_page("/big", page_of(Web::Server::max_page_bytes)), "");
    for (const char* path : {"/page.html", "/", "/big"}) {
        const long retransmitted = kernel_retransmissions();
        const std::string got = dir.file("got");
        // No proxy from the environment: the request goes to A and nowhere else.
        Tool curl({"curl", "--noproxy", "*", "-sS", "--max-time", "60", "-o", got, "-w",
                   "%{http_code} %{size_download} %{time_total}", std::string("http://") + a_ip + path},
                  dir.file("curl.txt"));
        ASSERT_TRUE(tick_while(curl, 70.0)) << path;
        const std::string out = curl.output();
        ASSERT_EQ(curl.exit_status(), 0) << path << ": " << out;
        EXPECT_EQ(out.substr(0, 4), "200 ") << path << ": " << out;
        EXPECT_EQ(read_file(got), *ip.web_server().page(path)->text) << path;
        EXPECT_EQ(kernel_retransmissions() - retransmitted, 0) << path;
        if (std::string(path) == "/big")
            std::fprintf(stderr,
                         "curl of a 1 MiB canvas page: code, bytes, seconds %s; kernel retransmissions %ld\n",
                         out.c_str(), kernel_retransmissions() - retransmitted);
    }
    EXPECT_EQ(ip.web_server().counters().ok, 3u);
    EXPECT_EQ(tap->counters().dropped(), 0u) << tap->status().data();
}

// A fetches a small page and a 1 MiB file from Python's web server in the namespace, bound to the
// kernel's address alone and serving a folder of its own. The kernel's bursts can outrun the
// canvas's line: a frame that finds the tap port's send queue full is lost, as on a real link,
// and the kernel sends it again; it sends nothing else again.
TEST_F(Door, ACanvasFetchGetsPagesOfPythonsWebServerByteForByte) {
    INSIDE_A_NAMESPACE();
    ASSERT_TRUE(access("/usr/bin/python3", X_OK) == 0)
        << "/usr/bin/python3 is not installed: scripts/setup installs it";
    const std::string www = dir.file("www");
    std::filesystem::create_directory(www);
    const std::string small = "<h1>From the kernel's side</h1>\n", big = page_of(1024 * 1024);
    std::ofstream(www + "/page.html", std::ios::binary) << small;
    std::ofstream(www + "/big", std::ios::binary) << big;
    Tool server({"/usr/bin/python3", "-m", "http.server", "8080", "--bind", kernel_ip, "--directory", www},
                dir.file("server.txt"));
    ASSERT_TRUE(tick_until([] { return listening_on(8080); }, 10.0)) << server.output();
    Computer_ip& ip = a->network();
    for (const auto& [path, expected] : {std::pair{"/page.html", &small}, std::pair{"/big", &big}}) {
        const long retransmitted = kernel_retransmissions();
        const std::uint64_t lost = tap->counters().queue_full;
        const auto began = Clock::now();
        ip.fetch(std::string("http://") + kernel_ip + ":8080" + path, World::tick_count());
        ASSERT_TRUE(tick_until([&] { return !ip.last_fetch().running(); }, 60.0)) << path;
        const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
        const Web::Fetch& f = ip.last_fetch();
        ASSERT_EQ(f.phase(), Web::Fetch::Phase::done) << path << ": " << f.error() << "\n" << server.output();
        EXPECT_EQ(f.head().status, 200) << path;
        EXPECT_TRUE(f.body() == *expected)
            << path << ": " << f.body().size() << " bytes of " << expected->size();
        const long again = kernel_retransmissions() - retransmitted;
        const long losses = long(tap->counters().queue_full - lost);
        EXPECT_LE(again, losses) << path << ": sent again without a loss";
        if (std::string(path) == "/big")
            std::fprintf(
                stderr,
                "canvas fetch of a 1 MiB file from python3 -m http.server: %.3f s, %llu ticks; kernel "
                "retransmissions %ld, frames lost to the tap port's full queue %ld\n",
                seconds, static_cast<unsigned long long>(f.ticks(0)), again, losses);
    }
    const Datalink::Door::Counters& counts = tap->counters();
    EXPECT_EQ(counts.too_long + counts.too_short + counts.not_written, 0u) << tap->status().data();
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
