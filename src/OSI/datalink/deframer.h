// deframer.h: frames out of the bytes a receiver decodes.
//
// Bytes outside a frame are ignored until a flag; every flag ends what came before it and opens
// what follows. Two flags in a row are no frame. What lies between two flags is a bad frame, dropped
// and counted, when it is shorter than min_frame_bytes or longer than max_frame_bytes after
// unstuffing, when an escape stands right before the flag (an abort), when the line reported a
// framing error inside it, or when its check sequence is wrong. Memory stays fixed whatever the
// line brings: of a frame too long, the first max_frame_bytes bytes are kept and the rest counted.
#pragma once

#include "OSI/datalink/frame.h"

#include <cstdint>
#include <span>

namespace Datalink {
class Deframer {
public:
    enum class Result { nothing, frame, bad };
    // Why a frame was bad; when several reasons hold, the first in this order.
    enum class Fault { none, line_error, aborted, too_long, too_short, check_sequence };

    // What a flag closed, good or bad: the first max_frame_bytes bytes after unstuffing, how many
    // there were, and why the frame was bad (Fault::none for a good one).
    struct Closed {
        std::span<const std::uint8_t> bytes;
        std::size_t length = 0; // more than bytes.size() when too long
        Fault fault = Fault::none;
    };

    Result feed(std::uint8_t byte); // on Result::frame or bad, closed() holds it until the next feed
    void line_error();              // a framing error of the line: the frame in progress is bad

    // The last good frame, while the buffer still holds it; empty after anything else.
    std::span<const std::uint8_t> frame() const {
        return std::span(buffer.data(), last.fault == Fault::none ? kept(last.length) : 0);
    }
    Closed closed() const { return {std::span(buffer.data(), kept(last.length)), last.length, last.fault}; }
    std::uint64_t bad_frames() const { return bad; }

private:
    Result close(); // the flag after a frame's bytes
    Fault fault_of_frame() const;
    static std::size_t kept(std::size_t length) {
        return length < max_frame_bytes ? length : max_frame_bytes;
    }

    struct Last {
        std::size_t length = 0;
        Fault fault = Fault::none;
    };

    Frame_buffer buffer{};
    std::size_t length = 0;  // of the frame in progress after unstuffing, counted past what the buffer keeps
    Last last;               // what the last flag closed; length 0 when it closed nothing
    bool hunting = true;     // before the first flag
    bool escaped = false;    // the last byte was an escape
    bool line_fault = false; // a line error since the last flag
    bool any = false;        // a byte or a line error since the last flag
    std::uint64_t bad = 0;
};
} // namespace Datalink
