// web_server.h: a host's web server: a table of pages, path -> text, served as HTTP/1.1 over the
// host's TCP (http.h).
//
// GET and HEAD; 404 for a path not in the table, 400 for a request that cannot be parsed (then
// the connection closes), 501 for another method. Connections stay open for the next request
// unless the request says "Connection: close" (or is HTTP/1.0); requests sent back to back are
// answered in order. At most max_clients connections at once: a connection beyond them closes
// the oldest idle one, or is refused with RST when none is idle.
//
// Memory: a client's request head is read into a buffer of its own of Http::max_head_bytes, made
// with the client; a page's text is shared with the responses sending it, so a page changed
// while it is being sent goes out whole as it was. Nothing grows with what a peer sends.
//
// The server acts when poll() is called: after each segment that arrives for the host, and on its
// timers.
#pragma once

#include "OSI/application/http.h"
#include "OSI/transport/tcp.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Web {
class Server {
public:
    static constexpr std::uint16_t default_port = 80;
    static constexpr std::size_t max_clients = 16;
    static constexpr std::size_t max_pages = 64;
    static constexpr std::size_t max_path_bytes = 255;
    static constexpr std::size_t max_page_bytes = 1024 * 1024;
    static constexpr const char* first_page = "It works";

    struct Counters {
        std::uint64_t requests = 0, ok = 0, not_found = 0, bad = 0, not_implemented = 0, refused = 0;
        std::uint64_t bytes_sent = 0;
    };
    struct Page {
        std::string path;
        std::shared_ptr<const std::string> text;
    };

    Server(); // stopped, on port 80, with "/" answering "It works"

    // Listens on `port` of `tcp` from now on; a running server moves there.
    void start(Tcp::Stack& tcp, std::uint16_t port, std::uint64_t tick);
    // Stops listening; its connections close once what they were sending went.
    void stop(Tcp::Stack& tcp, std::uint64_t tick);
    bool running() const { return on; }
    std::uint16_t port() const { return listening_on; }

    // Sets the page at `path` (starting with '/', up to max_path_bytes, no space) to `text` (up to
    // max_page_bytes); an empty string when it was taken, otherwise why not.
    std::string set_page(std::string_view path, std::string_view text);
    void remove_page(std::string_view path);
    const std::vector<Page>& pages() const { return table; } // in the order first set
    const Page* page(std::string_view path) const;

    void poll(Tcp::Stack& tcp, std::uint64_t tick);
    bool busy() const; // a client is connected
    const Counters& counters() const { return counts; }

private:
    struct Client {
        Tcp::Stack::Handle handle = 0;
        bool used = false;
        std::unique_ptr<std::array<char, Http::max_head_bytes>> head;
        std::size_t head_bytes = 0;
        std::uint64_t body_to_skip = 0; // a request's body, read and dropped
        // The response being sent: its head, then `body` from `sent_body`.
        std::string response_head;
        std::size_t sent_head = 0;
        std::shared_ptr<const std::string> body;
        std::size_t sent_body = 0;
        bool writing = false, close_after = false;
        std::uint64_t served = 0; // requests answered on this connection
    };
    void accept(Tcp::Stack& tcp, std::uint64_t tick);
    void serve(Tcp::Stack& tcp, Client& c, std::uint64_t tick);
    bool read_request(Tcp::Connection& conn, Client& c, std::uint64_t tick);
    std::uint64_t respond(Client& c, std::string_view head); // the request body's length, to skip
    bool write_response(Tcp::Connection& conn, Client& c, std::uint64_t tick);
    void finish(Tcp::Stack& tcp, Client& c, std::uint64_t tick);

    bool on = false;
    std::uint16_t listening_on = default_port;
    std::vector<Page> table;
    std::array<Client, max_clients> clients;
    Counters counts;
};
} // namespace Web
