/*
 * Lays out, checks and stuffs frames in fixed buffers. build_frame writes header and payload and
 * appends their CRC; check_sequence_ok recomputes it over the same bytes, and stuff wraps a
 * finished frame in flags for the line. Frame_view reads fields at fixed offsets; its payload
 * points into the frame, so those bytes must outlive it.
 */
#include "OSI/datalink/frame.h"

#include "OSI/datalink/crc32.h"

#include <algorithm>
#include <cassert>

namespace Datalink {

//-----------------------------------------------------------------------------
// [SECTION] Reading a frame
//-----------------------------------------------------------------------------

Frame_view::Frame_view(std::span<const std::uint8_t> frame) : all(frame) {
    assert(frame.size() >= min_frame_bytes && frame.size() <= max_frame_bytes && "Not a whole frame");
}

Address Frame_view::destination() const {
    Address a;
    std::copy_n(all.begin(), a.size(), a.begin());
    return a;
}

Address Frame_view::source() const {
    Address a;
    std::copy_n(all.begin() + 6, a.size(), a.begin());
    return a;
}

std::uint16_t Frame_view::type() const {
    return std::uint16_t(all[12] << 8 | all[13]);
}

std::span<const std::uint8_t> Frame_view::payload() const {
    // What 14 header and 4 check bytes leave: a 60-byte frame carries 60 - 18 = 42. Below
    // min_frame_bytes the unsigned subtraction would wrap, hence the constructor's precondition.
    return all.subspan(header_bytes, all.size() - min_frame_bytes);
}

//-----------------------------------------------------------------------------
// [SECTION] Building a frame
//-----------------------------------------------------------------------------

std::size_t build_frame(const Address& destination, const Address& source, std::uint16_t type,
                        std::span<const std::uint8_t> payload, Frame_buffer& out) {
    // At the limit, 14 + 1500 + 4 bytes fill the buffer exactly.
    assert(payload.size() <= max_payload && "The payload does not fit a frame");
    auto at = std::copy(destination.begin(), destination.end(), out.begin());
    at = std::copy(source.begin(), source.end(), at);
    *at++ = std::uint8_t(type >> 8);
    *at++ = std::uint8_t(type);
    at = std::copy(payload.begin(), payload.end(), at);
    const auto covered = std::size_t(at - out.begin());
    const std::uint32_t fcs = crc32(std::span(out.data(), covered));
    // Low byte first: 0xCBF43926 is stored as 26 39 F4 CB. check_sequence_ok compares in this same
    // order, so the two loops must change together.
    for (std::size_t i = 0; i < check_bytes; ++i) *at++ = std::uint8_t(fcs >> (8 * i));
    return covered + check_bytes;
}

bool check_sequence_ok(std::span<const std::uint8_t> frame) {
    // A shorter span would wrap the subtraction below.
    if (frame.size() < check_bytes) return false;
    const std::size_t covered = frame.size() - check_bytes;
    const std::uint32_t fcs = crc32(frame.first(covered));
    for (std::size_t i = 0; i < check_bytes; ++i)
        if (frame[covered + i] != std::uint8_t(fcs >> (8 * i))) return false;
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Byte stuffing
//-----------------------------------------------------------------------------

std::size_t stuff(std::span<const std::uint8_t> frame, Wire_buffer& out) {
    assert(frame.size() <= max_frame_bytes && "Not a frame");
    std::size_t n = 0;
    out[n++] = flag;
    for (const std::uint8_t b : frame) {
        // 0x7E becomes 7D 5E and 0x7D becomes 7D 5D, so a flag value never appears between the two
        // flags.
        if (b == flag || b == escape) {
            out[n++] = escape;
            out[n++] = std::uint8_t(b ^ escape_xor);
        } else {
            out[n++] = b;
        }
    }
    out[n++] = flag;
    return n;
}

} // namespace Datalink
