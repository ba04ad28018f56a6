// deframer.h: frames out of the bytes a receiver decodes.
//
// Bytes outside a frame are ignored until a flag; every flag ends what came before it and opens
// what follows. Two flags in a row are no frame. What lies between two flags is a bad frame, dropped
// and counted, when it is shorter than min_frame_bytes or longer than max_frame_bytes after
// unstuffing, when an escape stands right before the flag (an abort), when the line reported a
// framing error inside it, or when its check sequence is wrong. Memory stays fixed whatever the
// line brings.
#pragma once

#include "OSI/datalink/frame.h"

#include <cstdint>
#include <span>

namespace Datalink {
class Deframer {
public:
    enum class Result { nothing, frame, bad };

    Result feed(std::uint8_t byte); // on Result::frame, frame() holds it until the next feed
    void line_error();              // a framing error of the line: the frame in progress is bad

    std::span<const std::uint8_t> frame() const { return std::span(buffer.data(), delivered); }
    std::uint64_t bad_frames() const { return bad; }

private:
    Result close(); // the flag after a frame's bytes

    Frame_buffer buffer{};
    std::size_t length = 0;    // of the frame in progress
    std::size_t delivered = 0; // of the last good frame, while the buffer still holds it
    bool hunting = true;       // before the first flag
    bool escaped = false;      // the last byte was an escape
    bool broken = false;       // too long, or a line error: bad whatever follows
    bool any = false;          // a byte or a line error since the last flag
    std::uint64_t bad = 0;
};
} // namespace Datalink
