// DHCP and DNS in a world built and set through the inspectors as a user does: a router port
// serving DHCP to two computers set to obtain their addresses, a third computer with a fixed
// address serving names; pings, trace routes and messages by name; the failures as the familiar
// tools print them; renewal and the lease's end; a pool that runs dry. Every frame each port
// carried is read by tshark when a test ends: DHCP and DNS decoded as such, nothing malformed.
#include "OSI/application/dhcp_client.h"
#include "OSI/application/dns_server.h"
#include "world/computer.h"
#include "world/router.h"
#include "world/switch.h"
#include "world/world.h"

#include "gui_harness.h"
#include "ip_traffic.h"
#include "network.h"
#include "scratch_dir.h"
#include "tshark.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Network::Dhcp::Client;

namespace {
// The parse result is dereferenced unchecked, so pass only text that is a valid address; the tests
// here pass literals.
Network::Address ip(const char* text) {
    return *Network::parse_address(text);
}

// R's port 10.0.0.1/24 serves 10.0.0.100 to .199 with DNS server 10.0.0.53, which is C, holding
// alice.lan and bob.lan; A and B obtain their addresses. All on one switch, every port captured.
struct Lan : testing::Test {
    Harness::Gui gui{[] { World::draw_gui(); }, Harness::Network::tall_display};
    // Built from gui, so it has to stay declared after it: members are constructed in the order of
    // their declaration.
    Harness::Network net{gui};
    Harness::Scratch_dir dir{Harness::Scratch_dir::enter};
    std::shared_ptr<Computer> a, b, c;
    std::shared_ptr<Router> r;
    std::shared_ptr<Switch> hub;

    // The order counts. Captures start before any address is set, so the files hold the DHCP and
    // DNS exchanges from their first frame. The router's port gets its address before its pool,
    // since a pool is checked against the port's subnet.
    void SetUp() override {
        a = net.computer(), b = net.computer(), c = net.computer();
        r = net.router(1);
        hub = net.switch_node(4);
        net.cable(a->port_ids()[0], hub->port_ids()[0]);
        net.cable(b->port_ids()[0], hub->port_ids()[1]);
        net.cable(c->port_ids()[0], hub->port_ids()[2]);
        net.cable(r->port_ids()[0], hub->port_ids()[3]);
        for (const auto& x : {a, b, c}) {
            net.inspect(*x);
            ASSERT_TRUE(gui.click("Capture", "Inspect Node"));
        }
        net.inspect(*r);
        ASSERT_TRUE(gui.click("Capture", "Inspect Node"));
        ASSERT_TRUE(net.set_address(*r, "10.0.0.1/24"));
        ASSERT_TRUE(net.serve_dhcp(*r, "10.0.0.100", "10.0.0.199", "10.0.0.53"));
        ASSERT_TRUE(r->network().dhcp().server(*r->interface(r->port_ids()[0])));
        ASSERT_TRUE(net.set_address(*c, "10.0.0.53/24"));
        ASSERT_TRUE(net.add_record(*c, "alice.lan", "10.0.0.100"));
        ASSERT_TRUE(net.add_record(*c, "bob.lan", "10.0.0.101"));
        ASSERT_EQ(c->network().dns_server().records().size(), 2u);
        ASSERT_TRUE(c->network().serving_names());
    }
    // Runs after a failed ASSERT in the test body too, and before the fixture's members are
    // destroyed, so dir is still there to read from. The switch's own ports are left out.
    void TearDown() override {
        std::size_t dhcp = 0, dns = 0;
        for (const int port : {a->port_ids()[0], b->port_ids()[0], c->port_ids()[0], r->port_ids()[0]}) {
            const std::string file = dir.file("port-" + std::to_string(port) + ".pcapng");
            Harness::expect_tshark_finds_all_good(file);
            const Tshark::Run run = Tshark::read(file, {"frame.protocols", "udp.dstport"});
            for (const auto& row : run.rows) {
                // The added colon lets the last protocol match as well: "eth:ethertype:ip:udp:dns"
                // becomes "...udp:dns:", which contains ":dns:". Without it the innermost
                // protocol, the one looked for, would be missed.
                const std::string protocols = row[0] + ":";
                // Frames are picked by destination port and then have to be decoded as that
                // protocol. Port 53 takes the queries; a port whose text starts with 530, such as
                // 53001, is held to DNS too. A frame without UDP matches neither.
                const bool to_dhcp = row[1] == "67" || row[1] == "68",
                           to_dns = row[1] == "53" || row[1].starts_with("530");
                if (to_dhcp) {
                    EXPECT_NE(protocols.find(":dhcp:"), std::string::npos) << file << ": " << row[0];
                }
                if (to_dns) {
                    EXPECT_NE(protocols.find(":dns:"), std::string::npos) << file << ": " << row[0];
                }
                dhcp += protocols.find(":dhcp:") != std::string::npos;
                dns += protocols.find(":dns:") != std::string::npos;
            }
        }
        // These are lower bounds, not exact counts: a frame captured at both its sender's and its
        // receiver's port is counted twice.
        EXPECT_GE(dhcp, expected_dhcp) << "DHCP frames captured";
        EXPECT_GE(dns, expected_dns) << "DNS frames captured";
    }
    // Four is one full exchange: DISCOVER, OFFER, REQUEST, ACK. Tests that look up names raise
    // expected_dns as their last step, so one that stops early is not also blamed for missing DNS
    // frames.
    std::size_t expected_dhcp = 4, expected_dns = 0;

    // Null while the port does not obtain its address by DHCP, so check it before use unless
    // obtain_address has just switched the client on.
    static const Client* client(const std::shared_ptr<Computer>& x) {
        return x->network().dhcp().client(x->port(x->port_ids()[0])->interface());
    }
    // Steps until both clients are bound, or `limit` ticks have passed.
    void until_bound(long limit = 200'000) {
        // Reaching the limit is not reported, so callers assert the state afterwards. Both clients
        // must be bound: if just one computer asks, the whole limit is spent.
        for (long t = 0; t < limit; ++t) {
            if (client(a) && client(a)->state() == Client::State::bound && client(b) &&
                client(b)->state() == Client::State::bound)
                return;
            World::step();
        }
    }
    static std::vector<std::string> ping_lines(const std::shared_ptr<Computer>& x) {
        return Harness::ping_lines(*x);
    }
};
} // namespace

// Follows one lease from DISCOVER to its use: A's address, gateway and name server as set on the
// host, the same facts in both inspectors, then a ping that needs the leased DNS server to find B.
TEST_F(Lan, TwoComputersGetTheirLeasesAndOnePingsTheOtherByName) {
    ASSERT_TRUE(net.obtain_address(*a));
    ASSERT_TRUE(net.obtain_address(*b));
    ASSERT_TRUE(client(a) && client(b));
    EXPECT_EQ(client(a)->state(), Client::State::selecting) << "DISCOVER sent at once";
    until_bound();
    ASSERT_EQ(client(a)->state(), Client::State::bound);
    ASSERT_EQ(client(b)->state(), Client::State::bound);
    const Network::Host::Port* pa = a->network().host().port(a->port(a->port_ids()[0])->interface());
    ASSERT_TRUE(pa && pa->address);
    EXPECT_EQ(*pa->address, (Network::Port_address{ip("10.0.0.100"), 24}));
    EXPECT_EQ(a->network().host().gateway(), ip("10.0.0.1")) << "option 3";
    EXPECT_EQ(a->network().name_server(), ip("10.0.0.53")) << "option 6";
    EXPECT_EQ(client(b)->lease()->address.address, ip("10.0.0.101"));

    net.inspect(*a);
    std::string text = gui.frame_text();
    EXPECT_NE(text.find("DHCP: BOUND, 10.0.0.100/24 from 10.0.0.1\nGateway 10.0.0.1, DNS server 10.0.0.53\n"
                        "Lease 1000000 ticks, "),
              std::string::npos)
        << text;
    net.inspect(*r);
    text = gui.frame_text();
    EXPECT_NE(text.find(Datalink::to_text(a->port(a->port_ids()[0])->interface().address()).data()),
              std::string::npos)
        << "A's lease in the router's table\n"
        << text;

    ASSERT_TRUE(net.ping(*a, "bob.lan"));
    // Stops on the tick the lookup ends, so the inspector is read while the answer is still in the
    // cache.
    for (int i = 0; i < 40'000 && a->network().resolving(); ++i) World::step();
    EXPECT_STREQ(a->network().lookup_line().data(), "PING bob.lan (10.0.0.101)");
    net.inspect(*a);
    text = gui.frame_text();
    EXPECT_NE(text.find("PING bob.lan (10.0.0.101)"), std::string::npos) << text;
    EXPECT_NE(text.find("DNS cache: 1 of 16 answers"), std::string::npos) << "kept for its TTL\n" << text;
    // Waiting for all five lines also has to outlast the answer's 3600 ticks, or the check below
    // for an empty cache would fail.
    for (int i = 0; i < 40'000 && ping_lines(a).size() < 5; ++i) World::step();
    const auto lines = ping_lines(a);
    ASSERT_EQ(lines.size(), 5u);
    // rfind from position 0 can match only at the start, so this tests how the line begins and
    // leaves its ending open.
    EXPECT_EQ(lines[0].rfind("reply from 10.0.0.101: seq=1", 0), 0u) << lines[0];
    net.inspect(*a);
    EXPECT_NE(gui.frame_text().find("DNS cache: 0 of 16 answers"), std::string::npos)
        << "3600 ticks later, gone";
    // At least one query and one answer.
    expected_dns = 2;
}

TEST_F(Lan, NamesWorkForTraceRouteAndMessagesAndFailuresReadAsTheToolsRead) {
    ASSERT_TRUE(net.obtain_address(*a));
    ASSERT_TRUE(net.obtain_address(*b));
    until_bound();
    ASSERT_EQ(client(b)->state(), Client::State::bound);

    // The record is bob.lan; the capitals check that names match whatever their case.
    ASSERT_TRUE(net.send_message(*a, "BOB.lan", "hello"));
    for (int i = 0; i < 40'000 && b->network().inbox().received() == 0; ++i) World::step();
    EXPECT_EQ(b->network().inbox().received(), 1u) << "to the address the name has";

    ASSERT_TRUE(net.trace_route(*a, "bob.lan"));
    // Two waits are needed. During the lookup the trace is not yet running, so the second loop
    // alone would end at once; this one steps until the trace has started.
    for (int i = 0; i < 40'000 && a->network().trace_route().running() == false; ++i) World::step();
    for (int i = 0; i < 100'000 && a->network().trace_route().running(); ++i) World::step();
    EXPECT_STREQ(a->network().lookup_line().data(), "traceroute to bob.lan (10.0.0.101)");

    // No record has this name, so the server answers that it does not exist. That has to read
    // differently from the silence tested further down.
    ASSERT_TRUE(net.ping(*a, "carol.lan"));
    for (int i = 0; i < 40'000 && a->network().resolving(); ++i) World::step();
    EXPECT_STREQ(a->network().lookup_line().data(), "carol.lan: name not found");
    net.inspect(*a);
    EXPECT_NE(gui.frame_text().find("carol.lan: name not found"), std::string::npos);

    ASSERT_TRUE(net.set_dns_server(*a, "10.0.0.77")); // nobody's
    EXPECT_EQ(a->network().name_server(), ip("10.0.0.77")) << "typed comes before DHCP's";
    // A name not asked before, so no cached answer can hide that the server is missing. The limit
    // below is longer than for answered lookups because silence has to be waited out.
    ASSERT_TRUE(net.ping(*a, "alice.lan.example"));
    for (int i = 0; i < 200'000 && a->network().resolving(); ++i) World::step();
    EXPECT_STREQ(a->network().lookup_line().data(), "no DNS server answered");
    EXPECT_TRUE(ping_lines(a).empty() || ping_lines(a).back().find("sent") != std::string::npos)
        << "no ping started";
    // A query and an answer each for bob.lan and carol.lan.
    expected_dns = 4;
}

TEST_F(Lan, ALeaseIsRenewedAtT1AndLostAtItsEndWhenTheServerIsGone) {
    net.inspect(*r);
    const Harness::Item* lease = gui.find("Lease time (ticks)", "Inspect Node");
    ASSERT_TRUE(lease);
    // Set before A asks, so that its first lease already has the short time.
    gui.fill(*lease, "80000");
    ASSERT_TRUE(gui.click("Apply", "Inspect Node"));
    ASSERT_EQ(r->network().dhcp().server(*r->interface(r->port_ids()[0]))->settings().lease_time, 80'000u);
    ASSERT_TRUE(net.obtain_address(*a));
    // Not until_bound(), which would also wait for B, and B never asks here.
    for (int t = 0; t < 100'000 && (!client(a) || client(a)->state() != Client::State::bound); ++t)
        World::step();
    ASSERT_EQ(client(a)->state(), Client::State::bound);
    const std::uint64_t first_expiry = client(a)->lease()->expiry;

    std::vector<Client::State> seen;
    // With T1 at its usual half of the lease, renewal is due 40000 ticks after binding. 50000
    // steps take that in and end well before the renewed lease's own T1.
    for (int t = 0; t < 50'000; ++t) {
        World::step();
        // Notes a state only when it differs from the last one, looking after every tick, so the
        // comparison below covers the whole sequence and not just its end.
        if (seen.empty() || seen.back() != client(a)->state()) seen.push_back(client(a)->state());
    }
    EXPECT_EQ(seen, (std::vector<Client::State>{Client::State::bound, Client::State::renewing,
                                                Client::State::bound}));
    EXPECT_GT(client(a)->lease()->expiry, first_expiry) << "renewed";

    net.inspect(*r);
    ASSERT_TRUE(gui.click("Serve addresses", "Inspect Node")); // the server stops
    ASSERT_FALSE(r->network().dhcp().server(*r->interface(r->port_ids()[0])));
    seen.clear();
    // Renewed at about tick 40000, the lease ends near 120000. Some 50000 ticks have passed, so
    // about 70000 remain, within the limit. The state is noted before the loop tests it, so
    // selecting is the last entry.
    for (int t = 0; t < 100'000 && client(a)->state() != Client::State::selecting; ++t) {
        World::step();
        if (seen.empty() || seen.back() != client(a)->state()) seen.push_back(client(a)->state());
    }
    EXPECT_EQ(seen, (std::vector<Client::State>{Client::State::bound, Client::State::renewing,
                                                Client::State::rebinding, Client::State::selecting}));
    EXPECT_FALSE(a->network().host().port(a->port(a->port_ids()[0])->interface())->address)
        << "the address dropped at the lease's end";
    EXPECT_FALSE(a->network().host().gateway()) << "and the gateway it gave";
    for (int t = 0; t < 700'000 && !client(a)->failed(); ++t) World::step();
    EXPECT_TRUE(client(a)->failed());
    net.inspect(*a);
    EXPECT_NE(gui.frame_text().find("no DHCP server answered"), std::string::npos);
}

TEST_F(Lan, AComputerServesDhcpFromItsFixedAddressAndAPoolOfOneRunsDry) {
    net.inspect(*r);
    // Otherwise the router could answer too, and the pool of one would not be the only source of
    // addresses.
    ASSERT_TRUE(gui.click("Serve addresses", "Inspect Node")); // the router's stops
    ASSERT_TRUE(net.serve_dhcp(*c, "10.0.0.150", "10.0.0.150", "10.0.0.53"));
    const Network::Dhcp::Server* server = c->network().dhcp().server(c->port(c->port_ids()[0])->interface());
    ASSERT_TRUE(server);
    EXPECT_EQ(server->settings().gateway, ip("10.0.0.53")) << "the port's own address at first";
    ASSERT_TRUE(net.obtain_address(*a));
    ASSERT_TRUE(net.obtain_address(*b));
    // Waits for A alone, since B cannot be bound while A holds the single address.
    for (int t = 0; t < 200'000 && client(a)->state() != Client::State::bound; ++t) World::step();
    ASSERT_EQ(client(a)->state(), Client::State::bound);
    EXPECT_EQ(client(a)->lease()->address.address, ip("10.0.0.150"));
    EXPECT_NE(client(b)->state(), Client::State::bound);
    EXPECT_GE(server->counters().exhausted, 1u);
    net.inspect(*c);
    const std::string text = gui.frame_text();
    EXPECT_NE(text.find("no offer, pool exhausted: "), std::string::npos) << text;
    // The first and last positions agree when the label occurs once; a second checkbox would set
    // them apart.
    EXPECT_EQ(text.find("Obtain automatically (DHCP)"), text.rfind("Obtain automatically (DHCP)"))
        << "one port, one checkbox";
}

TEST_F(Lan, RefusedPoolsSayWhyAndATypedAddressGivesWayToTheLease) {
    net.inspect(*r);
    ASSERT_TRUE(gui.click("Serve addresses", "Inspect Node"));
    // True although the pool is refused: the helper's result does not say whether a server
    // started, so the message and the missing server are checked separately.
    ASSERT_TRUE(net.serve_dhcp(*r, "10.0.1.100", "10.0.1.199"));
    EXPECT_NE(gui.frame_text().find("10.0.1.100 is not in the port's subnet 10.0.0.0/24: nothing changed"),
              std::string::npos);
    EXPECT_FALSE(r->network().dhcp().server(*r->interface(r->port_ids()[0])));
    ASSERT_TRUE(net.serve_dhcp(*r, "10.0.0.100", "10.0.0.199"));

    ASSERT_TRUE(net.set_address(*a, "10.0.0.9/24"));
    ASSERT_TRUE(net.obtain_address(*a));
    for (int t = 0; t < 100'000 && client(a)->state() != Client::State::bound; ++t) World::step();
    EXPECT_EQ(client(a)->lease()->address.address, ip("10.0.0.100"));
    ASSERT_TRUE(net.obtain_address(*a)); // off again
    EXPECT_FALSE(client(a));
    EXPECT_FALSE(a->network().host().port(a->port(a->port_ids()[0])->interface())->address)
        << "the lease's address goes with the client";
    expected_dhcp = 4;
}
