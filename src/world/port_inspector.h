// port_inspector.h: a port's part of "Inspect Node", a section per layer.
//
// Computers show every section of their ports; switches (and any other node whose ports carry a
// line) show the sections their ports have. A section that takes input keeps its fields in an
// object the port owns, since nothing of the interface persists between frames otherwise.
#pragma once

#include "OSI/network/address.h"
#include "capture/port_capture.h"
#include "world/world.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Datalink {
class Interface;
class Station;
} // namespace Datalink
namespace Network {
class Host;
}

namespace Port_inspector {
// Bytes as the inspector shows them: printable ASCII as it is, every other byte as \xNN. `out`
// holds escaped_size(bytes.size()) characters, the terminating zero among them.
constexpr std::size_t escaped_size(std::size_t bytes) {
    return bytes * 4 + 1;
}
void escape(std::span<const std::uint8_t> bytes, std::span<char> out);

// Where output pin `port_id` leads, in words: "TP4 5, pin 1", and when the cable's other pin is
// linked too, "TP4 5, pin 1, to switch 7, port 9"; "not linked", ...
using Line_text = std::array<char, 128>;
Line_text where_it_leads(int port_id);
// Where the port leads, as a line of its own: "Port 4: TP4 5, pin 1", "Port 4: not linked", ...;
// below it, when a new link replaced the port's, which one (replaced_line).
void destination(int port_id);

// A link that a new one replaced, in words: "The link from A, port 2 into TP4 9, pin 1 was replaced
// by one from B, port 7", or "... by one into TP4 9, pin 2" when the new link starts at the same port.
using Notice_text = std::array<char, 2 * sizeof(Name_text) + 2 * sizeof(Line_text)>;
Notice_text replaced_text(const World::Replaced_link& r);
// That text as a line of its own, for a pin that a new link left unlinked; nothing for any other.
void replaced_line(int pin_id);
// The port's hardware address: "Address 02:00:00:00:00:04".
void address(const Datalink::Interface& port);

// A line of `text` with a small button after it, or below it when both do not fit the width; the
// text wraps. True when the button was pressed. Beside a text whose numbers change, the button
// stands at the right edge, so that it stays put as they grow.
enum class Button_place { after_text, right_edge };
bool text_and_button(const char* text, const char* button, Button_place place = Button_place::after_text);
// A line in the colour of refusals and errors, wrapped; a refusal says that nothing changed.
void error_line(const char* text);
using Refusal_line = std::array<char, sizeof(Network::Message) + 24>;
Refusal_line nothing_changed(const Network::Message& why); // "<why>: nothing changed"
// How far a field's label reaches beyond the field, and a button beyond its neighbour.
float label_width(const char* label);
float button_width(const char* label);
// A field of up to `em` font sizes that leaves room for its label and a button on its line.
void field_width(float em, const char* label, const char* button);
// The width of a pick list's arrow beside a field, with the space before it.
float picker_width();

// The arrow of a destination field: every port in the world that has an IPv4 address, by name and
// port ("A, port 6: 10.0.0.2"); a pick writes the address into `field`. `id` tells the lists apart.
void pick_ipv4_address(const char* id, std::span<char> field);

// The line, under a collapsing header "Bytes on the line", open at first: a text sent byte by
// byte as it is, and the bytes the receiver decoded.
class Bytes_section {
public:
    static constexpr int text_field_bytes = 255;

    void draw(Datalink::Interface& port);

private:
    void send(Datalink::Interface& port);

    std::array<char, text_field_bytes + 1> text{};
    bool send_refused = false;
    std::uint64_t shown_received = 0; // the receive view scrolls to the end when this changes
};

// Frames: the address, a frame typed to send ("To", "Payload", "Send frame"), and the frames the
// port's station accepted. The pick list beside "To" offers broadcast, every other port in the
// world by name and port, and any other address the port has heard.
class Frames_section {
public:
    static constexpr int payload_field_bytes = 255;
    static constexpr float to_field_width_em = 12.0f; // at most: less when the inspector is narrower

    void draw(Datalink::Interface& port, const Datalink::Station& station);

private:
    void pick(const Datalink::Interface& port, const Datalink::Station& station); // the list beside "To"
    void send(Datalink::Interface& port);
    static void copy_frames(const Datalink::Station& station); // the kept frames' lines, onto the clipboard

    std::array<char, 32> to_field{};
    std::array<char, payload_field_bytes + 1> payload_field{};
    enum class Status { none, sent, not_an_address, refused } status = Status::none;
    std::uint64_t shown_frames = 0; // the frame view scrolls to the end when this changes
};

// Capture: a file-name field (port-N.pcapng at first, relative to the working directory) and a
// "Capture" checkbox that writes the port's frames to that file while it is checked (see
// capture/port_capture.h); then, in a room of its own that stays from the first start on, the file
// and how many frames it holds, or why it was not written.
// After the frames, for every kind of node.
class Capture_section {
public:
    static constexpr int file_field_bytes = 255;

    explicit Capture_section(int port_id);

    void draw(Datalink::Interface& port);

    // The file-name field: what the next start writes to.
    const char* file_name() const { return file_field.data(); }
    bool default_file_name() const; // still port-N.pcapng, as it was made
    // Refused (false, nothing changed) when `name` is empty, longer than the field holds, holds
    // a zero byte, or while the capture runs.
    bool set_file_name(std::string_view name);

    // What checking the box does with `file` typed into the field; status() tells how it went.
    void start(Datalink::Interface& port, std::string_view file);
    void stop(); // what clearing the box does
    bool running() const;
    // What the section says below the box: "Capturing to port-7.pcapng: 3 frames", why the last
    // start failed or why the capture stopped by itself ("Cannot open x.pcapng: ..."), or nothing.
    struct Status {
        std::string text;
        bool error = false;
    };
    Status status() const;

private:
    void start(Datalink::Interface& port);
    void draw_status(); // what runs, or why nothing does

    std::array<char, file_field_bytes + 1> file_field{};
    int owner_port;                                        // whose port-N.pcapng is the first name
    std::array<char, file_field_bytes + 1> started_with{}; // the name of the last start
    // Made by the first start and kept: the port points at it while it runs.
    std::unique_ptr<Capture::Port_capture> capture;
    Capture::Outcome refused; // how the last start went, when it failed
};

// A port's IPv4 address typed as its "IPv4 address" field takes it ("10.0.1.2/24"; a blank text
// clears it): the refusal's line ("...: nothing changed"), or an empty one when it was taken.
Refusal_line set_ipv4_address(Network::Host& host, Datalink::Interface& port, std::string_view typed);

// The network layer, for any node with a host stack, after the capture: the port's "IPv4 address"
// (typed, set by Return or "Set", cleared by setting an empty field), its datagram counts and its
// ARP cache, in a table of fixed height that scrolls. A computer's port has "Obtain automatically
// (DHCP)" under its address: while it is checked, the field shows the lease's address and takes no
// typing.
class Network_section {
public:
    static constexpr float address_field_width_em = 10.0f; // at most: less when the inspector is narrower

    // The parts, in order; a node shows counts of its own, or DHCP, between them.
    // `obtain`, when given, is the checkbox's state; true when the user changed it.
    bool draw_address(Network::Host& host, Datalink::Interface& port, bool* obtain = nullptr);
    static void draw_counts(const Network::Host& host, const Datalink::Interface& port);
    static void draw_arp_cache(const Network::Host& host, const Datalink::Interface& port);

private:
    void set(Network::Host& host, Datalink::Interface& port);

    std::array<char, 32> field{};
    Refusal_line refusal{}; // of the last "Set", empty when it was taken
    // The address the field last showed: one set elsewhere (a network file opened) shows anew.
    std::optional<Network::Port_address> shown;
};
} // namespace Port_inspector
