// sequence.h: TCP sequence numbers, compared modulo 2^32 (RFC 9293, section 3.4).
//
// A sequence number is 32 bits that wrap; of two numbers less than 2^31 apart, the one reached by
// adding a positive distance to the other is the later. Every comparison of sequence numbers in
// this stack goes through these functions, never through < on the raw values.
#pragma once

#include <cstdint>

namespace Tcp {
using Seq = std::uint32_t;

constexpr std::int32_t distance(Seq from, Seq to) {
    return std::int32_t(to - from); // two's complement: the wrap is the arithmetic's
}
constexpr bool before(Seq a, Seq b) {
    return distance(b, a) < 0;
}
constexpr bool at_or_before(Seq a, Seq b) {
    return distance(b, a) <= 0;
}
constexpr bool after(Seq a, Seq b) {
    return before(b, a);
}
constexpr bool at_or_after(Seq a, Seq b) {
    return at_or_before(b, a);
}
// first <= s < first + length, the window's test.
constexpr bool in_window(Seq s, Seq first, std::uint32_t length) {
    return std::uint32_t(s - first) < length;
}
constexpr Seq later(Seq a, Seq b) {
    return before(a, b) ? b : a;
}
} // namespace Tcp
