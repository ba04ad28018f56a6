// Taps on fake devices: the node and its inspector, the frames the door carries each way and those
// it drops, when it reads, a device that refuses or goes away, and the words of every refusal.
// The kernel as the peer is tests/kernel/.
#include "../OSI/datalink/frames.h"

#include "OSI/datalink/door.h"
#include "device/tap_device.h"
#include "world/computer.h"
#include "world/tap.h"
#include "world/world.h"

#include "gui_harness.h"
#include "network.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

using Frames::Bytes;

namespace {
// Frames to give, one a read; what it was given, refused at will.
struct Fake {
    // The front is the next frame handed out. Once this is empty a read returns 0, which stands
    // for "nothing there".
    std::deque<Bytes> waiting;
    std::vector<Bytes> written;
    // While set, every write returns false and leaves `written` as it was, so `written` holds just
    // the frames the device took.
    bool refuse = false;
    bool gone = false;
    int reads = 0;
};

// Keeps no state of its own, just a reference to the test's Fake. The test can so steer and
// examine the device while the tap owns it, and whatever was recorded is still there once the tap
// has destroyed it.
class Fake_device final : public Datalink::Frame_device {
public:
    explicit Fake_device(Fake& t_fake) : fake(t_fake) {}
    std::size_t read(std::span<std::uint8_t> out) override {
        // Counted before the check for an empty queue, so reads that find nothing count too; the
        // poll period test relies on that.
        ++fake.reads;
        if (fake.waiting.empty()) return 0;
        const Bytes f = fake.waiting.front();
        fake.waiting.pop_front();
        std::copy_n(f.begin(), std::min(f.size(), out.size()), out.begin());
        // The whole length is returned even when only the first out.size() bytes were copied, so
        // the caller can tell that a frame was cut.
        return f.size();
    }
    bool write(std::span<const std::uint8_t> frame) override {
        if (fake.refuse) return false;
        fake.written.emplace_back(frame.begin(), frame.end());
        return true;
    }
    bool lost() const override { return fake.gone; }

private:
    Fake& fake;
};

// Members are built in the order declared: `net` needs `gui`, and `tap` and `pc` come from `net`.
// The tap starts closed and unlinked; each test opens it, and links it where it needs the cable.
struct Tapped : testing::Test {
    Harness::Gui gui{[] { World::draw_gui(); }, Harness::Network::tall_display};
    Harness::Network net{gui};
    Fake fake;
    std::shared_ptr<Tap> tap = net.tap();
    std::shared_ptr<Computer> pc = net.computer();

    void SetUp() override {
        ASSERT_TRUE(tap && pc);
        // Has to come before any open. The name is ignored, so every name opens, and each open
        // makes a new device on the same Fake.
        tap->use_devices(
            [this](std::string_view, Device::Text&) { return std::make_unique<Fake_device>(fake); });
    }
    // The world outlives the test when several run in one process: its device must not.
    void TearDown() override {
        // Runs even when the assertion in SetUp failed, hence the check for null.
        if (tap) tap->close();
    }
    void link() { Harness::Network::cable(tap->port_id(), pc->port_ids()[0]); }
    static void ticks(long n) {
        for (long i = 0; i < n; ++i) World::step();
    }
    Datalink::Address pc_address() const { return Datalink::port_address(pc->port_ids()[0]); }
    // A frame of `length` bytes without check sequence, to the computer.
    Bytes frame_to_pc(std::size_t length) const {
        const Datalink::Address to = pc_address();
        Bytes f(to.begin(), to.end());
        // Six bytes of destination and these eight make the 14-byte header. The filler after it
        // depends on the position: byte 14 is 'a' + 14, an 'o', so a shifted or cut payload shows
        // in a comparison.
        f.insert(f.end(), {0x02, 0, 0, 0, 0, 0x77, 0x88, 0xB5});
        for (std::size_t i = f.size(); i < length; ++i) f.push_back(std::uint8_t('a' + i % 26));
        // Matters for lengths below the header only: for 13 it cuts the last header byte off
        // again.
        f.resize(length);
        return f;
    }
    std::vector<Bytes> kept_by_pc() const {
        std::vector<Bytes> kept;
        pc->port(pc->port_ids()[0])->station().for_each_kept([&](const Datalink::Frame_view& f) {
            // Copies the whole frame, check sequence included, which is why the expected frames
            // are built with Frames::with_check.
            kept.emplace_back(f.bytes().begin(), f.bytes().end());
        });
        return kept;
    }
};
} // namespace

//-----------------------------------------------------------------------------
// The node
//-----------------------------------------------------------------------------

TEST_F(Tapped, AddTapPlacesAClosedTapWithOnePortAndItsInspectorOffersTheDeviceAndOpen) {
    EXPECT_EQ(tap->port_id(), tap->node_id() + 1);
    EXPECT_FALSE(tap->is_open());
    EXPECT_STREQ(tap->device_name(), "nsb0");
    EXPECT_STREQ(tap->status().data(), "closed");
    EXPECT_EQ(std::string(tap->node_name().who().data()), "tap " + std::to_string(tap->node_id()));

    const std::string editor = gui.frame_text();
    EXPECT_NE(editor.find("Add Taps:"), std::string::npos);
    EXPECT_NE(editor.find("Tap port"), std::string::npos);
    EXPECT_NE(editor.find("Tap " + std::to_string(tap->node_id())), std::string::npos); // its body
    net.inspect(*tap);
    const std::string shown = gui.frame_text();
    for (const char* text : {"Inspecting a tap", "Device", "Open", "closed", "Ticks per second: measuring",
                             "Fast forward", "not linked"})
        EXPECT_NE(shown.find(text), std::string::npos) << text << " in:\n" << shown;
    EXPECT_EQ(fake.reads, 0); // closed: the device is never touched
}

TEST_F(Tapped, OpenAndCloseThroughTheInspectorAndTheStatusLineCounts) {
    link();
    ASSERT_TRUE(net.open(*tap, "door7"));
    ASSERT_TRUE(tap->is_open());
    EXPECT_STREQ(tap->status().data(), "open: door7, 0 frames in, 0 out, 0 dropped");
    EXPECT_NE(gui.frame_text().find("Close"), std::string::npos);
    EXPECT_FALSE(tap->set_device_name("other")); // an open door keeps its device
    ASSERT_TRUE(net.close(*tap));
    EXPECT_FALSE(tap->is_open());
    EXPECT_TRUE(tap->set_device_name("other"));
}

//-----------------------------------------------------------------------------
// Frames through the door
//-----------------------------------------------------------------------------

// Without check sequence: shorter than a header dropped, a runt and the longest carried as they
// are, longer ones dropped, one cut by the read buffer too.
TEST_F(Tapped, FramesFromTheDeviceGetTheirCheckSequenceUpToWhatTheCanvasCarries) {
    link();
    ASSERT_TRUE(tap->open());
    struct Case {
        std::size_t length;
        bool carried;
    };
    // Both sides of each limit: 13 is one byte short of a header and 14 is a header alone; 1514 is
    // a header with 1500 bytes of payload, and 1515 is one too many.
    const Case cases[] = {{13, false},  {14, true},    {42, true},
                          {1514, true}, {1515, false}, {Datalink::Door::read_buffer_bytes + 1, false}};
    std::vector<Bytes> expected;
    for (const Case& c : cases) {
        fake.waiting.push_back(frame_to_pc(c.length));
        if (c.carried) expected.push_back(Frames::with_check(frame_to_pc(c.length)));
    }
    ticks(60'000);
    EXPECT_EQ(kept_by_pc(), expected);
    const Datalink::Door::Counters& n = tap->counters();
    // Each of the six frames lands in exactly one counter: 14, 42 and 1514 in `in`, 13 in
    // `too_short`, 1515 and the one cut by the buffer in `too_long`.
    EXPECT_EQ(n.in, 3u);
    EXPECT_EQ(n.too_short, 1u);
    EXPECT_EQ(n.too_long, 2u);
    EXPECT_EQ(pc->port(pc->port_ids()[0])->interface().bad_frames(), 0u);
    net.inspect(*tap);
    EXPECT_NE(gui.frame_text().find(
                  "Dropped: 2 too long for the canvas, 1 too short, 0 with the port's queue full, "
                  "0 not taken by the device"),
              std::string::npos);
}

TEST_F(Tapped, AGoodFrameFromTheCanvasGoesToTheDeviceWithoutItsCheckSequenceAndARefusalIsCounted) {
    link();
    ASSERT_TRUE(tap->open());
    const std::string text = "to the kernel";
    const Datalink::Address everyone = Datalink::broadcast;
    Port& port = *pc->port(pc->port_ids()[0]);
    ASSERT_TRUE(port.send_frame(everyone, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
    ticks(1000);
    ASSERT_EQ(fake.written.size(), 1u);
    // The device got the frame without its check sequence, so adding it back must give the very
    // frame the computer sent, with the computer's own address as source.
    EXPECT_EQ(Frames::with_check(fake.written[0]),
              Frames::frame_of(everyone, pc_address(), Frames::bytes_of(text)));

    fake.refuse = true;
    ASSERT_TRUE(port.send_frame(everyone, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
    ticks(1000);
    // Still 1 from the first frame: `out` counts what the device took, and the refused frame
    // counts as `not_written`, which the status line shows as dropped.
    EXPECT_EQ(tap->counters().out, 1u);
    EXPECT_EQ(tap->counters().not_written, 1u);
    EXPECT_STREQ(tap->status().data(), "open: nsb0, 0 frames in, 1 out, 1 dropped");
}

// Read every poll_every ticks, no more often; what comes goes out with the tick it was read in.
TEST_F(Tapped, TheDeviceIsReadEveryPollPeriodAndAFloodFillsThePortsQueueNoFurther) {
    ASSERT_TRUE(tap->open());
    // Taken as a baseline, so that reads made while opening don't disturb the count.
    const int opened = fake.reads;
    ticks(long(Tap::poll_every) * 10);
    // With nothing waiting, a poll costs a single read: ten periods, ten reads.
    EXPECT_EQ(fake.reads - opened, 10);

    // Unlinked, the port sends nothing: what does not fit its queue is dropped and counted.
    for (int i = 0; i < 200; ++i) fake.waiting.push_back(frame_to_pc(1514));
    ticks(long(Tap::poll_every) * 10);
    const Datalink::Door::Counters& n = tap->counters();
    // Ten polls got through all 200 frames, so one poll takes many frames while there are more to
    // read. Each was either queued on the port or counted as dropped.
    EXPECT_EQ(n.in + n.queue_full, 200u);
    EXPECT_GT(n.queue_full, 0u);
    EXPECT_LE(tap->interface(tap->port_id())->waiting(), Unipolar::Transmitter::capacity);
}

TEST_F(Tapped, ADeviceThatGoesAwayClosesTheDoorAndSaysSo) {
    ASSERT_TRUE(tap->open());
    fake.gone = true;
    // One period and a tick more, so a poll falls within the wait wherever the count stood.
    ticks(long(Tap::poll_every) + 1);
    EXPECT_FALSE(tap->is_open());
    EXPECT_NE(std::string(tap->reason()).find("nsb0 went away"), std::string::npos) << tap->reason();
}

//-----------------------------------------------------------------------------
// Refusals, in words a user can act on
//-----------------------------------------------------------------------------

TEST_F(Tapped, ARefusedOpenShowsWhyInTheInspector) {
    // Replaces the factory from SetUp. A null device means the open was refused, and `why` carries
    // the words to show.
    tap->use_devices([](std::string_view name, Device::Text& why) -> std::unique_ptr<Datalink::Frame_device> {
        why = Device::message(Device::Fault::busy, name, 0);
        return nullptr;
    });
    // True although the door stays closed: it tells that the inspector was operated, not that the
    // device opened.
    ASSERT_TRUE(net.open(*tap, "nsb3"));
    EXPECT_FALSE(tap->is_open());
    EXPECT_NE(gui.frame_text().find("nsb3 is busy: another program"), std::string::npos);
}

TEST(TapDevice, EveryFaultSaysWhatToDo) {
    struct Case {
        Device::Fault fault;
        const char* says;
    };
    const Case cases[] = {
        {Device::Fault::bad_name, "\"a/b\" cannot name a device: 1 to 15 characters"},
        {Device::Fault::no_tun, "No /dev/net/tun (No such file or directory): load the tun module as root "
                                "(sudo modprobe tun)"},
        {Device::Fault::no_tun_permission, "No permission to open /dev/net/tun"},
        {Device::Fault::no_permission,
         "No permission to open a/b: create it once as root for your user: sudo "
         "ip tuntap add dev a/b mode tap user "},
        {Device::Fault::busy, "a/b is busy"},
        {Device::Fault::not_a_tap, "a/b is no tap device"},
        {Device::Fault::other, "Could not open a/b: No such file or directory"},
    };
    // A find that returns 0 means the message begins with these words; what follows is left open,
    // such as the user name after "user ". ENOENT is passed for every fault, but only the expected
    // texts of `no_tun` and `other` spell it out.
    for (const Case& c : cases)
        EXPECT_EQ(std::string(Device::message(c.fault, "a/b", ENOENT).data()).find(c.says), 0u) << c.says;
    // The end of the message comes after the user name, which differs between machines, so it is
    // looked for on its own.
    EXPECT_NE(std::string(Device::message(Device::Fault::no_permission, "nsb0", 0).data())
                  .find(", then sudo ip link set nsb0 up"),
              std::string::npos);
}

TEST(TapDevice, NamesAreCheckedBeforeAnythingIsOpened) {
    // The longest good name has 15 characters and the last bad one 16, on either side of the
    // limit.
    for (const char* good : {"nsb0", "a", "tap-canvas.1", "fifteen_chars_1"})
        EXPECT_TRUE(Device::valid_name(good)) << good;
    for (const char* bad : {"", ".", "..", "a/b", "a b", "eth%d", "a:1", "sixteen_chars_12"})
        EXPECT_FALSE(Device::valid_name(bad)) << bad;
    // A real device, yet the test needs neither a tun module nor permissions, because the name is
    // refused first.
    Device::Tap_device d;
    EXPECT_EQ(d.open("a b"), Device::Fault::bad_name);
    EXPECT_FALSE(d.is_open());
}
