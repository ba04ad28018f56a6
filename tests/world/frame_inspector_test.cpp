// A computer's inspector for frames: each port's address, the "To" and payload fields, what was
// accepted and what was dropped.
#include "OSI/datalink/frame.h"
#include "cables/TP4.h"
#include "world/computer.h"
#include "world/world.h"

#include "gui_harness.h"
#include "network.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace {
// Works the inspector of one computer by mouse and keyboard, steps the world until the bytes have
// crossed the cable, then reads the other computer's inspector as text. The fixture's helpers go
// from finding and filling a field to sending a frame, while some tests queue frames straight at
// the port to set up a state first. Sending only fills a queue, which drains as ticks pass, so a
// test can look at waiting() before stepping and has to step long enough before it inspects the
// receiver.
struct FrameInspector : testing::Test {
    Harness::Gui gui{[] { World::draw_gui(); }};
    Harness::Network net{gui};
    std::shared_ptr<Computer> a, b;

    // A (ids 1, 2) and B (3, 4) on one TP4: A's port 2 in pin 1, B's port 4 in pin 2.
    void SetUp() override {
        a = net.computer();
        b = net.computer();
        net.cable(a->port_ids()[0], b->port_ids()[0]);
    }
    static Port& port(const std::shared_ptr<Computer>& c) { return *c->port(c->port_ids()[0]); }

    void inspect(const std::shared_ptr<Computer>& c) {
        World::set_inspect_node(c->port_ids()[0] - 1); // a computer's key is its id, just before its port
        gui.frames(2);
    }
    // Replaces what the field `label` of the inspected port holds.
    void type_into(const char* label, const char* text) {
        const Harness::Item* field = gui.find(label, "Inspect Node");
        // A failed ASSERT leaves this helper but not its caller, so send_frame() would carry on
        // after it.
        ASSERT_TRUE(field) << label;
        gui.click(field->rect.GetCenter());
        // Ctrl+A selects the old contents so that the typed text replaces them. Both keys are
        // released before typing, or the characters would be taken as shortcuts.
        gui.key(ImGuiMod_Ctrl, true);
        gui.key(ImGuiKey_A, true);
        gui.frame();
        gui.key(ImGuiKey_A, false);
        gui.key(ImGuiMod_Ctrl, false);
        gui.type(text);
        gui.frame();
    }
    void send_frame(const char* to, const char* payload) {
        type_into("To", to);
        type_into("Payload", payload);
        ASSERT_TRUE(gui.click("Send frame", "Inspect Node"));
    }
    // The pick list's arrow: the item after the "To" field (a combo registers no label).
    ImVec2 pick_arrow() const {
        const auto& items = gui.items();
        // Written as i + 1 < size so that items[i + 1] exists and an empty list does not wrap
        // around. If there is no "To" field, the result is a point outside the display.
        for (std::size_t i = 0; i + 1 < items.size(); ++i)
            if (items[i].label == "To" && items[i].window == "Inspect Node")
                return items[i + 1].rect.GetCenter();
        return ImVec2(-1, -1);
    }
    static void ticks(int n) {
        for (int i = 0; i < n; ++i) World::step();
    }
    static bool has(const std::string& text, const std::string& what) {
        return text.find(what) != std::string::npos;
    }
};
} // namespace

TEST_F(FrameInspector, AFrameToTheOtherPortsAddressShowsThereWithItsSource) {
    inspect(a);
    std::string text = gui.frame_text();
    EXPECT_TRUE(has(text, "Address 02:00:00:00:00:02")) << text;

    send_frame("02-00-00-00-00-04", "Hi"); // dashes and upper case are an address too
    text = gui.frame_text();
    EXPECT_FALSE(has(text, "is no address")) << text;
    // No tick has passed since the click, so the whole frame is still waiting. The sum leaves no
    // room for escapes: another address or payload could need some and make the wire length
    // larger.
    const std::size_t wire = port(a).interface().waiting();
    EXPECT_EQ(wire, Datalink::min_frame_bytes + 2 + 2) << "header, payload, check sequence, two flags";

    // The line carries one byte in frame_bits ticks, so this is just long enough for the last flag
    // to arrive.
    ticks(int(wire) * Unipolar::frame_bits);
    inspect(b);
    text = gui.frame_text();
    EXPECT_TRUE(has(text, "Frames: 1 accepted, 0 for another address, 0 bad")) << text;
    EXPECT_TRUE(has(text, "from 02:00:00:00:00:02 to 02:00:00:00:00:04: Hi")) << text;
    EXPECT_TRUE(has(text, "Received " + std::to_string(wire) + " bytes, 0 framing errors"))
        << "the byte view shows every byte the line brought\n"
        << text;
}

TEST_F(FrameInspector, AToThatIsNoAddressSaysSoAndSendsNothing) {
    inspect(a);
    // In turn: nothing, five octets, a digit that is not hex, mixed separators, and a word.
    for (const char* bad : {"", "02:00:00:00:00", "02:00:00:00:00:0g", "02:00-00:00:00:04", "hello"}) {
        SCOPED_TRACE(bad);
        send_frame(bad, "lost?");
        const std::string text = gui.frame_text();
        EXPECT_TRUE(has(text, "\"To\" is no address: write six hex octets, as 02:00:00:00:00:07")) << text;
        EXPECT_EQ(port(a).interface().waiting(), 0u);
    }
    // A valid address afterwards shows that the complaint goes away and that the earlier refusals
    // did not block the port.
    send_frame("ff:ff:ff:ff:ff:ff", "found");
    EXPECT_FALSE(has(gui.frame_text(), "is no address"));
    EXPECT_GT(port(a).interface().waiting(), 0u);
}

// Every other port by its node's name, and an address heard that is no port's (a frame written
// byte by byte, from port 99, which does not exist).
TEST_F(FrameInspector, ThePickListOffersBroadcastEveryOtherPortAndOtherAddressesHeard) {
    Datalink::Frame_buffer frame;
    Datalink::Wire_buffer wire;
    const std::size_t n = Datalink::build_frame(Datalink::broadcast, Datalink::port_address(99),
                                                Datalink::type_text, {}, frame);
    const std::size_t bytes = Datalink::stuff(std::span(frame.data(), n), wire);
    // The stuffed bytes go directly into the transmitter, since the port's own send_frame() takes
    // no source address and could not pose as port 99.
    ASSERT_TRUE(port(a).transceiver().transmitter.queue(std::span(wire.data(), bytes)));
    // A frame from A itself makes B hear A's address too, which the list must then not offer a
    // second time.
    ASSERT_TRUE(port(a).send_frame(Datalink::broadcast, {}));
    ticks(80 * Unipolar::frame_bits);
    ASSERT_EQ(port(b).station().accepted(), 2u);
    ASSERT_TRUE(a->node_name().rename("A"));
    inspect(b);
    gui.click(pick_arrow());
    gui.frame();
    std::vector<std::string> offered;
    // Dear ImGui names a combo's popup window "##Combo" and a number. Items labelled like the
    // window itself are not entries and are skipped.
    for (const Harness::Item& item : gui.items())
        if (item.window.starts_with("##Combo") && item.label != item.window) offered.push_back(item.label);
    // Port 99 is 0x63, hence the last octet of the third entry, which has no node name to show.
    EXPECT_EQ(offered, (std::vector<std::string>{"ff:ff:ff:ff:ff:ff (broadcast)",
                                                 "A, port 2: 02:00:00:00:00:02", "02:00:00:00:00:63"}))
        << "B's own port is not offered, A's heard address only once";
    ASSERT_TRUE(gui.click("A, port 2: 02:00:00:00:00:02"));
    type_into("Payload", "back");
    ASSERT_TRUE(gui.click("Send frame", "Inspect Node"));
    ticks(40 * Unipolar::frame_bits);
    EXPECT_EQ(port(a).station().accepted(), 1u) << "the picked address went into \"To\"";
}

TEST_F(FrameInspector, FramesForOthersAreCountedAndOnlyTheLast16Kept) {
    // B sees this frame on the cable but does not accept it, so it counts as one for another
    // address and takes none of the 16 places.
    ASSERT_TRUE(port(a).send_frame(Datalink::port_address(99), {}));
    for (int i = 0; i < 20; ++i) {
        // The last payload ends in an unprintable octet, which the inspector must show as the text
        // \x01.
        const std::string payload = "#" + std::to_string(i) + (i == 19 ? "\x01" : "");
        ASSERT_TRUE(port(a).send_frame(
            Datalink::broadcast, {reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()}));
    }
    // Allows 40 byte times for each of the 21 frames, more than these short ones need.
    ticks(21 * 40 * Unipolar::frame_bits);
    inspect(b);
    const std::string text = gui.frame_text();
    EXPECT_TRUE(has(text, "Frames: 20 accepted, 1 for another address, 0 bad")) << text;
    // Of the payloads #0 to #19 the last 16 stay, so #3 is the newest one dropped and #4 the
    // oldest one kept.
    EXPECT_FALSE(has(text, ": #3\n")) << "the oldest went\n" << text;
    EXPECT_LT(text.find(": #4\n"), text.find(": #18\n")) << "newest last\n" << text;
    EXPECT_TRUE(has(text, ": #19\\x01")) << text;
}

TEST_F(FrameInspector, AFrameThatDoesNotFitTheQueueIsRefusedWhole) {
    // Leaves 10 bytes free, too few for a frame with its header, payload, check sequence and
    // flags.
    const std::string filler(Unipolar::Transmitter::capacity - 10, 'f');
    ASSERT_TRUE(port(a).transceiver().transmitter.queue(
        {reinterpret_cast<const std::uint8_t*>(filler.data()), filler.size()}));
    inspect(a);
    send_frame("ff:ff:ff:ff:ff:ff", "too much");
    std::string text = gui.frame_text();
    EXPECT_TRUE(has(text, "The send queue is full: nothing was sent")) << text;
    // The queue holds exactly the filler, so no first part of the refused frame was put in.
    EXPECT_EQ(port(a).interface().waiting(), filler.size());

    ticks(int(filler.size()) * Unipolar::frame_bits); // drained: the payload is still there to send
    ASSERT_TRUE(gui.click("Send frame", "Inspect Node"));
    text = gui.frame_text();
    EXPECT_FALSE(has(text, "The send queue is full")) << text;
    // Neither the filler nor the refused attempt counts as a frame sent.
    EXPECT_EQ(port(a).interface().frames_out(), 1u);
}
