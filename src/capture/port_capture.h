// port_capture.h: a port's frames into a pcapng file, as a tap on its line would see them.
//
// While it runs: every frame the port queues to send, "outbound", stamped with the tick it was
// queued in; every frame the port's deframer closes, "inbound", in the tick its closing flag
// arrived, a bad one with the error bit that says why (a wrong check sequence: CRC error; too
// short, too long: packet too short, too long, the first 1518 bytes kept; aborted or hit by a
// framing error: symbol error). One tick is one microsecond of the file's timestamps.
//
// Shared by every kind of node whose ports carry a line. A capture that cannot write stops by
// itself and says why; nothing else changes.
#pragma once

#include "OSI/datalink/interface.h"
#include "capture/pcapng.h"

#include <cstdint>
#include <string_view>

namespace Capture {
class Port_capture final : public Datalink::Frame_tap {
public:
    explicit Port_capture(Datalink::Interface& t_port) : port(t_port) {}
    Port_capture(const Port_capture&) = delete; // the port points at it while it runs
    Port_capture& operator=(const Port_capture&) = delete;
    ~Port_capture() { stop(); }

    // Creates or truncates `path` and starts writing to it; the interface is named "port N" and
    // described by `description` ("computer 3, port 7"). Anything but ok leaves it stopped.
    Outcome start(const char* path, std::string_view description);
    void stop();

    bool running() const { return file.is_open(); }
    std::uint64_t frames() const { return file.packets(); }
    // Why the last capture stopped by itself; ok when it did not.
    const Outcome& failure() const { return stopped_by; }

    // Datalink::Frame_tap
    void frame_queued(std::span<const std::uint8_t> frame, std::uint64_t tick) override;
    void frame_closed(const Datalink::Deframer::Closed& frame, std::uint64_t tick) override;

private:
    void write(Direction direction, std::uint32_t link_errors, std::uint64_t tick,
               std::span<const std::uint8_t> bytes, std::size_t length);

    Datalink::Interface& port;
    Pcapng_file file;
    Outcome stopped_by;
};
} // namespace Capture
