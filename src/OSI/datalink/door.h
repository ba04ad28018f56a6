// door.h: a port whose frames go to and come from a device outside the canvas (a network
// interface of the operating system, or a test's fake), so that a real host becomes a peer.
//
// The device speaks Ethernet frames without their check sequence. A good frame that the port
// received (its check sequence checked) is written to the device without it; a frame read from
// the device gets its CRC-32 and goes out on the port, handed over with the tick it was read in,
// so it starts on the line in the next one. The canvas carries frames of min_frame_bytes to
// max_frame_bytes with their check sequence: a longer one from the device is dropped and counted,
// a shorter one too; runts the device sends (an ARP packet of 42 bytes, unpadded) go as they are.
//
// Pure; allocates only when first opened (a tap never opened costs no read buffer); never blocks:
// the device's reads and writes do not.
#pragma once

#include "OSI/datalink/frame.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace Datalink {
class Interface;

// The far side of a door.
class Frame_device {
public:
    virtual ~Frame_device() = default;
    // The next frame waiting, copied into the front of `out`: its whole length, which is more than
    // out.size() when it was cut; 0 when nothing waits. Sets lost() when the device went away.
    virtual std::size_t read(std::span<std::uint8_t> out) = 0;
    // False when the device did not take the frame (it is down, or its queue is full).
    virtual bool write(std::span<const std::uint8_t> frame) = 0;
    // True once the device has gone (removed while open): nothing more comes from it.
    virtual bool lost() const { return false; }
};

class Door {
public:
    // Frames longer than this are surely too long for the canvas, and a device's MTU may be up to
    // 64 KiB: one read takes the longest frame whole, so that its length is known.
    static constexpr std::size_t read_buffer_bytes = 64 * 1024 + header_bytes + check_bytes;
    // The most frames one poll moves, so that a flood does not hold a tick up: the rest wait in
    // the device's own queue for the next poll.
    static constexpr int frames_per_poll = 64;

    struct Counters {
        std::uint64_t in = 0;          // read from the device and sent on the port
        std::uint64_t out = 0;         // received on the port and written to the device
        std::uint64_t too_long = 0;    // from the device, dropped: longer than the canvas carries
        std::uint64_t too_short = 0;   // from the device, dropped: shorter than a frame's header
        std::uint64_t queue_full = 0;  // from the device, dropped: the port's send queue was full
        std::uint64_t not_written = 0; // to the device, dropped: it did not take them
        std::uint64_t dropped() const { return too_long + too_short + queue_full + not_written; }
    };

    // Ready to carry frames, its counts from zero: the first time, it makes its read buffer.
    void open();

    // Every frame waiting on `device` (up to frames_per_poll), onto `port` with `tick`. After open().
    void poll(Frame_device& device, Interface& port, std::uint64_t tick);
    // A good frame `port` received, check sequence included: onto `device` without it.
    void received(Frame_device& device, std::span<const std::uint8_t> frame);

    const Counters& counters() const { return counts; }

private:
    // One frame from the device, without its check sequence, onto the port.
    void carry(std::span<const std::uint8_t> frame, Interface& port, std::uint64_t tick);

    std::unique_ptr<std::uint8_t[]> buffer; // read_buffer_bytes, once opened
    Counters counts;
};
} // namespace Datalink
