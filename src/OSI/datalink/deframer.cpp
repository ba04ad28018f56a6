/*
 * Assembles frames from single bytes: feed unstuffs into the buffer until a flag arrives, then
 * close judges what was gathered and records the verdict in last. The buffer is not wiped between
 * frames, so length and last alone say which of its bytes count.
 */
#include "OSI/datalink/deframer.h"

namespace Datalink {

Deframer::Result Deframer::feed(std::uint8_t byte) {
    if (byte == flag) {
        const Result result = hunting ? Result::nothing : close();
        // Clears the previous frame's record, so frame() and closed() turn empty.
        if (result == Result::nothing) last = {};
        hunting = false;
        length = 0;
        escaped = line_fault = any = false;
        return result;
    }
    if (hunting) return Result::nothing;
    any = true;
    if (byte == escape && !escaped) {
        escaped = true;
        return Result::nothing;
    }
    if (escaped) {
        // 7D 5E arrives as 0x5E ^ 0x20 = 0x7E, stored as data.
        byte = std::uint8_t(byte ^ escape_xor);
        escaped = false;
    }
    if (length < buffer.size()) buffer[length] = byte; // past that, too long: only counted
    ++length;
    return Result::nothing;
}

void Deframer::line_error() {
    if (hunting) return;
    line_fault = any = true;
}

Deframer::Fault Deframer::fault_of_frame() const {
    if (line_fault) return Fault::line_error;
    if (escaped) return Fault::aborted;
    if (length > max_frame_bytes) return Fault::too_long;
    if (length < min_frame_bytes) return Fault::too_short;
    // The too_long test must precede this: the span may not outrun the buffer.
    if (!check_sequence_ok(std::span(buffer.data(), length))) return Fault::check_sequence;
    return Fault::none;
}

Deframer::Result Deframer::close() {
    if (!any) return Result::nothing; // two flags in a row
    last = {length, fault_of_frame()};
    if (last.fault == Fault::none) return Result::frame;
    ++bad;
    return Result::bad;
}

} // namespace Datalink
