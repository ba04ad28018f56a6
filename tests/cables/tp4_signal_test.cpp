// Signals through a twisted-pair cable: computers linked into its two pins send and receive bytes,
// whatever the order of the keys and however the links move between ticks.
#include "OSI/physical/transceiver.h"
#include "cables/TP4.h"
#include "world/computer.h"
#include "world/world.h"
#include "world/world_internal.h"

#include "gui_harness.h"

#include <gtest/gtest.h>

#include <string>

using Unipolar::frame_bits;

namespace {
// Computers are placed through the GUI as a user would place them, while cables and links go
// straight into World. Nothing moves on a wire until World::step() runs, so each test sets up its
// links and queues first, and then counts ticks.
struct Signals : testing::Test {
    Harness::Gui gui{[] { World::draw_gui(); }};

    void SetUp() override { gui.frames(2); }

    // The usual pair: A's port into pin 1 of the cable, B's into pin 2.
    struct Pair {
        // Tests unpack a Pair with structured bindings, so the order a, b, cable is part of its
        // use. The braces in connect_a_and_b() build the members in that same order, which places
        // A before B and both before the cable.
        std::shared_ptr<Computer> a, b;
        std::shared_ptr<Cables::TP4> cable;
    };
    Pair connect_a_and_b() {
        Pair p{computer(), computer(), tp4()};
        link(port(p.a), p.cable, 1);
        link(port(p.b), p.cable, 2);
        return p;
    }

    // A computer placed and given its ports as a user does it; the newest node is on top, so the
    // last "Add port" drawn is its.
    std::shared_ptr<Computer> computer(int ports = 1) {
        EXPECT_TRUE(gui.click("Add Computer", "Add Nodes"));
        // This is read straight after the press, while the newest identifier is still that of the
        // new computer. A node of another type would make the cast give null.
        auto c = std::dynamic_pointer_cast<Computer>(World::Internal::node_at(World::Internal::last_id()));
        for (int p = 0; p < ports; ++p) {
            // A fresh frame lets the search below find the button where it is drawn now, after the
            // node appeared or grew by a port.
            gui.frame();
            gui.click(gui.find_all("Add port", "World View").back()->rect.GetCenter());
        }
        EXPECT_EQ(c->port_ids().size(), size_t(ports));
        return c;
    }

    static std::shared_ptr<Cables::TP4> tp4() {
        // The cable has to be in a shared_ptr before init_ports() runs, because that call throws
        // std::bad_weak_ptr for a cable without a shared owner.
        auto cable = std::make_shared<Cables::TP4>(World::generate_id());
        cable->init_ports();
        World::add_node(cable);
        return cable;
    }

    static Port& port(const std::shared_ptr<Computer>& c, int index = 0) {
        return *c->port(c->port_ids()[size_t(index)]);
    }
    // Pins count from 1 and port_ids() from 0, so pin 2 is port_ids()[1]. A new link takes the
    // place of an older one from the same port or into the same pin, and the tests below move
    // plugs that way.
    static void link(Port& p, const std::shared_ptr<Cables::TP4>& cable, int pin) {
        World::add_link(p.port_id(), cable->port_ids()[size_t(pin - 1)]);
    }
    // A failed ASSERT returns from this helper only. The test is marked as failed but runs on.
    static void send(Port& p, const std::string& text) {
        ASSERT_TRUE(p.transceiver().transmitter.queue(
            {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
    }
    // Reading takes nothing away from the receiver: a later call gives the earlier bytes again
    // with the new ones after them, up to Receiver::kept bytes in all.
    static std::string received(const Port& p) {
        std::array<std::uint8_t, Unipolar::Receiver::kept> bytes{};
        const size_t n = p.transceiver().receiver.last_bytes(bytes);
        return std::string(bytes.begin(), bytes.begin() + long(n));
    }
    static std::uint64_t errors(const Port& p) { return p.transceiver().receiver.framing_errors(); }
    static void ticks(int n) {
        for (int i = 0; i < n; ++i) World::step();
    }
};
} // namespace

//-----------------------------------------------------------------------------
// Both ways, loopback, the conductors' roles
//-----------------------------------------------------------------------------

TEST_F(Signals, TwoComputersTalkBothWaysAtOnceByteExact) {
    const auto [a, b, cable] = connect_a_and_b();
    // The explicit length carries the string past its zero byte, where a plain character pointer
    // would end it.
    const std::string from_a = "Hello from A", from_b = std::string("B\0\xff answers", 10);
    send(port(a), from_a);
    send(port(b), from_b);
    // The longer text sets the time: 12 bytes of one frame each. B's shorter text ends within it.
    ticks(int(from_a.size()) * frame_bits);
    EXPECT_EQ(received(port(b)), from_a);
    EXPECT_EQ(received(port(a)), from_b);
    EXPECT_EQ(errors(port(a)) + errors(port(b)), 0u);
    EXPECT_EQ(port(a).transceiver().transmitter.waiting(), 0u);
}

TEST_F(Signals, EachEndSendsOnItsOwnConductorAndTheReturnsStayAtZero) {
    const auto [a, b, cable] = connect_a_and_b();
    // The two bytes show the bit order. Data goes out lowest bit first, so the single one of 0x01
    // follows the start bit directly, and that of 0x80 comes just before the stop bit.
    send(port(a), "\x01");
    send(port(b), "\x80");
    std::vector<float> c[4];
    // A frame is 10 ticks: a high start bit, eight data bits and a high stop bit. The two extra
    // ticks show the line back at zero, which gives the 12 samples expected below.
    for (int t = 0; t < frame_bits + 2; ++t) {
        World::step();
        for (int i = 0; i < 4; ++i) c[i].push_back(cable->conductor[size_t(i)].sample());
    }
    const float H = Unipolar::high_level, L = 0.0f;
    EXPECT_EQ(c[0], (std::vector<float>{H, H, L, L, L, L, L, L, L, H, L, L})) << "pin 1 sends 0x01";
    EXPECT_EQ(c[2], (std::vector<float>{H, L, L, L, L, L, L, L, H, H, L, L})) << "pin 2 sends 0x80";
    EXPECT_EQ(c[1], std::vector<float>(c[1].size(), 0.0f));
    EXPECT_EQ(c[3], std::vector<float>(c[3].size(), 0.0f));
    for (Conductor& k : cable->conductor) EXPECT_FLOAT_EQ(k.voltage(1) + k.voltage(0), k.sample() / 3.0f);
}

TEST_F(Signals, TwoPortsOfOneComputerMakeALoopback) {
    auto pc = computer(2);
    auto cable = tp4();
    link(port(pc, 0), cable, 1);
    link(port(pc, 1), cable, 2);
    send(port(pc, 0), "ping");
    send(port(pc, 1), "pong");
    ticks(4 * frame_bits);
    EXPECT_EQ(received(port(pc, 1)), "ping");
    EXPECT_EQ(received(port(pc, 0)), "pong");
}

//-----------------------------------------------------------------------------
// Ports that no TP4 serves
//-----------------------------------------------------------------------------

TEST_F(Signals, UnlinkedAndTestCablePortsKeepTheirQueueUntilLinkedIntoATP4) {
    auto a = computer(2), b = computer();
    ASSERT_TRUE(gui.click("Test cable", "Add Nodes"));
    gui.frame();
    gui.click(gui.find_all("Add port", "World View").back()->rect.GetCenter());
    const int test_pin = World::Internal::last_id();
    World::add_link(port(a, 1).port_id(), test_pin);
    send(port(a, 0), "kept"); // not linked at all
    send(port(a, 1), "also");
    // At 10 ticks a byte this is time for 100 bytes, yet neither queue of four may shrink while no
    // TP4 carries its port.
    ticks(1000);
    EXPECT_EQ(port(a, 0).transceiver().transmitter.waiting(), 4u);
    EXPECT_EQ(port(a, 1).transceiver().transmitter.waiting(), 4u);

    auto cable = tp4();
    link(port(b), cable, 2);
    link(port(a, 0), cable, 1);
    ticks(4 * frame_bits);
    EXPECT_EQ(received(port(b)), "kept");
    link(port(a, 1), cable, 1); // replaces port 0's link into pin 1
    ticks(4 * frame_bits);
    // The receiver still holds the first four bytes, so the second port's text is appended to
    // them.
    EXPECT_EQ(received(port(b)), "keptalso");
    EXPECT_EQ(errors(port(b)), 0u);
}

//-----------------------------------------------------------------------------
// Key order
//-----------------------------------------------------------------------------

TEST_F(Signals, TheByteStreamDoesNotDependOnTheOrderOfKeys) {
    auto early = tp4(); // keyed below its computers
    auto a1 = computer(), b1 = computer(), a2 = computer(), b2 = computer();
    auto late = tp4(); // keyed above them
    link(port(a1), early, 1);
    link(port(b1), early, 2);
    link(port(a2), late, 1);
    link(port(b2), late, 2);
    for (const auto& pc : {a1, a2}) send(port(pc), "same bytes");
    for (const auto& pc : {b1, b2}) send(port(pc), "both ways");
    // The longer text needs 10 frames, so the last two also compare the idle lines.
    for (int t = 0; t < 12 * frame_bits; ++t) {
        World::step();
        for (size_t i = 0; i < 4; ++i)
            ASSERT_EQ(early->conductor[i].sample(), late->conductor[i].sample()) << "tick " << t;
    }
    EXPECT_EQ(received(port(b1)), received(port(b2)));
    EXPECT_EQ(received(port(a1)), received(port(a2)));
    EXPECT_EQ(received(port(b2)), "same bytes");
}

//-----------------------------------------------------------------------------
// Links that move between ticks
//-----------------------------------------------------------------------------

TEST_F(Signals, ASenderMovedMidByteSendsThatByteAgainOnItsNewCable) {
    auto a = computer(), b = computer(), c = computer();
    auto first = tp4(), second = tp4();
    link(port(a), first, 1);
    link(port(b), first, 2);
    link(port(c), second, 2);
    send(port(a), "ABC");
    ticks(frame_bits + 4); // 'A' delivered, 'B' half way
    EXPECT_EQ(received(port(b)), "A");
    link(port(a), second, 1);
    // 'B' from its start bit and then 'C' take 20 of these 30 ticks. On the first cable the line
    // drops to zero, so B finds no stop bit where the cut byte should end.
    ticks(3 * frame_bits);
    EXPECT_EQ(received(port(b)), "A");
    EXPECT_EQ(errors(port(b)), 1u) << "the cut byte counts as a framing error";
    EXPECT_EQ(received(port(c)), "BC");
    EXPECT_EQ(errors(port(c)), 0u);
}

TEST_F(Signals, AReceiverMovedMidByteDropsItAndListensFromAFrameBoundary) {
    auto a = computer(), b = computer(), d = computer();
    auto first = tp4(), second = tp4();
    link(port(a), first, 1);
    link(port(b), first, 2);
    link(port(d), second, 1);
    send(port(a), "aaaa");
    // 0xff keeps the line high for its whole frame, so a receiver that joined in the middle would
    // take a data bit for a start bit and read a wrong byte.
    send(port(d), "\xff\xff\x01\xfe\xff");
    ticks(frame_bits + 3); // both senders in the middle of their second byte
    link(port(b), second, 2);
    // D has four bytes still to deliver, 40 ticks, and the other 20 would show any stray byte or
    // second error.
    ticks(6 * frame_bits);
    EXPECT_EQ(received(port(b)), "a\xff\x01\xfe\xff") << "D's second byte again, from its start bit";
    EXPECT_EQ(errors(port(b)), 1u);
}

TEST_F(Signals, AReceiverUnpluggedMidByteCountsItsFramingErrorAtOnce) {
    const auto [a, b, cable] = connect_a_and_b();
    send(port(a), "ok!");
    // 16 ticks carry all of 'o' and the first six bits of 'k'.
    ticks(frame_bits + 6);
    World::add_link(port(b).port_id(), -1); // B's plug pulled out of pin 2
    // One tick is enough: the receiver counts the error when its link goes, without waiting for
    // the tick where the stop bit was due.
    ticks(1);
    EXPECT_EQ(received(port(b)), "o");
    EXPECT_EQ(errors(port(b)), 1u);
    // 'k' and '!' need at most 20 of these 30 ticks, even if 'k' starts over, so the line is idle
    // when B comes back.
    ticks(3 * frame_bits); // A sends on into a cable nobody listens to
    link(port(b), cable, 2);
    ticks(frame_bits);
    EXPECT_EQ(errors(port(b)), 1u) << "plugged in again between frames";
    EXPECT_EQ(received(port(b)), "o");
}

TEST_F(Signals, ANewSenderAtTheOtherEndNeverCompletesTheOldOnesByte) {
    const auto [a, b, cable] = connect_a_and_b();
    auto e = computer();
    for (int cut = 1; cut < frame_bits; ++cut) { // every position inside a frame
        SCOPED_TRACE("cut after bit " + std::to_string(cut));
        // Built by length, because a literal of zero bytes would count as empty.
        send(port(a), std::string(3, '\0'));
        send(port(e), "\xff\xff\xff");
        ticks(cut);
        link(port(e), cable, 1); // E's plug replaces A's in pin 1
        // E gets one whole frame and then `cut` bits of its next byte, so A's return below
        // interrupts E at the same position at which E interrupted A.
        ticks(frame_bits + cut);
        link(port(a), cable, 1);
        ticks(frame_bits);
    }
    // A mix of the two senders' bytes would have both zeros and ones in it.
    const std::string got = received(port(b));
    // Each of the nine cuts leaves room for at least one whole byte from E and one from A: 9 * 2 =
    // 18.
    EXPECT_GE(got.size(), 18u);
    for (const char ch : got) ASSERT_TRUE(ch == '\0' || ch == '\xff') << int(std::uint8_t(ch));
}

TEST_F(Signals, ASenderUnpluggedAndPluggedBackRestartsItsByte) {
    const auto [a, b, cable] = connect_a_and_b();
    send(port(a), "xy");
    // Five ticks send the start bit and four data bits of 'x'.
    ticks(5);
    World::add_link(port(a).port_id(), -1); // A's link now leads nowhere: pin 1 is free
    // This brings the count to 12 ticks, past tick 10, where the stop bit of 'x' was due.
    ticks(7);
    EXPECT_EQ(errors(port(b)), 1u) << "B heard the line go dead where the stop bit should be";
    link(port(a), cable, 1);
    // Two frames are just enough for both bytes, so 'x' has to start over at once when the plug
    // returns.
    ticks(2 * frame_bits);
    EXPECT_EQ(received(port(b)), "xy");
    EXPECT_EQ(errors(port(b)), 1u);
}
