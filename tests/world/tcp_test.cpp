// TCP between two computers across a router, built as a user builds it: a stream that arrives
// exact when the far link is unplugged mid-transfer, with every frame of the routers' captures
// read by tshark with its TCP analysis on; a segment to a closed port answered with RST.
#include "OSI/transport/connection_line.h"
#include "cables/TP4.h"
#include "world/computer.h"
#include "world/router.h"
#include "world/world.h"

#include "gui_harness.h"
#include "network.h"
#include "scratch_dir.h"
#include "tshark.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {
using Bytes = std::vector<std::uint8_t>;

// A 10.0.1.2 -- 10.0.1.1 router 10.0.2.1 -- B 10.0.2.2, each line a TP4 of its own.
struct Across : testing::Test {
    Harness::Gui gui{[] { World::draw_gui(); }, Harness::Network::tall_display};
    Harness::Network net{gui};
    Harness::Scratch_dir dir{Harness::Scratch_dir::enter};
    std::shared_ptr<Computer> a = net.computer(), b = net.computer();
    std::shared_ptr<Router> r = net.router(2);
    std::shared_ptr<Cables::TP4> left, right, spare;

    void SetUp() override {
        left = net.cable(a->port_ids()[0], r->port_ids()[0]);
        right = net.cable(r->port_ids()[1], b->port_ids()[0]);
        spare = net.tp4();
        net.inspect(*r);
        for (std::size_t port = 0; port < 2; ++port) {
            const auto boxes = gui.find_all("Capture", "Inspect Node");
            ASSERT_EQ(boxes.size(), 2u);
            gui.click(boxes[port]->rect.GetCenter());
            gui.frame();
        }
        ASSERT_TRUE(net.set_address(*a, "10.0.1.2/24"));
        ASSERT_TRUE(net.set_gateway(*a, "10.0.1.1"));
        ASSERT_TRUE(net.set_address(*b, "10.0.2.2/24"));
        ASSERT_TRUE(net.set_gateway(*b, "10.0.2.1"));
        ASSERT_TRUE(net.set_address(*r, "10.0.1.1/24", 0));
        ASSERT_TRUE(net.set_address(*r, "10.0.2.1/24", 1));
    }
    // Sends `data` from A to B's port 80, reading at B each tick; with `unplug`, the router's cable
    // to B is moved to a spare TP4 once a third has come, and back 300,000 ticks later.
    Bytes transfer(const Bytes& data, bool unplug, Tcp::Stack::Handle& h, bool& replugged) {
        Tcp::Stack& server = b->network().transport();
        server.listen(80);
        const auto opened = a->network().connect(Network::Address{0x0A000202}, 80, World::tick_count());
        EXPECT_TRUE(opened);
        h = opened.value_or(0);
        Bytes got;
        std::size_t written = 0;
        std::optional<Tcp::Stack::Handle> s;
        bool unplugged = false;
        std::uint64_t unplugged_at = 0;
        for (long i = 0; i < 12'000'000 && got.size() < data.size(); ++i) {
            World::step();
            const std::uint64_t tick = World::tick_count();
            Tcp::Connection* c = a->network().transport().connection(h);
            if (!c || c->error()[0] != '\0') {
                ADD_FAILURE() << (c ? c->error() : "no connection");
                break;
            }
            if (written < data.size()) written += c->write(std::span(data).subspan(written), tick);
            if (!s) s = server.accept(80);
            if (!s) continue;
            std::array<std::uint8_t, 4096> buffer;
            const std::size_t n = server.connection(*s)->read(buffer, tick);
            got.insert(got.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(n));
            if (unplug && !unplugged && got.size() > data.size() / 3) {
                World::add_link(r->port_ids()[1], spare->port_ids()[0]); // pulled from the router's side
                unplugged = true;
                unplugged_at = tick;
            }
            if (unplugged && !replugged && tick > unplugged_at + 300'000) {
                World::add_link(r->port_ids()[1], right->port_ids()[0]);
                replugged = true;
            }
        }
        return got;
    }
    // The router's captures, read by tshark with TCP's analysis: every frame good; the expert's
    // notes counted by message.
    std::map<std::string, int> expert_notes() {
        gui.frame();
        std::map<std::string, int> notes;
        for (const int port : r->port_ids()) {
            const Tshark::Run run = Tshark::read(
                dir.file("port-" + std::to_string(port) + ".pcapng"),
                {"frame.protocols", "eth.fcs.status", "ip.checksum.status", "tcp.checksum.status",
                 "_ws.malformed", "tcp.analysis.flags", "_ws.expert.message"},
                {"ip.check_checksum:TRUE", "tcp.check_checksum:TRUE", "tcp.analyze_sequence_numbers:TRUE"},
                {"tcp.port==80,data"}); // the stream is bytes of any value, no HTTP
            EXPECT_TRUE(run.ok()) << run.errors;
            for (const auto& row : run.rows) {
                if (row.size() != 7) continue;
                // An ICMP error quotes only the first 8 bytes of a segment: no checksum to check.
                const bool tcp =
                    row[0].find(":tcp") != std::string::npos && row[0].find(":icmp:") == std::string::npos;
                EXPECT_EQ(row[1], "1") << "the check sequence";
                if (tcp) {
                    EXPECT_EQ(row[2], "1") << "the IPv4 checksum";
                    EXPECT_EQ(row[3], "1") << "the TCP checksum";
                }
                EXPECT_EQ(row[4], "") << "malformed: " << row[0];
                if (!row[6].empty()) ++notes[row[6]];
            }
        }
        return notes;
    }
};

Bytes pattern(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(i * 13 + i / 509);
    return b;
}
} // namespace

TEST_F(Across, AStreamArrivesExactThoughTheFarLinkIsUnpluggedMidTransfer) {
    if (!Tshark::installed()) return;
    const Bytes data = pattern(256 * 1024);
    Tcp::Stack::Handle h = 0;
    bool replugged = false;
    const Bytes got = transfer(data, true, h, replugged);
    ASSERT_TRUE(replugged);
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data) << "byte for byte, in order";
    const Tcp::Connection& c = *a->network().transport().connection(h);
    EXPECT_GT(c.counters().retransmissions, 0u);
    EXPECT_GT(c.counters().timeouts, 0u) << "a link down for 300,000 ticks outlasts the RTO";
    const std::string line = Tcp::line_of(c).data();
    EXPECT_TRUE(line.starts_with("ESTAB 10.0.1.2:49152 10.0.2.2:80 ")) << line;
    EXPECT_NE(line.find(" retrans " + std::to_string(c.counters().retransmissions)), std::string::npos)
        << line;
    std::printf("%s\n", line.c_str());
    // The inspector's plot follows the connection that sent the most: every retransmission in red.
    net.inspect(*a);
    ASSERT_TRUE(net.scroll_inspector_to("Plot of a connection"));
    ASSERT_TRUE(gui.click("Plot of a connection", "Inspect Node"));
    const Connection_plot& plot = a->network().connection_plot();
    EXPECT_TRUE(net.scroll_inspector_until([&] { return plot.drawn(); })) << "the plot drawn";
    ASSERT_GT(plot.point_count(), data.size() / Tcp::mss);
    EXPECT_EQ(plot.extent().retransmissions, c.counters().retransmissions);
    EXPECT_GE(plot.extent().top, data.size());
    std::printf("ticks %llu, timeouts %llu, fast retransmits %llu\n", (unsigned long long)World::tick_count(),
                (unsigned long long)c.counters().timeouts, (unsigned long long)c.counters().fast_retransmits);

    // What tshark's analysis may say of a loss: retransmissions, duplicate ACKs, and the segments
    // it saw missing or out of order because of them.
    const std::map<std::string, int> notes = expert_notes();
    const std::vector<std::string> explained = {
        "This frame is a (suspected) retransmission",
        "This frame is a (suspected) fast retransmission",
        "Duplicate ACK (#",
        "Previous segment(s) not captured (common at capture start)",
        "This frame is a (suspected) spurious retransmission",
        "ACKed segment that wasn't captured (common at capture start)",
        "This frame is a (suspected) out-of-order segment",
        "Connection establish request (SYN)",
        "Connection establish acknowledge (SYN+ACK)"};
    for (const auto& [note, count] : notes) {
        std::printf("  tshark: %d x %s\n", count, note.c_str());
        const bool ok = std::any_of(explained.begin(), explained.end(),
                                    [&](const std::string& e) { return note.starts_with(e); });
        EXPECT_TRUE(ok) << "unexplained: " << note;
    }
}

TEST_F(Across, WithoutLossNothingIsResentAndTsharkFlagsNothing) {
    if (!Tshark::installed()) return;
    const Bytes data = pattern(64 * 1024);
    Tcp::Stack::Handle h = 0;
    bool replugged = false;
    EXPECT_TRUE(transfer(data, false, h, replugged) == data);
    const Tcp::Connection& c = *a->network().transport().connection(h);
    EXPECT_EQ(c.counters().retransmissions, 0u) << Tcp::line_of(c).data();
    std::printf("64 KiB in %llu ticks: %s\n", (unsigned long long)World::tick_count(),
                Tcp::line_of(c).data());
    for (const auto& [note, count] : expert_notes())
        EXPECT_TRUE(note.starts_with("Connection establish")) << count << " x " << note;
}

TEST_F(Across, ASegmentToAClosedPortIsAnsweredWithRstAndTheConnectionRefused) {
    const auto h = a->network().connect(Network::Address{0x0A000202}, 81, World::tick_count());
    ASSERT_TRUE(h);
    const auto to_router = a->network().connect(Network::Address{0x0A000101}, 80, World::tick_count());
    ASSERT_TRUE(to_router);
    for (int i = 0; i < 40'000; ++i) World::step();
    EXPECT_STREQ(a->network().transport().connection(*h)->error(), "connection refused");
    EXPECT_STREQ(a->network().transport().connection(*to_router)->error(), "connection refused")
        << "a router's stack answers as a computer's does";
    if (Tshark::installed()) {
        EXPECT_EQ(expert_notes().count("Connection reset (RST)"), 1u);
    }
}
