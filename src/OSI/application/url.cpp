/*
 * Splits a typed URL into host, port and path by cutting pieces off a view: blanks, then the
 * scheme, the path, and the port. The first problem sets `error` and returns, so callers must look
 * at it before using the rest.
 */
#include "OSI/application/url.h"

#include <charconv>

namespace Web {

Url parse_url(std::string_view text) {
    Url u;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    const std::size_t scheme = text.find("://");
    if (scheme != std::string_view::npos) {
        const std::string_view name = text.substr(0, scheme);
        if (name != "http" && name != "HTTP" && name != "Http") {
            u.error = "only http:// URLs can be fetched";
            return u;
        }
        text.remove_prefix(scheme + 3);
    }
    const std::size_t slash = text.find('/');
    std::string_view authority = text.substr(0, slash);
    if (slash != std::string_view::npos) u.path = std::string(text.substr(slash));
    if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        unsigned n = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), n);
        // The test of `end` refuses "80x", and the range makes the cast to 16 bits below lossless.
        if (port.empty() || error != std::errc{} || end != port.data() + port.size() || n < 1 || n > 0xFFFF) {
            u.error = "the port is a number from 1 to 65535";
            return u;
        }
        u.port = std::uint16_t(n);
        authority = authority.substr(0, colon);
    }
    if (authority.empty() || authority.size() > 253) {
        u.error = "the URL names no host";
        return u;
    }
    for (const char c : authority) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        c == '-' || c == '.';
        if (!ok) {
            u.error = "the host is an address or a name of letters, digits, '-' and '.'";
            return u;
        }
    }
    for (const char c : u.path)
        if (c <= ' ' || c == 0x7F) {
            u.error = "the path has a space or a control character";
            return u;
        }
    // Set last, so a URL refused above leaves u.host untouched.
    u.host = std::string(authority);
    return u;
}

} // namespace Web
