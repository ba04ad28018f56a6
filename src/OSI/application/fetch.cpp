/*
 * Fetches one URL over a TCP connection whose handle the caller passes in. start() writes the
 * whole request at once; repeated calls of poll() then gather the response in `bytes`, find its
 * head and decide when the body is complete. Both finish through end(), which releases the handle,
 * so poll() does nothing more until the next start().
 */
#include "OSI/application/fetch.h"

#include <algorithm>
#include <array>

namespace Web {

void Fetch::start(Tcp::Stack& tcp, Tcp::Stack::Handle h, const Url& url, std::uint64_t tick) {
    // A fetch still running ends: its connection is reset, not left open without a reader.
    if (handle) {
        if (Tcp::Connection* c = tcp.connection(*handle)) c->abort(tick);
        tcp.release(*handle);
    }
    *this = {};
    now = Phase::running;
    handle = h;
    started = tick;
    std::string host = url.host;
    // Port 80 is HTTP's default and is left out: `alice.lan` for it, but `alice.lan:8080` for port
    // 8080.
    if (url.port != 80) host += ':' + std::to_string(url.port);
    const std::string request = "GET " + url.path + " HTTP/1.1\r\nHost: " + host +
                                "\r\nUser-Agent: netsandbox\r\nAccept: */*\r\nConnection: close\r\n\r\n";
    Tcp::Connection* c = tcp.connection(h);
    // A new connection's send buffer takes a request of any URL the parser takes.
    if (!c || c->write(std::span(reinterpret_cast<const std::uint8_t*>(request.data()), request.size()),
                       tick) != request.size())
        end(tcp, Phase::failed, "the request could not be sent", tick);
}

void Fetch::refuse(std::string reason, std::uint64_t tick) {
    *this = {};
    now = Phase::failed;
    why = std::move(reason);
    started = ended = tick;
}

std::string_view Fetch::body() const {
    // 0 stands for a head not yet complete. The view points into `bytes`, so it must not be kept
    // across a poll() or start(). Of 10 bytes after the head with a Content-Length of 8, the first
    // 8 are given.
    if (body_start == 0) return {};
    std::string_view b = std::string_view(bytes).substr(body_start);
    if (parsed.content_length && *parsed.content_length < b.size())
        b = b.substr(0, std::size_t(*parsed.content_length));
    return b;
}

void Fetch::end(Tcp::Stack& tcp, Phase p, std::string reason, std::uint64_t tick) {
    now = p;
    why = std::move(reason);
    ended = tick;
    if (handle) {
        if (Tcp::Connection* c = tcp.connection(*handle)) {
            // A failure resets the connection, a finished fetch closes it in order. `why` already
            // has its own copy of the reason, which poll() may have taken from this connection's
            // error().
            if (p == Phase::failed)
                c->abort(tick);
            else
                c->close(tick);
        }
        tcp.release(*handle);
        handle.reset();
    }
}

void Fetch::poll(Tcp::Stack& tcp, std::uint64_t tick) {
    if (now != Phase::running || !handle) return;
    Tcp::Connection* c = tcp.connection(*handle);
    if (!c) return end(tcp, Phase::failed, "the connection is gone", tick);
    std::array<std::uint8_t, 4096> buffer;
    for (std::size_t n; (n = c->read(buffer, tick)) > 0;) {
        // Tested before the append, so `bytes` never grows past the limit.
        if (bytes.size() + n > max_response_bytes)
            return end(tcp, Phase::failed, "the response is larger than 2 MiB", tick);
        bytes.append(reinterpret_cast<const char*>(buffer.data()), n);
    }
    // The head's views point into `bytes`, which the body moves as it grows: read again.
    if (body_start != 0) parsed = Http::parse_response(std::string_view(bytes).substr(0, body_start));
    if (body_start == 0) {
        if (const std::optional<std::size_t> e = Http::head_end(bytes)) {
            parsed = Http::parse_response(std::string_view(bytes).substr(0, *e));
            if (!parsed.ok) return end(tcp, Phase::failed, "the answer is no HTTP response", tick);
            body_start = *e;
        } else if (bytes.size() > Http::max_head_bytes * 4) {
            return end(tcp, Phase::failed, "the response's head is too long", tick);
        }
    }
    // Tested before the error and the close, so a body that came whole counts as done whatever
    // became of the connection. A Content-Length of 0 is met as soon as the head is read.
    if (body_start != 0 && parsed.content_length && bytes.size() - body_start >= *parsed.content_length)
        return end(tcp, Phase::done, {}, tick);
    if (c->error()[0] != '\0') return end(tcp, Phase::failed, c->error(), tick);
    if (c->at_end() || c->state() == Tcp::State::closed) {
        if (body_start == 0)
            return end(tcp, Phase::failed, "the connection closed before a response came", tick);
        // Without a Content-Length the close itself marks the body's end, which is why the request
        // asks for `Connection: close`; with one, reaching this point means bytes are missing.
        if (parsed.content_length)
            return end(tcp, Phase::failed, "the connection closed before the whole body came", tick);
        return end(tcp, Phase::done, {}, tick);
    }
}

} // namespace Web
