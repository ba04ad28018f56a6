// port_inspector.h: a port's part of "Inspect Node", a section per layer.
//
// Computers show every section of their ports; switches (and any other node whose ports carry a
// line) show the sections their ports have. A section that takes input keeps its fields in an
// object the port owns, since nothing of the interface persists between frames otherwise.
#pragma once

#include "capture/port_capture.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Datalink {
class Interface;
class Station;
} // namespace Datalink

namespace Port_inspector {
// Where output pin `port_id` leads, in words: "TP4 5, pin 1", and when the cable's other pin is
// linked too, "TP4 5, pin 1, to switch 7, port 9"; "not linked", ...
using Line_text = std::array<char, 128>;
Line_text where_it_leads(int port_id);
// Where the port leads, as a line of its own: "Port 4: TP4 5, pin 1", "Port 4: not linked", ...
void destination(int port_id);
// The port's hardware address: "Address 02:00:00:00:00:04".
void address(const Datalink::Interface& port);

// A line of `text` with a small button after it, or below it when both do not fit the width; the
// text wraps. True when the button was pressed.
bool text_and_button(const char* text, const char* button);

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
// capture/port_capture.h); then the file and how many frames it holds, or why it was not written.
// The last section of a port, for every kind of node.
class Capture_section {
public:
    static constexpr int file_field_bytes = 255;

    explicit Capture_section(int port_id);

    void draw(Datalink::Interface& port);

private:
    bool running() const;
    void start(Datalink::Interface& port);

    std::array<char, file_field_bytes + 1> file_field{};
    std::array<char, file_field_bytes + 1> started_with{}; // the name of the last start
    // Made by the first start and kept: the port points at it while it runs.
    std::unique_ptr<Capture::Port_capture> capture;
    Capture::Outcome refused; // how the last start went, when it failed
};
} // namespace Port_inspector
