// http.h: HTTP/1.1 messages (RFC 9112) as a small server and client read and write them.
//
// Requests: a request line (method, target, version) and header fields up to an empty line, at
// most max_head_bytes in all. Lines end in CRLF, or LF alone (RFC 9112, section 2.2: a recipient
// MAY take a bare LF as the end of a line); empty lines before the request line are skipped.
// Bad, answered with 400: no request line of three parts, a version that is not HTTP/1.x, a
// target neither "/..." nor "http://host/...", a field line without a colon or with white space
// before it, an HTTP/1.1 request without exactly one Host field (section 3.2), a Content-Length
// that is not a number, a Transfer-Encoding (a request's body this server has no use for).
// Responses: a status line, Content-Type, Content-Length and Connection when it closes; no Date,
// as an origin server without a clock must not send one (RFC 9110, section 6.6.1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Http {
constexpr std::size_t max_head_bytes = 4096;

// Where the head ends in `bytes` (the offset after its empty line); none while incomplete.
std::optional<std::size_t> head_end(std::string_view bytes);

enum class Method : std::uint8_t { get, head, other };
struct Request {
    Method method = Method::other;
    std::string_view path;         // the target's path, its query cut off: "/index.html"
    bool close = false;            // the connection closes after the response
    std::uint64_t body_length = 0; // Content-Length: bytes after the head that belong to it
};
enum class Verdict : std::uint8_t { ok, bad };
struct Parsed {
    Verdict verdict = Verdict::bad;
    Request request;
};
// `head` is a whole head, up to and with its empty line; the request's views point into it.
Parsed parse_request(std::string_view head);

// "text/html" for a path ending in ".html" or ".htm", "text/plain" otherwise.
const char* content_type(std::string_view path);
const char* reason(int status); // "OK", "Not Found", ...

// The status line and header fields of a response with a body of `length` bytes.
std::string response_head(int status, const char* type, std::size_t length, bool close);

// A response's head as a client reads it.
struct Response_head {
    int status = 0;
    std::string_view status_line;                // "HTTP/1.1 200 OK"
    std::string_view fields;                     // the field lines after it, with their line ends
    std::optional<std::uint64_t> content_length; // none: the body runs to the connection's end
    bool ok = false;                             // a status line of HTTP/1.x and three digits
};
Response_head parse_response(std::string_view head);
} // namespace Http
