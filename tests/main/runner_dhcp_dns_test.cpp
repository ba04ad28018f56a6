// `netsandbox run`'s DHCP and DNS commands: on the example "DHCP and DNS", the leases as dhcp
// prints them, names resolved as host prints them and pinged by name; on a network given its
// servers by commands alone, the failures as the familiar tools print them.
#include "main/commands.h"
#include "main/runner.h"

#include "file/network_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {
struct Ran {
    int status;
    std::vector<std::string> out;
    std::string err;
};

Ran run(const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    const int status = Runner::run_lines(in, "script", nullptr, out, err);
    std::vector<std::string> lines;
    std::istringstream text(out.str());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return {status, lines, err.str()};
}

void open(const std::string& file) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Network_file::open(file));
    testing::internal::GetCapturedStdout();
}
} // namespace

TEST(RunnerDhcpDns, TheExampleLeasesItsAddressesResolvesItsNamesAndPingsAndFetchesByName) {
    open(NETSANDBOX_EXAMPLES_DIR "/6-dhcp-and-dns.netsandbox");
    const Ran r = run("dhcp A 9\ndhcp B 11\nresolve A bob.lan\nping B alice.lan 1\n"
                      "serve B / hello\nfetch A http://bob.lan/\n");
    EXPECT_EQ(r.status, Command_line::exit_ok) << r.err;
    ASSERT_GE(r.out.size(), 6u) << r.err;
    EXPECT_EQ(r.out[0],
              "10.0.0.100/24 from 10.0.0.1, gateway 10.0.0.1, DNS server 10.0.0.53, lease 1000000 ticks");
    EXPECT_EQ(r.out[1],
              "10.0.0.101/24 from 10.0.0.1, gateway 10.0.0.1, DNS server 10.0.0.53, lease 1000000 ticks");
    EXPECT_EQ(r.out[2], "bob.lan has address 10.0.0.101");
    EXPECT_EQ(r.out[3], "PING alice.lan (10.0.0.100)");
    EXPECT_THAT(r.out[4], testing::StartsWith("reply from 10.0.0.100: seq=1 ttl=64 time="));
    EXPECT_THAT(r.out, testing::Contains("HTTP/1.1 200 OK")) << "fetched from bob.lan";
    EXPECT_EQ(r.out.back(), "hello");
}

TEST(RunnerDhcpDns, ServersSetByCommandsAndFailuresReadAsTheToolsRead) {
    open(NETSANDBOX_EXAMPLES_DIR "/6-dhcp-and-dns.netsandbox");
    // N's records and the router's pool changed by commands; A asks N by its typed address.
    const Ran r = run("dns-record N carol.lan 10.0.0.77\n"
                      "dhcp-server R 2 10.0.0.150 10.0.0.160\n"
                      "dhcp-server R 2 dns 10.0.0.53\n"
                      "dhcp A 9\n"
                      "set A dns 10.0.0.53\n"
                      "resolve A carol.lan\n"
                      "resolve A nobody.lan\n"
                      "dns-server N off\n"
                      "resolve A bob.lan\n"
                      "dhcp-server R 2 10.0.1.5 10.0.1.9\n");
    EXPECT_EQ(r.status, Command_line::exit_failed);
    ASSERT_EQ(r.out.size(), 2u) << r.err;
    EXPECT_EQ(r.out[0],
              "10.0.0.150/24 from 10.0.0.1, gateway 10.0.0.1, DNS server 10.0.0.53, lease 1000000 ticks");
    EXPECT_EQ(r.out[1], "carol.lan has address 10.0.0.77");
    EXPECT_NE(r.err.find("script:7: nobody.lan: name not found"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("script:9: no DNS server answered"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("script:10: 10.0.1.5 is not in the port's subnet 10.0.0.0/24: nothing changed"),
              std::string::npos)
        << r.err;
}
