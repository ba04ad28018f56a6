// HTTP/1.1 heads as the web server and a fetch read them, and URLs as a fetch takes them: tables
// of texts and what each must give.
#include "OSI/application/http.h"
#include "OSI/application/url.h"

#include <gtest/gtest.h>

namespace {
// What one request head must give. Method, path and close are compared only when ok is true; in
// refused rows they are fillers.
struct Request_case {
    const char* head;
    bool ok;
    Http::Method method;
    const char* path;
    bool close;
};

TEST(HttpRequest, HeadsParseAsRfc9112Says) {
    using M = Http::Method;
    // The path loses its query string (/a?x=1 gives /a) and an absolute URL loses its scheme and
    // host. HTTP/1.1 stays open unless Connection lists close, in any case and anywhere in the
    // list; HTTP/1.0 closes unless it says keep-alive, and needs no Host. POST parses well, as
    // Method::other. Among the refused are a space before the colon, two spaces after the method
    // and any Transfer-Encoding shown here.
    const Request_case cases[] = {
        {"GET / HTTP/1.1\r\nHost: a\r\n\r\n", true, M::get, "/", false},
        {"HEAD /index.html HTTP/1.1\r\nHost: a\r\n\r\n", true, M::head, "/index.html", false},
        {"GET /a?x=1 HTTP/1.1\r\nHost: a\r\n\r\n", true, M::get, "/a", false},
        {"GET /a HTTP/1.1\r\nHost: a\r\nConnection: keep-alive, Close\r\n\r\n", true, M::get, "/a", true},
        {"GET /a HTTP/1.0\r\n\r\n", true, M::get, "/a", true},
        {"GET /a HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true, M::get, "/a", false},
        {"GET http://10.0.2.2/p HTTP/1.1\r\nHost: 10.0.2.2\r\n\r\n", true, M::get, "/p", false},
        {"\r\nGET / HTTP/1.1\nHost: a\n\n", true, M::get, "/", false}, // bare LFs, a leading empty line
        {"POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\n\r\n", true, M::other, "/", false},
        {"GET / HTTP/1.1\r\n\r\n", false, M::get, "", false},                       // no Host
        {"GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", false, M::get, "", false}, // two
        {"GET /\r\nHost: a\r\n\r\n", false, M::get, "", false},
        {"GET  / HTTP/1.1\r\nHost: a\r\n\r\n", false, M::get, "", false},
        {"GET / HTTP/2.0\r\nHost: a\r\n\r\n", false, M::get, "", false},
        {"GET a HTTP/1.1\r\nHost: a\r\n\r\n", false, M::get, "", false},
        {"GET / HTTP/1.1\r\nHost : a\r\n\r\n", false, M::get, "", false},
        {"GET / HTTP/1.1\r\nHost: a\r\nno colon\r\n\r\n", false, M::get, "", false},
        {"GET / HTTP/1.1\r\nHost: a\r\nContent-Length: x\r\n\r\n", false, M::get, "", false},
        {"GET / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n", false, M::get, "", false},
        {"G(T / HTTP/1.1\r\nHost: a\r\n\r\n", false, M::get, "", false},
        {"\x01\x02\x03\r\n\r\n", false, M::get, "", false},
    };
    for (const Request_case& c : cases) {
        const Http::Parsed p = Http::parse_request(c.head);
        // An ASSERT, since the other fields mean nothing under the wrong verdict; it ends the
        // whole table at the first such row.
        ASSERT_EQ(p.verdict == Http::Verdict::ok, c.ok) << c.head;
        if (!c.ok) continue;
        EXPECT_EQ(p.request.method, c.method) << c.head;
        EXPECT_EQ(p.request.path, c.path) << c.head;
        EXPECT_EQ(p.request.close, c.close) << c.head;
    }
    // The table has no column for the body's length, so the POST head is parsed once more for it.
    EXPECT_EQ(
        Http::parse_request("POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\n\r\n").request.body_length,
        3u);
}

TEST(HttpRequest, AHeadEndsAtItsFirstEmptyLine) {
    const std::pair<const char*, std::optional<std::size_t>> cases[] = {
        {"GET / HTTP/1.1\r\nHost: a\r\n\r\nrest", 27},   {"GET / HTTP/1.1\nHost: a\n\nrest", 24},
        {"\r\n\r\nGET / HTTP/1.1\r\n\r\n", 22}, // empty lines before the request are not its end
        {"GET / HTTP/1.1\r\nHost: a\r\n", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, end] : cases) EXPECT_EQ(Http::head_end(text), end) << text;
}

TEST(HttpResponse, HeadsAreWrittenAndReadBack) {
    const std::string head = Http::response_head(404, "text/plain", 10, true);
    // Compared whole, so a change in the order or spelling of the fields fails here.
    EXPECT_EQ(head, "HTTP/1.1 404 Not Found\r\nServer: netsandbox\r\nContent-Type: text/plain\r\n"
                    "Content-Length: 10\r\nConnection: close\r\n\r\n");
    const Http::Response_head r = Http::parse_response(head);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.status_line, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(r.content_length, 10u);
    // The fields start after the status line, which is kept apart in status_line.
    EXPECT_TRUE(r.fields.starts_with("Server: netsandbox\r\n"));

    const Http::Response_head python =
        Http::parse_response("HTTP/1.0 200 OK\r\nServer: SimpleHTTP/0.6\r\n\r\n");
    EXPECT_TRUE(python.ok);
    EXPECT_FALSE(python.content_length) << "the body runs to the end";
    EXPECT_TRUE(Http::parse_response("HTTP/1.1 204\r\n\r\n").ok) << "the reason phrase may be empty";
    // Another protocol's greeting, a status of four digits, one that is no number, and no text at
    // all.
    for (const char* bad :
         {"SSH-2.0-OpenSSH\r\n\r\n", "HTTP/1.1 2000 OK\r\n\r\n", "HTTP/1.1 abc OK\r\n\r\n", ""})
        EXPECT_FALSE(Http::parse_response(bad).ok) << bad;
    EXPECT_STREQ(Http::content_type("/index.html"), "text/html");
    EXPECT_STREQ(Http::content_type("/a.htm"), "text/html");
    // A path without an extension falls to text/plain, as .txt does.
    EXPECT_STREQ(Http::content_type("/"), "text/plain");
    EXPECT_STREQ(Http::content_type("/notes.txt"), "text/plain");
}

TEST(Url, UrlsAreTakenAsCurlTakesThem) {
    struct Case {
        const char* text;
        const char* host;
        std::uint16_t port;
        const char* path;
        bool ok;
    };
    // The scheme may be left out, blanks around the text are dropped, the port defaults to 80 and
    // an empty path becomes /. Unlike the request parser, this one keeps the query string in the
    // path. Ports must lie in 1 to 65535, so 0 and 65536 are the nearest refused values; a colon
    // with no digits after it is refused as well.
    const Case cases[] = {
        {"http://10.0.2.2/", "10.0.2.2", 80, "/", true},
        {"http://10.0.2.2", "10.0.2.2", 80, "/", true},
        {"10.0.2.2:8080/a/b.html", "10.0.2.2", 8080, "/a/b.html", true},
        {"  http://server.lan/x?y=1 ", "server.lan", 80, "/x?y=1", true},
        {"https://10.0.2.2/", "", 80, "/", false},
        {"http:///", "", 80, "/", false},
        {"http://10.0.2.2:0/", "", 80, "/", false},
        {"http://10.0.2.2:65536/", "", 80, "/", false},
        {"http://10.0.2.2:/", "", 80, "/", false},
        {"http://a_b/", "", 80, "/", false},
        {"http://a/b c", "", 80, "/", false},
    };
    for (const Case& c : cases) {
        const Web::Url u = Web::parse_url(c.text);
        // An empty error means the URL was taken. Host, port and path are not compared for refused
        // rows.
        ASSERT_EQ(u.error.empty(), c.ok) << c.text << ": " << u.error;
        if (!c.ok) continue;
        EXPECT_EQ(u.host, c.host) << c.text;
        EXPECT_EQ(u.port, c.port) << c.text;
        EXPECT_EQ(u.path, c.path) << c.text;
    }
}
} // namespace
