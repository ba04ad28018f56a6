#include "OSI/datalink/deframer.h"

namespace Datalink {

Deframer::Result Deframer::feed(std::uint8_t byte) {
    if (byte == flag) {
        const Result result = hunting ? Result::nothing : close();
        delivered = result == Result::frame ? length : 0;
        hunting = false;
        length = 0;
        escaped = broken = any = false;
        return result;
    }
    if (hunting) return Result::nothing;
    any = true;
    if (byte == escape && !escaped) {
        escaped = true;
        return Result::nothing;
    }
    if (escaped) {
        byte = std::uint8_t(byte ^ escape_xor);
        escaped = false;
    }
    if (length == buffer.size())
        broken = true; // too long: nothing more is kept, the frame is bad at its flag
    else
        buffer[length++] = byte;
    return Result::nothing;
}

void Deframer::line_error() {
    if (hunting) return;
    broken = any = true;
}

Deframer::Result Deframer::close() {
    if (!any) return Result::nothing; // two flags in a row
    const bool good = !broken && !escaped && length >= min_frame_bytes &&
                      check_sequence_ok(std::span(buffer.data(), length));
    if (good) return Result::frame;
    ++bad;
    return Result::bad;
}

} // namespace Datalink
