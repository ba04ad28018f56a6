// Captures through the inspector, decoded by tshark: three computers on a switch, captures on a
// computer's port and on two switch ports, every frame in them as the line carried it (addresses,
// type, payload, a good check sequence, its direction, the tick it was queued or arrived in); bad
// frames sent by hand with their error bits; a capture killed mid-run; names that cannot be
// written, refused with a message while the world runs on.
#include "OSI/datalink/frame.h"
#include "cables/TP4.h"
#include "world/computer.h"
#include "world/switch.h"
#include "world/world.h"
#include "world/world_internal.h"

#include "gui_harness.h"
#include "network.h"
#include "scratch_dir.h"
#include "tshark.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using Bytes = std::vector<std::uint8_t>;

// A display tall enough that every port's section of "Inspect Node" is in view at its first-use size.
constexpr ImVec2 tall_display(1280, 2400);

std::string hex(const Bytes& b) {
    std::string s;
    char two[3];
    for (const std::uint8_t x : b) {
        std::snprintf(two, sizeof two, "%02x", x);
        s += two;
    }
    return s;
}

std::string text_of(const Datalink::Address& a) {
    return Datalink::to_text(a).data();
}

// tshark's frame.time_epoch ("0.000220000") in microseconds: the tick.
long long microseconds(const std::string& epoch) {
    const std::size_t dot = epoch.find('.');
    if (dot == std::string::npos) return -1;
    return std::stoll(epoch.substr(0, dot)) * 1'000'000 +
           std::stoll((epoch.substr(dot + 1) + "000000").substr(0, 6));
}

// A, B and C each on a port of one switch; the working directory a scratch one, where the
// captures' default names put their files.
struct Captures : testing::Test {
    Harness::Scratch_dir dir{Harness::Scratch_dir::enter};
    Harness::Gui gui{[] { World::draw_gui(); }, tall_display};
    Harness::Network net{gui};
    std::shared_ptr<Computer> a, b, c;
    std::shared_ptr<Switch> hub;
    std::vector<int> hub_ports;

    void SetUp() override {
        a = net.computer(), b = net.computer(), c = net.computer();
        hub = net.switch_node(3);
        hub_ports = hub->port_ids();
        net.cable(a->port_ids()[0], hub_ports[0]);
        net.cable(b->port_ids()[0], hub_ports[1]);
        net.cable(c->port_ids()[0], hub_ports[2]);
    }

    static Port& port(const std::shared_ptr<Computer>& x) { return *x->port(x->port_ids()[0]); }
    static Datalink::Address address(const std::shared_ptr<Computer>& x) {
        return Datalink::port_address(x->port_ids()[0]);
    }
    static std::string file_of(int port_id) { return "port-" + std::to_string(port_id) + ".pcapng"; }

    void inspect(int node_id) {
        World::set_inspect_node(node_id); // a computer's or a switch's key is its node id
        gui.frames(2);
    }
    // Clicks "Capture" of the inspected node's port shown `index`-th.
    void click_capture(std::size_t index = 0) {
        const auto boxes = gui.find_all("Capture", "Inspect Node");
        ASSERT_LT(index, boxes.size());
        gui.click(boxes[index]->rect.GetCenter());
    }
    // Writes `name` over the file-name field of the inspected node's port shown `index`-th.
    void name_file(const std::string& name, std::size_t index = 0) {
        const auto fields = gui.find_all("##capture file", "Inspect Node");
        ASSERT_LT(index, fields.size());
        gui.click(fields[index]->rect.GetCenter());
        gui.key(ImGuiMod_Ctrl, true);
        gui.key(ImGuiKey_A, true);
        gui.frame();
        gui.key(ImGuiKey_A, false);
        gui.key(ImGuiMod_Ctrl, false);
        gui.key(ImGuiKey_Delete, true);
        gui.frame();
        gui.key(ImGuiKey_Delete, false);
        gui.type(name.c_str());
        gui.frame();
    }
    static bool has(const std::string& text, const std::string& what) {
        return text.find(what) != std::string::npos;
    }

    static void ticks(long n) {
        for (long i = 0; i < n; ++i) World::step();
    }
    // Ticks the frame takes on a line, escapes and flags included.
    static long wire_ticks(const Datalink::Address& to, const Datalink::Address& from, const Bytes& payload) {
        Datalink::Frame_buffer frame;
        Datalink::Wire_buffer wire;
        const std::size_t n = Datalink::build_frame(to, from, Datalink::type_text, payload, frame);
        return long(Datalink::stuff(std::span(frame.data(), n), wire)) * Unipolar::frame_bits;
    }
};

// One frame as a capture holds it: the tshark fields below, in their order.
const std::vector<std::string> frame_fields = {
    "eth.dst",         "eth.src", "eth.type", "data.data", "eth.fcs.status", "frame.packet_flags_direction",
    "frame.time_epoch"};
constexpr const char* inbound = "0x00000001";
constexpr const char* outbound = "0x00000002";
constexpr const char* fcs_good = "1";
constexpr const char* fcs_bad = "0";
} // namespace

//-----------------------------------------------------------------------------
// Every frame, each way
//-----------------------------------------------------------------------------

TEST_F(Captures, TsharkDecodesEveryFrameAsTheLineCarriedItEachWayAtItsTick) {
    const int pa = a->port_ids()[0], s0 = hub_ports[0], s2 = hub_ports[2];
    inspect(a->node_id());
    click_capture();
    inspect(hub->node_id());
    click_capture(0);
    click_capture(2);
    std::string text = gui.frame_text();
    ASSERT_TRUE(has(text, "Capturing to " + file_of(s0) + ": 0 frames")) << text;
    ASSERT_TRUE(has(text, "Capturing to " + file_of(s2) + ": 0 frames")) << text;
    EXPECT_FALSE(has(text, "Capturing to " + file_of(hub_ports[1]))) << "B's switch port captures nothing";

    Bytes all_bytes(Datalink::max_payload);
    for (std::size_t i = 0; i < all_bytes.size(); ++i)
        all_bytes[i] = std::uint8_t(i * 37 + 11); // 7E, 7D among them
    const std::vector<Bytes> payloads = {{},
                                         {0x41},
                                         Bytes{'H', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd'},
                                         {0x7E, 0x7D, 0x00, 0xFF},
                                         all_bytes};
    const Datalink::Address unknown = Datalink::port_address(9999);
    enum class To { broadcast, other, unknown };

    // What each file must hold, in order; a model of the switch says where each frame goes.
    std::map<int, std::vector<std::vector<std::string>>> expected;
    std::map<std::string, int> learned; // address -> switch port index
    const auto row = [](const Datalink::Address& to, const Datalink::Address& from, const Bytes& payload,
                        const char* direction, long long tick) {
        return std::vector<std::string>{text_of(to), text_of(from),       "0x88b5", hex(payload), fcs_good,
                                        direction,   std::to_string(tick)};
    };
    for (const Bytes& payload : payloads)
        for (const To to : {To::broadcast, To::other, To::unknown})
            for (const bool from_a : {true, false}) {
                const auto& sender = from_a ? a : c;
                const Datalink::Address src = address(sender);
                const Datalink::Address dst = to == To::broadcast ? Datalink::broadcast
                                              : to == To::other   ? address(from_a ? c : a)
                                                                  : unknown;
                const int in = from_a ? 0 : 2, out = from_a ? 2 : 0;
                learned[text_of(src)] = in;
                const auto known = learned.find(text_of(dst));
                const bool forwarded = known == learned.end() || known->second == out;

                const long long t0 = (long long)World::tick_count();
                const long length = wire_ticks(dst, src, payload);
                ASSERT_TRUE(port(sender).send_frame(dst, payload));
                if (from_a) {
                    expected[pa].push_back(row(dst, src, payload, outbound, t0));
                    expected[s0].push_back(row(dst, src, payload, inbound, t0 + length));
                    if (forwarded) expected[s2].push_back(row(dst, src, payload, outbound, t0 + length));
                } else {
                    expected[s2].push_back(row(dst, src, payload, inbound, t0 + length));
                    if (forwarded) {
                        expected[s0].push_back(row(dst, src, payload, outbound, t0 + length));
                        expected[pa].push_back(row(dst, src, payload, inbound, t0 + 2 * length));
                    }
                }
                ticks(2 * length + 15); // both hops done, the lines idle again
            }

    inspect(a->node_id());
    text = gui.frame_text();
    EXPECT_TRUE(
        has(text, "Capturing to " + file_of(pa) + ": " + std::to_string(expected[pa].size()) + " frames"))
        << text;
    click_capture(); // cleared: closed
    EXPECT_FALSE(has(gui.frame_text(), "Capturing to"));
    inspect(hub->node_id());
    text = gui.frame_text();
    EXPECT_TRUE(
        has(text, "Capturing to " + file_of(s2) + ": " + std::to_string(expected[s2].size()) + " frames"))
        << text;
    click_capture(0);
    click_capture(2);

    const std::map<int, std::string> descriptions = {
        {pa, "computer " + std::to_string(a->node_id()) + ", port " + std::to_string(pa)},
        {s0, "switch " + std::to_string(hub->node_id()) + ", port " + std::to_string(s0)},
        {s2, "switch " + std::to_string(hub->node_id()) + ", port " + std::to_string(s2)}};
    for (const auto& [id, frames] : expected) {
        SCOPED_TRACE(file_of(id));
        std::vector<std::string> fields = frame_fields;
        fields.insert(fields.end(), {"frame.interface_name", "frame.interface_description"});
        const Tshark::Run run = Tshark::read(file_of(id), fields);
        ASSERT_TRUE(run.ok()) << run.status << " " << run.errors;
        ASSERT_EQ(run.rows.size(), frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i + 1));
            ASSERT_EQ(run.rows[i].size(), fields.size());
            std::vector<std::string> got(run.rows[i].begin(), run.rows[i].begin() + 7);
            got[6] = std::to_string(microseconds(got[6]));
            EXPECT_EQ(got, frames[i]);
            EXPECT_EQ(run.rows[i][7], "port " + std::to_string(id));
            EXPECT_EQ(run.rows[i][8], descriptions.at(id));
        }
    }
}

//-----------------------------------------------------------------------------
// Bad frames
//-----------------------------------------------------------------------------

// Bytes typed into A's byte "Send" field form frames between flags ('~' is 0x7E, '}' 0x7D) that
// the switch's port receives as bad; a plug moved in the middle of a frame spoils another.
TEST_F(Captures, BadFramesSentByHandShowTheirErrorBitsAndABadCheckSequence) {
    const int s0 = hub_ports[0];
    inspect(hub->node_id());
    click_capture(0);
    inspect(a->node_id());
    const auto send_bytes = [&](const std::string& bytes) {
        for (std::size_t at = 0; at < bytes.size(); at += 255) { // the field holds 255 bytes
            const Harness::Item* field = gui.find("##text", "Inspect Node");
            ASSERT_TRUE(field);
            gui.click(field->rect.GetCenter());
            gui.type(bytes.substr(at, 255).c_str());
            gui.frame();
            ASSERT_TRUE(gui.click("Send", "Inspect Node"));
        }
    };
    // Steps until the switch port has counted one more bad frame; returns that tick.
    const auto next_bad = [&](long within) -> long long {
        const std::uint64_t bad = hub->interface(s0)->bad_frames();
        for (long i = 0; i < within; ++i) {
            World::step();
            if (hub->interface(s0)->bad_frames() > bad) return (long long)World::tick_count();
        }
        return -1;
    };

    struct Case {
        std::string name, bytes;
        std::string flags;  // frame.packet_flags: inbound and the error bit
        std::string fcs;    // eth.fcs.status; empty where the frame is too short to have one
        std::size_t length; // frame.len: what the line carried between the flags
        std::size_t kept;   // frame.cap_len
    };
    const std::string twenty = "twenty bytes of text";
    const std::vector<Case> cases = {
        {"too short", "~abc~", "0x04000001", "", 3, 3},
        {"wrong check sequence", "~" + twenty + "~", "0x01000001", fcs_bad, 20, 20},
        {"aborted", "~" + twenty + "}~", "0x80000001", fcs_bad, 20, 20},
        {"too long: its check sequence lies past the bytes kept", "~" + std::string(1600, 'x') + "~",
         "0x02000001", "", 1600, 1518},
    };
    std::vector<long long> arrived;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        send_bytes(k.bytes);
        arrived.push_back(next_bad(long(k.bytes.size() + 2) * Unipolar::frame_bits));
        ASSERT_GE(arrived.back(), 0) << "not received as bad";
    }
    // A frame whose sender is unplugged for a moment in its middle: a framing error in it.
    const auto spare = net.tp4();
    const int pa = a->port_ids()[0], pin = World::Internal::links().at(pa);
    ASSERT_TRUE(port(a).send_frame(address(c), Bytes(40, 0x55)));
    ticks(205); // in the middle of a byte
    World::add_link(pa, spare->port_ids()[0]);
    ticks(30);
    World::add_link(pa, pin);
    arrived.push_back(next_bad(1000));
    ASSERT_GE(arrived.back(), 0) << "the cut frame is not bad";

    inspect(hub->node_id());
    EXPECT_TRUE(has(gui.frame_text(), "Capturing to " + file_of(s0) + ": 5 frames"));
    click_capture(0);
    const Tshark::Run run = Tshark::read(file_of(s0), {"frame.packet_flags", "eth.fcs.status", "frame.len",
                                                       "frame.cap_len", "frame.time_epoch"});
    EXPECT_EQ(run.status, 0) << run.errors; // the short one is malformed Ethernet, no reading error
    ASSERT_EQ(run.rows.size(), cases.size() + 1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Case& k = cases[i];
        EXPECT_EQ(run.rows[i][0], k.flags);
        EXPECT_EQ(run.rows[i][1], k.fcs);
        EXPECT_EQ(run.rows[i][2], std::to_string(k.length));
        EXPECT_EQ(run.rows[i][3], std::to_string(k.kept));
        EXPECT_EQ(microseconds(run.rows[i][4]), arrived[i]);
    }
    EXPECT_EQ(run.rows.back()[0], "0x80000001") << "a framing error: symbol error";
    EXPECT_EQ(microseconds(run.rows.back()[4]), arrived.back());
}

//-----------------------------------------------------------------------------
// A capture killed
//-----------------------------------------------------------------------------

// A child process runs the world with two captures, A sending numbered frames to C without end,
// and is killed once it has sent some: tshark reads both files to their last frame.
TEST_F(Captures, ACaptureKilledMidRunReadsWithoutErrorToItsLastFrame) {
    const int pa = a->port_ids()[0], s0 = hub_ports[0];
    inspect(a->node_id());
    click_capture();
    inspect(hub->node_id());
    click_capture(0);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        for (unsigned n = 0;;) {
            if (port(a).interface().waiting() == 0) {
                const std::string text = "frame " + std::to_string(n++);
                port(a).send_frame(address(c), Bytes(text.begin(), text.end()));
                if (n == 50 && ::write(report[1], "!", 1) != 1) _exit(1); // and on, until killed
            }
            World::step();
        }
    }
    ::close(report[1]);
    char got = 0;
    const bool reported = ::read(report[0], &got, 1) == 1;
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ::close(report[0]);
    ASSERT_TRUE(reported) << "the child ended before sending 50 frames";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    for (const int id : {pa, s0}) {
        SCOPED_TRACE(file_of(id));
        const Tshark::Run run =
            Tshark::read(file_of(id), {"data.data", "eth.fcs.status", "frame.packet_flags_direction"});
        ASSERT_TRUE(run.ok()) << run.status << " " << run.errors;
        ASSERT_GE(run.rows.size(), id == pa ? 50u : 48u); // the switch hears a frame after A queued it
        for (std::size_t i = 0; i < run.rows.size(); ++i) {
            const std::string text = "frame " + std::to_string(i);
            EXPECT_EQ(run.rows[i], (std::vector<std::string>{hex(Bytes(text.begin(), text.end())), fcs_good,
                                                             id == pa ? outbound : inbound}))
                << "frame " << i + 1;
        }
    }
}

//-----------------------------------------------------------------------------
// Names that cannot be written
//-----------------------------------------------------------------------------

TEST_F(Captures, UnwritableNamesGiveTheMessageAndTheWorldRunsOn) {
    const int pa = a->port_ids()[0];
    inspect(a->node_id());
    click_capture(); // A's port-N.pcapng runs throughout
    std::filesystem::create_directory("folder");
    struct Case {
        std::string name, file, message;
    };
    std::vector<Case> cases = {
        {"a directory", "folder", "Cannot open folder: Is a directory"},
        {"a missing folder", "no/such/c.pcapng", "Cannot open no/such/c.pcapng: No such file or directory"},
        {"a full disk", "/dev/full", "Cannot write /dev/full: No space left on device; the capture stopped"},
        {"another capture's file", file_of(pa),
         file_of(pa) + " is written by another capture: choose another name"},
        {"the same under another name", "./" + file_of(pa),
         "./" + file_of(pa) + " is written by another capture: choose another name"},
    };
    if (geteuid() != 0) { // permission bits do not stop root
        std::ofstream("read-only") << "kept";
        std::filesystem::permissions("read-only", std::filesystem::perms::owner_read);
        cases.push_back({"no permission", "read-only", "Cannot open read-only: Permission denied"});
    }
    std::uint64_t accepted = port(c).station().accepted();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        inspect(c->node_id());
        name_file(k.file);
        click_capture();
        const std::string text = gui.frame_text();
        EXPECT_TRUE(has(text, k.message)) << text;
        EXPECT_FALSE(has(text, "Capturing to")) << "not started";

        // The world and A's capture go on.
        const std::uint64_t before = std::filesystem::file_size(file_of(pa));
        ASSERT_TRUE(port(a).send_frame(address(c), Bytes{'o', 'n'}));
        ticks(2 * wire_ticks(address(c), address(a), {'o', 'n'}) + 5);
        EXPECT_EQ(port(c).station().accepted(), ++accepted);
        EXPECT_GT(std::filesystem::file_size(file_of(pa)), before) << "A's capture took the frame";
    }
    inspect(a->node_id());
    const std::string text = gui.frame_text();
    EXPECT_TRUE(has(text, "Capturing to " + file_of(pa) + ": " + std::to_string(cases.size()) + " frames"))
        << text;
}

// A capture into a FIFO (as into a live Wireshark) whose reader goes away: the next frame's write
// fails, the capture stops with the message, and the program and the world go on.
TEST_F(Captures, ACaptureThatCannotWriteAnyMoreStopsWithTheMessage) {
    ASSERT_EQ(mkfifo("live", 0600), 0);
    const int reader = ::open("live", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    inspect(c->node_id());
    name_file("live");
    click_capture();
    ASSERT_TRUE(has(gui.frame_text(), "Capturing to live: 0 frames"));
    ::close(reader);

    ASSERT_TRUE(port(a).send_frame(address(c), Bytes{'o', 'n'}));
    ticks(2 * wire_ticks(address(c), address(a), {'o', 'n'}) + 5);
    EXPECT_EQ(port(c).station().accepted(), 1u);
    const std::string text = gui.frame_text();
    EXPECT_TRUE(has(text, "Cannot write live: Broken pipe; the capture stopped")) << text;
    EXPECT_FALSE(has(text, "Capturing to")) << text;

    name_file("again.pcapng");
    click_capture();
    EXPECT_TRUE(has(gui.frame_text(), "Capturing to again.pcapng: 0 frames")) << "it starts again";
}
