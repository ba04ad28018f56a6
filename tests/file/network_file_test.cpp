// Network files: what a file holds comes back as it was, byte for byte and in the world, under
// its own ids; a bad file is refused whole with one message that says where, the world as it was.
// Every test runs in a process of its own: the world starts empty, the counter at 0.
#include "file/network_file.h"

#include "OSI/datalink/address.h"
#include "OSI/network/host.h"
#include "cables/TP4.h"
#include "cables/testcable.h"
#include "gui/imnodes.h"
#include "gui/imnodes_internal.h"
#include "gui_harness.h"
#include "network.h"
#include "scratch_dir.h"
#include "world/computer.h"
#include "world/node.h"
#include "world/port_inspector.h"
#include "world/router.h"
#include "world/switch.h"
#include "world/tap.h"
#include "world/world.h"
#include "world/world_internal.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using World::Internal::Entry;

namespace {
// Every kind and every key of a node, as the program writes it.
const std::string every_key = R"({
  "netsandbox": 1,
  "title": "Every key",
  "description": "A network that uses every key of the file once at least.",
  "nodes": [
    {"id": 1, "kind": "computer", "name": "A", "at": [40, 60],
     "ports": [{"id": 2, "ipv4": "10.0.1.2/24", "capture": "a.pcapng"}], "gateway": "10.0.1.1"},
    {"id": 3, "kind": "tp4", "at": [240, 60], "ports": [4, 5]},
    {"id": 6, "kind": "switch", "name": "Switch", "at": [440, 60], "ports": [{"id": 7}, {"id": 8}]},
    {"id": 9, "kind": "router", "name": "R", "at": [640, -60],
     "ports": [{"id": 10, "ipv4": "10.0.1.1/24"},
               {"id": 11, "ipv4": "10.0.2.1/24", "capture": "r.pcapng"}],
     "routes": [{"destination": "10.0.3.0/24", "next_hop": "10.0.2.2"}]},
    {"id": 12, "kind": "test cable", "at": [40, 260], "ports": [13]}
  ],
  "links": [[2, 4], [7, 5]]
}
)";

// The format's own example, without the keys it leaves out.
const std::string core = R"({
  "netsandbox": 1,
  "nodes": [
    {"id": 1, "kind": "computer", "name": "A", "at": [40, 60],
     "ports": [{"id": 2, "ipv4": "10.0.1.2/24"}], "gateway": "10.0.1.1"},
    {"id": 3, "kind": "tp4", "at": [240, 60], "ports": [4, 5]},
    {"id": 6, "kind": "switch", "name": "Switch", "at": [440, 60], "ports": [{"id": 7}, {"id": 8}]},
    {"id": 9, "kind": "router", "name": "R", "at": [640, 60],
     "ports": [{"id": 10, "ipv4": "10.0.1.1/24"}, {"id": 11, "ipv4": "10.0.2.1/24"}],
     "routes": [{"destination": "10.0.3.0/24", "next_hop": "10.0.2.2"}]},
    {"id": 12, "kind": "test cable", "at": [40, 260], "ports": [13]}
  ],
  "links": [[2, 4], [7, 5]]
}
)";

// The text `body` prints is taken off the real output and returned. The gtest capture does not
// nest, so `body` must not itself call `open` or `captured`. An ASSERT inside `body` leaves the
// lambda only, and the test goes on after it.
std::string captured(const std::function<void()>& body) {
    testing::internal::CaptureStdout();
    body();
    return testing::internal::GetCapturedStdout();
}

// Opens `text`, its "id: N" lines kept from the test's output.
Network_file::Outcome open(const std::string& text, const std::string& name = "network.netsandbox") {
    // Declared outside the lambda because `captured` hands back the printed text, not what the
    // body computed. The printed text is dropped here; tests that check it call
    // `Network_file::open_text` directly.
    Network_file::Outcome outcome;
    captured([&] { outcome = Network_file::open_text(text, name); });
    return outcome;
}

// Binary mode keeps every byte as it is on disk, which the byte for byte comparisons need. A file
// that is empty or cannot be opened gives "", so a wrong path shows up as a difference in the
// comparison and not as an error here.
std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// `text` with `from` replaced by `to`, which must be there once.
std::string with(std::string text, const std::string& from, const std::string& to) {
    // The checks are EXPECT and not ASSERT because ASSERT can return only from a void function.
    // When `from` is missing, `at + 1` wraps to 0, the second search finds nothing either, and the
    // text goes back unchanged: the test has failed already but runs on. A second match matters
    // because the edit could then land on another node than the expected message names.
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from << " is there twice";
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

std::shared_ptr<Node> node_at(int key) {
    return World::Internal::node_at(key);
}

// Gives "" both for a port the host has no state for and for a port without an address, so a test
// that expects an address fails on the comparison and never reads through a null pointer. The
// characters are copied into the string before the temporary from `to_text` ends.
std::string address_of(const Network::Host& host, Datalink::Interface& port) {
    const Network::Host::Port* state = host.port(port);
    return state && state->address ? Network::to_text(*state->address).data() : "";
}

// The world holds what the file says: each node under its id with its kind and ports (each a
// port entry of its node), and exactly the file's links.
void expect_world_as_in(const std::string& text) {
    // The expectation is read from the text by a plain JSON parse, apart from the program's own
    // reader, so a mistake in that reader cannot hide itself. The text must be a good network
    // file: a missing key or a wrong type throws here.
    const nlohmann::json file = nlohmann::json::parse(text);
    std::size_t entries = 0;
    for (const auto& node : file["nodes"]) {
        const int id = node["id"];
        SCOPED_TRACE("node " + std::to_string(id));
        // An ASSERT in this helper returns from the helper only; the calling test continues. It
        // comes before `node_at`, whose result is dereferenced below.
        ASSERT_EQ(World::Internal::entry_at(id), Entry::node);
        const std::shared_ptr<Node> n = node_at(id);
        const std::string kind = node["kind"];
        std::vector<int> ports;
        // A port is written in two forms: an object with an "id", as computers, switches, routers
        // and taps have, or a bare number, as cables have. Both come down to the id, in the file's
        // order.
        for (const auto& p : node["ports"]) ports.push_back(p.is_object() ? int(p["id"]) : int(p));
        // Filled by the one branch below that matches the kind. A kind without a branch leaves it
        // empty, so a node of a new kind that has ports fails the comparison until a branch is
        // added. The casts are to references: a node of the wrong class throws `std::bad_cast`,
        // which fails the test.
        std::vector<int> has;
        if (kind == "computer") has = dynamic_cast<Computer&>(*n).port_ids();
        if (kind == "switch") has = dynamic_cast<Switch&>(*n).port_ids();
        if (kind == "router") has = dynamic_cast<Router&>(*n).port_ids();
        if (kind == "tap") has = {dynamic_cast<Tap&>(*n).port_id()};
        if (kind == "tp4") has = dynamic_cast<Cables::TP4&>(*n).port_ids();
        if (kind == "test cable") has = dynamic_cast<Cables::TestCable&>(*n).port_ids();
        EXPECT_EQ(has, ports) << kind;
        for (const int port : ports) {
            EXPECT_EQ(World::Internal::entry_at(port), Entry::port) << port;
            // Looking up a port's id gives the node that owns it, so this compares pointers to the
            // very same node and not two equal ones.
            EXPECT_EQ(node_at(port), n) << port;
        }
        const World::Place at = World::node_place(id);
        // The comparison can be exact: places are whole numbers up to 1000000 either way, and a
        // float holds each whole number up to 16777216 without rounding.
        EXPECT_EQ(at.x, float(node["at"][0]));
        EXPECT_EQ(at.y, float(node["at"][1]));
        // One entry for the node and one for each port. For `every_key` that is 5 nodes and 8
        // ports, so 13 keys. The total is checked after the loop, because the loop looks up just
        // the ids in the file and would not see an entry left over from an earlier world.
        entries += 1 + ports.size();
    }
    EXPECT_EQ(World::Internal::keys().size(), entries);
    // Keyed by output pin with the input pin as its value, the same shape as the world's own map.
    // The two are compared whole, so a link too many fails as well as one missing.
    std::map<int, int> links;
    for (const auto& link : file["links"]) links.emplace(int(link[0]), int(link[1]));
    EXPECT_EQ(World::Internal::links(), links);
}

std::vector<std::filesystem::path> example_files() {
    std::vector<std::filesystem::path> files;
    // A directory iterator gives its entries in no fixed order; the sort below makes the tests
    // visit the examples in the same order on every run.
    for (const auto& e : std::filesystem::directory_iterator(NETSANDBOX_EXAMPLES_DIR))
        files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}
} // namespace

//-----------------------------------------------------------------------------
// Round trips
//-----------------------------------------------------------------------------

TEST(NetworkFile, EveryKeyComesBackByteForByteAndInTheWorld) {
    const Network_file::Outcome opened = open(every_key);
    ASSERT_TRUE(opened) << opened.error;
    // The text is compared before the objects are looked at. It proves that nothing is lost on the
    // way through, but a value could still come back in the text without reaching the node that
    // uses it, which the checks after it cover.
    EXPECT_EQ(Network_file::to_text(), every_key);
    expect_world_as_in(every_key);
    EXPECT_EQ(Network_file::title(), "Every key");

    auto& a = dynamic_cast<Computer&>(*node_at(1));
    EXPECT_EQ(a.node_name().text(), "A");
    // An ASSERT, since the lines below dereference the layer; an EXPECT would go on to a null
    // pointer.
    ASSERT_NE(a.network_layer(), nullptr);
    EXPECT_EQ(address_of(a.network_layer()->host(), *a.interface(2)), "10.0.1.2/24");
    ASSERT_TRUE(a.network_layer()->host().gateway());
    // The `std::string` on one side makes this a comparison of characters. With a `const char*` on
    // both sides EXPECT_EQ would compare addresses.
    EXPECT_EQ(Network::to_text(*a.network_layer()->host().gateway()).data(), std::string("10.0.1.1"));
    EXPECT_STREQ(a.capture_section(2)->file_name(), "a.pcapng");
    // Ids are the file's: the hardware address follows the port's.
    EXPECT_EQ(Datalink::to_text(a.interface(2)->address()).data(), std::string("02:00:00:00:00:02"));

    auto& r = dynamic_cast<Router&>(*node_at(9));
    EXPECT_EQ(r.node_name().text(), "R");
    EXPECT_EQ(address_of(r.network().host(), *r.interface(11)), "10.0.2.1/24");
    // The size is asserted before `[0]` is read, so a lost route fails the test here instead of
    // reading past the end.
    ASSERT_EQ(r.network().host().routes().routes().size(), 1u);
    EXPECT_EQ(Network::to_text(r.network().host().routes().routes()[0].next_hop).data(),
              std::string("10.0.2.2"));
    // Port 10 has no "capture" key while port 11 has one. A port that still has its default file
    // name is saved without the key, and that is why the text comes back unchanged.
    EXPECT_TRUE(r.capture_section(10)->default_file_name());
    EXPECT_EQ(dynamic_cast<Switch&>(*node_at(6)).node_name().text(), "Switch");
}

// One refused file: `what` labels a failure, `text` is the whole file, and `message` is the exact
// error. The messages begin with "bad.netsandbox", so each text has to be opened under that name.
struct Bad_file {
    const char* what;
    std::string text;
    std::string message;
};

TEST(NetworkFile, AWebServerAndItsPagesComeBackAndBadOnesAreRefused) {
    // The three computers cover the combinations: a server running with pages of its own, pages
    // with the server stopped, and a server running with no "pages" key. In this raw string the \n
    // and \" stay as two characters each; they are JSON escapes for the reader to decode.
    const std::string served = R"({
  "netsandbox": 1,
  "nodes": [
    {"id": 1, "kind": "computer", "name": "A", "at": [40, 60],
     "ports": [{"id": 2, "ipv4": "10.0.1.2/24"}], "web_server": 8080,
     "pages": [{"path": "/", "text": "It works"},
               {"path": "/index.html", "text": "<h1>Hi</h1>\n<p>\"A\"</p>"}]},
    {"id": 3, "kind": "computer", "name": "B", "at": [40, 260], "ports": [{"id": 4}],
     "pages": [{"path": "/notes.txt", "text": ""}]},
    {"id": 5, "kind": "computer", "name": "C", "at": [40, 460], "ports": [{"id": 6}],
     "web_server": 80}
  ],
  "links": []
}
)";
    const Network_file::Outcome opened = open(served);
    ASSERT_TRUE(opened) << opened.error;
    EXPECT_EQ(Network_file::to_text(), served);
    const Web::Server& a = dynamic_cast<Computer&>(*node_at(1)).network_layer()->web_server();
    EXPECT_TRUE(a.running());
    EXPECT_EQ(a.port(), 8080);
    ASSERT_EQ(a.pages().size(), 2u);
    // Here the literal is an ordinary one, so its \n is a real line break: the page holds the
    // decoded text, while the saved file has the escape again.
    EXPECT_EQ(*a.page("/index.html")->text, "<h1>Hi</h1>\n<p>\"A\"</p>");
    const Web::Server& b = dynamic_cast<Computer&>(*node_at(3)).network_layer()->web_server();
    EXPECT_FALSE(b.running()) << "pages kept, the server not started";
    EXPECT_FALSE(b.page("/")) << "the file's pages replace the first one";
    // Node 5 gives no "pages", so its server keeps the page "/" it starts with. The save above
    // left that page out, or the text would not have come back as it was.
    EXPECT_TRUE(dynamic_cast<Computer&>(*node_at(5)).network_layer()->web_server().page("/"));

    const std::vector<Bad_file> cases = {
        {"port 0", with(served, "\"web_server\": 8080", "\"web_server\": 0"),
         "bad.netsandbox:5: node 1: \"web_server\", its port must be from 1 to 65535, not 0"},
        {"a path without its slash", with(served, "\"path\": \"/notes.txt\"", "\"path\": \"notes.txt\""),
         "bad.netsandbox:9: node 3: page \"notes.txt\": A path starts with '/'"},
        {"a page twice", with(served, "\"path\": \"/index.html\"", "\"path\": \"/\""),
         "bad.netsandbox:7: node 1: page \"/\" is given twice"},
        {"a page of no text", with(served, "\"text\": \"\"", "\"text\": 3"),
         "bad.netsandbox:9: node 3: \"text\" must be a string"},
        {"an unknown key of a page",
         with(served, "{\"path\": \"/notes.txt\",", "{\"size\": 1, \"path\": \"/notes.txt\","),
         "bad.netsandbox:9: node 3: unknown key \"size\""},
    };
    for (const Bad_file& c : cases) {
        const Network_file::Outcome refused = open(c.text, "bad.netsandbox");
        EXPECT_EQ(refused.error, c.message) << c.what;
        // The world still holds `served` from the first open, so an attempt that had built or
        // cleared part of it before failing would show in the text. The same world serves every
        // case, with no reopening between them.
        EXPECT_EQ(Network_file::to_text(), served) << c.what << ": the world stays as it was";
    }
}

TEST(NetworkFile, TheCoreOfTheFormatComesBackByteForByteAndInTheWorld) {
    const Network_file::Outcome opened = open(core);
    ASSERT_TRUE(opened) << opened.error;
    EXPECT_EQ(Network_file::to_text(), core);
    expect_world_as_in(core);
    // With no "title" key the title is an empty string, and saving an empty title writes no key.
    // The same holds for the description, since the text came back without either.
    EXPECT_EQ(Network_file::title(), "");
}

TEST(NetworkFile, EveryExampleComesBackByteForByteAndInTheWorld) {
    const auto files = example_files();
    // Guards the loop below: with a wrong or empty folder it would run over nothing and pass.
    ASSERT_GE(files.size(), 4u);
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        Network_file::Outcome opened;
        // Goes through `Network_file::open`, so reading from disk is tested too. The world is not
        // emptied between examples; each one has to replace the one before it completely, which
        // the entry count in `expect_world_as_in` checks.
        captured([&] { opened = Network_file::open(file); });
        ASSERT_TRUE(opened) << opened.error;
        const std::string text = read(file);
        EXPECT_EQ(Network_file::to_text(), text);
        expect_world_as_in(text);
        EXPECT_FALSE(Network_file::title().empty());
        EXPECT_FALSE(Network_file::description().empty());
    }
}

TEST(NetworkFile, TheIdsAreTheFilesPrintedAscendingAndTheCounterGoesOnAfterTheLargest) {
    // Calls `open_text` directly because the printed lines are what is tested, and the local
    // `open` throws them away.
    std::string out = captured([] { ASSERT_TRUE(Network_file::open_text(every_key, "n")); });
    std::string expected;
    // The file's nodes and ports use 1 to 13 without a gap, so the expected output can be counted
    // up. A file with gaps in its ids would need its own list.
    for (int id = 1; id <= 13; ++id) expected += "id: " + std::to_string(id) + "\n";
    EXPECT_EQ(out, expected);
    // A cable is keyed by its own id, which the editor draws it with.
    EXPECT_EQ(dynamic_cast<Cables::TP4&>(*node_at(3)).node_id(), 3);
    // The largest id in the file is 13, so the next one made is 14. A counter left at 0 would hand
    // out ids that the file's nodes already have.
    out = captured([] { EXPECT_EQ(World::generate_id(), 14); });
    EXPECT_EQ(out, "id: 14\n");
}

// A world built as a user builds it (a cable from the palette keyed apart from its id, a node
// moved in the editor) saves, opens and saves to the same bytes, under the same ids.
TEST(NetworkFile, AWorldBuiltInTheWindowSavesAndOpensUnchanged) {
    Harness::Gui gui([] { World::draw_gui(); }, Harness::Network::tall_display);
    Harness::Network net(gui);
    std::string first;
    // Everything that makes nodes runs inside the capture, because each new id is printed. `first`
    // lives outside so that it outlasts the lambda.
    captured([&] {
        // The order of creation fixes the ids: the first computer takes 1 and its port 2, so the
        // second computer is node 3, the id that the checks below look for.
        auto a = net.computer(), b = net.computer(2);
        auto r = net.router(2);
        net.cable(a->port_ids()[0], b->port_ids()[0]);
        ASSERT_TRUE(net.set_address(*a, "10.0.0.1/24"));
        ASSERT_TRUE(net.set_gateway(*a, "10.0.0.9"));
        ASSERT_TRUE(net.set_address(*r, "10.0.0.9/24", 0));
        ASSERT_TRUE(net.set_address(*r, "10.0.5.1/24", 1));
        ASSERT_TRUE(net.add_route(*r, "10.9.0.0/16", "10.0.5.7"));
        a->node_name().rename("Alice");
        // The place is set in imnodes itself and not through the world, so the saved text has it
        // right only if the editor's place is taken over. The negative y makes sure that a sign
        // survives too.
        ImNodes::SetNodeGridSpacePos(b->node_id(), ImVec2(300, -120));
        gui.frame();
        first = Network_file::to_text();
    });
    // Looked for in the text before it is opened again. Without this, a place lost at the first
    // save would be lost in the same way at the second, and the two texts would still agree.
    EXPECT_NE(first.find(R"({"id": 3, "kind": "computer", "name": "PC", "at": [300, -120],)"),
              std::string::npos)
        << first;
    ASSERT_TRUE(open(first));
    EXPECT_EQ(Network_file::to_text(), first);
    expect_world_as_in(first);
    gui.frame(); // the editor takes the places
    EXPECT_EQ(ImNodes::GetNodeGridSpacePos(3).x, 300.0f);
    EXPECT_EQ(Network_file::to_text(), first);
}

TEST(NetworkFile, LongArraysWrapBetweenElementsWithinTheWidth) {
    std::string ports, links;
    for (int i = 0; i < 40; ++i)
        ports += (i ? ", " : "") + std::string("{\"id\": ") + std::to_string(2 + i) + "}";
    const std::string text =
        "{\"netsandbox\": 1, \"nodes\": [{\"id\": 1, \"kind\": \"switch\", \"at\": [0, 0], \"ports\": [" +
        ports + "]}, {\"id\": 100, \"kind\": \"test cable\", \"at\": [0, 0], \"ports\": [" +
        [] {
            // The cable's ports are 101 to 140 and the switch's 2 to 41, so the two ranges stay
            // apart from each other and from the node ids 1 and 100. An id used twice would be
            // refused.
            std::string s;
            for (int i = 0; i < 40; ++i) s += (i ? ", " : "") + std::to_string(101 + i);
            return s;
        }() +
        "]}], \"links\": [" +
        [] {
            std::string s;
            // Pairs output pin 2 + i with input pin 101 + i: the first link is [2, 101], the last
            // [41, 140]. No pin occurs twice, since a pin takes one link.
            for (int i = 0; i < 40; ++i)
                s += (i ? ", " : "") + ("[" + std::to_string(2 + i) + ", " + std::to_string(101 + i) + "]");
            return s;
        }() +
        "]}";
    // The second `open` runs only when the first has failed, because gtest evaluates a streamed
    // message on failure alone.
    ASSERT_TRUE(open(text)) << open(text).error;
    const std::string saved = Network_file::to_text();
    std::istringstream lines(saved);
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) EXPECT_LE(line.size(), 100u) << line;
    // Guards the width check above, which would pass on an empty text. The input is a single line,
    // so more than ten lines also shows that the writer broke it up.
    EXPECT_GT(count, 10u);
    ASSERT_TRUE(open(saved));
    // The input was laid out differently, so it cannot be compared with the saved text. What must
    // hold is that the program's own layout, read again, is written the same.
    EXPECT_EQ(Network_file::to_text(), saved);
    EXPECT_EQ(World::Internal::links().size(), 40u);
}

//-----------------------------------------------------------------------------
// Bad files
//-----------------------------------------------------------------------------

// A tap keeps its device's name and its capture's, and comes back closed: a file never opens a
// door (one from someone else must not reach into this desktop's network).
TEST(NetworkFile, ATapComesBackWithItsDeviceAndClosed) {
    const std::string text = R"({
  "netsandbox": 1,
  "nodes": [
    {"id": 1, "kind": "tap", "name": "Door", "device": "nsb1", "at": [40, 60],
     "ports": [{"id": 2, "capture": "door.pcapng"}]},
    {"id": 3, "kind": "tp4", "at": [240, 60], "ports": [4, 5]},
    {"id": 6, "kind": "computer", "name": "PC", "at": [440, 60],
     "ports": [{"id": 7, "ipv4": "10.0.9.2/24"}]}
  ],
  "links": [[2, 4], [7, 5]]
}
)";
    const Network_file::Outcome opened = open(text);
    ASSERT_TRUE(opened) << opened.error;
    EXPECT_EQ(Network_file::to_text(), text);
    expect_world_as_in(text);
    auto& tap = dynamic_cast<Tap&>(*node_at(1));
    EXPECT_EQ(tap.node_name().text(), "Door");
    EXPECT_STREQ(tap.device_name(), "nsb1");
    // The link from pin 2 came back, but the device was not opened: a link in the file says
    // nothing about the door being open.
    EXPECT_FALSE(tap.is_open());
    EXPECT_STREQ(tap.status().data(), "closed");
    EXPECT_STREQ(tap.capture_section(2)->file_name(), "door.pcapng");

    // Without "device", nsb0; a name no device can have, or a tap of two ports, refused.
    ASSERT_TRUE(open(with(text, "\"device\": \"nsb1\", ", "")));
    EXPECT_STREQ(dynamic_cast<Tap&>(*node_at(1)).device_name(), "nsb0");
    // The limits are met from just outside: "a-name-of-16-chr" has 16 characters where 15 are
    // allowed. In the last case the second port takes id 8, which nothing else uses, so the number
    // of ports is the one thing wrong.
    const Bad_file cases[] = {
        {"a device name with a blank", with(text, "\"nsb1\"", "\"nsb 1\""),
         "bad.netsandbox:4: node 1: device \"nsb 1\": 1 to 15 characters, without '/', ':', '%' or spaces"},
        {"a device name too long", with(text, "\"nsb1\"", "\"a-name-of-16-chr\""),
         "bad.netsandbox:4: node 1: device \"a-name-of-16-chr\": 1 to 15 characters, without '/', ':', '%' "
         "or "
         "spaces"},
        {"a tap of two ports",
         with(text, "{\"id\": 2, \"capture\": \"door.pcapng\"}", "{\"id\": 2}, {\"id\": 8}"),
         "bad.netsandbox:5: node 1: a tap has exactly one port"},
    };
    for (const Bad_file& c : cases) {
        SCOPED_TRACE(c.what);
        Network_file::Outcome outcome;
        captured([&] { outcome = Network_file::open_text(c.text, "bad.netsandbox"); });
        EXPECT_EQ(outcome.error, c.message);
    }
}

TEST(NetworkFile, EachKindOfBadFileIsRefusedWholeSayingWhereAndTheWorldStaysAsItWas) {
    const std::string good = every_key;
    const std::vector<Bad_file> cases = {
        {"not JSON", "{\"netsandbox\": 1,\n  \"nodes\": [}\n",
         "bad.netsandbox:2: not JSON: syntax error while parsing value - unexpected '}'; expected '[', '{', "
         "or a literal"},
        {"no object", "[1, 2]", "bad.netsandbox:1: not a network file: it holds no JSON object"},
        {"no version", "{\"nodes\": [], \"links\": []}",
         "bad.netsandbox:1: not a network file: no \"netsandbox\" key"},
        {"a newer version", with(good, "\"netsandbox\": 1", "\"netsandbox\": 2"),
         "bad.netsandbox:2: format version 2 is newer than this program's (1): a later netsandbox opens it"},
        {"a version of the wrong type", with(good, "\"netsandbox\": 1", "\"netsandbox\": \"1\""),
         "bad.netsandbox:2: \"netsandbox\", the format's version, must be a whole number from 1 to "
         "2147483647"},
        {"an unknown key", with(good, "\"title\"", "\"colour\": 3, \"title\""),
         "bad.netsandbox:3: unknown key \"colour\""},
        {"an unknown key of a node", with(good, "\"at\": [240, 60]", "\"at\": [240, 60], \"colour\": 3"),
         "bad.netsandbox:8: node 3: unknown key \"colour\""},
        {"an unknown key of a port", with(good, "{\"id\": 7}", "{\"id\": 7, \"ipv4\": \"10.0.1.5/24\"}"),
         "bad.netsandbox:9: port 7: unknown key \"ipv4\""},
        {"a missing key", with(good, "\"kind\": \"tp4\", ", ""), "bad.netsandbox:8: node 3: no \"kind\""},
        {"missing links", with(good, ",\n  \"links\": [[2, 4], [7, 5]]", ""),
         "bad.netsandbox:1: no \"links\""},
        {"an unknown kind", with(good, "\"kind\": \"tp4\"", "\"kind\": \"hub\""),
         "bad.netsandbox:8: node 3: unknown kind \"hub\""},
        {"a wrong type", with(good, "\"at\": [240, 60]", "\"at\": [240, \"60\"]"),
         "bad.netsandbox:8: node 3: \"at\" must be a whole number from -1000000 to 1000000"},
        {"a place of one number", with(good, "\"at\": [240, 60]", "\"at\": [240]"),
         "bad.netsandbox:8: node 3: \"at\" must be two whole numbers, [x, y]"},
        {"a fraction for an id", with(good, "{\"id\": 3,", "{\"id\": 3.5,"),
         "bad.netsandbox:8: \"id\" must be a whole number from 1 to 1000000000"},
        {"an id out of range", with(good, "{\"id\": 3,", "{\"id\": 0,"),
         "bad.netsandbox:8: \"id\" must be from 1 to 1000000000, not 0"},
        {"a port object where an id belongs", with(good, "\"ports\": [4, 5]", "\"ports\": [{\"id\": 4}, 5]"),
         "bad.netsandbox:8: node 3: \"id\" must be a whole number from 1 to 1000000000"},
        {"an id used twice", with(good, "\"ports\": [4, 5]", "\"ports\": [4, 2]"),
         "bad.netsandbox:8: node 3: id 2 is used twice"},
        {"a node id used as a port's", with(good, "{\"id\": 8}", "{\"id\": 1}"),
         "bad.netsandbox:9: node 6: id 1 is used twice"},
        {"a key given twice", with(good, "\"kind\": \"tp4\",", "\"kind\": \"tp4\", \"kind\": \"tp4\","),
         "bad.netsandbox:8: \"kind\" given twice in one object"},
        {"a tp4 of three ports", with(good, "\"ports\": [4, 5]", "\"ports\": [4, 5, 14]"),
         "bad.netsandbox:8: node 3: a tp4 has exactly two ports"},
        {"a link to a pin that is not there", with(good, "[7, 5]", "[7, 50]"),
         "bad.netsandbox:16: link [7, 50]: no pin has id 50"},
        {"a link to a node", with(good, "[7, 5]", "[7, 3]"),
         "bad.netsandbox:16: link [7, 3]: 3 is a node, not a pin"},
        {"a link the wrong way", with(good, "[7, 5]", "[5, 7]"),
         "bad.netsandbox:16: link [5, 7]: 5 is an input pin (a cable's port): a link goes from an output pin "
         "to an input pin"},
        {"two links on an input pin", with(good, "[7, 5]", "[7, 4]"),
         "bad.netsandbox:16: link [7, 4]: input pin 4 has a link already, from 2"},
        {"two links on an output pin", with(good, "[7, 5]", "[2, 5]"),
         "bad.netsandbox:16: link [2, 5]: output pin 2 has a link already, to 4"},
        {"a link of three pins", with(good, "[7, 5]", "[7, 5, 8]"),
         "bad.netsandbox:16: a link must be two pin ids, [output pin, input pin]"},
        {"an address the inspector refuses", with(good, "10.0.1.2/24", "10.0.1.300/24"),
         "bad.netsandbox:7: port 2: \"10.0.1.300/24\" is not an IPv4 address"},
        {"an address without its prefix length", with(good, "10.0.1.2/24", "10.0.1.2"),
         "bad.netsandbox:7: port 2: \"10.0.1.2\" has no prefix length: write it as 10.0.1.2/24"},
        {"a network's own address", with(good, "10.0.1.2/24", "10.0.1.0/24"),
         "bad.netsandbox:7: port 2: 10.0.1.0 is the network address of 10.0.1.0/24"},
        {"a router's overlapping subnets", with(good, "10.0.2.1/24", "10.0.1.9/16"),
         "bad.netsandbox:12: port 11: 10.0.0.0/16 overlaps port 10's subnet 10.0.1.0/24"},
        {"a gateway the inspector refuses",
         with(good, "\"gateway\": \"10.0.1.1\"", "\"gateway\": \"127.0.0.1\""),
         "bad.netsandbox:7: node 1: gateway \"127.0.0.1\": 127.0.0.1 is in 127.0.0.0/8, a host's own "
         "loopback range"},
        {"a gateway outside the computer's networks",
         with(good, "\"gateway\": \"10.0.1.1\"", "\"gateway\": \"10.0.9.1\""),
         "bad.netsandbox:7: node 1: gateway \"10.0.9.1\": 10.0.9.1 is in no subnet of this computer's ports"},
        {"a gateway that is no address", with(good, "\"gateway\": \"10.0.1.1\"", "\"gateway\": \"10.0.1\""),
         "bad.netsandbox:7: node 1: gateway \"10.0.1\": Not an address: write four decimal octets, as "
         "10.0.0.2"},
        {"a route given twice",
         with(good, "\"next_hop\": \"10.0.2.2\"}",
              "\"next_hop\": \"10.0.2.2\"}, {\"destination\": \"10.0.3.0/24\", \"next_hop\": \"10.0.2.3\"}"),
         "bad.netsandbox:13: node 9: route to \"10.0.3.0/24\" via \"10.0.2.3\": 10.0.3.0/24 is already a "
         "route: via 10.0.2.2"},
        {"a name too long", with(good, "\"name\": \"A\"", "\"name\": \"" + std::string(40, 'n') + "\""),
         "bad.netsandbox:6: node 1: name \"" + std::string(40, 'n') +
             "\": A name has at most 32 bytes; this one has 40"},
        {"a route the router refuses", with(good, "\"next_hop\": \"10.0.2.2\"", "\"next_hop\": \"10.0.7.2\""),
         "bad.netsandbox:13: node 9: route to \"10.0.3.0/24\" via \"10.0.7.2\": 10.0.7.2 is in no subnet of "
         "this router's ports"},
        {"a name the inspector refuses", with(good, "\"name\": \"A\"", "\"name\": \"  \""),
         "bad.netsandbox:6: node 1: name \"  \": A name needs more than blanks"},
        {"a capture's file name too long", with(good, "a.pcapng", std::string(300, 'a')),
         "bad.netsandbox:7: port 2: capture file name \"" + std::string(300, 'a') +
             "\" refused: 1 to 255 bytes"},
        {"a title of two lines", with(good, "Every key", "Every\\nkey"),
         "bad.netsandbox:3: \"title\" must be one line, without control characters"},
        {"deep nesting", "{\"netsandbox\": 1, \"nodes\": " + std::string(100000, '['),
         "bad.netsandbox:1: nested deeper than 32 levels"},
        {"too many values",
         "{\"nodes\": [" +
             [] {
                 // 2000001 zeros here and one more after them pass the limit of 2000000. The text
                 // also has no "netsandbox" key, yet the message is about the count, so the limit
                 // acts before the keys are looked at. The nesting case is alike: its 100000
                 // brackets are never closed, but the depth is what is reported.
                 std::string zeros;
                 for (int i = 0; i < 2'000'001; ++i) zeros += "0,";
                 return zeros;
             }() +
             "0]}",
         "bad.netsandbox:1: more than 2000000 values"},
        {"a huge file", std::string(Network_file::max_bytes + 1, ' '),
         "bad.netsandbox: is larger than 16 MiB: not a network this program opens"},
    };

    // The world that every case must leave alone. It needs content: against an empty world, a
    // refusal that wiped everything would go unnoticed.
    ASSERT_TRUE(open(good));
    const std::vector<int> keys = World::Internal::keys();
    for (const Bad_file& c : cases) {
        SCOPED_TRACE(c.what);
        Network_file::Outcome outcome;
        // Captured by hand because the output is part of the test: making an id prints a line, so
        // an empty output shows that the file was refused before a single id was made.
        testing::internal::CaptureStdout();
        outcome = Network_file::open_text(c.text, "bad.netsandbox");
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(outcome.error, c.message);
        EXPECT_EQ(out, "") << "no id is made";
        EXPECT_EQ(World::Internal::keys(), keys);
        // The counter is checked apart from the keys. A failed open could put the nodes back and
        // still leave the counter moved, and the next node would then get another id than it
        // should.
        EXPECT_EQ(World::Internal::last_id(), 13);
        EXPECT_EQ(Network_file::to_text(), good);
    }
}

// A file that would take more memory than a file may ask for is refused before any of it is
// built; many small nodes load, and fast.
TEST(NetworkFile, AHundredThousandNodesAreRefusedOrLoaded) {
    const auto network = [](const char* kind, const char* ports, int count) {
        std::string text = "{\"netsandbox\": 1, \"links\": [], \"nodes\": [";
        for (int i = 0; i < count; ++i)
            text += std::string(i ? "," : "") + "{\"id\":" + std::to_string(3 * i + 1) + ",\"kind\":\"" +
                    kind + "\",\"at\":[0,0],\"ports\":[" + std::to_string(3 * i + 2) + ports +
                    std::to_string(3 * i + 3) + "]}";
        return text + "]}";
    };
    const Network_file::Outcome tp4s = open(network("tp4", ",", 100'000));
    // `rfind` with position 0 can match only at the very start, so a result of 0 means the error
    // begins with this text. The figures that follow it are left open, as they change with the
    // size of the program's objects.
    EXPECT_EQ(tp4s.error.rfind("network.netsandbox:1: the network would take some ", 0), 0u) << tp4s.error;
    EXPECT_EQ(World::Internal::keys().size(), 0u);

    // An address gives a port its host stack's state and room for datagrams waiting for ARP.
    std::string computers = "{\"netsandbox\": 1, \"links\": [], \"nodes\": [";
    // Two ids for each computer, 2i + 1 for the node and 2i + 2 for its port. The shared address
    // is no fault: the computers are not linked, and a subnet clash is a matter between the ports
    // of one router.
    for (int i = 0; i < 100'000; ++i)
        computers += std::string(i ? "," : "") + "{\"id\":" + std::to_string(2 * i + 1) +
                     ",\"kind\":\"computer\",\"at\":[0,0],\"ports\":[{\"id\":" + std::to_string(2 * i + 2) +
                     ",\"ipv4\":\"10.0.0.1/8\"}]}";
    const Network_file::Outcome addressed = open(computers + "]}");
    EXPECT_EQ(addressed.error.rfind("network.netsandbox:1: the network would take some ", 0), 0u)
        << addressed.error;
    EXPECT_EQ(World::Internal::keys().size(), 0u);

    // The same count and the same text shape as the refused tp4s, with another kind. That it loads
    // shows that the limit weighs what the nodes need in memory and not how many there are.
    const Network_file::Outcome cables = open(network("test cable", ",", 100'000));
    ASSERT_TRUE(cables) << cables.error;
    // 100000 nodes with two ports each. The ids run without a gap, so the largest is 300000 as
    // well.
    EXPECT_EQ(World::Internal::keys().size(), 300'000u);
    EXPECT_EQ(World::Internal::last_id(), 300'000);
}

//-----------------------------------------------------------------------------
// Files on disk
//-----------------------------------------------------------------------------

TEST(NetworkFile, SaveWritesTheWholeFileInPlaceOfTheOldAndLeavesNothingElse) {
    Harness::Scratch_dir dir;
    const std::filesystem::path file = dir.path() / "network.netsandbox";
    ASSERT_TRUE(open(every_key));
    {
        // The braces around the stream close it before the save, so "old" is really on disk by
        // then and not written over the new text later.
        std::ofstream old(file);
        old << "old";
    }
    ::chmod(file.c_str(), 0640);
    const Network_file::Outcome saved = Network_file::save(file);
    ASSERT_TRUE(saved) << saved.error;
    EXPECT_EQ(read(file), every_key);
    // These are the bits of 0640, set on the old file just before. Group read without write is
    // unlikely as a default, so finding it shows that the save kept the old file's permissions.
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write |
                                                               std::filesystem::perms::group_read);
    // A default-made directory iterator is the end, so the distance is the number of entries: the
    // saved file itself and nothing beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
        << "no temporary file left";

    // A save does not make missing folders. The error gives the full path, then the system's own
    // reason.
    const Network_file::Outcome nowhere = Network_file::save(dir.path() / "no folder" / "n.netsandbox");
    EXPECT_EQ(nowhere.error, (dir.path() / "no folder" / "n.netsandbox").string() +
                                 ": cannot save: No such file or directory");

    // Empties the world first, so that what is compared below can have come from the file alone.
    Network_file::new_world();
    Network_file::Outcome opened;
    captured([&] { opened = Network_file::open(file); });
    ASSERT_TRUE(opened) << opened.error;
    EXPECT_EQ(Network_file::to_text(), every_key);
}

TEST(NetworkFile, FilesThatCannotBeOpenedSaySoWithoutWaiting) {
    Harness::Scratch_dir dir;
    const std::filesystem::path missing = dir.path() / "missing.netsandbox";
    EXPECT_EQ(Network_file::open(missing).error,
              missing.string() + ": cannot open: No such file or directory");
    EXPECT_EQ(Network_file::open(dir.path()).error,
              dir.path().string() + ": is a folder, not a network file");
    const std::filesystem::path fifo = dir.path() / "fifo.netsandbox";
    // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
    // here does. A program that opened it before checking its type would hang this test instead of
    // failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(Network_file::open(fifo).error, fifo.string() + ": is not a regular file");
    const std::filesystem::path huge = dir.path() / "huge.netsandbox";
    { std::ofstream(huge) << ""; }
    // Sets the size without writing the data. 16 MiB is 16777216 bytes, so one more gives the
    // 16777217 in the message, the smallest size that is refused.
    std::filesystem::resize_file(huge, Network_file::max_bytes + 1);
    EXPECT_EQ(Network_file::open(huge).error,
              huge.string() + ": is larger than 16 MiB (16777217 bytes): not a network this program opens");
}

//-----------------------------------------------------------------------------
// New, and what goes with the old world
//-----------------------------------------------------------------------------

TEST(NetworkFile, NewEmptiesTheWorldAndIdsStartAgainFromOne) {
    ASSERT_TRUE(open(every_key));
    // An inspected node, a tick and a replaced link are set up first, so that each has something
    // to be reset from. On a fresh world the checks below would hold without `new_world` doing
    // anything.
    World::set_inspect_node(1);
    World::step();
    // The file links 2 to 4 and 7 to 5. Input pin 4 holds one link, so linking 7 to it pushes out
    // the link from 2, and the world remembers that for pin 2.
    World::add_link(7, 4); // pin 2 left unlinked, its link replaced
    ASSERT_TRUE(World::replaced_link(2));
    Network_file::new_world();
    EXPECT_FALSE(World::replaced_link(2));
    EXPECT_TRUE(World::Internal::keys().empty());
    EXPECT_TRUE(World::Internal::links().empty());
    EXPECT_EQ(World::Internal::inspected_node(), nullptr);
    EXPECT_EQ(World::tick_count(), 0u);
    EXPECT_EQ(Network_file::title(), "");
    // An empty world is still a full file: "nodes" and "links" are required keys and are written
    // as empty arrays, while the title and description are left out.
    EXPECT_EQ(Network_file::to_text(), "{\n  \"netsandbox\": 1,\n  \"nodes\": [],\n  \"links\": []\n}\n");
    EXPECT_EQ(captured([] { World::generate_id(); }), "id: 1\n");
}

// The editor forgets the old world's nodes: a new node under an old one's id stands at the origin.
TEST(NetworkFile, TheEditorShowsTheNewWorldsPlacesAndForgetsTheOldOnes) {
    Harness::Gui gui([] { World::draw_gui(); });
    ASSERT_TRUE(open(every_key));
    gui.frames(2);
    EXPECT_EQ(ImNodes::GetNodeGridSpacePos(9).y, -60.0f);
    EXPECT_EQ(ImNodes::GetNodeGridSpacePos(12).y, 260.0f);
    Network_file::new_world();
    // The counter starts again, so this computer gets id 1, the id of the old world's computer at
    // [40, 60]. The editor keeps places by id, so a place it had not forgotten would show up below
    // as 40 and 60.
    captured([&] {
        add_computer();
        gui.frames(2);
    });
    EXPECT_EQ(ImNodes::GetNodeGridSpacePos(1).x, 0.0f);
    EXPECT_EQ(ImNodes::GetNodeGridSpacePos(1).y, 0.0f);
    // Node 12 was in the old world and has no successor in the new one, so the editor must no
    // longer hold it. This covers ids that are not used again, which the two checks above cannot
    // see.
    EXPECT_LT(ImNodes::GetNodeDepth(12), 0);
}

TEST(NetworkFile, ARunningCaptureClosesItsFileWithTheOldWorld) {
    // The capture's file name has no folder, and the checks below look for it by the same relative
    // name, so the test works from inside the scratch folder.
    Harness::Scratch_dir dir(Harness::Scratch_dir::enter);
    Harness::Gui gui([] { World::draw_gui(); }, Harness::Network::tall_display);
    ASSERT_TRUE(open(every_key));
    World::set_inspect_node(1);
    gui.frames(2);
    const auto boxes = gui.find_all("Capture", "Inspect Node");
    // The computer has a single port and so a single "Capture" box. With more than one, `boxes[0]`
    // might start the capture of another port.
    ASSERT_EQ(boxes.size(), 1u);
    gui.click(boxes[0]->rect.GetCenter());
    gui.frame();
    ASSERT_TRUE(std::filesystem::exists("a.pcapng"));
    const auto open_files = [] {
        int n = 0;
        // On Linux this folder has one symbolic link for each file the process has open, so
        // counting the links that lead to the capture shows whether it is open. That the file
        // exists would not tell.
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
            // With an error code, a link that cannot be read gives an empty path, which does not
            // match, instead of an exception. The walk itself holds a descriptor for this folder,
            // which is listed too and is passed over by its name.
            std::error_code e;
            if (std::filesystem::read_symlink(fd.path(), e).filename() == "a.pcapng") ++n;
        }
        return n;
    };
    EXPECT_EQ(open_files(), 1);
    // Opening the same text gives node 1 and its port the same ids and the same capture name. The
    // descriptor must close all the same, since a capture belongs to the old world's port and not
    // to its id.
    ASSERT_TRUE(open(every_key)); // the same network again: a world of its own
    EXPECT_EQ(open_files(), 0);
    EXPECT_GT(std::filesystem::file_size("a.pcapng"), 0u);
    gui.frames(2);
}

// The inspector's fields show what the file set, as though typed and set there.
TEST(NetworkFile, TheInspectorShowsTheAddressesAndGatewayOfAnOpenedFile) {
    Harness::Gui gui([] { World::draw_gui(); }, Harness::Network::tall_display);
    ASSERT_TRUE(open(every_key));
    World::set_inspect_node(1);
    gui.frames(2);
    std::string text = gui.frame_text();
    // The frame text shows a field as its value in braces followed by its label, so this finds the
    // address inside the input field itself and not just somewhere on the screen.
    EXPECT_NE(text.find("{ 10.0.1.2/24 } IPv4 address"), std::string::npos) << text;
    EXPECT_NE(text.find("{ 10.0.1.1 } Gateway"), std::string::npos) << text;
    World::set_inspect_node(9);
    gui.frames(2);
    text = gui.frame_text();
    // The address of the router's second port, so a router's fields are filled for more than its
    // first port.
    EXPECT_NE(text.find("{ 10.0.2.1/24 } IPv4 address"), std::string::npos) << text;
}

// An example opens where it can be seen: its top left node inside the editor, no node on another.
TEST(NetworkFile, EveryExampleOpensInViewWithoutNodesOnEachOther) {
    Harness::Gui gui([] { World::draw_gui(); }, Harness::Network::tall_display);
    for (const auto& file : example_files()) {
        SCOPED_TRACE(file.string());
        Network_file::Outcome opened;
        captured([&] {
            opened = Network_file::open(file);
            gui.frames(3);
        });
        ASSERT_TRUE(opened) << opened.error;
        // The editor's drawing area on the screen, in the same coordinates as the node rectangles
        // below. It comes from the imnodes internals, which is why that header is included.
        const ImRect canvas = ImNodes::GetCurrentContext()->CanvasRect;
        std::vector<ImRect> rects;
        const nlohmann::json network = nlohmann::json::parse(read(file));
        for (const auto& node : network["nodes"]) {
            const ImRect r = ImNodes::GetNodeScreenRect(int(node["id"]));
            // A node that was not drawn could have an empty rectangle, and an empty one at the
            // wrong spot might overlap nothing and pass.
            ASSERT_GT(r.GetArea(), 0.0f) << node["id"];
            // Compares with the nodes before it, so each pair is checked once. Nodes whose edges
            // merely touch do not count as overlapping.
            for (const ImRect& other : rects) EXPECT_FALSE(r.Overlaps(other)) << node["id"];
            rects.push_back(r);
        }
        // Relies on each example listing its top left node first, and on there being one node at
        // least. Just that node's top left corner has to be in view; a large network may run out
        // of the window on the other sides.
        EXPECT_TRUE(canvas.Contains(rects.front().Min)) << "the first node, at the top left";
    }
}
