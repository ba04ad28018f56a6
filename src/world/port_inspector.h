// port_inspector.h: a port's part of "Inspect Node", a section per layer.
//
// Computers show every section of their ports; switches (and any other node whose ports carry a
// line) show the sections their ports have. A section that takes input keeps its fields in an
// object the port owns, since nothing of the interface persists between frames otherwise.
#pragma once

#include "OSI/network/address.h"
#include "capture/port_capture.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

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

// Capture: a file-name field (port-N.pcapng at first, relative to the working directory) and a
// "Capture" checkbox that writes the port's frames to that file while it is checked (see
// capture/port_capture.h); then the file and how many frames it holds, or why it was not written.
// After the frames, for every kind of node.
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

// The network layer, for any node with a host stack, after the capture: the port's "IPv4 address"
// (typed, set by Return or "Set", cleared by setting an empty field), its datagram counts and its
// ARP cache.
class Network_section {
public:
    void draw(Network::Host& host, Datalink::Interface& port);

private:
    void set(Network::Host& host, Datalink::Interface& port);

    std::array<char, 32> field{};
    Network::Message refusal{}; // of the last "Set", empty when it was taken
};
} // namespace Port_inspector
