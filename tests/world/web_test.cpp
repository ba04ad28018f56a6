// A web server and a fetch between two computers across a router, set up and read through their
// inspectors as a user does: the page shown with its status line, header fields, bytes and ticks;
// tshark reads the routers' captures as HTTP, nothing malformed, every checksum good. And a fetch
// that cannot go, or finds no server, says why; a host name is resolved first.
#include "cables/TP4.h"
#include "world/computer.h"
#include "world/router.h"
#include "world/world.h"

#include "gui_harness.h"
#include "network.h"
#include "scratch_dir.h"
#include "tshark.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// A 10.0.1.2 -- 10.0.1.1 router 10.0.2.1 -- B 10.0.2.2, each line a TP4 of its own.
struct Web_page : testing::Test {
    Harness::Gui gui{[] { World::draw_gui(); }, Harness::Network::tall_display};
    Harness::Network net{gui};
    Harness::Scratch_dir dir{Harness::Scratch_dir::enter};
    std::shared_ptr<Computer> a = net.computer(), b = net.computer();
    std::shared_ptr<Router> r = net.router(2);

    void SetUp() override {
        net.cable(a->port_ids()[0], r->port_ids()[0]);
        net.cable(r->port_ids()[1], b->port_ids()[0]);
        ASSERT_TRUE(net.route_across(*a, *r, *b));
    }
    // Inspects `c` and scrolls its inspector to the item labelled `label`.
    void reach(const Computer& c, const char* label) {
        net.inspect(c);
        ASSERT_TRUE(net.scroll_inspector_to(label)) << label;
    }
    // Types `url` into A's fetch field and presses "Fetch"; ticks until it ended, at most `ticks`.
    void fetch(const char* url, long ticks = 2'000'000) {
        reach(*a, "##fetch_url");
        const Harness::Item* field = gui.find("##fetch_url", "Inspect Node");
        ASSERT_TRUE(field);
        gui.fill(*field, url);
        ASSERT_TRUE(gui.click("Fetch", "Inspect Node"));
        for (long i = 0; i < ticks && a->network().last_fetch().running(); ++i) World::step();
        gui.frame();
    }
};

TEST_F(Web_page, APageSetInTheInspectorIsFetchedAcrossTheRouter) {
    reach(*b, "Web server");
    ASSERT_TRUE(gui.click("Web server", "Inspect Node"));
    ASSERT_TRUE(gui.click("Pages and requests", "Inspect Node"));
    ASSERT_TRUE(net.scroll_inspector_to("Set page"));
    ASSERT_TRUE(b->network().web_server().running());
    EXPECT_TRUE(b->network().transport().listening(80));
    const Harness::Item* path = gui.find("Path", "Inspect Node");
    ASSERT_TRUE(path);
    gui.fill(*path, "/hello.html");
    const Harness::Item* text = gui.find("Text", "Inspect Node");
    ASSERT_TRUE(text);
    gui.fill(*text, "<h1>Hello</h1>");
    ASSERT_TRUE(gui.click("Set page", "Inspect Node"));
    gui.frame();
    ASSERT_TRUE(b->network().web_server().page("/hello.html"));

    fetch("http://10.0.2.2/hello.html");
    const Web::Fetch& f = a->network().last_fetch();
    ASSERT_EQ(f.phase(), Web::Fetch::Phase::done) << f.error();
    EXPECT_EQ(f.body(), "<h1>Hello</h1>");
    const std::string shown = gui.frame_text();
    for (const std::string& line : std::vector<std::string>{
             "HTTP/1.1 200 OK", "Content-Type: text/html", "Content-Length: 14", "<h1>Hello</h1>",
             "Fetched " + std::to_string(f.response().size()) + " bytes in " + std::to_string(f.ticks(0)) +
                 " ticks"})
        EXPECT_NE(shown.find(line), std::string::npos) << line << " in\n" << shown;

    fetch("http://10.0.2.2/");
    EXPECT_EQ(a->network().last_fetch().body(), "It works");
    std::string big(64 * 1024, 'x');
    ASSERT_EQ(b->network().web_server().set_page("/big", big), "");
    fetch("http://10.0.2.2/big");
    EXPECT_EQ(a->network().last_fetch().body(), big);
    // The server's plot follows the connection that sent the page, in TIME-WAIT now.
    reach(*b, "Plot of a connection");
    ASSERT_TRUE(gui.click("Plot of a connection", "Inspect Node"));
    const Connection_plot& plot = b->network().connection_plot();
    EXPECT_TRUE(net.scroll_inspector_until([&] { return plot.drawn(); })) << "the plot drawn";
    EXPECT_GT(plot.point_count(), big.size() / Tcp::mss);
    EXPECT_EQ(plot.extent().retransmissions, 0u);
    EXPECT_NE(gui.frame_text().find(std::to_string(plot.point_count()) + " segments, 0 sent again"),
              std::string::npos);
    fetch("http://10.0.2.2/missing");
    EXPECT_EQ(a->network().last_fetch().head().status, 404);
    EXPECT_NE(gui.frame_text().find("HTTP/1.1 404 Not Found"), std::string::npos);

    // tshark: HTTP as such, every request and response; no frame malformed, every checksum good.
    int requests = 0, responses = 0;
    for (const int port : r->port_ids()) {
        const Tshark::Run run = Tshark::read(
            dir.file("port-" + std::to_string(port) + ".pcapng"),
            {"frame.protocols", "ip.checksum.status", "tcp.checksum.status", "_ws.malformed",
             "http.request.method", "http.response.code", "tcp.analysis.flags"},
            {"ip.check_checksum:TRUE", "tcp.check_checksum:TRUE", "tcp.analyze_sequence_numbers:TRUE"});
        ASSERT_TRUE(run.ok()) << run.errors;
        for (const auto& row : run.rows) {
            ASSERT_EQ(row.size(), 7u);
            if (row[0].find(":tcp") == std::string::npos || row[0].find(":icmp") != std::string::npos)
                continue;
            EXPECT_EQ(row[1], "1") << "the IPv4 checksum";
            EXPECT_EQ(row[2], "1") << "the TCP checksum";
            EXPECT_EQ(row[3], "") << "malformed: " << row[0];
            EXPECT_EQ(row[6], "") << "tcp.analysis: " << row[0];
            if (!row[4].empty()) ++requests;
            if (!row[5].empty()) ++responses;
        }
    }
    EXPECT_EQ(requests, 2 * 4) << "four GETs, each seen by both of the router's ports";
    EXPECT_EQ(responses, 2 * 4);
}

TEST_F(Web_page, AFetchThatCannotGoOrFindsNoServerSaysWhy) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://10.0.2.2/", "Fetch failed: connection refused"},
        {"https://10.0.2.2/", "Fetch failed: only http:// URLs can be fetched"},
        {"http://server/", "Fetch failed: server: no DNS server is set"},
        {"http://10.0.1.2/", "Fetch failed: 10.0.1.2 is this computer's own address"},
        {"http://10.0.9.9:8080/", "Fetch failed: connection timed out"},
    };
    for (const auto& [url, message] : cases) {
        fetch(url, 40'000'000);
        EXPECT_NE(gui.frame_text().find(message), std::string::npos)
            << url << ": " << a->network().last_fetch().error();
    }
}

TEST_F(Web_page, AHostNameIsResolvedFirstThroughTheDnsServer) {
    ASSERT_TRUE(net.add_record(*b, "bob.lan", "10.0.2.2"));
    ASSERT_TRUE(net.set_dns_server(*a, "10.0.2.2"));
    b->network().start_web_server(80, World::tick_count());
    const std::pair<const char*, const char*> cases[] = {
        {"http://bob.lan/", "HTTP/1.1 200 OK"},
        {"http://carol.lan/", "Fetch failed: carol.lan: name not found"},
    };
    for (const auto& [url, shown] : cases) {
        fetch(url, 0);
        for (int i = 0; i < 200'000 && a->network().resolving(); ++i) World::step();
        for (int i = 0; i < 2'000'000 && a->network().last_fetch().running(); ++i) World::step();
        gui.frame();
        EXPECT_NE(gui.frame_text().find(shown), std::string::npos)
            << url << ": " << a->network().last_fetch().error();
    }
}
} // namespace
