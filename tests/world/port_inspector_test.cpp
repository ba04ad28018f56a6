// A computer's inspector: where each port leads, its send field, what it received.
#include "OSI/physical/transceiver.h"
#include "cables/TP4.h"
#include "world/computer.h"
#include "world/world.h"
#include "world/world_internal.h"

#include "gui_harness.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Drives a computer's inspector with simulated clicks and keys, and checks both the text it draws
// and the state of the ports behind it. Two computers joined by a TP4 form the shared world; a
// test inspects one, queues bytes at its port, then inspects the other to see what arrived.
// Drawing frames moves nothing along the cable: bytes wait in the transmitter until ticks steps
// the world, so a test must tick between sending and looking for the result.
struct PortInspector : testing::Test {
    Harness::Gui gui{[] { World::draw_gui(); }};
    std::shared_ptr<Computer> a, b;
    std::shared_ptr<Cables::TP4> cable;

    // Computers A (ids 1, 2) and B (3, 4), a TP4 (5; pins 6, 7; key 8): A into pin 1, B into pin 2.
    void SetUp() override {
        // The "Add Nodes" window has to be drawn before computer() can find its button.
        gui.frames(2);
        a = computer();
        b = computer();
        cable = std::make_shared<Cables::TP4>(World::generate_id());
        // The pins must exist before the links below can index them: port 2 goes to pin 6, port 4
        // to pin 7.
        cable->init_ports();
        World::add_node(cable);
        World::add_link(a->port_ids()[0], cable->port_ids()[0]);
        World::add_link(b->port_ids()[0], cable->port_ids()[1]);
    }

    std::shared_ptr<Computer> computer() {
        EXPECT_TRUE(gui.click("Add Computer", "Add Nodes"));
        // Read the id before "Add port" is clicked, as the new port takes the next one: the first
        // computer is 1 and its port 2.
        auto c = std::dynamic_pointer_cast<Computer>(World::Internal::node_at(World::Internal::last_id()));
        gui.frame();
        // The frame before this draws the new node, whose "Add port" button is then the last in
        // the list.
        gui.click(gui.find_all("Add port", "World View").back()->rect.GetCenter());
        return c;
    }

    void inspect(const std::shared_ptr<Computer>& c) {
        World::set_inspect_node(c->port_ids()[0] - 1); // a computer's key is its id, just before its port
        gui.frames(2);
    }

    // Clicks the first port's text field and types into it.
    void type(const char* text) {
        const Harness::Item* field = gui.find("##text", "Inspect Node");
        ASSERT_TRUE(field);
        gui.click(field->rect.GetCenter());
        gui.type(text);
        gui.frame();
    }

    void press_return() {
        // Down and up fall in separate frames, so that a second call counts as a new press.
        gui.key(ImGuiKey_Enter, true);
        gui.frame();
        gui.key(ImGuiKey_Enter, false);
        gui.frame();
    }

    static void ticks(int n) {
        for (int i = 0; i < n; ++i) World::step();
    }

    static bool has(const std::string& text, const std::string& what) {
        return text.find(what) != std::string::npos;
    }

    // The received view of the first port shown: the line after its "Copy" button.
    static std::string received_view(const std::string& text) {
        const size_t copy = text.find("[ Copy ]");
        if (copy == std::string::npos) return "(no Copy button)";
        // The 8 is the length of "[ Copy ]". From "[ Copy ]\nHi\n" this skips the line break and
        // returns "Hi"; if no line break follows, substr stops at the end of the text.
        const size_t start = text.find_first_not_of(" \n", copy + 8);
        return start == std::string::npos ? "" : text.substr(start, text.find('\n', start) - start);
    }
};
} // namespace

TEST_F(PortInspector, TypedTextSentWithTheButtonShowsAtTheOtherComputer) {
    inspect(a);
    std::string text = gui.frame_text();
    EXPECT_TRUE(has(text, "Inspecting a computer\n")) << text;
    EXPECT_TRUE(has(text, "Port 2: TP4 5, pin 1")) << text;
    EXPECT_TRUE(has(text, "0 bytes waiting to be sent")) << text;

    type("Hi");
    ASSERT_TRUE(gui.click("Send", "Inspect Node"));
    // Sending only queues: with no tick since the click, both bytes are still waiting.
    text = gui.frame_text();
    EXPECT_TRUE(has(text, "2 bytes waiting to be sent")) << text;
    EXPECT_EQ(a->port(2)->transceiver().transmitter.waiting(), 2u);

    // A byte takes frame_bits ticks on the line, and the receiver has the last one in the tick its
    // final bit is sent, so no extra tick is needed.
    ticks(2 * Unipolar::frame_bits);
    inspect(b);
    text = gui.frame_text();
    EXPECT_TRUE(has(text, "Port 4: TP4 5, pin 2")) << text;
    EXPECT_TRUE(has(text, "Received 2 bytes, 0 framing errors")) << text;
    EXPECT_EQ(received_view(text), "Hi") << text;
}

TEST_F(PortInspector, ReturnSendsClearsTheFieldAndKeepsItReady) {
    inspect(a);
    type("one");
    press_return();
    type("two"); // typed straight on: the field kept the keyboard
    press_return();
    // Three bytes from each send. Had the first Return left "one" in the field, the second would
    // have queued "onetwo" and made it nine.
    EXPECT_EQ(a->port(2)->transceiver().transmitter.waiting(), 6u);
    ticks(6 * Unipolar::frame_bits);
    EXPECT_EQ(b->port(4)->transceiver().receiver.bytes_received(), 6u);
    inspect(b);
    EXPECT_EQ(received_view(gui.frame_text()), "onetwo");
}

TEST_F(PortInspector, OtherBytesShowEscapedAndOnlyTheLast256) {
    std::string bytes;
    // Even positions hold a line feed and odd ones a "z"; the last, 299, becomes 0x7F. They are
    // queued directly at the transmitter, past the text field.
    for (int i = 0; i < 300; ++i) bytes += char(i % 2 ? 'z' : '\n');
    bytes.back() = '\x7f';
    ASSERT_TRUE(a->port(2)->transceiver().transmitter.queue(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
    ticks(int(bytes.size()) * Unipolar::frame_bits);
    inspect(b);
    const std::string text = gui.frame_text();
    EXPECT_TRUE(has(text, "Received 300 bytes, 0 framing errors")) << text;
    std::string shown;
    // The view keeps positions 44 to 299. The loop stops at 298 because the last byte is added
    // below as \x7F. Line feeds being escaped, the view stays on one line, which received_view
    // relies on.
    for (int i = 300 - 256; i < 299; ++i) shown += i % 2 ? "z" : "\\x0A";
    EXPECT_EQ(received_view(text), shown + "\\x7F") << text;
}

TEST_F(PortInspector, AFullQueueRefusesTheSendAndSaysSo) {
    // One byte of room is left, so the two bytes of "ab" do not fit. The send is all or nothing:
    // the count must not rise even by the one that would.
    const std::string filler(Unipolar::Transmitter::capacity - 1, 'f');
    ASSERT_TRUE(a->port(2)->transceiver().transmitter.queue(
        {reinterpret_cast<const std::uint8_t*>(filler.data()), filler.size()}));
    inspect(a);
    type("ab");
    ASSERT_TRUE(gui.click("Send", "Inspect Node"));
    std::string text = gui.frame_text();
    EXPECT_TRUE(has(text, "The send queue is full: nothing was sent")) << text;
    EXPECT_EQ(a->port(2)->transceiver().transmitter.waiting(), filler.size());

    ticks(2 * Unipolar::frame_bits); // two bytes go out: now it fits, and the text is still there
    ASSERT_TRUE(gui.click("Send", "Inspect Node"));
    text = gui.frame_text();
    EXPECT_FALSE(has(text, "The send queue is full")) << text;
    // Two bytes left and two came in, which gives the filler's size again; without the second send
    // it would be two lower.
    EXPECT_EQ(a->port(2)->transceiver().transmitter.waiting(), filler.size());
}

TEST_F(PortInspector, SaysWhereEachPortLeads) {
    // A third computer with two ports: one into a test cable, one into nothing.
    auto c = computer();
    gui.frame();
    // This must come before the test cable is added, while the last "Add port" button is still
    // this computer's.
    gui.click(gui.find_all("Add port", "World View").back()->rect.GetCenter());
    ASSERT_TRUE(gui.click("Test cable", "Add Nodes"));
    gui.frame();
    gui.click(gui.find_all("Add port", "World View").back()->rect.GetCenter());
    // The newest id is the port just added to the test cable.
    World::add_link(c->port_ids()[0], World::Internal::last_id());
    inspect(c);
    const std::string text = gui.frame_text();
    const std::string first =
        "Port " + std::to_string(c->port_ids()[0]) + ": a test cable: carries no signal";
    const std::string second = "Port " + std::to_string(c->port_ids()[1]) + ": not linked";
    // A missing first line gives npos, the largest value, and fails here. A missing second line
    // would pass, hence the separate check below.
    EXPECT_LT(text.find(first), text.find(second)) << text;
    EXPECT_TRUE(has(text, second)) << text;
    EXPECT_EQ(gui.find_all("Send", "Inspect Node").size(), 2u) << "one send field per port";
}
