// Real DHCP and DNS software as the peer of the canvas's, through a tap's door onto a Linux TAP
// device: Debian's dnsmasq serves a canvas computer its address, gateway and DNS server and
// answers its lookups; the other way, busybox's udhcpc takes its address from a canvas router and
// dig reads a canvas computer's records.
//
// Each test runs twice, as the tap's kernel tests do: outside, it makes a network namespace of
// its own (`ip netns add`), runs itself again inside it (`ip netns exec`, this test alone), and
// removes the namespace when that run ends, whatever it did; a run that overstays is killed with
// everything it started. Inside, it builds the canvas through the interface as a user does, opens
// the door (which creates nsb0 there) and runs the tools on nsb0 alone. Nothing leaves the
// namespace: every address used is in it, or on the canvas. Every wait is bounded in ticks and in
// wall-clock time.
//
// The canvas, in 10.0.9.0/24 with the kernel:
//
//   kernel nsb0 == Tap -- switch -- A (a computer)
//                              \---- 10.0.9.254 router
//
// Needs root (CI has it); without it every test fails, saying so.
#include "OSI/application/dhcp_client.h"
#include "OSI/datalink/address.h"
#include "OSI/network/host.h"
#include "world/computer.h"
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

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace Kernel_peer;
using Network::Dhcp::Client;

namespace {

//-----------------------------------------------------------------------------
// [SECTION] Inside: the canvas, the door and the kernel's side
//-----------------------------------------------------------------------------

constexpr const char* kernel_ip = "10.0.9.1";
constexpr const char* router_ip = "10.0.9.254";

std::string mac_text(int port_id) {
    return Datalink::to_text(Datalink::port_address(port_id)).data();
}

// True when the kernel's table of UDP sockets holds a socket bound to `port` (in hex, as the
// table writes it: ":0043 ").
bool udp_listening(const char* hex_port) {
    return read_file("/proc/net/udp").find(hex_port) != std::string::npos;
}

struct Peer : testing::Test {
    Harness::Gui gui{[] { World::draw_gui(); }, Harness::Network::tall_display};
    Harness::Network net{gui};
    Harness::Scratch_dir dir;
    std::shared_ptr<Tap> tap;
    std::shared_ptr<Switch> sw;
    std::shared_ptr<Router> router;
    std::shared_ptr<Computer> a;

    // The canvas built, the router's port addressed, the door opened on nsb0 and nsb0 up, with no
    // address yet: each test gives it its own.
    void SetUp() override {
        if (!inside()) return;
        // No IPv6 here: its router solicitations would cross the door at random moments.
        for (const char* conf : {"all", "default"})
            std::ofstream(std::string("/proc/sys/net/ipv6/conf/") + conf + "/disable_ipv6") << "1\n";
        ASSERT_EQ(run({"ip", "link", "set", "lo", "up"}), 0);
        tap = net.tap();
        sw = net.switch_node(3);
        router = net.router(1);
        a = net.computer();
        ASSERT_TRUE(tap && sw && router && a);
        Harness::Network::cable(tap->port_id(), sw->port_ids()[0]);
        Harness::Network::cable(a->port_ids()[0], sw->port_ids()[1]);
        Harness::Network::cable(router->port_ids()[0], sw->port_ids()[2]);
        ASSERT_TRUE(net.set_address(*router, "10.0.9.254/24", 0));

        ASSERT_TRUE(net.open(*tap, "nsb0"));
        ASSERT_TRUE(tap->is_open()) << tap->reason();
        ASSERT_EQ(run({"ip", "link", "set", "nsb0", "up"}), 0);
    }

    const Client* client() const {
        return a->network().dhcp().client(a->port(a->port_ids()[0])->interface());
    }
    static std::string joined(const std::vector<std::string>& lines) {
        std::string s;
        for (const std::string& l : lines) s += l + "\n";
        return s;
    }
};
} // namespace

// Each test's body runs inside its namespace; outside, the test makes one and runs itself there.
#define INSIDE_A_NAMESPACE()                                                                                 \
    if (!inside())                                                                                           \
        return run_inside_a_namespace({"ip", "ping", "dnsmasq", "busybox", "dig"},                           \
                                      "iproute2, iputils-ping, dnsmasq-base, busybox, bind9-dnsutils");      \
    ASSERT_FALSE(HasFatalFailure())

//-----------------------------------------------------------------------------
// [SECTION] dnsmasq serves the canvas
//-----------------------------------------------------------------------------

// dnsmasq on nsb0 leases a canvas computer an address with the canvas router as its gateway and
// itself as the DNS server; the computer then pings router.lab, a name only dnsmasq holds, and
// reads its NXDOMAIN and REFUSED answers. The lease is long since the canvas counts it in ticks.
TEST_F(Peer, DnsmasqLeasesACanvasComputerItsAddressGatewayAndDnsServerAndAnswersItsLookup) {
    INSIDE_A_NAMESPACE();
    ASSERT_EQ(run({"ip", "addr", "add", "10.0.9.1/24", "dev", "nsb0"}), 0);
    const std::string leases = dir.file("dnsmasq.leases");
    Tool dnsmasq({"dnsmasq",
                  "--no-daemon",
                  "--conf-file=/dev/null",
                  "--user=root",
                  "--group=root",
                  "--interface=nsb0",
                  "--bind-interfaces",
                  "--port=53",
                  "--no-resolv",
                  "--no-hosts",
                  "--no-ping", // no echo to the address before offering it: the canvas's retries are in ticks
                  "--dhcp-range=10.0.9.100,10.0.9.150,255.255.255.0,1000000",
                  std::string("--dhcp-option=3,") + router_ip,
                  std::string("--dhcp-option=6,") + kernel_ip,
                  std::string("--address=/router.lab/") + router_ip,
                  "--local=/lab/",
                  "--pid-file=" + dir.file("dnsmasq.pid"),
                  "--dhcp-leasefile=" + leases,
                  "--log-dhcp",
                  "--log-queries",
                  "--log-facility=-"},
                 dir.file("dnsmasq.txt"));
    ASSERT_TRUE(tick_until(
        [&] { return (udp_listening(":0043 ") && udp_listening(":0035 ")) || !dnsmasq.running(); }, 10.0));
    ASSERT_TRUE(dnsmasq.running()) << dnsmasq.output();

    ASSERT_TRUE(net.obtain_address(*a));
    ASSERT_TRUE(tick_until([&] { return client() && client()->state() == Client::State::bound; }, 30.0))
        << dnsmasq.output();
    const Client::Lease& lease = *client()->lease();
    const std::string address = Network::to_text(lease.address.address).data();
    EXPECT_EQ(address.rfind("10.0.9.", 0), 0u) << address;
    const int last = std::atoi(address.c_str() + 7);
    EXPECT_TRUE(last >= 100 && last <= 150) << address;
    EXPECT_EQ(lease.address.length, 24);
    EXPECT_EQ(lease.length, 1'000'000u);
    EXPECT_EQ(Network::to_text(lease.server).data(), std::string(kernel_ip));
    EXPECT_EQ(a->network().host().gateway(), Network::parse_address(router_ip)) << "option 3";
    EXPECT_EQ(a->network().name_server(), Network::parse_address(kernel_ip)) << "option 6";
    // dnsmasq's own record of it: the computer's hardware address and the address it leased.
    ASSERT_TRUE(tick_until([&] { return read_file(leases).find(address) != std::string::npos; }, 5.0));
    EXPECT_NE(read_file(leases).find(mac_text(a->port_ids()[0]) + " " + address), std::string::npos)
        << read_file(leases);

    ASSERT_TRUE(net.ping(*a, "router.lab"));
    ASSERT_TRUE(tick_until([&] { return !a->network().resolving(); }));
    EXPECT_STREQ(a->network().lookup_line().data(), "PING router.lab (10.0.9.254)") << dnsmasq.output();
    ASSERT_TRUE(tick_until([&] { return !a->network().ping().running(); }));
    const std::vector<std::string> lines = Harness::ping_lines(*a);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("4 sent, 4 received, 0% loss", 0), 0u) << joined(lines);
    EXPECT_NE(dnsmasq.output().find("query[A] router.lab from " + address), std::string::npos)
        << dnsmasq.output();

    // dnsmasq holds lab alone, and has nobody to ask about the rest: it refuses those.
    struct Lookup {
        const char* name;
        const char* line;
    };
    for (const Lookup& l : {Lookup{"nobody.lab", "nobody.lab: name not found"},
                            Lookup{"elsewhere.example", "elsewhere.example: server failure"}}) {
        ASSERT_TRUE(net.ping(*a, l.name));
        ASSERT_TRUE(tick_until([&] { return !a->network().resolving(); }));
        EXPECT_STREQ(a->network().lookup_line().data(), l.line) << dnsmasq.output();
    }
}

//-----------------------------------------------------------------------------
// [SECTION] The canvas serves the kernel
//-----------------------------------------------------------------------------

// The canvas router serves DHCP on its port with A as the DNS server; udhcpc on nsb0 takes an
// address from it, applied by a script of its own, and pings A from there; dig asks A for its
// records and for one it does not hold.
TEST_F(Peer, UdhcpcTakesAnAddressFromACanvasRouterAndDigReadsACanvasComputersRecords) {
    INSIDE_A_NAMESPACE();
    ASSERT_TRUE(net.set_address(*a, "10.0.9.2/24"));
    ASSERT_TRUE(net.add_record(*a, "alice.lan", "10.0.9.2"));
    ASSERT_TRUE(a->network().serving_names());
    ASSERT_TRUE(net.serve_dhcp(*router, "10.0.9.100", "10.0.9.150", "10.0.9.2"));
    ASSERT_TRUE(router->network().dhcp().server(*router->interface(router->port_ids()[0])));

    // udhcpc's script: the lease's address applied to nsb0, what it was given written down.
    const std::string given = dir.file("given.txt"), script = dir.file("lease.sh");
    std::ofstream(script) << "#!/bin/sh\n"
                             "case \"$1\" in\n"
                             "  bound|renew)\n"
                             "    ip addr add \"$ip/$mask\" dev \"$interface\" || exit 1\n"
                             "    echo \"$ip/$mask router $router dns $dns lease $lease server $serverid\" > "
                          << given
                          << "\n"
                             "    ;;\n"
                             "esac\n"
                             "exit 0\n";
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    Tool udhcpc({"busybox", "udhcpc", "-i", "nsb0", "-n", "-q", "-f", "-t", "5", "-T", "1", "-s", script},
                dir.file("udhcpc.txt"));
    ASSERT_TRUE(tick_while(udhcpc, 30.0)) << udhcpc.output();
    EXPECT_EQ(udhcpc.exit_status(), 0) << udhcpc.output();
    const std::string lease = read_file(given);
    EXPECT_EQ(lease.rfind("10.0.9.100/24 router 10.0.9.254 dns 10.0.9.2 lease ", 0), 0u)
        << lease << udhcpc.output();
    EXPECT_NE(lease.find(" server 10.0.9.254"), std::string::npos) << lease;
    std::string addresses;
    ASSERT_EQ(run({"ip", "-4", "addr", "show", "dev", "nsb0"}, &addresses), 0);
    ASSERT_NE(addresses.find("inet 10.0.9.100/24"), std::string::npos) << addresses;

    Tool ping({"ping", "-n", "-c", "3", "-W", "5", "-i", "0.2", "10.0.9.2"}, dir.file("ping.txt"));
    ASSERT_TRUE(tick_while(ping)) << ping.output();
    EXPECT_NE(ping.output().find("3 packets transmitted, 3 received"), std::string::npos) << ping.output();

    struct Case {
        const char* name;
        const char* status;
        const char* answer; // in the answer section, or nullptr for none
    };
    for (const Case& c : {Case{"alice.lan", "status: NOERROR", "10.0.9.2"},
                          Case{"nobody.lan", "status: NXDOMAIN", nullptr}}) {
        Tool dig({"dig", "@10.0.9.2", c.name, "A", "+tries=2", "+time=2"}, dir.file("dig.txt"));
        ASSERT_TRUE(tick_while(dig)) << dig.output();
        const std::string out = dig.output();
        EXPECT_EQ(dig.exit_status(), 0) << out;
        EXPECT_NE(out.find(c.status), std::string::npos) << c.name << "\n" << out;
        const std::size_t flags = out.find(";; flags:");
        ASSERT_NE(flags, std::string::npos) << out;
        const std::string flag_line = out.substr(flags, out.find(';', flags + 3) - flags);
        EXPECT_NE(flag_line.find(" aa"), std::string::npos) << "authoritative: " << flag_line;
        if (c.answer) {
            const std::size_t section = out.find(";; ANSWER SECTION:");
            ASSERT_NE(section, std::string::npos) << out;
            const std::size_t line_end = out.find('\n', out.find('\n', section) + 1);
            const std::string record = out.substr(section, line_end - section);
            EXPECT_EQ(record.find(std::string(c.name) + "."), record.find('\n') + 1) << record;
            EXPECT_NE(record.find(std::string("IN\tA\t") + c.answer), std::string::npos) << record;
        } else {
            EXPECT_EQ(out.find(";; ANSWER SECTION:"), std::string::npos) << out;
        }
    }
}
