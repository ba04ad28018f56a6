// Switches between computers: frames flooded, then forwarded where their destination was heard,
// at exact ticks whatever order the network was built in; a loop of switches stays bounded.
#include "OSI/datalink/frame.h"
#include "cables/TP4.h"
#include "world/computer.h"
#include "world/switch.h"
#include "world/world.h"

#include "gui_harness.h"
#include "network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace {
struct Switched : testing::Test {
    Harness::Gui gui{[] { World::draw_gui(); }};
    Harness::Network net{gui};

    static Port& port(const std::shared_ptr<Computer>& c) { return *c->port(c->port_ids()[0]); }
    static Datalink::Address address(const std::shared_ptr<Computer>& c) {
        return Datalink::port_address(c->port_ids()[0]);
    }
    static void send(const std::shared_ptr<Computer>& from, const Datalink::Address& to,
                     const std::string& text) {
        ASSERT_TRUE(
            port(from).send_frame(to, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
    }
    // The payloads `c` accepted, oldest first.
    static std::vector<std::string> accepted(const std::shared_ptr<Computer>& c) {
        std::vector<std::string> texts;
        port(c).station().for_each_kept([&](const Datalink::Frame_view& f) {
            texts.emplace_back(f.payload().begin(), f.payload().end());
        });
        return texts;
    }
    static void ticks(long n) {
        for (long i = 0; i < n; ++i) World::step();
    }
    // Ticks a frame of `payload` bytes takes on a line, when nothing in it needs an escape.
    static long frame_ticks(std::size_t payload) {
        return long(Datalink::min_frame_bytes + payload + 2) * Unipolar::frame_bits;
    }
    // Ticks the frame from `from` to `to` takes on a line, escapes included.
    static long frame_ticks(const Datalink::Address& from, const Datalink::Address& to,
                            const std::string& text) {
        Datalink::Frame_buffer frame;
        Datalink::Wire_buffer wire;
        const std::size_t n =
            Datalink::build_frame(to, from, Datalink::type_text,
                                  {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, frame);
        return long(Datalink::stuff(std::span(frame.data(), n), wire)) * Unipolar::frame_bits;
    }
};

// A, B and C each on a port of one switch.
struct Star : Switched {
    std::shared_ptr<Computer> a, b, c;
    std::shared_ptr<Switch> hub;

    void SetUp() override {
        a = net.computer(), b = net.computer(), c = net.computer();
        hub = net.switch_node(3);
        const std::vector<int> ports = hub->port_ids();
        net.cable(a->port_ids()[0], ports[0]);
        net.cable(b->port_ids()[0], ports[1]);
        net.cable(c->port_ids()[0], ports[2]);
    }
    const Datalink::Interface& hub_port(int i) { return *hub->interface(hub->port_ids()[size_t(i)]); }
};
} // namespace

//-----------------------------------------------------------------------------
// Flooding, learning, filtering
//-----------------------------------------------------------------------------

TEST_F(Star, ABroadcastReachesEveryOtherComputer) {
    send(a, Datalink::broadcast, "to all");
    ticks(3 * frame_ticks(6));
    EXPECT_EQ(accepted(b), std::vector<std::string>{"to all"});
    EXPECT_EQ(accepted(c), std::vector<std::string>{"to all"});
    EXPECT_EQ(accepted(a), std::vector<std::string>{}) << "not sent back where it came from";
    EXPECT_EQ(hub_port(0).frames_in(), 1u);
    EXPECT_EQ(hub_port(1).frames_out(), 1u);
    EXPECT_EQ(hub_port(2).frames_out(), 1u);
    EXPECT_EQ(hub_port(0).frames_out(), 0u);
}

TEST_F(Star, OnceCHasSpokenFramesToCGoToCAlone) {
    send(a, address(c), "unknown yet");
    ticks(3 * frame_ticks(11));
    EXPECT_EQ(accepted(c), std::vector<std::string>{"unknown yet"});
    EXPECT_EQ(port(b).station().for_others(), 1u) << "flooded while C was unknown; B's card drops it";

    send(c, address(a), "here");
    ticks(3 * frame_ticks(4));
    EXPECT_EQ(accepted(a), std::vector<std::string>{"here"}) << "A was learnt from its first frame";
    const std::uint64_t b_out = hub_port(1).frames_out();

    send(a, address(c), "just for C");
    ticks(3 * frame_ticks(10));
    EXPECT_EQ(accepted(c), (std::vector<std::string>{"unknown yet", "just for C"}));
    EXPECT_EQ(hub_port(1).frames_out(), b_out) << "nothing more went to B's port";
    EXPECT_EQ(port(b).transceiver().receiver.bytes_received(),
              std::size_t(frame_ticks(11) / Unipolar::frame_bits))
        << "B heard the one flooded frame, nothing since";
    EXPECT_EQ(hub->table().size(World::tick_count()), 2u);
}

TEST_F(Star, ForgetAllInTheInspectorFloodsAgain) {
    send(c, address(a), "hello");
    ticks(3 * frame_ticks(5));
    ASSERT_EQ(hub->table().size(World::tick_count()), 1u);
    World::set_inspect_node(hub->port_ids()[0] - 1); // a switch's key is its id, just before its ports
    gui.frames(2);
    const std::string text = gui.frame_text();
    EXPECT_NE(text.find("Inspecting a switch"), std::string::npos) << text;
    EXPECT_NE(text.find(Datalink::to_text(address(c)).data()), std::string::npos) << "the table lists C";
    ASSERT_TRUE(gui.click("Forget all", "Inspect Node"));
    EXPECT_EQ(hub->table().size(World::tick_count()), 0u);

    send(a, address(c), "again");
    ticks(3 * frame_ticks(5));
    EXPECT_EQ(port(b).station().for_others(), 2u) << "C unknown again: flooded to B too";
}

//-----------------------------------------------------------------------------
// Timing
//-----------------------------------------------------------------------------

namespace {
// One network of A - switch - C per creation order; all of them tick together.
enum class Part { computers, switch_node, cables };
struct Line {
    std::shared_ptr<Computer> a, c;
    std::shared_ptr<Switch> hub;
    std::shared_ptr<Cables::TP4> to_a, to_c;
    long first_bit = -1, arrived = -1; // ticks at which C's cable carried the start bit, C had it
};
} // namespace

TEST_F(Switched, AFrameStartsOnTheEgressLineTheTickAfterItsClosingFlagWhateverTheOrderOfKeys) {
    std::array<Part, 3> order = {Part::computers, Part::switch_node, Part::cables};
    std::vector<Line> lines;
    do {
        Line l;
        for (const Part part : order) {
            if (part == Part::computers) l.a = net.computer(), l.c = net.computer();
            if (part == Part::switch_node) l.hub = net.switch_node(2);
            if (part == Part::cables) l.to_a = net.tp4(), l.to_c = net.tp4();
        }
        World::add_link(l.a->port_ids()[0], l.to_a->port_ids()[0]);
        World::add_link(l.hub->port_ids()[0], l.to_a->port_ids()[1]);
        World::add_link(l.hub->port_ids()[1], l.to_c->port_ids()[0]);
        World::add_link(l.c->port_ids()[0], l.to_c->port_ids()[1]);
        lines.push_back(l);
    } while (std::next_permutation(order.begin(), order.end(), [](Part x, Part y) { return x < y; }));
    ASSERT_EQ(lines.size(), 6u);

    for (Line& l : lines) send(l.a, address(l.c), "Hi");
    for (long t = 1; t <= 2 * frame_ticks(2) + 40; ++t) {
        World::step();
        for (Line& l : lines) {
            const float level = l.to_c->conductor[size_t(Cables::TP4::sending_conductor(0))].sample();
            if (l.first_bit < 0 && level > Unipolar::threshold) l.first_bit = t;
            if (l.arrived < 0 && port(l.c).station().accepted() == 1) l.arrived = t;
        }
    }
    // The closing flag reaches the switch in tick `length`, counted from the send.
    for (const Line& l : lines) {
        SCOPED_TRACE("network keyed from " + std::to_string(l.a->port_ids()[0]));
        const long length = frame_ticks(address(l.a), address(l.c), "Hi");
        EXPECT_EQ(l.first_bit, length + 1);
        EXPECT_EQ(l.arrived, 2 * length);
        EXPECT_EQ(accepted(l.c), std::vector<std::string>{"Hi"});
    }
}

//-----------------------------------------------------------------------------
// A loop
//-----------------------------------------------------------------------------

TEST_F(Switched, ABroadcastStormInALoopOfSwitchesFillsQueuesAndStaysBounded) {
    auto a = net.computer();
    // Six links side by side: a copy that comes in on one goes out on five, while each line carries
    // one frame at a time, so every queue grows until it is full.
    constexpr size_t links = 6;
    auto left = net.switch_node(links + 1), right = net.switch_node(links + 1);
    const std::vector<int> l = left->port_ids(), r = right->port_ids();
    for (size_t i = 0; i < links; ++i) net.cable(l[i], r[i]);
    net.cable(a->port_ids()[0], l[links]);

    send(a, Datalink::broadcast, "storm");
    std::uint64_t dropped = 0;
    for (int round = 0; round < 30; ++round) {
        ticks(10'000);
        for (const auto& sw : {left, right})
            for (const int id : sw->port_ids())
                ASSERT_LE(sw->interface(id)->waiting(), Unipolar::Transmitter::capacity);
    }
    for (const auto& sw : {left, right})
        for (const int id : sw->port_ids()) dropped += sw->interface(id)->frames_dropped();
    EXPECT_GT(dropped, 0u) << "the queues filled and frames were dropped";
    EXPECT_GT(port(a).station().accepted(), 100u) << "the storm keeps coming back to A";
    EXPECT_EQ(port(a).interface().bad_frames(), 0u);
}
