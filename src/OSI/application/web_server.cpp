// web_server.cpp: a host's web server.
//
// Index of this file:
// [SECTION] Pages
// [SECTION] Connections
// [SECTION] Requests and responses

#include "OSI/application/web_server.h"

#include <algorithm>
#include <cstring>

namespace Web {
namespace {
// Passes of one client's loop in a poll: requests sent back to back are answered a few at a time.
constexpr int passes_per_poll = 8;

std::shared_ptr<const std::string> text_of(std::string_view s) {
    return std::make_shared<const std::string>(s);
}
} // namespace

Server::Server() {
    table.push_back({"/", text_of(first_page)});
}

//-----------------------------------------------------------------------------
// [SECTION] Pages
//-----------------------------------------------------------------------------

std::string Server::set_page(std::string_view path, std::string_view text) {
    if (path.empty() || path.front() != '/') return "A path starts with '/'";
    if (path.size() > max_path_bytes) return "A path has at most 255 bytes";
    if (std::any_of(path.begin(), path.end(),
                    [](char c) { return c <= ' ' || c == 0x7F || c == '?' || c == '#'; }))
        return "A path has no space, control character, '?' or '#'";
    if (text.size() > max_page_bytes) return "A page has at most 1 MiB";
    for (Page& p : table)
        if (p.path == path) {
            p.text = text_of(text);
            return {};
        }
    if (table.size() >= max_pages) return "The server holds at most 64 pages";
    table.push_back({std::string(path), text_of(text)});
    return {};
}

void Server::remove_page(std::string_view path) {
    table.erase(std::remove_if(table.begin(), table.end(), [&](const Page& p) { return p.path == path; }),
                table.end());
}

const Server::Page* Server::page(std::string_view path) const {
    for (const Page& p : table)
        if (p.path == path) return &p;
    return nullptr;
}

//-----------------------------------------------------------------------------
// [SECTION] Connections
//-----------------------------------------------------------------------------

void Server::start(Tcp::Stack& tcp, std::uint16_t port, std::uint64_t tick) {
    if (on && port == listening_on) return;
    if (on) stop(tcp, tick);
    listening_on = port;
    on = true;
    tcp.listen(port);
}

void Server::stop(Tcp::Stack& tcp, std::uint64_t tick) {
    if (!on) return;
    accept(tcp, tick); // those that came before it stopped close as the others do
    for (Client& c : clients)
        if (c.used) finish(tcp, c, tick);
    tcp.stop_listening(listening_on);
    on = false;
}

bool Server::busy() const {
    return std::any_of(clients.begin(), clients.end(), [](const Client& c) { return c.used; });
}

void Server::poll(Tcp::Stack& tcp, std::uint64_t tick) {
    if (!on && !busy()) return;
    if (on) accept(tcp, tick);
    for (Client& c : clients)
        if (c.used) serve(tcp, c, tick);
}

void Server::accept(Tcp::Stack& tcp, std::uint64_t tick) {
    for (std::optional<Tcp::Stack::Handle> h = tcp.accept(listening_on); h; h = tcp.accept(listening_on)) {
        auto free = std::find_if(clients.begin(), clients.end(), [](const Client& c) { return !c.used; });
        if (free == clients.end()) {
            // The oldest idle one: waiting for a request it has no byte of yet.
            free = std::find_if(clients.begin(), clients.end(), [](const Client& c) {
                return !c.writing && c.head_bytes == 0 && c.served > 0;
            });
            if (free != clients.end()) finish(tcp, *free, tick);
        }
        if (free == clients.end()) {
            if (Tcp::Connection* conn = tcp.connection(*h)) conn->abort(tick);
            tcp.release(*h);
            ++counts.refused;
            continue;
        }
        std::unique_ptr<std::array<char, Http::max_head_bytes>> head = std::move(free->head);
        *free = {};
        free->head = head ? std::move(head) : std::make_unique<std::array<char, Http::max_head_bytes>>();
        free->handle = *h;
        free->used = true;
    }
}

void Server::finish(Tcp::Stack& tcp, Client& c, std::uint64_t tick) {
    if (Tcp::Connection* conn = tcp.connection(c.handle)) conn->close(tick);
    tcp.release(c.handle);
    c.used = false;
    c.body.reset();
}

void Server::serve(Tcp::Stack& tcp, Client& c, std::uint64_t tick) {
    Tcp::Connection* conn = tcp.connection(c.handle);
    if (!conn || conn->state() == Tcp::State::closed) {
        tcp.release(c.handle);
        c.used = false;
        c.body.reset();
        return;
    }
    for (int pass = 0; pass < passes_per_poll; ++pass) {
        if (c.writing) {
            if (!write_response(*conn, c, tick)) return; // the send buffer is full: on the next ACK
            c.writing = false;
            c.body.reset();
            ++c.served;
            if (c.close_after) {
                finish(tcp, c, tick);
                return;
            }
        }
        if (!read_request(*conn, c, tick)) break;
    }
    // The peer closed its side: no request can come whole now, part of one or none.
    if (!c.writing && conn->at_end()) finish(tcp, c, tick);
}

//-----------------------------------------------------------------------------
// [SECTION] Requests and responses
//-----------------------------------------------------------------------------

// Reads what fits the head buffer; once a whole head is there, answers it. False while none is.
bool Server::read_request(Tcp::Connection& conn, Client& c, std::uint64_t tick) {
    std::array<char, Http::max_head_bytes>& buffer = *c.head;
    for (;;) {
        if (c.body_to_skip > 0 && c.head_bytes > 0) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(c.body_to_skip, c.head_bytes));
            std::memmove(buffer.data(), buffer.data() + n, c.head_bytes - n);
            c.head_bytes -= n;
            c.body_to_skip -= n;
        }
        const std::size_t room = buffer.size() - c.head_bytes;
        if (room == 0) break;
        const std::size_t n =
            conn.read(std::span(reinterpret_cast<std::uint8_t*>(buffer.data()) + c.head_bytes, room), tick);
        if (n == 0) break;
        c.head_bytes += n;
    }
    if (c.body_to_skip > 0) return false;
    const std::string_view bytes(buffer.data(), c.head_bytes);
    const std::optional<std::size_t> end = Http::head_end(bytes);
    if (!end) {
        if (c.head_bytes < buffer.size()) return false;
        respond(c, {}); // a head longer than the buffer: bad
        c.head_bytes = 0;
        return true;
    }
    c.body_to_skip = respond(c, bytes.substr(0, *end));
    std::memmove(buffer.data(), buffer.data() + *end, c.head_bytes - *end);
    c.head_bytes -= *end;
    return true;
}

std::uint64_t Server::respond(Client& c, std::string_view head) {
    ++counts.requests;
    const Http::Parsed p = head.empty() ? Http::Parsed{} : Http::parse_request(head);
    int status = 200;
    const Page* found = nullptr;
    if (p.verdict == Http::Verdict::bad) {
        status = 400;
        ++counts.bad;
    } else if (p.request.method == Http::Method::other) {
        status = 501;
        ++counts.not_implemented;
    } else if ((found = page(p.request.path)) == nullptr) {
        status = 404;
        ++counts.not_found;
    } else {
        ++counts.ok;
    }
    // After a bad request, nothing that follows can be trusted to start a request.
    c.close_after = status == 400 || p.request.close;
    if (found) {
        c.body = found->text;
    } else {
        static const std::string not_found = "Not Found\n", bad = "Bad Request\n",
                                 other = "Not Implemented\n";
        const std::string& text = status == 404 ? not_found : status == 400 ? bad : other;
        c.body = std::shared_ptr<const std::string>(std::shared_ptr<void>(), &text);
    }
    const char* type = found ? Http::content_type(p.request.path) : "text/plain";
    c.response_head = Http::response_head(status, type, c.body->size(), c.close_after);
    if (p.verdict == Http::Verdict::ok && p.request.method == Http::Method::head) c.body.reset();
    c.sent_head = c.sent_body = 0;
    c.writing = true;
    return p.verdict == Http::Verdict::ok ? p.request.body_length : 0;
}

// True once the whole response is in the connection's send buffer.
bool Server::write_response(Tcp::Connection& conn, Client& c, std::uint64_t tick) {
    const auto bytes = [](std::string_view s) {
        return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    if (c.sent_head < c.response_head.size()) {
        const std::size_t n = conn.write(bytes(c.response_head).subspan(c.sent_head), tick);
        c.sent_head += n;
        counts.bytes_sent += n;
        if (c.sent_head < c.response_head.size()) return false;
    }
    if (c.body && c.sent_body < c.body->size()) {
        const std::size_t n = conn.write(bytes(*c.body).subspan(c.sent_body), tick);
        c.sent_body += n;
        counts.bytes_sent += n;
        if (c.sent_body < c.body->size()) return false;
    }
    return true;
}

} // namespace Web
