// frames.h: frames, wire bytes and deframed output, as the data-link tests build and read them.
#pragma once

#include "OSI/datalink/crc32.h"
#include "OSI/datalink/deframer.h"
#include "OSI/datalink/frame.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Frames {
using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes frame_of(const Datalink::Address& to, const Datalink::Address& from, const Bytes& payload,
                      std::uint16_t type = Datalink::type_text) {
    Datalink::Frame_buffer buffer{};
    const std::size_t n = Datalink::build_frame(to, from, type, payload, buffer);
    return Bytes(buffer.begin(), buffer.begin() + std::ptrdiff_t(n));
}

inline Bytes wire_of(std::span<const std::uint8_t> frame) {
    Datalink::Wire_buffer buffer{};
    const std::size_t n = Datalink::stuff(frame, buffer);
    return Bytes(buffer.begin(), buffer.begin() + std::ptrdiff_t(n));
}

// `bytes` with their CRC-32 appended, least significant byte first, whatever their length: frames
// of a wrong size that would pass the check.
inline Bytes with_check(Bytes bytes) {
    const std::uint32_t fcs = Datalink::crc32(bytes);
    for (int i = 0; i < 4; ++i) bytes.push_back(std::uint8_t(fcs >> (8 * i)));
    return bytes;
}

// Flag, escaped bytes, flag, for any number of bytes: stuff() takes whole frames only.
inline Bytes between_flags(const Bytes& bytes) {
    Bytes wire{Datalink::flag};
    for (const std::uint8_t b : bytes) {
        if (b == Datalink::flag || b == Datalink::escape) {
            wire.push_back(Datalink::escape);
            wire.push_back(std::uint8_t(b ^ 0x20));
        } else {
            wire.push_back(b);
        }
    }
    wire.push_back(Datalink::flag);
    return wire;
}

struct Deframed {
    std::vector<Bytes> frames;
    int bad_results = 0; // feeds that answered Result::bad
};

inline Deframed deframe(Datalink::Deframer& deframer, const Bytes& wire) {
    Deframed out;
    for (const std::uint8_t b : wire) {
        const Datalink::Deframer::Result r = deframer.feed(b);
        if (r == Datalink::Deframer::Result::frame)
            out.frames.emplace_back(deframer.frame().begin(), deframer.frame().end());
        if (r == Datalink::Deframer::Result::bad) ++out.bad_results;
    }
    return out;
}
} // namespace Frames
