// `netsandbox run`'s commands on a world built as a user builds it: two copies of the network of
// the window test routed.sh (A - TP4 - router - TP4 - B), one worked through the inspectors, the
// other by a script, read line for line against each other and against what the inspector shows;
// exit statuses, names that fit several nodes, refusals, and how a line splits into words.
#include "main/commands.h"
#include "main/runner.h"
#include "main/update_world.h"

#include "cables/TP4.h"
#include "file/network_file.h"
#include "world/computer.h"
#include "world/node_text.h"
#include "world/router.h"
#include "world/tap.h"
#include "world/world.h"
#include "world/world_internal.h"

#include "gui_harness.h"
#include "ip_traffic.h"
#include "network.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {
// `getline` drops each line's end, and a final newline adds no empty line: "a\nb\n" gives two
// strings. Blank lines inside the text stay as "", which the fetch test relies on when it counts
// down to the body.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Each line is copied into a string of its own, so the result can be kept and compared after the
// simulation has gone on.
std::vector<std::string> lines_of(const Network::Lines& l) {
    std::vector<std::string> lines;
    l.for_each([&](const char* line) { lines.emplace_back(line); });
    return lines;
}

struct Copy {
    std::shared_ptr<Computer> a, b;
    std::shared_ptr<Router> router;
};

struct Ran {
    int status;
    std::string out, err;
};

// `gui` must be declared before `net`, which is built from it: members are constructed in this
// order and destroyed in the reverse one.
struct RunnerTest : testing::Test {
    Harness::Gui gui{[] { World::draw_gui(); }, Harness::Network::tall_display};
    Harness::Network net{gui};

    // A hangs on the router's first port and B on its second. No cable joins two copies, so both
    // can use the same addresses in one world. The nodes keep their default names here, "PC", "PC"
    // and "Router".
    Copy place() {
        Copy c{net.computer(), net.computer(), net.router(2)};
        net.cable(c.a->port_ids()[0], c.router->port_ids()[0]);
        net.cable(c.router->port_ids()[1], c.b->port_ids()[0]);
        return c;
    }
    // The first copy, addressed through the inspectors as routed.sh does it.
    Copy through_inspectors() {
        // `EXPECT_TRUE` rather than `ASSERT_TRUE`, because gtest's fatal assertions return without
        // a value and so need a void function.
        Copy c = place();
        EXPECT_TRUE(net.set_address(*c.a, "10.0.1.2/24"));
        EXPECT_TRUE(net.set_gateway(*c.a, "10.0.1.1"));
        EXPECT_TRUE(net.set_address(*c.b, "10.0.2.2/24"));
        EXPECT_TRUE(net.set_gateway(*c.b, "10.0.2.1"));
        EXPECT_TRUE(net.set_address(*c.router, "10.0.1.1/24", 0));
        EXPECT_TRUE(net.set_address(*c.router, "10.0.2.1/24", 1));
        return c;
    }
    // The second, named A, B and R and addressed by a script.
    Copy by_script() {
        Copy c = place();
        // Until they are named, the nodes can be addressed by id alone: with both copies in the
        // world "PC" fits several computers, and a command refuses such a name.
        const auto id = [](int n) { return "#" + std::to_string(n); };
        // The `set` command takes the port's id, whereas the inspector helper above takes the
        // port's index on the node, 0 or 1. Hence the ids are read from the nodes here.
        const int a_port = c.a->port_ids()[0], b_port = c.b->port_ids()[0];
        const std::vector<int> r_ports = c.router->port_ids();
        // The naming lines must come first, since the later ones say A, B and R. The comment after
        // R's name and the quoted last address also send both forms through the word splitter.
        const Ran r = run("set " + id(c.a->node_id()) + " name A\n" +                     //
                          "set " + id(c.b->node_id()) + " name B\n" +                     //
                          "set " + id(c.router->node_id()) + " name R  # the router\n" +  //
                          "set A " + std::to_string(a_port) + " ipv4 10.0.1.2/24\n" +     //
                          "set A gateway 10.0.1.1\n" +                                    //
                          "set B " + std::to_string(b_port) + " ipv4 10.0.2.2/24\n" +     //
                          "set B gateway 10.0.2.1\n" +                                    //
                          "set R " + std::to_string(r_ports[0]) + " ipv4 10.0.1.1/24\n" + //
                          "set R " + std::to_string(r_ports[1]) + " ipv4 \"10.0.2.1/24\"\n");
        EXPECT_EQ(r.status, Command_line::exit_ok) << r.err;
        // A `set` that succeeds prints nothing, so any output here is a surprise.
        EXPECT_EQ(r.out, "");
        return c;
    }

    // The name "script" is what the messages begin with, as in "script:2: ", and the null pointer
    // means no prompt. Each call counts its lines from 1 again, but the world stays as the
    // previous call left it. It is static so that a test outside the fixture can call it too.
    static Ran run(const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out, err;
        const int status = Runner::run_lines(in, "script", nullptr, out, err);
        return {status, out.str(), err.str()};
    }
    // A ping or trace started through the inspector only begins there; the ticks have to be run
    // for its replies to arrive. The second argument bounds the wait, so a ping that hangs cannot
    // hang the test.
    static void until_done(const Computer& c) {
        const Computer_ip& ip = *c.network_layer();
        run_ticks_until([&] { return !ip.ping().running() && !ip.trace_route().running(); }, 10'000'000);
    }
    // Whether the inspector of `c` shows every line of `lines`.
    template<class Node>
    ::testing::AssertionResult shown(const Node& n, const std::vector<std::string>& lines) {
        // The node has to be inspected before the frame's text is read. Each line is looked for as
        // a substring anywhere in that text, so neither order nor position is checked, and a short
        // one such as "connected" proves little by itself.
        net.inspect(n);
        const std::string text = gui.frame_text();
        for (const std::string& line : lines)
            if (text.find(line) == std::string::npos)
                return ::testing::AssertionFailure() << "\"" << line << "\" is not in the inspector:\n"
                                                     << text;
        return ::testing::AssertionSuccess();
    }
};

//-----------------------------------------------------------------------------
// What the window shows
//-----------------------------------------------------------------------------

TEST_F(RunnerTest, APingAndATraceRouteAcrossPrintTheLinesTheInspectorShowsForTheSameNetwork) {
    // The lines are compared with their times in ticks, so both copies must go through the same
    // steps in the same order: first the ping, as the first traffic the test starts in each, then
    // the trace route.
    const Copy window = through_inspectors();
    const Copy script = by_script();

    ASSERT_TRUE(net.ping(*window.a, "10.0.2.2"));
    until_done(*window.a);
    const std::vector<std::string> ping_lines = lines_of(window.a->network().ping().lines());
    const Ran ping = run("ping A 10.0.2.2\n");
    EXPECT_EQ(ping.status, Command_line::exit_ok) << ping.err;
    EXPECT_EQ(lines_of(ping.out), ping_lines);
    // As routed.sh reads them off the window: four replies with one hop less to live, the summary.
    const std::vector<std::string> out = lines_of(ping.out);
    // Four replies, the count when none is given, and the summary. It is an `ASSERT` because the
    // lines up to `out[4]` are read below.
    ASSERT_EQ(out.size(), 5u) << ping.out;
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_THAT(out[i], testing::MatchesRegex("reply from 10\\.0\\.2\\.2: seq=" + std::to_string(i + 1) +
                                                  " ttl=63 time=[0-9]+ ticks"))
            << out[i];
    EXPECT_THAT(out[4],
                testing::MatchesRegex("4 sent, 4 received, 0% loss, min/avg/max [0-9]+/[0-9]+/[0-9]+ ticks"))
        << out[4];
    // The script's ping is the computer's own, not a separate one: A's inspector shows the same
    // lines afterwards.
    EXPECT_TRUE(shown(*script.a, out));

    ASSERT_TRUE(net.trace_route(*window.a, "10.0.2.2"));
    until_done(*window.a);
    const Ran trace = run("traceroute A 10.0.2.2\n");
    EXPECT_EQ(trace.status, Command_line::exit_ok) << trace.err;
    EXPECT_EQ(lines_of(trace.out), lines_of(window.a->network().trace_route().lines()));
    EXPECT_THAT(trace.out, testing::MatchesRegex("traceroute to 10\\.0\\.2\\.2, 16 hops max\n"
                                                 "1  10\\.0\\.1\\.1  [0-9]+ ticks\n"
                                                 "2  10\\.0\\.2\\.2  [0-9]+ ticks\n"))
        << trace.out;
    EXPECT_TRUE(shown(*script.a, lines_of(trace.out)));

    // With a count of 2 the output is two replies and the summary, three lines.
    const Ran more = run("ping A 10.0.2.2 2\n");
    EXPECT_EQ(more.status, Command_line::exit_ok) << more.err;
    ASSERT_EQ(lines_of(more.out).size(), 3u) << more.out;
    EXPECT_EQ(lines_of(more.out)[2].rfind("2 sent, 2 received, 0% loss", 0), 0u) << more.out;
}

TEST_F(RunnerTest, MessagesArpCachesRoutesAndNodesReadAsTheInspectorAndTooltipShowThem) {
    const Copy window = through_inspectors();
    const Copy script = by_script();
    // This only queues work in the first copy. The `ticks 20000` of the script below moves the
    // whole world on, and so delivers this message together with the script's own.
    ASSERT_TRUE(net.send_message(*window.a, "10.0.2.2", "Hello there, #1"));
    // `send` does not wait for delivery, so the ticks are needed before B has anything to show.
    // The quotes keep "#1" and the blanks inside one word.
    const Ran sent = run("send A 10.0.2.2 5000 \"Hello there, #1\"\n"
                         "ticks 20000\n");
    EXPECT_EQ(sent.status, Command_line::exit_ok) << sent.err;
    EXPECT_EQ(sent.out, "Sent from port 49152\n");

    const Ran messages = run("messages B\n");
    EXPECT_EQ(messages.status, Command_line::exit_ok) << messages.err;
    // The sender's port is the one `send` printed, 49152. The heading gives the total received,
    // here 1, while 16 is how many the list can show.
    EXPECT_EQ(messages.out, "Received 1 datagrams; the last 16, newest last:\n"
                            "from 10.0.1.2:49152 to port 5000: Hello there, #1\n");
    EXPECT_TRUE(shown(*script.b, lines_of(messages.out)));
    std::vector<std::string> window_lines;
    window.b->network().inbox().for_each(
        [&](const Network::Inbox::Message& m) { window_lines.push_back(Node_text::message_line(m)); });
    // Index 1 skips the heading, which `message_line` does not make.
    EXPECT_EQ(window_lines, std::vector<std::string>{lines_of(messages.out)[1]});

    // The tables' cells, each as the inspector has it.
    const Ran arp = run("arp R\nroutes R\n");
    EXPECT_EQ(arp.status, Command_line::exit_ok) << arp.err;
    const std::vector<std::string> lines = lines_of(arp.out);
    const int r_port = script.router->port_ids()[0];
    ASSERT_GE(lines.size(), 4u) << arp.out;
    EXPECT_EQ(lines[0].rfind("Port " + std::to_string(r_port) + ": TP4 ", 0), 0u) << arp.out;
    EXPECT_EQ(lines[1], "ARP cache: 1 of 256 entries");
    EXPECT_THAT(lines[2], testing::MatchesRegex("Address +Hardware address +Ticks since written"));
    EXPECT_THAT(lines[3], testing::MatchesRegex("10\\.0\\.1\\.2 +02:00:00:00:00:[0-9a-f]{2} +[0-9]+"));
    EXPECT_NE(arp.out.find("Routing table: 2 connected, 0 static\n"
                           "Destination  Next hop   Port\n"
                           "10.0.1.0/24  connected  " +
                           std::to_string(r_port) + "\n"),
              std::string::npos)
        << arp.out;
    // The inspector is asked for single cells, not for whole rows, because the padding between
    // columns belongs to the printed table.
    EXPECT_TRUE(shown(*script.router, {"ARP cache: 1 of 256 entries", "Routing table: 2 connected, 0 static",
                                       "10.0.1.0/24", "connected"}));

    // Nothing has used TCP yet, so the heading stands alone.
    const Ran tcp = run("connections A\n");
    EXPECT_EQ(tcp.out, "TCP connections:\n");

    // The tooltip's lines, the ports' below their node.
    const Ran nodes = run("nodes\n");
    const std::string a_port = std::to_string(script.a->port_ids()[0]);
    // The address is matched up to its last byte, which this test leaves open. Indentation is part
    // of the match: a port stands two blanks in, and its details four.
    EXPECT_NE(nodes.out.find("Computer \"A\", node " + std::to_string(script.a->node_id()) + "\n  Port " +
                             a_port + ", address 02:00:00:00:00:"),
              std::string::npos)
        << nodes.out;
    EXPECT_NE(nodes.out.find("\n    IPv4 address 10.0.1.2/24\n    TP4 "), std::string::npos) << nodes.out;
    // The first copy was never renamed, so its A is still listed as "PC" and told apart by its id.
    EXPECT_NE(nodes.out.find("Computer \"PC\", node " + std::to_string(window.a->node_id())),
              std::string::npos);
    // A cable's ends name the node and the port they are plugged into.
    EXPECT_NE(nodes.out.find("\n  Pin 1: A, port " + a_port + "\n"), std::string::npos) << nodes.out;
}

// The example opened twice: once worked through the inspector, once by a script; the same lines.
TEST(RunnerOnTheExample, TwoNetworksAndARouterGiveTheSameLinesAsTheWindowDoes) {
    Harness::Gui gui{[] { World::draw_gui(); }, Harness::Network::tall_display};
    Harness::Network net(gui);
    const std::string example = NETSANDBOX_EXAMPLES_DIR "/3-two-networks-and-a-router.netsandbox";
    // `for_each_node` hands out references, so the match is looked up again by id to get shared
    // ownership. A name that fits nothing gives a null pointer, which the caller checks before
    // use.
    const auto computer = [](const char* name) {
        std::shared_ptr<Computer> found;
        World::for_each_node([&](int, Node& n) {
            if (auto* c = dynamic_cast<Computer*>(&n); c && c->node_name().text() == name)
                found = std::dynamic_pointer_cast<Computer>(World::Internal::node_at(c->node_id()));
        });
        return found;
    };

    ASSERT_TRUE(Network_file::open(example));
    gui.frames(2);
    const std::shared_ptr<Computer> a = computer("A"), b = computer("B");
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(net.ping(*a, "10.0.2.2"));
    RunnerTest::until_done(*a);
    std::vector<std::string> window = lines_of(a->network().ping().lines());
    ASSERT_TRUE(net.trace_route(*a, "10.0.2.2"));
    RunnerTest::until_done(*a);
    // `window` is filled in the order of the script's commands below, since the two lists are
    // compared as wholes.
    for (const std::string& line : lines_of(a->network().trace_route().lines())) window.push_back(line);
    ASSERT_TRUE(net.send_message(*a, "10.0.2.2", "Hello, B"));
    // The condition is never true, so this runs for the full 20,000 ticks, the same as `ticks
    // 20000` in the script.
    run_ticks_until([] { return false; }, 20'000);
    // The inspector's side has no printed line to copy here, so what `send` prints is written out
    // by hand.
    window.push_back("Sent from port 49152");
    window.push_back(Node_text::messages_heading(b->network().inbox()));
    b->network().inbox().for_each(
        [&](const Network::Inbox::Message& m) { window.push_back(Node_text::message_line(m)); });

    ASSERT_TRUE(Network_file::open(example)); // afresh: tick 0, caches empty
    // "Hello, B" needs no quotes: the words after the port are joined again with one blank, giving
    // the text typed into the window.
    const Ran script = RunnerTest::run("ping A 10.0.2.2\ntraceroute A 10.0.2.2\n"
                                       "send A 10.0.2.2 5000 Hello, B\nticks 20000\nmessages B\n");
    EXPECT_EQ(script.status, Command_line::exit_ok) << script.err;
    EXPECT_EQ(lines_of(script.out), window);
    // Five lines of ping, three of trace route, one for the sending and two of messages, 11 in
    // all. Without this count two lists that both came out too short would still pass as equal.
    EXPECT_EQ(window.size(), 5u + 3u + 1u + 2u);
}

TEST_F(RunnerTest, ServeSetsAPageAndFetchPrintsTheResponseFailingAsCurlFailDoes) {
    by_script();
    // The script receives a backslash and an "n", which `serve` turns into a line break. The page
    // is then 11 + 1 + 16 = 28 bytes, with the two blanks in "two  words" reduced to one. The
    // newline after `</p>` in the output is not part of those 28.
    const Ran served = run("serve B /index.html <h1>Hi</h1>\\n<p>two  words</p>\n"
                           "fetch A http://10.0.2.2/index.html\n");
    EXPECT_EQ(served.status, Command_line::exit_ok) << served.err;
    EXPECT_EQ(served.out, "Serving /index.html (28 bytes) on port 80\n"
                          "HTTP/1.1 200 OK\nServer: netsandbox\nContent-Type: text/html\nContent-Length: 28\n"
                          "Connection: close\n\n<h1>Hi</h1>\n<p>two words</p>\n")
        << "the words rejoined with one blank";

    // Four of the five commands fail, each for its own reason, and the fifth still runs. The
    // second URL has no scheme and is accepted all the same: it gets as far as port 81, where
    // nothing listens.
    const Ran missing = run("fetch A http://10.0.2.2/missing\nfetch A 10.0.2.2:81/\nfetch A ftp://x/\n"
                            "serve B nothing here\nconnections B\n");
    EXPECT_EQ(missing.status, Command_line::exit_failed);
    EXPECT_EQ(missing.err, "script:1: fetch: the server answered HTTP/1.1 404 Not Found\n"
                           "script:2: fetch: connection refused\n"
                           "script:3: fetch: only http:// URLs can be fetched\n"
                           "script:4: A path starts with '/'\n");
    const std::vector<std::string> out = lines_of(missing.out);
    // The status line, four headers and the blank line take indexes 0 to 5, which puts the body at
    // 6; the heading of `connections` makes at least eight.
    ASSERT_GE(out.size(), 8u);
    EXPECT_EQ(out[0], "HTTP/1.1 404 Not Found") << "the response is printed all the same";
    EXPECT_EQ(out[6], "Not Found");
    // The server's end is in TIME-WAIT, the state of the side that closes first, as "Connection:
    // close" announces. The client's port is cut after "4915" because several fetches have each
    // taken a port by now.
    EXPECT_NE(missing.out.find("TCP connections:\nLISTEN 0.0.0.0:80\nTIME-WAIT 10.0.2.2:80 10.0.1.2:4915"),
              std::string::npos)
        << missing.out;
}

//-----------------------------------------------------------------------------
// Exit statuses, names, refusals
//-----------------------------------------------------------------------------

TEST_F(RunnerTest, AFailedCommandSaysWhereAndWhyOnStandardErrorAndTheRunGoesOnToExitOne) {
    // The first copy serves as the measure further down: the same bad input is typed into its
    // inspector, and the wording compared.
    const Copy window = through_inspectors();
    const Copy script = by_script();
    const std::string r_port = std::to_string(script.router->port_ids()[1]);
    // An empty `message` means that only the place and the single line are checked here; the
    // inspector's refusals are compared in full after the loop.
    struct Case {
        std::string line;
        std::string message; // after "script:2: "
    };
    const Case cases[] = {
        {"frobnicate", "unknown command \"frobnicate\": \"help\" lists the commands"},
        {"ping A", "usage: ping NODE DEST [COUNT]"},
        {"ping A 10.0.2.2 0", "\"0\" is no count of requests from 1 to 65535"},
        {"ping Z 10.0.2.2", "no node is named \"Z\""},
        {"ping #999 10.0.2.2", "there is no node 999"},
        {"ping R 10.0.2.2",
         "\"R\" is router " + std::to_string(script.router->node_id()) + ", not a computer"},
        {"ping A 10.0.1.2", "10.0.1.2 is this computer's own address"},
        {"routes A", "\"A\" is computer " + std::to_string(script.a->node_id()) + ", not a router"},
        {"set R 99 ipv4 10.0.3.1/24", "\"99\" is no port of R: its ports are " +
                                          std::to_string(script.router->port_ids()[0]) + ", " + r_port},
        {"set A gateway 10.0.1.300", ""}, // the inspector's refusal, below
        {"set R " + r_port + " ipv4 10.0.1.300/24", ""},
        {"route R 10.0.5.0/24 10.0.7.1", ""},
        {"send A 10.0.2.2 0 hi", "The port is a number from 1 to 65535"},
        {"ticks many", "\"many\" is no count of ticks"},
        {"ticks -5", "\"-5\" is no count of ticks"},
        {"run -1", "\"-1\" is no number of seconds from 0 to 86400"},
        {"run soon", "\"soon\" is no number of seconds from 0 to 86400"},
        {"set A colour blue",
         "set what? set NODE PORT ipv4 ADDR, set NODE gateway ADDR or set NODE name NAME"},
        {"set A name \"  \"", "A name needs more than blanks: nothing changed"},
        {"set T gateway 10.0.1.1", "no node is named \"T\""},
        {"send A 10.0.2.2 \"5000", "a quote is not closed"},
    };
    for (const Case& c : cases) {
        // The leading `ticks 1` puts the case on the script's second line, so the place in the
        // message is really counted. The unknown command after `quit` would add a second error
        // line if the run went on past it.
        const Ran r = run("ticks 1\n" + c.line + "\nquit\nfrobnicate\n");
        EXPECT_EQ(r.status, Command_line::exit_failed) << c.line;
        EXPECT_EQ(r.err.rfind("script:2: ", 0), 0u) << c.line << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "quit ends the run: " << r.err;
        if (!c.message.empty()) {
            EXPECT_EQ(r.err, "script:2: " + c.message + "\n") << c.line;
        }
    }

    // Refused as the inspector refuses, in its words, and nothing changed.
    const Ran gateway = run("set A gateway 10.0.1.300\n");
    // True here means that the field was filled in, not that the address was accepted. The refusal
    // then stands in the inspector, and is compared with the script's message after cutting the 10
    // characters of "script:1: " and the final newline, hence size - 11.
    ASSERT_TRUE(net.set_gateway(*window.a, "10.0.1.300"));
    EXPECT_TRUE(
        shown(*window.a, {gateway.err.substr(std::string("script:1: ").size(), gateway.err.size() - 11)}));
    EXPECT_NE(gateway.err.find("nothing changed"), std::string::npos) << gateway.err;
    // A refused gateway leaves the one set before in force.
    EXPECT_EQ(script.a->network().host().gateway(), Network::parse_address("10.0.1.1"));

    const Ran address = run("set R " + r_port + " ipv4 10.0.1.0/24\n");
    ASSERT_TRUE(net.set_address(*window.router, "10.0.1.0/24", 1));
    EXPECT_TRUE(shown(*window.router, {address.err.substr(10, address.err.size() - 11)}));

    const Ran route = run("route R 10.0.5.0/24 10.0.7.1\n");
    ASSERT_TRUE(net.add_route(*window.router, "10.0.5.0/24", "10.0.7.1"));
    EXPECT_TRUE(shown(*window.router, {route.err.substr(10, route.err.size() - 11)}));
    // This list holds the static routes; the two connected ones do not appear in it, so it must be
    // empty.
    EXPECT_TRUE(script.router->network().host().routes().routes().empty());

    // Every request lost: the ping's lines, then a failure.
    const Ran lost = run("ping A 10.0.2.99\n");
    EXPECT_EQ(lost.status, Command_line::exit_failed);
    EXPECT_NE(lost.out.find("4 sent, 0 received, 100% loss\n"), std::string::npos) << lost.out;
    EXPECT_EQ(lost.err, "script:1: ping: no reply to any request\n");

    const std::uint64_t before = World::tick_count();
    // Blank lines and comments are no commands and no errors. The tick count must pass `before +
    // 10` strictly, so `run 0.01` has to add at least one tick to the ten.
    const Ran fine = run("# a comment\n\n   \nticks 10 # ten more\nrun 0.01\nhelp\n");
    EXPECT_EQ(fine.status, Command_line::exit_ok) << fine.err;
    EXPECT_GT(World::tick_count(), before + 10);
    EXPECT_NE(fine.out.find("ping NODE DEST [COUNT]"), std::string::npos);
}

TEST(RunnerPrompt, ComesBeforeEveryLineOnStandardErrorAndMessagesSayNoPlace) {
    std::istringstream in("ticks 1\nfrobnicate\n");
    std::ostringstream out, err;
    EXPECT_EQ(Runner::run_lines(in, "", Runner::prompt_text, out, err), Command_line::exit_failed);
    EXPECT_EQ(out.str(), "");
    // There are three prompts for two lines: the last one meets the end of the input, and a
    // newline closes its line. With an empty script name the message has no place before it.
    // Prompts go to the error stream, which keeps the output to what commands print.
    EXPECT_EQ(err.str(),
              "netsandbox> netsandbox> unknown command \"frobnicate\": \"help\" lists the commands\n"
              "netsandbox> \n");
}

TEST_F(RunnerTest, ANameThatFitsSeveralNodesIsRefusedNamingThemAndAnIdStillWorks) {
    const Copy window = through_inspectors(); // "PC", "PC" and "Router"
    const Ran r = run("ping PC 10.0.2.2\n");
    EXPECT_EQ(r.status, Command_line::exit_failed);
    const std::string a = std::to_string(window.a->node_id()), b = std::to_string(window.b->node_id());
    // The message lists each node that fits, with its kind and id, and offers the first id as the
    // way out.
    EXPECT_EQ(r.err, "script:1: \"PC\" names 2 nodes, computer " + a + " and computer " + b +
                         ": name one by its id, as #" + a + "\n");
    const Ran by_id = run("ping #" + a + " 10.0.2.2 1\nping Router 10.0.2.2\n");
    // Two lines are the one reply and its summary. The second command fails before it prints
    // anything: its name is unique, but fits a router.
    EXPECT_EQ(lines_of(by_id.out).size(), 2u) << by_id.out;
    EXPECT_EQ(by_id.err, "script:2: \"Router\" is router " + std::to_string(window.router->node_id()) +
                             ", not a computer\n");
}

TEST_F(RunnerTest, ACaptureRunsAsItsBoxAndAFileThatCannotBeOpenedIsRefused) {
    const Copy script = by_script();
    const std::string port = std::to_string(script.a->port_ids()[0]);
    // The directory does not exist, so the system's own reason ends the message.
    const Ran bad = run("capture A " + port + " /nonexistent/dir/a.pcapng\n");
    EXPECT_EQ(bad.status, Command_line::exit_failed);
    EXPECT_EQ(bad.err, "script:1: Cannot open /nonexistent/dir/a.pcapng: No such file or directory\n");
    const std::string file = testing::TempDir() + "runner-capture.pcapng";
    // Capturing is switched off within the script so that the file is finished before tshark reads
    // it below.
    const Ran good =
        run("capture A " + port + " " + file + "\nping A 10.0.2.2 1\ncapture A " + port + " off\n");
    EXPECT_EQ(good.status, Command_line::exit_ok) << good.err;
    // The status line is printed when the capture starts, before the ping, hence 0 frames.
    EXPECT_EQ(lines_of(good.out)[0], "Capturing to " + file + ": 0 frames");
    EXPECT_FALSE(script.a->capture_section(script.a->port_ids()[0])->running());
    EXPECT_EQ(Harness::expect_tshark_finds_all_good(file), 4u); // ARP both ways, the echo both ways
}

TEST(RunnerCommandLine, AFileOrScriptThatCannotBeOpenedIsExitTwo) {
    // The request is filled by position: mode, file, script, error. A network that cannot be
    // opened ends with the status for bad usage, not the one for a failed command.
    EXPECT_EQ(Runner::run({Command_line::Mode::run, "/nonexistent.netsandbox", "", ""}),
              Command_line::exit_usage);
}

//-----------------------------------------------------------------------------
// Words
//-----------------------------------------------------------------------------

struct Split {
    const char* line;
    std::vector<std::string> words;
};

class Words : public testing::TestWithParam<Split> {};

TEST_P(Words, BlanksPartThemQuotesKeepThemAndAHashBeginsAComment) {
    std::string error;
    const auto words = Commands::split(GetParam().line, error);
    // This asks whether there is a result at all, not whether it has words: a blank line succeeds
    // with an empty list.
    ASSERT_TRUE(words) << error;
    EXPECT_EQ(*words, GetParam().words);
}

// A '#' opens a comment at the start of a word, but "#5" is a node id and "a#b" goes on as one
// word. Quotes may begin inside a word, so a"b c"d is "ab cd", and an empty pair is a word of its
// own. Within them a backslash escapes a quote or a backslash and is otherwise kept, so \n stays
// two characters. A carriage return at the end is dropped.
INSTANTIATE_TEST_SUITE_P(
    Lines, Words,
    testing::Values(Split{"", {}}, Split{"   \t ", {}}, Split{"# all of it", {}}, Split{"nodes", {"nodes"}},
                    Split{"  ticks\t 10  ", {"ticks", "10"}}, Split{"ticks 10 # ten", {"ticks", "10"}},
                    Split{"ping #5 x #1", {"ping", "#5", "x", "#1"}}, Split{"ticks 1 #x", {"ticks", "1"}},
                    Split{"send A x 5 a#b", {"send", "A", "x", "5", "a#b"}},
                    Split{"send A x 5 \"a  # b\"", {"send", "A", "x", "5", "a  # b"}},
                    Split{"set A name \"Alice B\"", {"set", "A", "name", "Alice B"}},
                    Split{"set A 2 ipv4 \"\"", {"set", "A", "2", "ipv4", ""}},
                    Split{R"(x "say \"hi\" \\ \n")", {"x", R"(say "hi" \ \n)"}},
                    Split{"a\"b c\"d", {"ab cd"}}, Split{"ticks 10\r", {"ticks", "10"}}));

TEST(WordsRefused, AnUnclosedQuote) {
    std::string error;
    // No words come back, not even those before the quote, so a command cut short is not run.
    EXPECT_FALSE(Commands::split("send A \"hi", error));
    EXPECT_EQ(error, "a quote is not closed");
}
} // namespace

// `open` and `close` do what the tap's "Open" and "Close" do, printing its status line; a door
// that cannot open fails the run with the inspector's reason.
TEST_F(RunnerTest, OpenAndCloseATapsDoorAsItsInspectorDoes) {
    const std::shared_ptr<Tap> tap = net.tap();
    ASSERT_TRUE(tap);
    const std::string t = "#" + std::to_string(tap->node_id());
    // A device with no traffic: reads give nothing and writes always succeed, so the counts in the
    // status line stay 0 and no real device is needed.
    struct Idle final : Datalink::Frame_device {
        std::size_t read(std::span<std::uint8_t>) override { return 0; }
        bool write(std::span<const std::uint8_t>) override { return true; }
    };
    bool refuse = false;
    // The function is called when the door opens and holds `refuse` by reference, so changing the
    // flag later changes the next opening. A null pointer means refusal, with the reason left in
    // `why`.
    tap->use_devices(
        [&](std::string_view name, Device::Text& why) -> std::unique_ptr<Datalink::Frame_device> {
            if (!refuse) return std::make_unique<Idle>();
            why = Device::message(Device::Fault::busy, name, 0);
            return nullptr;
        });
    // Both commands print the status after they have acted: "open" with the device's name and its
    // counts, then "closed".
    Ran r = run("open " + t + "\nclose " + t + "\n");
    EXPECT_EQ(r.status, Command_line::exit_ok) << r.err;
    EXPECT_EQ(r.out, "open: nsb0, 0 frames in, 0 out, 0 dropped\nclosed\n");
    // The door was closed by the script above, so the next `open` has to ask for a device again
    // and meets the refusal.
    refuse = true;
    r = run("open " + t + "\n");
    EXPECT_EQ(r.status, Command_line::exit_failed);
    EXPECT_EQ(r.err, "script:1: nsb0 is busy: another program (or another tap here) has it open; close it "
                     "there, or type another device name\n");
    // A refused opening leaves the tap closed.
    EXPECT_FALSE(tap->is_open());
}
