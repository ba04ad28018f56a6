// port_inspector.h: a port's part of "Inspect Node", a section per layer.
//
// Computers show every section of their ports; switches (and any other node whose ports carry a
// line) show the sections their ports have. A section that takes input keeps its fields in an
// object the port owns, since nothing of the interface persists between frames otherwise.
#pragma once

#include <array>
#include <cstdint>

namespace Datalink {
class Interface;
class Station;
} // namespace Datalink

namespace Port_inspector {
// Where the port leads: "Port 4: TP4 5, pin 1", "Port 4: not linked", ...
void destination(int port_id);
// The port's hardware address: "Address 02:00:00:00:00:04".
void address(const Datalink::Interface& port);

// The line: a text sent byte by byte as it is, and the bytes the receiver decoded.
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

// Frames: the address, a frame typed to send ("To", payload, "Send frame"), and the frames the
// port's station accepted.
class Frames_section {
public:
    static constexpr int payload_field_bytes = 255;

    void draw(Datalink::Interface& port, const Datalink::Station& station);

private:
    void send(Datalink::Interface& port);
    static void copy_frames(const Datalink::Station& station); // the kept frames' lines, onto the clipboard

    std::array<char, 32> to_field{};
    std::array<char, payload_field_bytes + 1> payload_field{};
    enum class Status { none, sent, not_an_address, refused } status = Status::none;
    std::uint64_t shown_frames = 0; // the frame view scrolls to the end when this changes
};
} // namespace Port_inspector
