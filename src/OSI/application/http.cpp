// http.cpp: HTTP/1.1 messages.
//
// Index of this file:
// [SECTION] Lines and fields
// [SECTION] Requests
// [SECTION] Responses

#include "OSI/application/http.h"

#include <charconv>
#include <cstdio>

namespace Http {
namespace {

//-----------------------------------------------------------------------------
// [SECTION] Lines and fields
//-----------------------------------------------------------------------------

// Takes the next line off `rest`, without its CRLF or LF.
std::string_view next_line(std::string_view& rest) {
    // Without an LF, lf is npos and substr takes all of `rest`, so an unended last line is still
    // given out. `rest` then becomes empty, which ends the callers' loops.
    const std::size_t lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    rest = lf == std::string_view::npos ? std::string_view{} : rest.substr(lf + 1);
    // One CR at most goes; any other stays in the line as data.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Folds the ASCII letters only, so the result does not depend on the locale.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// RFC 9110, section 5.6.2: a token's characters.
bool is_token(std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum && std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) return false;
    }
    return true;
}

// Both views point into the line they were read from; a line that is no field gives ok = false and
// empty views.
struct Field {
    std::string_view name, value;
    bool ok = false;
};
// RFC 9112, section 5.1: no white space between the name and its colon.
Field field_of(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return {};
    const std::string_view name = line.substr(0, colon);
    // Since a space is no token character, this refuses "Host : a", an empty name, and a line that
    // begins with white space to continue the one before.
    if (!is_token(name)) return {};
    return {name, trimmed(line.substr(colon + 1)), true};
}

std::optional<std::uint64_t> number(std::string_view s) {
    std::uint64_t n = 0;
    // At most 15 digits, leading zeros counted, so the value always fits in 64 bits.
    if (s.empty() || s.size() > 15) return std::nullopt;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), n);
    // from_chars stops at the first character that is no digit: "12a" parses as 12 with `end` at
    // the 'a', and is refused here.
    if (error != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return n;
}

// Whether a comma-separated Connection value holds `option`.
bool has_option(std::string_view value, std::string_view option) {
    // Takes one option off the front per turn: "keep-alive, Close" gives "keep-alive", then
    // "Close" once trimmed, which matches "close".
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        if (equal_ignoring_case(trimmed(value.substr(0, comma)), option)) return true;
        value = comma == std::string_view::npos ? std::string_view{} : value.substr(comma + 1);
    }
    return false;
}

} // namespace

std::optional<std::size_t> head_end(std::string_view bytes) {
    // Empty lines before the request line are not its end (RFC 9112, section 2.2).
    std::size_t start = 0;
    while (start < bytes.size() && (bytes[start] == '\r' || bytes[start] == '\n')) ++start;
    // Tries each LF as the end of the last field line: an LF or CRLF straight after it is the
    // empty line. In "GET / HTTP/1.1\r\n\r\n" the first LF is at 15, CR and LF follow at 16 and
    // 17, and the result is 18, the offset of the first body byte.
    for (std::size_t i = bytes.find('\n', start); i != std::string_view::npos; i = bytes.find('\n', i + 1)) {
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n') return i + 2;
        if (i + 2 < bytes.size() && bytes[i + 1] == '\r' && bytes[i + 2] == '\n') return i + 3;
    }
    return std::nullopt;
}

//-----------------------------------------------------------------------------
// [SECTION] Requests
//-----------------------------------------------------------------------------

Parsed parse_request(std::string_view head) {
    std::string_view rest = head;
    std::string_view line;
    while (!rest.empty() && (line = next_line(rest)).empty()) {
    }
    // request-line = method SP request-target SP HTTP-version (RFC 9112, section 3)
    const std::size_t sp1 = line.find(' ');
    // The test keeps npos + 1 from wrapping to 0, which would search the line from its start
    // again.
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    // A third space is refused too, so the line has exactly three parts.
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) return {};
    const std::string_view method = line.substr(0, sp1), version = line.substr(sp2 + 1);
    std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    // The size is tested before version[7] is read.
    if (!is_token(method) || version.size() != 8 || !version.starts_with("HTTP/1.") || version[7] < '0' ||
        version[7] > '9')
        return {};
    // The verdict is ok from here on; each later failure returns a fresh {} instead, so a bad
    // request carries none of the fields read so far.
    Parsed p{Verdict::ok, {}};
    Request& r = p.request;
    r.method = method == "GET" ? Method::get : method == "HEAD" ? Method::head : Method::other;
    // The absolute form, which a proxy is sent, names the same resource (section 3.2.2).
    if (target.size() > 7 && equal_ignoring_case(target.substr(0, 7), "http://")) {
        const std::size_t slash = target.find('/', 7);
        target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
    }
    if (target.empty() || target.front() != '/') return {};
    // With neither '?' nor '#', npos keeps the whole target; "/index.html?x=1" is cut to
    // "/index.html".
    r.path = target.substr(0, target.find_first_of("?#"));
    const bool http_1_0 = version == "HTTP/1.0";
    // The version sets the default: 1.0 closes unless keep-alive is asked for, 1.1 stays open
    // unless close is.
    r.close = http_1_0;
    // Counted rather than flagged, so that a second Host is noticed as well as a missing one.
    int hosts = 0;
    while (!rest.empty()) {
        line = next_line(rest);
        if (line.empty()) break;
        const Field f = field_of(line);
        if (!f.ok) return {};
        if (equal_ignoring_case(f.name, "Host")) ++hosts;
        // body_length is the one measure of a body the caller gets, and a transfer coding would
        // delimit the body in another way.
        if (equal_ignoring_case(f.name, "Transfer-Encoding")) return {};
        if (equal_ignoring_case(f.name, "Content-Length")) {
            const std::optional<std::uint64_t> n = number(f.value);
            if (!n) return {};
            r.body_length = *n;
        }
        if (equal_ignoring_case(f.name, "Connection")) {
            if (has_option(f.value, "close")) r.close = true;
            if (http_1_0 && has_option(f.value, "keep-alive")) r.close = false;
        }
    }
    if (!http_1_0 && hosts != 1) return {};
    return p;
}

//-----------------------------------------------------------------------------
// [SECTION] Responses
//-----------------------------------------------------------------------------

const char* content_type(std::string_view path) {
    return path.ends_with(".html") || path.ends_with(".htm") ? "text/html" : "text/plain";
}

const char* reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    default:
        // The status line then keeps its space after the code, as the grammar wants, with an empty
        // phrase behind it.
        return "";
    }
}

std::string response_head(int status, const char* type, std::size_t length, bool close) {
    char head[256];
    // The last CRLF of the format is the empty line that ends the head, with or without the
    // Connection line before it.
    const int n = std::snprintf(head, sizeof head,
                                "HTTP/1.1 %d %s\r\nServer: netsandbox\r\nContent-Type: %s\r\n"
                                "Content-Length: %zu\r\n%s\r\n",
                                status, reason(status), type, length, close ? "Connection: close\r\n" : "");
    return std::string(head, std::size_t(n));
}

// The views returned point into `head`, which must outlive them. ok is set last, so an early
// return leaves it false, though status_line already holds what came.
Response_head parse_response(std::string_view head) {
    Response_head h;
    std::string_view rest = head;
    h.status_line = next_line(rest);
    // The parts sit at fixed places: in "HTTP/1.1 200 OK" the version is 0 to 7, the code 9 to 11,
    // with spaces at 8 and 12. A line of just 12 characters ends after the code and is accepted.
    const std::string_view s = h.status_line;
    // status-line = HTTP-version SP status-code SP [ reason-phrase ] (RFC 9112, section 4)
    if (s.size() < 12 || !s.starts_with("HTTP/1.") || s[8] != ' ' || (s.size() > 12 && s[12] != ' '))
        return h;
    const std::optional<std::uint64_t> code = number(s.substr(9, 3));
    // Three digits can still be too low: "099" is refused.
    if (!code || *code < 100) return h;
    h.status = int(*code);
    h.fields = rest;
    while (!rest.empty()) {
        const std::string_view line = next_line(rest);
        if (line.empty()) break;
        const Field f = field_of(line);
        // A line that is no field is passed over here, while parse_request refuses the whole head
        // for one.
        if (f.ok && equal_ignoring_case(f.name, "Content-Length")) h.content_length = number(f.value);
    }
    h.ok = true;
    return h;
}

} // namespace Http
