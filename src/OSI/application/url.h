// url.h: the http URLs a fetch takes: [http://]host[:port][/path], as curl takes them.
//
// The host is an IPv4 address or a name (letters, digits, hyphens and dots, as RFC 1123 allows a
// host name); which of them it is, the caller decides when it resolves it. The port is 80 unless
// given, the path "/" unless given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Web {
struct Url {
    std::string host;
    std::uint16_t port = 80;
    std::string path = "/";
    std::string error; // why the text is no URL here; empty when it is one
};
Url parse_url(std::string_view text);
} // namespace Web
