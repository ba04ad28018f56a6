/*
 * Turns a port's frame callbacks into packets of a capture file. start attaches the tap once the
 * file is open; both callbacks go through write, whose failure ends the capture through stop.
 */
#include "capture/port_capture.h"

#include <cstdio>

namespace Capture {

namespace {
// The error bits of epb_flags for a frame the deframer closed.
std::uint32_t link_errors(Datalink::Deframer::Fault fault) {
    using Fault = Datalink::Deframer::Fault;
    switch (fault) {
    case Fault::none:
        return Link_error::none;
    case Fault::line_error:
    case Fault::aborted:
        return Link_error::symbol;
    case Fault::too_long:
        return Link_error::too_long;
    case Fault::too_short:
        return Link_error::too_short;
    case Fault::check_sequence:
        return Link_error::crc;
    }
    return Link_error::none;
}
} // namespace

Outcome Port_capture::start(const char* path, std::string_view description) {
    stop();
    stopped_by = {};
    // The longest 32-bit id fits: 5 characters, 11 for -2147483648 and the terminator make 17.
    char name[24];
    std::snprintf(name, sizeof name, "port %d", port.port_id());
    const Outcome opened = file.open(path, name, description);
    if (opened) port.set_tap(this);
    return opened;
}

void Port_capture::stop() {
    // A tap that has since replaced this one is left in place.
    if (port.frame_tap() == this) port.set_tap(nullptr);
    file.close();
}

void Port_capture::frame_queued(std::span<const std::uint8_t> frame, std::uint64_t tick) {
    write(Direction::outbound, Link_error::none, tick, frame, frame.size());
}

void Port_capture::frame_closed(const Datalink::Deframer::Closed& frame, std::uint64_t tick) {
    // If 2000 bytes arrived and 1518 were kept, the packet records both numbers.
    write(Direction::inbound, link_errors(frame.fault), tick, frame.bytes, frame.length);
}

void Port_capture::write(Direction direction, std::uint32_t errors, std::uint64_t tick,
                         std::span<const std::uint8_t> bytes, std::size_t length) {
    const Outcome written = file.write_packet(direction, errors, tick, bytes, length);
    if (written) return;
    // stop leaves this field alone, so failure() can still give the reason afterwards.
    stopped_by = written;
    stop();
}

} // namespace Capture
