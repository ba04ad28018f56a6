// DHCP and DNS in network files: every key back byte for byte and in the world, bad values refused
// saying where, and the example "DHCP and DNS" working as its description says: A and B get their
// leases from the router, and bob.lan, which N serves, answers A's ping.
#include "file/network_file.h"

#include "OSI/application/dhcp_client.h"
#include "world/computer.h"
#include "world/router.h"
#include "world/world.h"
#include "world/world_internal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {
// Two DHCP servers with different pools, one on the router and one on computer N, and a client
// port that has no "ipv4" key. The cases below edit this text by matching exact fragments of it,
// so a change to its spacing or values has to be carried into their "from" strings. The capital in
// "Bob.lan" is there to show that a name is written back as typed.
const std::string every_key = R"({
  "netsandbox": 1,
  "nodes": [
    {"id": 1, "kind": "router", "name": "R", "at": [0, 0],
     "ports": [{"id": 2, "ipv4": "10.0.0.1/24",
                "dhcp_server": {"first": "10.0.0.100", "last": "10.0.0.120", "lease_ticks": 5000,
                                "gateway": "10.0.0.1", "dns_server": "10.0.0.53"}}]},
    {"id": 3, "kind": "computer", "name": "A", "at": [0, 150], "ports": [{"id": 4, "dhcp": true}],
     "dns_server": "10.0.0.53"},
    {"id": 5, "kind": "computer", "name": "N", "at": [0, 300],
     "ports": [{"id": 6, "ipv4": "10.0.0.53/24",
                "dhcp_server": {"first": "10.0.0.200", "last": "10.0.0.201", "lease_ticks": 1000000}}],
     "serves_names": true,
     "names": [{"name": "alice.lan", "address": "10.0.0.100"}, {"name": "Bob.lan", "address": "10.0.0.101"}]}
  ],
  "links": []
}
)";

// Captures standard output while the file opens, so that what opening prints stays out of the
// test's report. The outcome is declared outside the capture because the capture has to end before
// it is returned.
Network_file::Outcome open(const std::string& text) {
    Network_file::Outcome outcome;
    testing::internal::CaptureStdout();
    outcome = Network_file::open_text(text, "network.netsandbox");
    testing::internal::GetCapturedStdout();
    return outcome;
}

// Replaces only the first occurrence of `from`, in a copy of the text. If `from` is absent the
// test is marked failed and the text comes back unchanged, so a stale fragment can't pass
// unnoticed as a case.
std::string with(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The key is the "id" written in the file. A node of another kind makes the reference cast throw
// std::bad_cast, so callers first assert that the file opened.
template<class T> T& node(int key) {
    return dynamic_cast<T&>(*World::Internal::node_at(key));
}
} // namespace

TEST(DhcpDnsFile, EveryKeyComesBackInTheWorldAndAsWritten) {
    const Network_file::Outcome opened = open(every_key);
    ASSERT_TRUE(opened) << opened.error;
    auto& r = node<Router>(1);
    const Network::Dhcp::Server* server = r.network().dhcp().server(*r.interface(2));
    ASSERT_TRUE(server);
    EXPECT_EQ(server->settings().lease_time, 5000u);
    EXPECT_EQ(server->settings().dns_server, Network::parse_address("10.0.0.53"));
    auto& a = node<Computer>(3);
    const Network::Dhcp::Client* client = a.network().dhcp().client(*a.interface(4));
    ASSERT_TRUE(client);
    EXPECT_EQ(client->state(), Network::Dhcp::Client::State::selecting) << "started with the world";
    EXPECT_EQ(a.network().typed_name_server(), Network::parse_address("10.0.0.53"));
    auto& n = node<Computer>(5);
    EXPECT_TRUE(n.network().serving_names());
    EXPECT_EQ(n.network().dns_server().records().size(), 2u);
    EXPECT_TRUE(n.network().dhcp().server(*n.interface(6))) << "a computer's fixed address serves too";

    // The writer wraps as it wraps every file: read back, the text it writes opens to itself.
    const std::string text = Network_file::to_text();
    EXPECT_NE(text.find("\"dhcp\": true"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"ipv4\": \"10.0.0.1"), text.rfind("\"ipv4\": \"10.0.0.1"))
        << "no leased address kept";
    EXPECT_NE(text.find("\"name\": \"Bob.lan\""), std::string::npos) << "as typed";
    ASSERT_TRUE(open(text));
    // Compared with the writer's own first output, not with every_key, whose line breaks are laid
    // out by hand.
    EXPECT_EQ(Network_file::to_text(), text);
}

TEST(DhcpDnsFile, BadValuesAreRefusedSayingWhereAndTheWorldStaysAsItWas) {
    struct Case {
        const char* from;
        const char* to;
        const char* says;
    };
    // Each row spoils one value and names a part of the message expected for it. The closing "},"
    // in the last row picks A's "dns_server": the router's comes earlier in the text but is
    // followed by "}}", so it doesn't match.
    const Case cases[] = {
        {"\"dhcp\": true", "\"dhcp\": 1", "\"dhcp\" is true or false"},
        {"\"first\": \"10.0.0.100\"", "\"first\": \"10.0.0\"", "\"first\" \"10.0.0\" is not an IPv4 address"},
        {"\"last\": \"10.0.0.120\"", "\"last\": \"10.0.1.120\"",
         "DHCP server: 10.0.1.120 is not in the port's subnet 10.0.0.0/24"},
        {"\"lease_ticks\": 5000", "\"lease_ticks\": 0", "\"lease_ticks\""},
        {"\"lease_ticks\": 5000", "\"lease_ticks\": 5000, \"relay\": true", "relay"},
        {"\"serves_names\": true", "\"serves_names\": \"yes\"", "\"serves_names\" is true or false"},
        {"\"name\": \"alice.lan\"", "\"name\": \"a..lan\"", "record \"a..lan\": A name has no empty label"},
        {"\"address\": \"10.0.0.100\"", "\"address\": \"0.0.0.0\"", "0.0.0.0 is no host's address"},
        {"\"dns_server\": \"10.0.0.53\"},", "\"dns_server\": \"ten\"},",
         "DNS server \"ten\": Not an address"},
    };
    // Starts from a world known to be empty, so that any key found after a refused file must have
    // come from that file.
    ASSERT_TRUE(open(R"({"netsandbox": 1, "nodes": [], "links": []})"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        const Network_file::Outcome o = open(with(every_key, c.from, c.to));
        ASSERT_FALSE(o);
        EXPECT_NE(o.error.find(c.says), std::string::npos) << o.error;
        EXPECT_TRUE(World::Internal::keys().empty()) << "nothing of it entered";
    }
}

TEST(DhcpDnsFile, TheExampleLeasesAddressesAndAnswersAPingByName) {
    const std::filesystem::path file =
        std::filesystem::path(NETSANDBOX_EXAMPLES_DIR) / "6-dhcp-and-dns.netsandbox";
    testing::internal::CaptureStdout();
    const Network_file::Outcome opened = Network_file::open(file);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(opened) << opened.error;
    EXPECT_EQ(Network_file::title(), "DHCP and DNS");
    auto& a = node<Computer>(8);
    auto& b = node<Computer>(10);
    // False also when the port has no DHCP client, so the pointer is tested before its state is
    // read.
    const auto bound = [](Computer& c, int port) {
        const Network::Dhcp::Client* client = c.network().dhcp().client(*c.interface(port));
        return client && client->state() == Network::Dhcp::Client::State::bound;
    };
    // Stops at the first tick on which both hold a lease. The limit makes a lease that never comes
    // fail at the assertion below instead of looping forever.
    for (int t = 0; t < 200'000 && !(bound(a, 9) && bound(b, 11)); ++t) World::step();
    ASSERT_TRUE(bound(a, 9) && bound(b, 11));
    EXPECT_EQ(a.network().dhcp().client(*a.interface(9))->lease()->address.address,
              Network::parse_address("10.0.0.100"))
        << "alice.lan";
    // The ping below depends on this address: it is the one bob.lan resolves to, so B has to be
    // the host that leased it.
    EXPECT_EQ(b.network().dhcp().client(*b.interface(11))->lease()->address.address,
              Network::parse_address("10.0.0.101"))
        << "bob.lan";
    // An empty text, whose first character is the terminator, is the result expected when the ping
    // is started.
    ASSERT_EQ(a.network().start_ping("bob.lan", World::tick_count())[0], '\0');
    std::vector<std::string> lines;
    for (int t = 0; t < 100'000 && lines.size() < 5; ++t) {
        World::step();
        // The list is rebuilt from the ping's current lines after every tick, so its size is the
        // number of lines held now and not a running total. The wait ends at five, the last being
        // the summary.
        lines.clear();
        a.network().ping().lines().for_each([&](const char* l) { lines.emplace_back(l); });
    }
    EXPECT_STREQ(a.network().lookup_line().data(), "PING bob.lan (10.0.0.101)");
    ASSERT_EQ(lines.size(), 5u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and the rest of the summary may vary.
    EXPECT_EQ(lines[4].rfind("4 sent, 4 received", 0), 0u) << lines[4];
}
