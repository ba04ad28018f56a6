// The web server and a fetch over two TCP stacks on a held wire: what clients sending requests by
// hand get back, byte for byte; bad requests counted and answered with 400; several clients at
// once; a fetch of a page, and of one too big for a send buffer.
#include "OSI/application/fetch.h"
#include "OSI/application/web_server.h"

#include "../transport/wire.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using namespace Wire;

// Clients live on stack a and the server on stack b, port 80. A test opens connections with
// client(), writes raw requests with send(), lets time pass with serve() and collects the answers
// with received().
struct Served : Pair {
    Web::Server server;

    void SetUp() override { server.start(b, 80, tick); }
    // Both ways for `ticks`, the server polled each tick.
    void serve(std::uint64_t ticks) {
        // The server is driven by poll() as well as by the wire: a tick of run() alone would
        // deliver a request but not have it answered.
        for (std::uint64_t i = 0; i < ticks; ++i) {
            run(1);
            server.poll(b, tick);
        }
    }
    Stack::Handle client() {
        // This only begins the handshake, so the tests call serve() before they write. The check
        // is an EXPECT because an ASSERT cannot stand in a function that returns a value.
        const auto h = a.connect(a_ip, {b_ip, 80}, tick);
        EXPECT_TRUE(h);
        return h.value_or(0);
    }
    void send(Stack::Handle h, std::string_view text) {
        // The whole text has to fit into the connection's send buffer at once, since a partial
        // write is not continued.
        ASSERT_EQ(a.connection(h)->write(
                      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), tick),
                  text.size());
    }
    std::string received(Stack::Handle h) {
        std::string got;
        std::array<std::uint8_t, 4096> buffer;
        // Reads until nothing is left, so the result is what has arrived so far and not
        // necessarily a whole answer. Each byte is handed out once.
        for (std::size_t n; (n = a.connection(h)->read(buffer, tick)) > 0;)
            got.append(reinterpret_cast<const char*>(buffer.data()), n);
        return got;
    }
};

std::string response(int status, const char* type, std::string_view body, bool close,
                     bool head_only = false) {
    // For a HEAD request the head still states the full body's length, and only the body is left
    // out.
    return Http::response_head(status, type, body.size(), close) + (head_only ? "" : std::string(body));
}

TEST_F(Served, EachRequestGetsItsAnswerByteForByte) {
    // set_page() answers with an empty string when it took the page. Setting /index.html leaves
    // the built-in page at / as it was, which the first case checks.
    ASSERT_EQ(server.set_page("/index.html", "<p>Hi</p>"), "");
    const struct {
        const char* request;
        std::string answer;
    } cases[] = {
        {"GET / HTTP/1.1\r\nHost: b\r\n\r\n", response(200, "text/plain", "It works", false)},
        {"GET /index.html HTTP/1.1\r\nHost: b\r\n\r\n", response(200, "text/html", "<p>Hi</p>", false)},
        {"HEAD /index.html HTTP/1.1\r\nHost: b\r\n\r\n",
         response(200, "text/html", "<p>Hi</p>", false, true)},
        {"GET /nothing HTTP/1.1\r\nHost: b\r\n\r\n", response(404, "text/plain", "Not Found\n", false)},
        {"DELETE / HTTP/1.1\r\nHost: b\r\n\r\n", response(501, "text/plain", "Not Implemented\n", false)},
        {"GET / HTTP/1.1\r\nHost: b\r\nConnection: close\r\n\r\n",
         response(200, "text/plain", "It works", true)},
        {"GET / HTTP/1.0\r\n\r\n", response(200, "text/plain", "It works", true)},
        {"hello\r\n\r\n", response(400, "text/plain", "Bad Request\n", true)},
    };
    for (const auto& c : cases) {
        const Stack::Handle h = client();
        serve(20);
        send(h, c.request);
        serve(40);
        EXPECT_EQ(received(h), c.answer) << c.request;
        // The expected answer decides this: where its head says Connection: close, the client must
        // also see the end of the stream. That covers the explicit request, HTTP/1.0 without any
        // header, and the bad request.
        const bool closes = c.answer.find("Connection: close") != std::string::npos;
        EXPECT_EQ(a.connection(h)->at_end(), closes) << c.request << ": the server closes after it, or not";
        a.connection(h)->close(tick);
        // The handle is not used after its release. The ticks that follow let the server see the
        // close and end its side before the next client.
        a.release(h);
        serve(20);
    }
    const Web::Server::Counters& n = server.counters();
    // The bad request counts as a request too: 5 answered with 200, then one each of 404, 501 and
    // 400 make 8.
    EXPECT_EQ(n.requests, 8u);
    EXPECT_EQ(n.ok, 5u);
    EXPECT_EQ(n.not_found, 1u);
    EXPECT_EQ(n.not_implemented, 1u);
    EXPECT_EQ(n.bad, 1u);
    EXPECT_FALSE(server.busy()) << "every connection ended";
}

TEST_F(Served, RequestsBackToBackAreAnsweredInOrderAndABodyIsSkipped) {
    const Stack::Handle h = client();
    serve(20);
    // The five body bytes are "GET /", made to look like a request. If they were not skipped, the
    // next request line would read "GET /GET / HTTP/1.1" and the second answer would not be the
    // page. The 501 keeps the connection open for the requests behind it.
    send(h, "POST / HTTP/1.1\r\nHost: b\r\nContent-Length: 5\r\n\r\nGET /GET / HTTP/1.1\r\nHost: b\r\n\r\n"
            "GET /x HTTP/1.1\r\nHost: b\r\nConnection: close\r\n\r\n");
    serve(60);
    EXPECT_EQ(received(h), response(501, "text/plain", "Not Implemented\n", false) +
                               response(200, "text/plain", "It works", false) +
                               response(404, "text/plain", "Not Found\n", true));
}

TEST_F(Served, AHeadTooLongIsBadAndNothingGrows) {
    const Stack::Handle h = client();
    serve(20);
    // The header field is never finished and no empty line follows, so only the length limit can
    // end this head.
    std::string endless = "GET / HTTP/1.1\r\nHost: b\r\nX: ";
    endless.append(Http::max_head_bytes * 3, 'x');
    send(h, endless);
    serve(60);
    // One answer and no more: the bytes beyond the limit are not taken for further requests.
    EXPECT_EQ(received(h), response(400, "text/plain", "Bad Request\n", true));
    EXPECT_EQ(server.counters().bad, 1u);

    // Part of a request, then the peer's FIN: the server closes too, and lets the client go.
    const Stack::Handle part = client();
    serve(20);
    send(part, "GET /x HTT");
    a.connection(part)->close(tick);
    serve(60);
    // A client that closed first reaches time_wait only once the other side's FIN has come, so
    // this shows that the server closed as well.
    EXPECT_TRUE(a.connection(part)->state() == State::time_wait ||
                a.connection(part)->state() == State::closed)
        << name(a.connection(part)->state());
    EXPECT_FALSE(server.busy());
}

TEST_F(Served, SeveralClientsAtOnceEachGetTheirPageAndOneTooManyIsRefused) {
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(server.set_page("/" + std::to_string(i), std::string(3000, char('a' + i))), "");
    std::vector<Stack::Handle> hs;
    // All connections are opened before the server runs, one more than it has room for.
    for (std::size_t i = 0; i < Web::Server::max_clients + 1; ++i) hs.push_back(client());
    serve(20);
    for (std::size_t i = 0; i < 8; ++i)
        send(hs[i], "GET /" + std::to_string(i) + " HTTP/1.1\r\nHost: b\r\nConnection: close\r\n\r\n");
    serve(200);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(received(hs[i]), response(200, "text/plain", std::string(3000, char('a' + int(i))), true))
            << i;
    EXPECT_EQ(server.counters().refused, 1u) << "none was idle when the last came";
    // The refused client's handle has not been released, so the reason can still be read from it.
    EXPECT_STREQ(a.connection(hs.back())->error(), "connection reset by peer");
}

TEST_F(Served, AFetchStartedAgainResetsTheOneRunningAndLeavesNoConnectionBehind) {
    ASSERT_EQ(server.set_page("/big", std::string(200 * 1024, 'b')), "");
    Web::Fetch f;
    f.start(a, client(), Web::parse_url("http://10.0.0.2/big"), tick);
    serve(400); // under way
    ASSERT_TRUE(f.running());
    // The same Fetch object gets a second connection while it still holds the first, which it has
    // to give up itself, as the test keeps no handle to it.
    f.start(a, client(), Web::parse_url("http://10.0.0.2/"), tick);
    // The bound makes a fetch that never ends fail the checks below instead of hanging the test.
    for (int i = 0; i < 20'000 && f.running(); ++i) {
        serve(1);
        f.poll(a, tick);
    }
    EXPECT_EQ(f.body(), "It works");
    // A TCP connection closed in the normal way stays in time_wait for twice msl, so three times
    // is past it.
    serve(3 * msl);
    std::size_t left = 0;
    a.for_each([&](Stack::Handle, const Connection&) { ++left; });
    b.for_each([&](Stack::Handle, const Connection&) { ++left; });
    EXPECT_EQ(left, 0u) << "both connections closed and freed on both sides";
}

TEST_F(Served, AFetchGetsThePageAndABigOneWhole) {
    std::string big(200 * 1024, 0);
    // The letters repeat every 26 bytes, so a lost or repeated piece shifts what follows unless
    // its length is a multiple of 26, and then the total length differs.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = char('A' + i % 26);
    ASSERT_EQ(server.set_page("/big", big), "");
    const struct {
        const char* url;
        int status;
        std::string body;
    } cases[] = {{"http://10.0.0.2/", 200, "It works"},
                 {"http://10.0.0.2/big", 200, big},
                 {"10.0.0.2/no", 404, "Not Found\n"}};
    // An answer of 404 is still a completed fetch: the phase is done, and the status and body are
    // those of the error page. The last address shows that the scheme may be left out.
    for (const auto& c : cases) {
        Web::Fetch f;
        f.start(a, client(), Web::parse_url(c.url), tick);
        // No tick passes between start() and this line, so the two counts compared at the end
        // begin together.
        const std::uint64_t began = tick;
        for (int i = 0; i < 20'000 && f.running(); ++i) {
            serve(1);
            f.poll(a, tick);
        }
        ASSERT_EQ(f.phase(), Web::Fetch::Phase::done) << c.url << ": " << f.error();
        EXPECT_EQ(f.head().status, c.status) << c.url;
        EXPECT_TRUE(f.head().status_line.starts_with("HTTP/1.1 "))
            << c.url << ": the head read as it stands now";
        // The line end belongs to the search: without it a length of 8 would also be found in 80.
        EXPECT_NE(f.head().fields.find("Content-Length: " + std::to_string(c.body.size()) + "\r\n"),
                  std::string::npos);
        EXPECT_EQ(f.body(), c.body) << c.url;
        EXPECT_EQ(f.ticks(tick), tick - began);
        EXPECT_FALSE(f.connection()) << "released";
    }
}
} // namespace
