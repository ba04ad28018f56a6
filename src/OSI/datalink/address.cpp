/*
 * Converts port addresses to text and back. Parsing trims blanks, then insists on the exact length
 * before indexing, so every fixed position read afterwards lies inside the text.
 */
#include "OSI/datalink/address.h"

#include <cstdio>

namespace Datalink {

Address_text to_text(const Address& a) {
    Address_text text{};
    std::snprintf(text.data(), text.size(), "%02x:%02x:%02x:%02x:%02x:%02x", a[0], a[1], a[2], a[3], a[4],
                  a[5]);
    return text;
}

namespace {
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}
} // namespace

std::optional<Address> parse_address(std::string_view text) {
    text = trimmed(text);
    constexpr std::size_t length = 17; // six octets of two digits, five separators
    if (text.size() != length) return std::nullopt;
    const char separator = text[2];
    if (separator != ':' && separator != '-') return std::nullopt;
    Address a{};
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Octet i starts at 3 * i with its separator just before: i = 5 reads digits 15 and 16 and
        // compares position 14 with position 2.
        const std::size_t at = i * 3;
        if (i > 0 && text[at - 1] != separator) return std::nullopt;
        const int high = hex_digit(text[at]), low = hex_digit(text[at + 1]);
        // A non-digit comes back as -1, since 0 is a valid digit; "5a" gives 5 * 16 + 10 = 90.
        if (high < 0 || low < 0) return std::nullopt;
        a[i] = std::uint8_t(high * 16 + low);
    }
    return a;
}

} // namespace Datalink
