// fetch.h: one HTTP GET over a host's TCP, as `curl` makes it: the request with Host and
// "Connection: close", then the response read whole, up to max_response_bytes.
//
// Done when the body's Content-Length came, or the server closed a response without one; failed
// when the connection failed ("connection refused", "connection timed out", ...), closed before a
// whole response, or what came is no HTTP response. The caller opens the connection (it knows the
// route) and hands it over; the fetch acts when poll() is called, after each segment that arrives
// for the host and on its timers.
#pragma once

#include "OSI/application/http.h"
#include "OSI/application/url.h"
#include "OSI/transport/tcp.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Web {
class Fetch {
public:
    static constexpr std::size_t max_response_bytes = 2 * 1024 * 1024;
    enum class Phase : std::uint8_t { idle, running, done, failed };

    // Begins on `h`, a connection of `tcp` just opened to the URL's host and port.
    void start(Tcp::Stack& tcp, Tcp::Stack::Handle h, const Url& url, std::uint64_t tick);
    // A fetch that could not begin: failed at once, with `why`.
    void refuse(std::string why, std::uint64_t tick);
    void poll(Tcp::Stack& tcp, std::uint64_t tick);

    Phase phase() const { return now; }
    bool running() const { return now == Phase::running; }
    const std::string& error() const { return why; }
    const std::string& response() const { return bytes; }      // everything that came, head and body
    const Http::Response_head& head() const { return parsed; } // ok once a whole head came
    std::string_view body() const;
    // Ticks from the start to the end, or to `tick` while it runs.
    std::uint64_t ticks(std::uint64_t tick) const { return (now == Phase::running ? tick : ended) - started; }
    std::optional<Tcp::Stack::Handle> connection() const { return handle; } // until released

private:
    void end(Tcp::Stack& tcp, Phase p, std::string reason, std::uint64_t tick);

    Phase now = Phase::idle;
    std::optional<Tcp::Stack::Handle> handle;
    std::string bytes, why;
    std::size_t body_start = 0; // 0 until the head came
    Http::Response_head parsed;
    std::uint64_t started = 0, ended = 0;
};
} // namespace Web
