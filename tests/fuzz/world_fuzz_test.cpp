// The whole interface under seeded random input: mouse, wheel, keys, typed speeds, text sent from
// computers' inspectors, frames sent to random addresses, random names, IPv4 addresses, gateways,
// pings, trace routes, messages and routes typed into the network layer's fields, DHCP pools, DNS
// servers and records, clicks on labelled items, drags between pins and of nodes, random and
// mutated DHCP and DNS packets handed to computers' and routers' ports, with ticks in between, on a
// world the input itself builds; taps open onto fake devices that give random frames (runts,
// giants, garbage) and take or refuse what they are given. After every frame the world's
// invariants are checked. Apart from it, the DHCP and DNS clients and servers alone take mutated
// packets by the thousand: every bad one counted.
//
//   FUZZ_FRAMES=100000 FUZZ_SEED=1234 netsandbox_fuzz    replays one run
#include "OSI/application/dhcp_client.h"
#include "OSI/application/dhcp_server.h"
#include "OSI/application/dns_resolver.h"
#include "OSI/application/dns_server.h"
#include "OSI/application/lines.h"
#include "OSI/datalink/frame.h"
#include "OSI/network/checksum.h"
#include "OSI/network/resolution.h"
#include "OSI/physical/transceiver.h"
#include "OSI/transport/connection_line.h"
#include "cables/TP4.h"
#include "cables/testcable.h"
#include "gui/imnodes_internal.h"
#include "main/update_world.h"
#include "world/computer.h"
#include "world/port_owner.h"
#include "world/router.h"
#include "world/switch.h"
#include "world/tap.h"
#include "world/window_layout.h"
#include "world/world.h"
#include "world/world_internal.h"

#include "gui_harness.h"
#include "network.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>

using World::Internal::Entry;

namespace {
long env_number(const char* name, long fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}

// Standard output goes to a file for the run, so that every "id: N" line can be read back.
class StdoutLog {
public:
    StdoutLog() {
        std::fflush(stdout);
        saved = dup(1);
        file = std::tmpfile();
        dup2(fileno(file), 1);
    }
    // Google Test reports failures on standard output too: they are passed on to standard error,
    // so that a failing run says why.
    ~StdoutLog() {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
        std::rewind(file);
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, file))
            if (std::string_view(buffer).substr(0, 4) != "id: ") std::fputs(buffer, stderr);
        std::fclose(file);
    }
    // The lines written since the last call.
    std::vector<std::string> new_lines() {
        std::fflush(stdout);
        std::vector<std::string> lines;
        std::fseek(file, read_at, SEEK_SET);
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, file)) {
            std::string line(buffer);
            if (!line.empty() && line.back() == '\n') line.pop_back();
            lines.push_back(line);
        }
        read_at = std::ftell(file);
        return lines;
    }

private:
    int saved;
    std::FILE* file;
    long read_at = 0;
};

// The far side of a tap's door here: now and then a frame of random length (none at all, shorter
// than a header, longer than the canvas carries) and random bytes, often addressed to everyone
// as IPv4 or ARP so that it reaches the stacks; what it is given is taken or refused at random;
// once in a long while the device goes away.
class Random_device final : public Datalink::Frame_device {
public:
    explicit Random_device(unsigned seed) : rng(seed) {}

    std::size_t read(std::span<std::uint8_t> out) override {
        if (gone || rng() % 4 != 0) return 0;
        if (rng() % 5000 == 0) {
            gone = true;
            return 0;
        }
        const std::size_t length = rng() % 8 == 0 ? rng() % 3000 : rng() % 120;
        const std::size_t kept = std::min(length, out.size());
        for (std::size_t i = 0; i < kept; ++i) out[i] = std::uint8_t(rng());
        if (kept >= 14 && rng() % 2 == 0) {
            std::fill_n(out.begin(), 6, 0xFF);
            out[12] = 0x08;
            out[13] = rng() % 2 ? 0x00 : 0x06;
            if (kept >= 15) out[14] = 0x45;
        }
        return length;
    }
    bool write(std::span<const std::uint8_t> frame) override {
        EXPECT_GE(frame.size(), 14u);
        EXPECT_LE(frame.size(), 1514u);
        return rng() % 3 != 0;
    }
    bool lost() const override { return gone; }

private:
    std::mt19937 rng;
    bool gone = false;
};

std::vector<int> ports_of(const std::shared_ptr<Node>& node) {
    if (auto computer = std::dynamic_pointer_cast<Computer>(node)) return computer->port_ids();
    if (auto sw = std::dynamic_pointer_cast<Switch>(node)) return sw->port_ids();
    if (auto router = std::dynamic_pointer_cast<Router>(node)) return router->port_ids();
    if (auto tap = std::dynamic_pointer_cast<Tap>(node)) return {tap->port_id()};
    if (auto tp4 = std::dynamic_pointer_cast<Cables::TP4>(node)) return tp4->port_ids();
    if (auto test = std::dynamic_pointer_cast<Cables::TestCable>(node)) return test->port_ids();
    return {};
}

// DHCP and DNS packets, good at first, then mutated: bytes flipped, cut, lengthened, pointers and
// lengths of any value written in, or wholly random.
class Packets {
public:
    explicit Packets(std::mt19937& t_rng) : rng(t_rng) {}

    std::vector<std::uint8_t> dhcp() {
        Network::Dhcp::Message m;
        m.op = pick(2) ? Network::Dhcp::Op::request : Network::Dhcp::Op::reply;
        m.type = Network::Dhcp::Type(1 + pick(8));
        m.xid = std::uint32_t(rng());
        m.broadcast = pick(2);
        m.chaddr = Datalink::port_address(1 + pick(400));
        m.ciaddr = some_ip();
        m.yiaddr = some_ip();
        if (pick(2)) m.requested_address = some_ip();
        if (pick(2)) m.server_id = some_ip();
        if (pick(2)) m.lease_time = std::uint32_t(pick(2) ? rng() : std::uint32_t(pick(200'000)));
        if (pick(2)) m.subnet_mask = Network::Address{Network::mask(pick(33))};
        if (pick(2)) m.router = some_ip();
        if (pick(2)) m.dns_server = some_ip();
        std::vector<std::uint8_t> b(Network::Dhcp::max_bytes);
        b.resize(Network::Dhcp::write(m, b));
        return mutated(std::move(b), Network::Dhcp::fixed_bytes);
    }

    std::vector<std::uint8_t> dns() {
        Network::Dns::Message m;
        m.id = std::uint16_t(rng());
        m.response = pick(2);
        m.opcode = std::uint8_t(pick(3) ? 0 : pick(16));
        m.rcode = Network::Dns::Rcode(pick(6));
        static constexpr const char* names[] = {"alice.lan", "bob.lan", "a.b.c.d.e", "x"};
        m.question = Network::Dns::Question{*Network::Dns::parse_name(names[pick(4)]),
                                            std::uint16_t(pick(3) ? 1 : pick(300)), 1};
        m.answer_count = std::size_t(pick(4));
        for (std::size_t i = 0; i < m.answer_count; ++i)
            m.answers[i] = {*Network::Dns::parse_name(names[pick(4)]), 1, 1, std::uint32_t(pick(5000)),
                            some_ip()};
        if (pick(2))
            m.edns = Network::Dns::Message::Edns{std::uint16_t(pick(5000)), std::uint8_t(pick(3)), 0};
        std::vector<std::uint8_t> b(Network::Dns::max_udp_bytes);
        b.resize(Network::Dns::write(m, b));
        return mutated(std::move(b), Network::Dns::header_bytes);
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    Network::Address some_ip() {
        static constexpr std::uint32_t picks[] = {0,          0x0A000001, 0x0A000002,
                                                  0x0A000064, 0x7F000001, 0xFFFFFFFF};
        return {pick(3) ? picks[pick(6)] : std::uint32_t(rng())};
    }
    std::vector<std::uint8_t> mutated(std::vector<std::uint8_t> b, std::size_t fixed) {
        const int how = pick(6);
        if (how == 0) return b; // good, as sent
        if (how == 1) {         // wholly random
            b.resize(std::size_t(pick(600)));
            for (auto& x : b) x = std::uint8_t(rng());
            return b;
        }
        for (int n = 1 + pick(4); n > 0 && !b.empty(); --n) {
            const std::size_t at = std::size_t(pick(int(b.size())));
            switch (pick(4)) {
            case 0:
                b[at] = std::uint8_t(rng());
                break;
            case 1: // past the fixed part mostly: options and names
                b.resize(std::size_t(
                    pick(3) ? fixed + std::size_t(pick(int(b.size() - std::min(b.size(), fixed)) + 1))
                            : std::size_t(pick(int(b.size())))));
                break;
            case 2:
                b.insert(b.begin() + std::ptrdiff_t(at), std::size_t(1 + pick(8)), std::uint8_t(rng()));
                break;
            default: // a compression pointer, or a length, anywhere
                b[at] = std::uint8_t(pick(2) ? 0xC0 | pick(64) : pick(256));
                if (at + 1 < b.size()) b[at + 1] = std::uint8_t(rng());
                break;
            }
        }
        return b;
    }
    std::mt19937& rng;
};

class Fuzzer {
public:
    explicit Fuzzer(unsigned seed) : rng(seed) {}

    void run(long frames) {
        gui.frames(2);
        for (long restore_at = 0; frame < frames;) {
            if (frame >= restore_at) {
                restore_layout = true;
                restore_at += layout_period;
            }
            act(); // one to a few frames
            tick();
            if (testing::Test::HasFatalFailure()) return;
        }
        std::fprintf(
            stderr,
            "world fuzz: %d nodes, %zu entries, %zu links, %ld ticks, %d ids, %llu bytes received, "
            "%llu frames accepted, %d nodes renamed, %d IPv4 addresses, %llu datagrams sent, %llu frames "
            "through doors, %d DHCP and DNS packets handed in (%d bad, counted)\n",
            nodes(), World::Internal::keys().size(), World::Internal::links().size(), ticks, last_printed,
            (unsigned long long)bytes_received(), (unsigned long long)frames_accepted(), renamed(),
            ip_addresses(), (unsigned long long)datagrams_sent(), (unsigned long long)door_frames(), injected,
            injected_bad);
    }

private:
    static constexpr int node_cap = 250;         // keeps frames quick: beyond it, aimed clicks build nothing
    static constexpr long clock_per_frame = 700; // processor time a frame is taken to cost
    static constexpr int fast_forward_ticks = 4; // a frame's ticks in fast forward: a few, to keep runs short
    static constexpr long layout_period = 1000;

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    ImVec2 anywhere() {
        const ImVec2 size = ImGui::GetIO().DisplaySize;
        return ImVec2(uniform(-20, size.x + 20), uniform(-20, size.y + 20));
    }
    ImVec2 near(ImVec2 p, float r) { return ImVec2(p.x + uniform(-r, r), p.y + uniform(-r, r)); }

    static constexpr ImGuiKey random_keys[] = {ImGuiKey_Tab,     ImGuiKey_Enter,     ImGuiKey_Space,
                                               ImGuiKey_Escape,  ImGuiKey_Delete,    ImGuiKey_LeftArrow,
                                               ImGuiKey_UpArrow, ImGuiKey_A,         ImGuiMod_Ctrl,
                                               ImGuiMod_Shift,   ImGuiKey_Backspace, ImGuiKey_5};

    void act() {
        const int roll = pick(100);
        if (roll < 21) {
            gui.mouse_move(pick(3) ? anywhere() : near(gui.mouse_pos(), 30));
        } else if (roll < 29) {
            gui.mouse_down(pick(6) == 0   ? ImGuiMouseButton_Middle
                           : pick(5) == 0 ? ImGuiMouseButton_Right
                                          : 0);
        } else if (roll < 37) {
            gui.mouse_up(pick(3));
        } else if (roll < 40) {
            gui.mouse_wheel(uniform(-3, 3), uniform(-1, 1));
        } else if (roll < 46) {
            gui.key(random_keys[pick(int(std::size(random_keys)))], pick(2));
        } else if (roll < 48) {
            gui.type_into("Simulation Speed", typed_speeds[pick(int(std::size(typed_speeds)))]);
        } else if (roll < 50) {
            send_some_text();
        } else if (roll < 52) {
            send_some_frame();
        } else if (roll < 53) {
            if (pick(2))
                rename_something();
            else
                for (int n = 1 + pick(8); n > 0; --n) inject_some_packet();
        } else if (roll < 56) {
            fill_some_network_field();
        } else if (roll < 68) {
            click_some_item();
        } else if (roll < 86) {
            drag_between_pins();
        } else {
            drag_some_node();
        }
        gui.frame();
    }

    // Half of the clicks go to the buttons that build the world, the rest to any labelled item.
    void click_some_item() {
        std::vector<const Harness::Item*> targets;
        const bool full = nodes() >= node_cap;
        const bool builders_only = pick(2);
        for (const Harness::Item& item : gui.items()) {
            if (item.label.empty()) continue;
            const bool builds = item.label == "Add Computer" || item.label == "TP4" ||
                                item.label == "Test cable" || item.label == "Add Switch" ||
                                item.label == "Add Router" || item.label == "Add Tap" ||
                                item.label == "Add port";
            if ((full && builds) || (builders_only && !builds)) continue;
            targets.push_back(&item);
        }
        if (targets.empty()) return;
        const ImRect rect = targets[size_t(pick(int(targets.size())))]->rect;
        const ImVec2 spread = rect.GetSize() * 0.4f; // inside the item, not always its centre
        gui.click(rect.GetCenter() + ImVec2(uniform(-spread.x, spread.x), uniform(-spread.y, spread.y)));
    }

    // What the fuzzer types: speeds meant for the slider (which land in a send field when one has
    // the keyboard) and text for the send fields. A received byte that is none of these characters
    // was never sent: a byte decoded half from one frame and half from another, say.
    static constexpr const char* typed_speeds[] = {"0",   "0.5",  "5",   "-1", "-0",  "nan",
                                                   "inf", "1e30", "abc", "",   "3e-5"};
    static constexpr const char* sent_alphabet = "A~";
    static bool typed_somewhere(std::uint8_t byte) {
        const auto has = [byte](std::string_view s) { return s.find(char(byte)) != std::string_view::npos; };
        return has(sent_alphabet) || std::any_of(std::begin(typed_speeds), std::end(typed_speeds), has);
    }

    // Text typed into one of the inspected computer's send fields, sent by Return or the button.
    void send_some_text() {
        const auto fields = gui.find_all("##text", "Inspect Node");
        if (fields.empty()) return;
        const size_t field = size_t(pick(int(fields.size())));
        gui.click(fields[field]->rect.GetCenter());
        std::string text(size_t(pick(4) ? pick(20) : 300), ' '); // sometimes more than the field takes
        for (char& c : text) c = sent_alphabet[pick(2)];
        gui.type(text.c_str());
        gui.frame();
        if (pick(2)) {
            gui.key(ImGuiKey_Enter, true);
            gui.frame();
            gui.key(ImGuiKey_Enter, false);
        } else if (const auto buttons = gui.find_all("Send", "Inspect Node"); field < buttons.size()) {
            gui.click(buttons[field]->rect.GetCenter());
        }
    }

    // A frame from one of the inspected computer's ports: to broadcast, to some port's address,
    // to one picked from the list, or to something that is no address.
    void send_some_frame() {
        const auto fields = gui.find_all("To", "Inspect Node");
        if (fields.empty()) return;
        const size_t field = size_t(pick(int(fields.size())));
        gui.click(fields[field]->rect.GetCenter());
        gui.key(ImGuiKey_A, true);
        gui.key(ImGuiMod_Ctrl, true);
        gui.frame();
        gui.key(ImGuiKey_A, false);
        gui.key(ImGuiMod_Ctrl, false);
        gui.type(some_address().c_str());
        gui.frame();
        if (pick(4) == 0 && fields[field] + 1 < gui.items().data() + gui.items().size()) {
            gui.click((fields[field] + 1)->rect.GetCenter()); // the pick list's arrow follows the field
            gui.frame();
            if (const auto entries = gui.find_all("ff:ff:ff:ff:ff:ff (broadcast)"); !entries.empty())
                gui.click(entries[0]->rect.GetCenter());
        }
        const auto payloads = gui.find_all("Payload", "Inspect Node");
        if (field >= payloads.size()) return;
        gui.click(payloads[field]->rect.GetCenter());
        std::string text(size_t(pick(20)), ' ');
        for (char& c : text) c = sent_alphabet[pick(2)];
        gui.type(text.c_str());
        gui.frame();
        if (const auto buttons = gui.find_all("Send frame", "Inspect Node"); field < buttons.size()) {
            gui.click(buttons[field]->rect.GetCenter());
            frames_sent = true;
        }
    }

    // Random text into one of the inspected computer's network fields (scrolled into view first, as
    // a user would), taken by Return or by the field's button: addresses good and bad, ports, text.
    void fill_some_network_field() {
        static constexpr const char* port_addresses[] = {"10.0.0.1/24",
                                                         "10.0.0.2/24",
                                                         "10.0.0.3/24",
                                                         "10.0.1.1/24",
                                                         "10.0.0.0/24",
                                                         "10.0.0.255/24",
                                                         "10.0.0.4",
                                                         "127.0.0.1/8",
                                                         "1.2.3.4/0",
                                                         "10.0.0.9/32",
                                                         "",
                                                         "300.1.1.1/8"};
        static constexpr const char* destinations[] = {
            "10.0.0.1",  "10.0.0.2", "10.0.0.3",  "10.0.0.9", "10.0.0.255", "255.255.255.255",
            "10.0.1.1",  "0.0.0.0",  "224.0.0.1", "10.0.0",   "",           "ten",
            "alice.lan", "bob.lan.", "a..b",      "-x.lan",   "10.0.0.100", "10.0.0.199"};
        static constexpr const char* names[] = {"alice.lan", "bob.lan", "ALICE.LAN", "",
                                                "a..b",      "x-.y",    "10.0.0.5"};
        static constexpr const char* ports[] = {"5000", "7", "0", "65535", "70000", "-3", "x"};
        static constexpr const char* route_destinations[] = {
            "10.0.1.0/24", "0.0.0.0/0", "10.0.0.0/8", "10.0.1.5/24", "10.0.2.0/33", "", "10.0.0.2/32", "any"};
        struct Field {
            const char* label;
            const char* button; // nullptr: taken with the message's "Send message"
            std::span<const char* const> texts;
        };
        const Field fields[] = {
            {"IPv4 address", "Set", port_addresses},
            {"Gateway", "Set", destinations},
            {"##ping_to", "Ping", destinations},
            {"##ping_to", "Trace route", destinations},
            {"##message_to", nullptr, destinations},
            {"##message_port", nullptr, ports},
            {"##message_text", "Send message", {}},
            {"Destination", nullptr, route_destinations},
            {"Next hop", "Add route", destinations},
            {"DNS server", "Set##dns", destinations},
            {"Record name", nullptr, names},
            {"Record address", "Add record", destinations},
            {"First address", nullptr, destinations},
            {"Last address", "Apply", destinations},
            {"DNS server handed out", "Apply", destinations},
        };
        let_go();
        // Addresses first, a third of the time: nothing else goes anywhere without them.
        const Field& field = fields[pick(3) == 0 ? 0 : pick(int(std::size(fields)))];
        std::vector<const Harness::Item*> found = gui.find_all(field.label, "Inspect Node");
        if (found.empty()) {
            click_some_computer(); // to be inspected: random clicks seldom find one with ports
            return;
        }
        const std::size_t index = std::size_t(pick(int(found.size())));
        scroll_into_view(*found[index]);
        found = gui.find_all(field.label, "Inspect Node");
        if (index >= found.size()) return;
        std::string text;
        if (field.texts.empty()) {
            text.assign(std::size_t(pick(4) ? pick(20) : 300), ' '); // sometimes more than the field takes
            for (char& c : text) c = sent_alphabet[pick(2)];
        } else {
            text = field.texts[std::size_t(pick(int(field.texts.size())))];
        }
        gui.fill(*found[index], text.c_str());
        frames_sent = true; // what the network layer sends carries any bytes
        if (!field.button || pick(2)) {
            gui.key(ImGuiKey_Enter, true);
            gui.frame();
            gui.key(ImGuiKey_Enter, false);
            return;
        }
        const auto buttons = gui.find_all(field.button, "Inspect Node");
        // The ports' "Set" buttons come in order, the gateway's after them; a router has one
        // "Add route".
        const std::string_view label(field.label);
        const std::size_t button = label == "Gateway" || label == "Next hop" ? buttons.size() - 1 : index;
        if (button < buttons.size()) gui.click(buttons[button]->rect.GetCenter());
    }

    // A DHCP or DNS packet, perhaps mutated, in a frame to a computer's or router's addressed port,
    // as if its closing flag came now: DHCP to either of its ports, DNS as a query to a computer
    // that serves names or as an answer to a resolver's port. A bad one is counted where it lands.
    void inject_some_packet() {
        std::vector<std::pair<std::shared_ptr<Node>, int>> targets; // node, port
        for (const int key : World::Internal::keys()) {
            if (World::Internal::entry_at(key) != Entry::node) continue;
            const auto node = World::Internal::node_at(key);
            const auto* owner = dynamic_cast<const Port_owner*>(node.get());
            const Network::Host* host = owner ? owner->host_stack() : nullptr;
            if (!host) continue;
            for (const auto& port : host->ports()) targets.emplace_back(node, port->link->port_id());
        }
        if (targets.empty()) return;
        const auto& [node, port_id] = targets[std::size_t(pick(int(targets.size())))];
        auto computer = std::dynamic_pointer_cast<Computer>(node);
        auto router = std::dynamic_pointer_cast<Router>(node);
        Datalink::Interface& link =
            computer ? computer->port(port_id)->interface() : *router->interface(port_id);
        const Network::Host& host = computer ? computer->network().host() : router->network().host();
        const Network::Host::Port& state = *host.port(link);

        // DNS only to an addressed port: a port without one takes DHCP's client port alone.
        const bool dns = computer && state.address && pick(2);
        const bool query = dns && computer->network().serving_names() && pick(2);
        std::vector<std::uint8_t> payload = dns ? packets.dns() : packets.dhcp();
        if (payload.size() > Network::Inbox::max_data) payload.resize(Network::Inbox::max_data);
        std::uint16_t from = 0, to = 0;
        if (dns) {
            from = query ? 49152 : Network::Dns::port;
            to = query ? Network::Dns::port : std::uint16_t(Network::Dns::Resolver::first_port + pick(4));
        } else {
            const bool to_server = pick(2);
            from = to_server ? Network::Dhcp::client_port : Network::Dhcp::server_port;
            to = to_server ? Network::Dhcp::server_port : Network::Dhcp::client_port;
        }
        const Network::Address own = state.address ? state.address->address : Network::limited_broadcast;
        const Network::Address source{pick(2) ? 0u : 0x0A0000FEu};
        // A query to a broadcast address is no DNS server's: it would land in the inbox.
        const Network::Address destination = query || pick(2) ? own : Network::limited_broadcast;
        std::vector<std::uint8_t> datagram(Network::Ipv4::header_bytes + Network::Udp::header_bytes +
                                           payload.size());
        Network::Udp::write({from, to, payload}, source, destination,
                            std::span(datagram).subspan(Network::Ipv4::header_bytes));
        Network::Ipv4::write_header({7, 64, Network::Ipv4::Protocol::udp, source, destination}, datagram);
        Datalink::Frame_buffer frame;
        const std::size_t length =
            Datalink::build_frame(pick(2) ? Datalink::broadcast : link.address(),
                                  Datalink::port_address(9999), Network::Ipv4::frame_type, datagram, frame);

        const bool bad = dns ? Network::Dns::decode(payload).verdict != Network::Dns::Verdict::ok
                             : Network::Dhcp::decode(payload).verdict != Network::Dhcp::Verdict::ok;
        const std::uint64_t before = bad_counted(*node);
        const bool reaches = state.address.has_value() || to == Network::Dhcp::client_port;
        const auto bytes = std::span<const std::uint8_t>(frame.data(), length);
        if (computer)
            computer->port(port_id)->frame_received(link, bytes, World::tick_count());
        else
            router->network().frame_received(link, bytes, World::tick_count());
        frames_sent = true; // answers carry any bytes
        ++injected;
        const std::uint64_t after = bad_counted(*node);
        // Where it reached something that reads it: a DHCP client or server of that port, a
        // resolver's lookup out, a DNS server.
        if (bad && reaches && takes(*node, link, dns, to)) {
            EXPECT_GT(after, before) << "a bad " << (dns ? "DNS" : "DHCP") << " packet not counted";
            ++injected_bad;
        }
    }

    // Whether something on `link` reads a packet to port `to`: a DHCP client or server of that port,
    // a DNS server, a resolver's port (which counts what it cannot read, a lookup out or not).
    static bool takes(Node& node, const Datalink::Interface& link, bool dns, std::uint16_t to) {
        const Network::Dhcp::Service& dhcp = dhcp_of(node);
        if (dns) return true;
        return to == Network::Dhcp::client_port ? dhcp.client(link) != nullptr : dhcp.server(link) != nullptr;
    }
    static const Network::Dhcp::Service& dhcp_of(Node& node) {
        if (auto* router = dynamic_cast<Router*>(&node)) return router->network().dhcp();
        return dynamic_cast<Computer&>(node).network().dhcp();
    }

    // Bad DHCP and DNS messages the node counted, on all its ports.
    static std::uint64_t bad_counted(Node& node) {
        std::uint64_t n = 0;
        auto& owner = dynamic_cast<Port_owner&>(node);
        for (std::size_t i = 0; i < owner.port_count(); ++i) {
            const Datalink::Interface& link = owner.port_at(i);
            if (const auto* c = dhcp_of(node).client(link)) n += c->bad_messages();
            if (const auto* s = dhcp_of(node).server(link)) n += s->counters().bad;
        }
        if (auto* computer = dynamic_cast<Computer*>(&node)) {
            Computer_ip& ip = computer->network();
            n += ip.resolver().bad_answers() + ip.dns_server().counters().formerr +
                 ip.dns_server().counters().dropped;
        }
        return n;
    }

    // Buttons and keys the random input left down, released, as a user does before typing.
    void let_go() {
        for (int button = 0; button < 3; ++button) gui.mouse_up(button);
        for (const ImGuiKey k : random_keys) gui.key(k, false);
        gui.frame();
    }

    // A click on the title of a computer, router or tap with ports, where no window or other node covers it.
    // Most of them lie off the view or under others; then the world is told, as a test tells it.
    void click_some_computer() {
        std::vector<int> with_ports;
        for (const int key : World::Internal::keys()) {
            if (World::Internal::entry_at(key) != Entry::node) continue;
            const auto node = World::Internal::node_at(key);
            const bool addressable = std::dynamic_pointer_cast<Computer>(node) ||
                                     std::dynamic_pointer_cast<Router>(node) ||
                                     std::dynamic_pointer_cast<Tap>(node);
            if (addressable && !ports_of(node).empty()) with_ports.push_back(key);
        }
        if (with_ports.empty()) return;
        const int id = with_ports[std::size_t(pick(int(with_ports.size())))];
        const ImVector<ImNodesNode>& nodes = ImNodes::GetCurrentContext()->Nodes;
        const ImVec2 title = ImNodes::GetNodeScreenRect(id).Min + ImVec2(8, 6);
        for (int i = 0; i < nodes.Size; ++i)
            if (nodes[i].Id == id && visible_in_editor(title, i)) return gui.click(title);
        World::set_inspect_node(id); // a computer's, router's or tap's key is its id
        gui.frame();
    }

    // True when a press at `pos` reaches the editor's node `index`: in view, under no other window
    // and no node drawn above it.
    bool visible_in_editor(ImVec2 pos, int index) const {
        const ImNodesContext* ctx = ImNodes::GetCurrentContext();
        if (!ctx->CanvasRect.Contains(pos) || ctx->MiniMapRectPrev.Contains(pos)) return false;
        for (const ImGuiWindow* window : GImGui->Windows)
            if (window->WasActive && window->RootWindow != ctx->Canvas->RootWindow &&
                window->Rect().Contains(pos))
                return false;
        const int depth = ctx->Nodes[index].Depth;
        for (const ImNodesNode& node : ctx->Nodes)
            if (node.Depth > depth && ImNodes::GetNodeScreenRect(node.Id).Contains(pos)) return false;
        return true;
    }

    // Scrolls the item's window so that the item lies in its middle, and draws a frame.
    void scroll_into_view(const Harness::Item& item) {
        ImGuiWindow* window = ImGui::FindWindowByName(item.window.c_str());
        if (!window) return;
        const float y = item.rect.GetCenter().y;
        if (y < window->InnerRect.Min.y || y > window->InnerRect.Max.y)
            ImGui::SetScrollY(window, window->Scroll.y + y - window->InnerRect.GetCenter().y);
        gui.frame();
    }

    // Random text into the inspected node's "Name": blanks, bytes of UTF-8, sometimes nothing or more
    // than a name holds; taken by Return, by a click elsewhere, or thrown away by Escape.
    void rename_something() {
        const Harness::Item* field = gui.find("Name", "Inspect Node");
        if (!field) return;
        gui.click(field->rect.GetCenter());
        gui.key(ImGuiKey_A, true);
        gui.key(ImGuiMod_Ctrl, true);
        gui.frame();
        gui.key(ImGuiKey_A, false);
        gui.key(ImGuiMod_Ctrl, false);
        static constexpr const char* pieces[] = {"A", " ", "\t", "\xC3\xBC", "node", "~", "7"};
        std::string text;
        for (int n = pick(3) ? pick(8) : pick(40); n > 0; --n) text += pieces[pick(int(std::size(pieces)))];
        if (text.empty()) {
            gui.key(ImGuiKey_Delete, true);
            gui.frame();
            gui.key(ImGuiKey_Delete, false);
        }
        gui.type(text.c_str());
        gui.frame();
        const int how = pick(3);
        if (how == 0) {
            gui.key(ImGuiKey_Enter, true);
            gui.frame();
            gui.key(ImGuiKey_Enter, false);
        } else if (how == 1) {
            gui.key(ImGuiKey_Escape, true);
            gui.frame();
            gui.key(ImGuiKey_Escape, false);
        } else {
            gui.click(anywhere());
        }
    }

    // A name is 1 to 32 bytes, without blanks at either end; the body says it, or kind and id.
    static void check_name(const Node_name& name) {
        const std::string& text = name.text();
        ASSERT_FALSE(text.empty());
        ASSERT_LE(text.size(), Node_name::max_bytes);
        ASSERT_FALSE(text.front() == ' ' || text.front() == '\t' || text.back() == ' ' || text.back() == '\t')
            << "\"" << text << "\"";
        if (name.renamed()) {
            ASSERT_EQ(text, name.body());
        }
    }

    std::string some_address() {
        const int roll = pick(4);
        if (roll == 0) return "ff:ff:ff:ff:ff:ff";
        if (roll == 1) return "not an address";
        const std::vector<int> keys = World::Internal::keys();
        const int port = keys.empty() ? 7 : keys[size_t(pick(int(keys.size())))];
        const std::string text = Datalink::to_text(Datalink::port_address(port)).data();
        return roll == 2 ? text : "02-00-00-00-00-FF";
    }

    // Every port's queue within its bound, and nothing received that was never sent: no byte (until
    // frames, whose addresses and check sequences are any bytes, are on the lines), and no accepted
    // frame that was not for this port or that carries a byte nobody typed.
    void check_traffic(Computer& computer) {
        for (const int id : computer.port_ids()) {
            const Port& port = *computer.port(id);
            const Unipolar::Transceiver& line = port.transceiver();
            ASSERT_LE(line.transmitter.waiting(), Unipolar::Transmitter::capacity);
            std::array<std::uint8_t, Unipolar::Receiver::kept> bytes;
            const size_t n = line.receiver.last_bytes(bytes);
            for (size_t i = 0; i < n && !frames_sent; ++i)
                ASSERT_TRUE(typed_somewhere(bytes[i])) << "port " << id << " received " << int(bytes[i]);
            const Datalink::Address own = Datalink::port_address(id);
            port.station().for_each_kept([&](const Datalink::Frame_view& f) {
                EXPECT_TRUE(f.destination() == own || f.destination() == Datalink::broadcast);
                if (f.type() == Network::Ipv4::frame_type || f.type() == Network::Arp::frame_type) return;
                EXPECT_EQ(f.type(), Datalink::type_text);
                for (const std::uint8_t b : f.payload())
                    EXPECT_TRUE(typed_somewhere(b)) << "port " << id << " accepted a frame with " << int(b);
            });
        }
        if (const Computer_ip* ip = computer.network_layer()) check_network(*ip);
    }

    // A host stack's tables within their bounds.
    static void check_host(const Network::Host& host) {
        const std::uint64_t now = World::tick_count();
        for (const auto& port : host.ports()) {
            ASSERT_LE(port->arp.size(now), Network::Arp_cache::capacity);
            ASSERT_LE(port->waiting.waiting(), Network::Resolution_queue::slots);
            if (!port->address) {
                ASSERT_EQ(port->waiting.waiting(), 0u);
            }
        }
    }

    // The network layer's tables within their bounds, ping lines as ping prints them, and no message
    // received that carries a byte nobody typed.
    void check_network(const Computer_ip& ip) {
        check_host(ip.host());
        ASSERT_LE(ip.ping().lines().size(), Network::Lines::capacity);
        ip.ping().lines().for_each([](const char* line) {
            const std::string_view l(line);
            EXPECT_TRUE(l.starts_with("reply from ") || l == "request timed out" ||
                        l == "destination host unreachable" || l == "no route to host" ||
                        l.starts_with("destination net unreachable (from ") ||
                        l.starts_with("destination host unreachable (from ") ||
                        l.starts_with("time to live exceeded (from ") ||
                        l.find(" sent, ") != std::string_view::npos)
                << l;
        });
        ASSERT_LE(ip.trace_route().lines().size(), Network::Lines::capacity);
        ip.trace_route().lines().for_each([](const char* line) {
            const std::string_view l(line);
            EXPECT_TRUE(l.starts_with("traceroute to ") || l == "no route to host" ||
                        (!l.empty() && l[0] >= '1' && l[0] <= '9' && l.find("  ") != std::string_view::npos))
                << l;
        });
        ip.inbox().for_each([](const Network::Inbox::Message& m) {
            for (const std::uint8_t b : m.data())
                EXPECT_TRUE(typed_somewhere(b)) << "a message with " << int(b);
        });
    }

    // A router's queues and tables within their bounds; no static route to a destination with host
    // bits set.
    static void check_router(Router& router) {
        for (const int id : router.port_ids())
            ASSERT_LE(router.interface(id)->waiting(), Unipolar::Transmitter::capacity);
        check_host(router.network().host());
        const Network::Routing_table& table = router.network().host().routes();
        ASSERT_LE(table.connected().size(), router.port_ids().size());
        for (const auto& route : table.routes()) {
            ASSERT_TRUE(route.destination.length >= 0 && route.destination.length <= 32);
            EXPECT_EQ(route.destination.network.value & ~Network::mask(route.destination.length), 0u)
                << "a destination with host bits";
        }
    }

    // A switch's queues and table within their bounds.
    // A tap never reaches outside the process here: its "Open" gets a fake device, given in the
    // frame the tap was placed in, before its inspector can be shown.
    void check_tap(Tap& tap) {
        if (!tap.uses_own_devices()) {
            const unsigned seed = unsigned(rng());
            tap.use_devices(
                [seed](std::string_view, Device::Text&) { return std::make_unique<Random_device>(seed); });
        }
        ASSERT_LE(tap.interface(tap.port_id())->waiting(), Unipolar::Transmitter::capacity);
        const Datalink::Door::Counters& c = tap.counters();
        ASSERT_LE(c.out + c.not_written, tap.interface(tap.port_id())->frames_in());
    }

    static void check_switch(Switch& sw) {
        for (const int id : sw.port_ids())
            ASSERT_LE(sw.interface(id)->waiting(), Unipolar::Transmitter::capacity);
        ASSERT_LE(sw.table().size(World::tick_count()), Datalink::Address_table::capacity);
    }

    // A pin in view that no node above its own and no other window covers, so that a press on
    // it reaches it.
    bool reachable(const ImNodesPin& pin) const { return visible_in_editor(pin.Pos, pin.Node); }

    // A few tries at a reachable pin of the given kind (any kind when `kind` is -1).
    const ImNodesPin* some_pin(int kind) {
        const ImVector<ImNodesPin>& pins = ImNodes::GetCurrentContext()->Pins;
        if (pins.Size == 0) return nullptr;
        for (int tries = 0; tries < 20; ++tries) {
            const ImNodesPin& pin = pins[pick(pins.Size)];
            if (kind >= 0 && (pin.Id == 0 || int(pin.Output) != kind)) continue;
            if (reachable(pin)) return &pin;
        }
        return nullptr;
    }

    // Mostly from a port's pin to a pin of the other kind, either way; sometimes any two pins.
    void drag_between_pins() {
        const bool linking = pick(4);
        const ImNodesPin* from = some_pin(linking ? 1 : -1);
        const ImNodesPin* to = some_pin(linking ? 0 : -1);
        if (!from || !to) return;
        ImVec2 a = from->Pos, b = to->Pos;
        if (pick(2)) std::swap(a, b);
        gui.drag(near(a, 3), near(b, 3), 0, 1 + pick(4));
    }

    void drag_some_node() {
        const ImNodesContext* ctx = ImNodes::GetCurrentContext();
        if (ctx->Nodes.Size == 0) return;
        const ImRect rect = ImNodes::GetNodeScreenRect(ctx->Nodes[pick(ctx->Nodes.Size)].Id);
        gui.drag(ImVec2(rect.Min.x + uniform(0, rect.GetWidth()), rect.Min.y + 4), anywhere(), 0,
                 1 + pick(4));
    }

    // As the frame loop's tick test, on the fuzzer's own clock: fast forward, or a "Step" press
    // first. Fast forward runs a fixed number of ticks a frame, so that a seed replays.
    void tick() {
        now += clock_per_frame;
        if (World::fast_forward()) {
            for (int i = 0; i < fast_forward_ticks; ++i) World::step();
            ticks += fast_forward_ticks;
            last_tick = now;
        } else if (World::take_step_request() || tick_due(now, last_tick, World::simulation_speed())) {
            last_tick = now;
            World::step();
            ++ticks;
        }
    }

    // Sums `count(port)` over every computer port.
    template<class F> static std::uint64_t over_ports(F count) {
        std::uint64_t total = 0;
        for (const int key : World::Internal::keys())
            if (auto computer = std::dynamic_pointer_cast<Computer>(World::Internal::node_at(key));
                computer && World::Internal::entry_at(key) == Entry::node)
                for (const int id : computer->port_ids()) total += count(*computer->port(id));
        return total;
    }
    static std::uint64_t bytes_received() {
        return over_ports([](const Port& p) { return p.transceiver().receiver.bytes_received(); });
    }
    static std::uint64_t frames_accepted() {
        return over_ports([](const Port& p) { return p.station().accepted(); });
    }

    // Over every computer's and router's host stack: f(host stack's port).
    template<class F> static void over_ip_ports(F f) {
        for (const int key : World::Internal::keys()) {
            if (World::Internal::entry_at(key) != Entry::node) continue;
            const auto* owner = dynamic_cast<const Port_owner*>(World::Internal::node_at(key).get());
            if (const Network::Host* host = owner ? owner->host_stack() : nullptr)
                for (const auto& port : host->ports()) f(*port);
        }
    }
    static int ip_addresses() {
        int n = 0;
        over_ip_ports([&](const Network::Host::Port& p) { n += p.address.has_value(); });
        return n;
    }
    // Frames through the taps' doors, both ways, and those the doors dropped.
    static std::uint64_t door_frames() {
        std::uint64_t n = 0;
        for (const int key : World::Internal::keys())
            if (const auto tap = std::dynamic_pointer_cast<Tap>(World::Internal::node_at(key));
                tap && World::Internal::entry_at(key) == Entry::node)
                n += tap->counters().in + tap->counters().out + tap->counters().dropped();
        return n;
    }

    static std::uint64_t datagrams_sent() {
        std::uint64_t n = 0;
        over_ip_ports([&](const Network::Host::Port& p) { n += p.counters.datagrams_out; });
        return n;
    }

    static int renamed() {
        int count = 0;
        for (const int key : World::Internal::keys()) {
            const auto* named = dynamic_cast<const Port_owner*>(World::Internal::node_at(key).get());
            count += World::Internal::entry_at(key) == Entry::node && named && named->node_name().renamed();
        }
        return count;
    }

    int nodes() const {
        int count = 0;
        for (const int key : World::Internal::keys()) count += World::Internal::entry_at(key) == Entry::node;
        return count;
    }

    void check() {
        SCOPED_TRACE("frame " + std::to_string(frame));
        // Identifiers: one line each, strictly increasing by one, and nothing else printed.
        for (const std::string& line : log.new_lines()) {
            ASSERT_EQ(line, "id: " + std::to_string(last_printed + 1));
            ++last_printed;
        }
        ASSERT_EQ(last_printed, World::Internal::last_id());

        // Entries: new ones fully, all of them now and then (nothing is ever removed).
        const std::vector<int> keys = World::Internal::keys();
        const bool full = frame % layout_period == 0;
        std::set<std::shared_ptr<Node>> node_entries;
        for (const int key : keys) {
            if (!full && key <= checked_up_to && World::Internal::entry_at(key) == Entry::port) continue;
            const auto node = World::Internal::node_at(key);
            ASSERT_TRUE(node) << "entry " << key << " leads to no live node";
            if (World::Internal::entry_at(key) == Entry::node) {
                node_entries.insert(node);
                if (auto tp4 = std::dynamic_pointer_cast<Cables::TP4>(node))
                    for (Conductor& c : tp4->conductor) c.voltage(0.0f); // aborts on a contract breach
                if (auto computer = std::dynamic_pointer_cast<Computer>(node)) {
                    check_traffic(*computer);
                    check_name(computer->node_name());
                }
                if (auto sw = std::dynamic_pointer_cast<Switch>(node)) {
                    check_switch(*sw);
                    check_name(sw->node_name());
                }
                if (auto router = std::dynamic_pointer_cast<Router>(node)) {
                    check_router(*router);
                    check_name(router->node_name());
                }
                if (auto tap = std::dynamic_pointer_cast<Tap>(node)) {
                    check_tap(*tap);
                    check_name(tap->node_name());
                }
            } else {
                const auto ports = ports_of(node);
                ASSERT_NE(std::find(ports.begin(), ports.end(), key), ports.end())
                    << "port entry " << key << " is not listed by its node";
            }
        }
        if (!keys.empty()) checked_up_to = keys.back();

        // The editor takes no link to a placeholder pin, whatever is dropped where.
        std::set<int> inputs;
        for (const auto& [output, input] : World::Internal::links()) {
            ASSERT_TRUE(inputs.insert(input).second) << "two links into pin " << input;
            ASSERT_TRUE(output != 0 && input != 0) << "a link " << output << " -> " << input;
        }

        if (const auto inspected = World::Internal::inspected_node()) {
            ASSERT_TRUE(node_entries.count(inspected)) << "the inspected node is no node entry's node";
        }
    }

    std::mt19937 rng;
    Packets packets{rng};
    StdoutLog log;
    // Random drags move windows off screen and collapse them; now and then the fuzzer puts them
    // back, as a user would, so that a long run keeps reaching every widget.
    bool restore_layout = false;
    bool frames_sent = false;
    Harness::Gui gui{[this] {
        if (restore_layout) {
            for (const auto window : Window_layout::all_windows) {
                const Window_layout::Rect r = Window_layout::first_use(window);
                ImGui::SetWindowPos(Window_layout::title(window), r.pos);
                ImGui::SetWindowSize(Window_layout::title(window), r.size);
                ImGui::SetWindowCollapsed(Window_layout::title(window), false);
            }
            ImNodes::GetCurrentContext()->PanningSet = false; // the first view again
            restore_layout = false;
        }
        World::draw_gui();
        ++frame;
        if (!testing::Test::HasFatalFailure()) check();
    }};
    long frame = 0;
    long now = 0, last_tick = 0, ticks = 0;
    int last_printed = 0;
    int checked_up_to = 0;
    int injected = 0, injected_bad = 0;
};
} // namespace

// The clients and servers alone, many thousand packets: each bad one counted once, and the tables
// within their bounds whatever the packets say.
TEST(PacketFuzz, MutatedDhcpAndDnsPacketsAreCountedAndNothingGrows) {
    const unsigned seed = unsigned(env_number("FUZZ_SEED", long(std::time(nullptr))));
    SCOPED_TRACE("replay with FUZZ_SEED=" + std::to_string(seed));
    std::mt19937 rng(seed);
    Packets packets(rng);
    const long rounds = env_number("FUZZ_FRAMES", 3000) * 10;

    Network::Dhcp::Client client(Datalink::port_address(7));
    Network::Dhcp::Server server;
    Network::Dhcp::Server::Settings pool;
    pool.first = {0x0A000064};
    pool.last = {0x0A0000C7};
    server.set(pool);
    const Network::Port_address own{{0x0A000001}, 24};
    Network::Dns::Server names;
    ASSERT_EQ(names.add("alice.lan", "10.0.0.2")[0], '\0');
    struct Quiet final : Network::Dns::Resolver_user {
        void send_query(Network::Address, std::uint16_t, std::span<const std::uint8_t>,
                        std::uint64_t) override {}
        void resolved(const Network::Dns::Result&, std::uint64_t) override {}
    } quiet;
    Network::Dns::Resolver resolver(quiet);
    resolver.set_server(Network::Address{0x0A000035});

    std::uint64_t tick = 0, bad_dhcp = 0, bad_dns = 0;
    client.start(tick);
    for (long i = 0; i < rounds; ++i) {
        tick += 1 + std::uint64_t(rng() % 5000);
        client.timers(tick);
        if (i % 7 == 0) resolver.resolve(*Network::Dns::parse_name("alice.lan"), int(i % 3), tick);
        resolver.timers(tick);

        const std::vector<std::uint8_t> d = packets.dhcp();
        const Network::Dhcp::Decoded decoded = Network::Dhcp::decode(d);
        const bool bad_d = decoded.verdict != Network::Dhcp::Verdict::ok;
        bad_dhcp += bad_d;
        const std::uint64_t client_bad = client.bad_messages(), server_bad = server.counters().bad;
        client.received(d, tick);
        server.received(d, own, tick);
        if (bad_d) {
            ASSERT_EQ(client.bad_messages() - client_bad, 1u) << "the client counts each bad message";
        }
        ASSERT_EQ(server.counters().bad - server_bad,
                  std::uint64_t(bad_d || decoded.message.op != Network::Dhcp::Op::request));
        ASSERT_LE(server.leases().size(), Network::Dhcp::Server::capacity);
        for (const auto& l : server.leases())
            ASSERT_TRUE(l.client == Datalink::Address{} ||
                        (l.address >= pool.first && l.address <= pool.last));

        const std::vector<std::uint8_t> q = packets.dns();
        const bool bad_q = Network::Dns::decode(q).verdict != Network::Dns::Verdict::ok;
        bad_dns += bad_q;
        const std::uint64_t refused = names.counters().formerr + names.counters().dropped;
        const std::uint64_t resolver_bad = resolver.bad_answers();
        std::vector<std::uint8_t> out(Network::Dns::max_udp_bytes);
        const std::size_t length = names.answer(q, out);
        ASSERT_LE(length, Network::Dns::max_udp_bytes);
        if (length > 0) {
            ASSERT_EQ(Network::Dns::decode(std::span(out).first(length)).verdict, Network::Dns::Verdict::ok)
                << "an answer this server wrote reads back";
        }
        if (bad_q) {
            ASSERT_EQ(names.counters().formerr + names.counters().dropped - refused, 1u)
                << "a bad query is answered FORMERR, or dropped when it is a response or has no header";
        }
        resolver.received(Network::Address{0x0A000035}, Network::Dns::port,
                          Network::Dns::Resolver::first_port, q, tick);
        if (bad_q) {
            ASSERT_EQ(resolver.bad_answers() - resolver_bad, 1u);
        }
    }
    EXPECT_GT(bad_dhcp, 0u);
    EXPECT_GT(bad_dns, 0u);
    std::fprintf(stderr,
                 "packet fuzz: %ld rounds, %llu bad DHCP, %llu bad DNS, %zu leases, %llu offers, %llu acks\n",
                 rounds, (unsigned long long)bad_dhcp, (unsigned long long)bad_dns, server.leases().size(),
                 (unsigned long long)server.counters().offers, (unsigned long long)server.counters().acks);
}

TEST(WorldFuzz, RandomInputKeepsTheWorldsInvariants) {
    const long frames = env_number("FUZZ_FRAMES", 3000);
    const unsigned seed = unsigned(env_number("FUZZ_SEED", long(std::time(nullptr))));
    std::fprintf(stderr, "world fuzz: FUZZ_SEED=%u FUZZ_FRAMES=%ld\n", seed, frames);
    SCOPED_TRACE("replay with FUZZ_SEED=" + std::to_string(seed) + " FUZZ_FRAMES=" + std::to_string(frames));
    const Harness::Scratch_dir dir(Harness::Scratch_dir::enter); // where the captures it starts write
    Fuzzer(seed).run(frames);
}

namespace {
// TCP segments at a computer's host stack, as frames off its line: random bytes, and segments good
// at first (to its web server's listening port, to the connections another computer holds open
// with it, to closed ports), then mutated: bytes flipped, cut or lengthened, the checksum mended
// or not. B = 10.0.0.2 serves; A = 10.0.0.1 keeps connections to it and sends it requests.
class Segments {
public:
    Segments() {
        net.cable(a->port_ids()[0], b->port_ids()[0]);
        EXPECT_TRUE(net.set_address(*a, "10.0.0.1/24"));
        EXPECT_TRUE(net.set_address(*b, "10.0.0.2/24"));
        b->network().start_web_server(80, World::tick_count());
    }

    void run(std::mt19937& rng, long rounds) {
        for (long i = 0; i < rounds && !testing::Test::HasFatalFailure(); ++i) {
            keep_connections(rng);
            inject(rng);
            for (int t = int(rng() % 40); t >= 0; --t) World::step();
            check_bounds();
        }
    }

    // With no more injected, A ends its connections: B's must all close and go, whatever state the
    // segments left them in, and B must still serve a page.
    void settle() {
        const std::uint64_t tick = World::tick_count();
        for (auto& h : held)
            if (h) {
                if (Tcp::Connection* c = a->network().transport().connection(*h)) c->close(tick);
                a->network().transport().release(*h);
                h.reset();
            }
        std::size_t left = 0;
        for (long i = 0; i < 20'000'000; ++i) {
            World::step();
            if (i % 10'000 != 0) continue;
            left = 0;
            b->network().transport().for_each([&](Tcp::Stack::Handle, const Tcp::Connection&) { ++left; });
            if (left == 0) break;
        }
        b->network().transport().for_each([](Tcp::Stack::Handle, const Tcp::Connection& c) {
            ADD_FAILURE() << "left behind: " << Tcp::line_of(c).data();
        });
        a->network().fetch("http://10.0.0.2/", World::tick_count());
        for (long i = 0; i < 2'000'000 && a->network().last_fetch().running(); ++i) World::step();
        EXPECT_EQ(a->network().last_fetch().body(), "It works") << a->network().last_fetch().error();
    }

    std::uint64_t injected = 0, injected_bad = 0, to_connections = 0;

private:
    static constexpr Network::Address a_ip{0x0A000001}, b_ip{0x0A000002}, nobody{0x0A000003};

    // Up to three connections from A to B's web server, each with a request sent in part or whole.
    void keep_connections(std::mt19937& rng) {
        Tcp::Stack& tcp = a->network().transport();
        const std::uint64_t tick = World::tick_count();
        for (auto& h : held) {
            Tcp::Connection* c = h ? tcp.connection(*h) : nullptr;
            if (c && c->state() != Tcp::State::closed && c->error()[0] == '\0' && !c->at_end()) {
                std::array<std::uint8_t, 4096> buffer;
                while (c->read(buffer, tick) > 0) {
                }
                continue;
            }
            if (h) tcp.release(*h);
            h = a->network().connect(b_ip, 80, tick);
            if (!h) continue;
            static constexpr std::string_view requests[] = {"GET / HTTP/1.1\r\nHost: b\r\n\r\n", "GET /x HTT",
                                                            "GET / HTTP/1.1\r\nHost: b\r\n"};
            const std::string_view r = requests[rng() % 3];
            tcp.connection(*h)->write(std::span(reinterpret_cast<const std::uint8_t*>(r.data()), r.size()),
                                      tick);
        }
    }

    // One segment, as a frame to B's port.
    void inject(std::mt19937& rng) {
        const std::uint64_t tick = World::tick_count();
        Tcp::Segment s;
        const Tcp::Connection* target = nullptr;
        Network::Address from = rng() % 3 ? a_ip : nobody;
        const int aim = int(rng() % 4);
        if (aim == 0 || aim == 1) { // a connection A holds, near its numbers
            for (const auto& h : held)
                if (h && !target) target = a->network().transport().connection(*h);
        }
        if (target) {
            ++to_connections;
            from = a_ip;
            s.source_port = target->local().port;
            s.destination_port = 80;
            s.seq = target->iss() + 1 + std::uint32_t(rng() % 4000) - (rng() % 4 == 0 ? 2000u : 0u);
            s.ack = rng() % 2 ? Tcp::Seq(rng()) : Tcp::Seq(target->iss() + std::uint32_t(rng() % 3000));
        } else {
            s.source_port = std::uint16_t(rng() % 2 ? 49152 + rng() % 8 : rng());
            s.destination_port = std::uint16_t(aim == 2 ? 80 : rng() % 2 ? 81 : rng());
            s.seq = Tcp::Seq(rng());
            s.ack = Tcp::Seq(rng());
        }
        static constexpr std::uint8_t flag_sets[] = {Tcp::Flag::syn,
                                                     Tcp::Flag::ack,
                                                     Tcp::Flag::syn | Tcp::Flag::ack,
                                                     Tcp::Flag::rst,
                                                     Tcp::Flag::rst | Tcp::Flag::ack,
                                                     Tcp::Flag::fin | Tcp::Flag::ack,
                                                     Tcp::Flag::psh | Tcp::Flag::ack};
        s.flags = rng() % 5 ? flag_sets[rng() % std::size(flag_sets)] : std::uint8_t(rng());
        s.window = std::uint16_t(rng() % 3 ? 65535 : rng());
        if (s.has(Tcp::Flag::syn) && rng() % 2) s.mss = std::uint16_t(rng() % 3 ? 1460 : rng());
        std::array<std::uint8_t, 1400> data;
        for (auto& x : data) x = std::uint8_t(rng());
        s.data = std::span(data).first(rng() % 3 ? rng() % 64 : rng() % data.size());

        std::vector<std::uint8_t> bytes(Tcp::size_of(s));
        Tcp::write(s, from, b_ip, bytes);
        mutate(rng, bytes, from);
        deliver(from, bytes, tick);
    }

    // Most segments go as written; the rest get bytes flipped, cut or added, and half of those
    // their checksum mended, so that they reach the state machine.
    static void mutate(std::mt19937& rng, std::vector<std::uint8_t>& b, Network::Address from) {
        const int how = int(rng() % 6);
        if (how >= 3) return;
        if (how == 0) {
            b.resize(rng() % 80);
            for (auto& x : b) x = std::uint8_t(rng());
            return;
        }
        for (int n = 1 + int(rng() % 4); n > 0 && !b.empty(); --n) {
            const std::size_t at = rng() % b.size();
            switch (rng() % 3) {
            case 0:
                b[at] = std::uint8_t(rng());
                break;
            case 1:
                b.resize(rng() % (b.size() + 1));
                break;
            default:
                b.insert(b.begin() + std::ptrdiff_t(at), 1 + rng() % 8, std::uint8_t(rng()));
                break;
            }
        }
        if (how == 2 && b.size() >= Tcp::header_bytes) { // mend the checksum (RFC 9293, section 3.1)
            b[16] = b[17] = 0;
            Network::Checksum sum;
            sum.add16(std::uint16_t(from.value >> 16));
            sum.add16(std::uint16_t(from.value));
            sum.add16(std::uint16_t(b_ip.value >> 16));
            sum.add16(std::uint16_t(b_ip.value));
            sum.add16(Tcp::protocol);
            sum.add16(std::uint16_t(b.size()));
            sum.add(b);
            b[16] = std::uint8_t(sum.value() >> 8);
            b[17] = std::uint8_t(sum.value());
        }
    }

    void deliver(Network::Address from, std::span<const std::uint8_t> segment, std::uint64_t tick) {
        const bool bad = Tcp::decode(segment, from, b_ip).verdict != Tcp::Verdict::ok;
        std::vector<std::uint8_t> datagram(Network::Ipv4::header_bytes + segment.size());
        std::copy(segment.begin(), segment.end(), datagram.begin() + Network::Ipv4::header_bytes);
        Network::Ipv4::write_header({std::uint16_t(injected), 64, Tcp::protocol, from, b_ip}, datagram);
        Datalink::Frame_buffer frame;
        const int port = b->port_ids()[0];
        const std::size_t n =
            Datalink::build_frame(Datalink::port_address(port), Datalink::port_address(a->port_ids()[0]),
                                  Network::Ipv4::frame_type, datagram, frame);
        const std::uint64_t before = bad_count();
        b->network().host().frame_received(b->port(port)->interface(), std::span(frame).first(n), tick);
        ++injected;
        injected_bad += bad;
        ASSERT_EQ(bad_count() - before, std::uint64_t(bad)) << "each bad segment counted once, none else";
    }

    std::uint64_t bad_count() const {
        std::uint64_t n = 0;
        for (const auto& p : b->network().host().ports()) n += p->counters.bad;
        return n;
    }

    void check_bounds() {
        for (Computer* c : {a.get(), b.get()}) {
            std::size_t count = 0;
            c->network().transport().for_each([&](Tcp::Stack::Handle, const Tcp::Connection& k) {
                ++count;
                ASSERT_LE(k.send_queued(), Tcp::buffer_bytes);
                ASSERT_LE(k.receive_queued(), Tcp::buffer_bytes);
                ASSERT_NE(Tcp::name(k.state()), nullptr);
            });
            ASSERT_LE(count, Tcp::Stack::max_connections);
        }
    }

    Harness::Gui gui{[] { World::draw_gui(); }, Harness::Network::tall_display};
    Harness::Network net{gui};
    std::shared_ptr<Computer> a = net.computer(), b = net.computer();
    std::array<std::optional<Tcp::Stack::Handle>, 3> held;
};
} // namespace

// Random and mutated segments at a web server's listening port and at connections held open to
// it: every bad one counted, every table within its bounds, and once they stop every connection
// closes and the server serves.
TEST(SegmentFuzz, RandomAndMutatedSegmentsAreCountedAndLeaveNoStuckState) {
    const unsigned seed = unsigned(env_number("FUZZ_SEED", long(std::time(nullptr))));
    SCOPED_TRACE("replay with FUZZ_SEED=" + std::to_string(seed));
    std::mt19937 rng(seed);
    Segments fuzz;
    fuzz.run(rng, env_number("FUZZ_FRAMES", 3000) * 5);
    if (testing::Test::HasFatalFailure()) return;
    fuzz.settle();
    EXPECT_GT(fuzz.injected_bad, 0u);
    EXPECT_GT(fuzz.to_connections, 0u);
    std::fprintf(stderr, "segment fuzz: %llu segments, %llu bad, %llu at connections\n",
                 (unsigned long long)fuzz.injected, (unsigned long long)fuzz.injected_bad,
                 (unsigned long long)fuzz.to_connections);
}
