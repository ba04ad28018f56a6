// The DNS server's answers, a table of queries (held, not held, other types, other opcodes, EDNS,
// bad ones), its records as typed; and the resolver against it: answers, NXDOMAIN, retries and
// "no DNS server answered", the cache and its TTL, answers that are not for it.
#include "OSI/application/dns_resolver.h"
#include "OSI/application/dns_server.h"
#include "OSI/network/bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Network::Address;
using Network::put16;
using namespace Network::Dns;

namespace {
constexpr Address server_ip{0x0A000035}; // 10.0.0.53
// The address SetUp gives alice.lan, as a number: 0x0A000002 is 10.0.0.2. Tests compare decoded
// answers with it.
constexpr Address alice_ip{0x0A000002};

// Encodes with the library's own write, so a test that needs bad bytes starts from a good query
// and patches it. The text has to be a valid name, since the result of parse_name is dereferenced
// unchecked.
std::vector<std::uint8_t> query(const char* text, std::uint16_t type = Type::a, bool edns = false,
                                std::uint8_t opcode = 0) {
    Message q;
    q.id = 77;
    q.opcode = opcode;
    q.recursion_desired = true;
    q.question = Question{*parse_name(text), type, class_in};
    if (edns) q.edns = Message::Edns{4096, 0, 0};
    // write fills a buffer of full size and returns the length used. The resize to that length
    // matters: the malformed cases append to these bytes and count back from their end.
    std::vector<std::uint8_t> b(max_udp_bytes);
    b.resize(write(q, b));
    return b;
}

struct Names_served : testing::Test {
    Server server;
    void SetUp() override {
        ASSERT_EQ(server.add("alice.lan", "10.0.0.2")[0], '\0');
        ASSERT_EQ(server.add("bob.lan", "10.0.0.3")[0], '\0');
    }
    // An answer of length 0 means the server sends nothing. The default Decoded returned then must
    // have a verdict other than ok, because the malformed table takes ok to mean "answered".
    Decoded ask(const std::vector<std::uint8_t>& q) {
        std::vector<std::uint8_t> out(max_udp_bytes);
        out.resize(server.answer(q, out));
        if (out.empty()) return {};
        return decode(out);
    }
};
} // namespace

TEST_F(Names_served, QueriesAreAnsweredAsRfc1035Says) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> query;
        Rcode rcode;
        std::size_t answers;
        bool authoritative;
    };
    // AAAA and carol.lan both give no records but differ in rcode: a name that exists without data
    // of that type is noerror, a name not held is nxdomain. The notimp rows are the ones that are
    // not authoritative.
    const Case cases[] = {
        {"an A query it holds", query("alice.lan"), Rcode::noerror, 1, true},
        {"in another case", query("ALICE.Lan"), Rcode::noerror, 1, true},
        {"ANY", query("bob.lan", Type::any), Rcode::noerror, 1, true},
        {"AAAA: no data", query("alice.lan", 28), Rcode::noerror, 0, true},
        {"a name it does not hold", query("carol.lan"), Rcode::nxdomain, 0, true},
        {"with EDNS, as dig asks", query("alice.lan", Type::a, true), Rcode::noerror, 1, true},
        {"an inverse query (opcode 1)", query("alice.lan", Type::a, false, 1), Rcode::notimp, 0, false},
        {"a status query (opcode 2)", query("alice.lan", Type::a, false, 2), Rcode::notimp, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = ask(c.query);
        ASSERT_EQ(d.verdict, Verdict::ok);
        EXPECT_TRUE(d.message.response);
        EXPECT_EQ(d.message.id, 77);
        EXPECT_EQ(int(d.message.rcode), int(c.rcode));
        EXPECT_EQ(d.message.answer_count, c.answers);
        EXPECT_EQ(d.message.authoritative, c.authoritative);
        EXPECT_TRUE(d.message.recursion_desired) << "copied from the query";
        EXPECT_FALSE(d.message.recursion_available);
        ASSERT_TRUE(d.message.question) << "the question comes back";
    }
    const Decoded a = ask(query("ALICE.Lan"));
    EXPECT_EQ(a.message.answers[0].address, alice_ip);
    EXPECT_EQ(a.message.answers[0].ttl, 3600u);
    // The record was added as alice.lan, so this spelling can only come from the query.
    EXPECT_STREQ(to_text(a.message.answers[0].name).data(), "ALICE.Lan") << "the question's own case";
    const Decoded e = ask(query("alice.lan", Type::a, true));
    ASSERT_TRUE(e.message.edns) << "RFC 6891 7: an OPT record answers one";
    EXPECT_EQ(e.message.edns->payload_size, Server::payload_size);
    // Ten queries were asked: the eight rows and the two after them. Five rows give noerror, the
    // AAAA one without data included, and the two later queries make 7. The nxdomain row and the
    // two notimp rows are not counted as answered.
    EXPECT_EQ(server.counters().answered, 7u);
    EXPECT_EQ(server.counters().nxdomain, 1u);
}

TEST_F(Names_served, MalformedQueriesGetFormerrOrNothing) {
    std::vector<std::uint8_t> loop = query("alice.lan");
    // Keeps the header, which still announces one question, and replaces the question with a
    // compression pointer to offset 12. That is where the pointer itself stands, so following it
    // never ends. Type 1 and class 1 follow, which leaves the name as the one thing wrong.
    loop.resize(header_bytes);
    loop.insert(loop.end(), {0xC0, 12, 0, 1, 0, 1});
    std::vector<std::uint8_t> two = query("alice.lan");
    // Offset 4 holds the question count. It is raised to 2 and a second whole question is
    // appended, so count and content agree and the refusal is for the number of questions, not for
    // a short message.
    put16(two, 4, 2);
    const std::vector<std::uint8_t> q = query("alice.lan");
    two.insert(two.end(), q.begin() + header_bytes, q.end());
    std::vector<std::uint8_t> none = query("alice.lan");
    none.resize(header_bytes);
    // The count goes to 0 along with the bytes; a count of 1 over a bare header would test
    // truncation instead.
    put16(none, 4, 0);
    std::vector<std::uint8_t> version1 = query("alice.lan", Type::a, true);
    // An OPT record without options is 11 bytes: root name 1, type 2, class 2, extended rcode 1,
    // version 1, flags 2, data length 2. Counted from the end, length and flags take 4 bytes,
    // which puts the version fifth from last.
    version1[version1.size() - 5] = 1; // the OPT record's version
    std::vector<std::uint8_t> two_opts = query("alice.lan", Type::a, true);
    // Offset 10 holds the count of additional records, here the OPT records.
    put16(two_opts, 10, 2);
    // Copied out before it is appended, since a vector may not insert a range of its own elements
    // into itself.
    const std::vector<std::uint8_t> opt(two_opts.end() - 11, two_opts.end());
    two_opts.insert(two_opts.end(), opt.begin(), opt.end());
    std::vector<std::uint8_t> response = query("alice.lan");
    // The top bit of the third byte is QR, which marks a response.
    response[2] |= 0x80;

    struct Case {
        const char* what;
        std::vector<std::uint8_t> query;
        bool answered;
        Rcode rcode;
        bool with_question;
    };
    // The question comes back where at least one could be read: two questions return one, while a
    // looping name or an empty section returns none. In the rows that expect no answer, the rcode
    // and the last column are not looked at.
    const Case cases[] = {
        {"a pointer loop", loop, true, Rcode::formerr, false},
        {"two questions", two, true, Rcode::formerr, true},
        {"no question", none, true, Rcode::formerr, false},
        {"two OPT records", two_opts, true, Rcode::formerr, true},
        {"EDNS version 1: BADVERS", version1, true, Rcode::noerror, true},
        {"a response", response, false, Rcode::noerror, false},
        {"a header cut short", std::vector<std::uint8_t>(q.begin(), q.begin() + 5), false, Rcode::noerror,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = ask(c.query);
        EXPECT_EQ(d.verdict == Verdict::ok, c.answered);
        if (!c.answered) continue;
        EXPECT_EQ(int(d.message.rcode), int(c.rcode));
        EXPECT_EQ(d.message.question.has_value(), c.with_question);
        EXPECT_EQ(d.message.answer_count, 0u);
    }
    // BADVERS is 16, wider than the header's 4-bit rcode. The low four bits, 0, stay in the
    // header, which is why the table expects noerror, and the rest, 16 >> 4 = 1, travels in the
    // OPT record.
    const Decoded badvers = ask(version1);
    ASSERT_TRUE(badvers.message.edns);
    EXPECT_EQ(badvers.message.edns->extended_rcode, 1) << "BADVERS, 16: its high bits";
    // Dropped are the response and the short header. The formerr count is the pointer loop, two
    // questions, no question and two OPT records; version 1, asked twice, adds nothing to it.
    EXPECT_EQ(server.counters().dropped, 2u);
    EXPECT_EQ(server.counters().formerr, 4u);
}

TEST_F(Names_served, RecordsAreTypedCheckedAndReplaced) {
    // add returns an error text, empty on success. Case and a final dot do not make a different
    // name, so this replaces the address of the first record and leaves it in its place.
    EXPECT_EQ(server.add("Alice.lan.", "10.0.0.9")[0], '\0');
    ASSERT_EQ(server.records().size(), 2u) << "the same name, another address";
    EXPECT_EQ(server.records()[0].address, Address{0x0A000009});
    EXPECT_STREQ(server.add("alice.lan", "10.0.0").data(),
                 "Not an address: write four decimal octets, as 10.0.0.2");
    EXPECT_STREQ(server.add("a..lan", "10.0.0.2").data(), "A name has no empty label: two dots in a row");
    EXPECT_STREQ(server.add("x.lan", "0.0.0.0").data(), "0.0.0.0 is no host's address");
    // Removal is by index, and index 0 is still alice.lan. The single record left afterwards also
    // shows that the three refused adds stored nothing.
    server.remove(0);
    ASSERT_EQ(server.records().size(), 1u);
    EXPECT_EQ(ask(query("alice.lan")).message.rcode, Rcode::nxdomain);
    // Fills up from the one record left, with names h1, h2 and so on that differ, since a repeated
    // name would replace a record instead of adding one.
    for (std::size_t i = server.records().size(); i < Server::capacity; ++i)
        ASSERT_EQ(server.add(("h" + std::to_string(i) + ".lan").c_str(), "10.0.0.7")[0], '\0');
    EXPECT_STREQ(server.add("one-more.lan", "10.0.0.7").data(), "The server holds at most 64 records");
}

//-----------------------------------------------------------------------------
// The resolver
//-----------------------------------------------------------------------------

namespace {
// Joins resolver and server without a network: send_query has the server answer at once and keeps
// the bytes, and run hands them to the resolver later. Tests advance tick through run and read the
// outcome from results.
struct Resolving : Names_served, Resolver_user {
    // Takes the fixture as its user while the members below are not yet built, so the resolver's
    // constructor must not call back into it.
    Resolver resolver{*this};
    std::uint64_t tick = 0;
    bool server_up = true;
    std::vector<Result> results;
    // The tick of each query sent, including those made while server_up is false.
    std::vector<std::uint64_t> queries_at;
    std::vector<std::uint8_t> last_answer;
    std::uint16_t last_port = 0;

    // Holds one answer at a time: a second query before delivery overwrites the first one's
    // answer. The source port is kept because the answer has to come back to it.
    void send_query(Address to, std::uint16_t from_port, std::span<const std::uint8_t> q,
                    std::uint64_t) override {
        EXPECT_EQ(to, server_ip);
        queries_at.push_back(tick);
        if (!server_up) return;
        last_answer.assign(max_udp_bytes, 0);
        last_answer.resize(server.answer(q, last_answer));
        last_port = from_port;
        pending = true;
    }
    void resolved(const Result& r, std::uint64_t) override { results.push_back(r); }

    // True while an answer waits for run. A test may clear it and pass last_answer to the resolver
    // itself.
    bool pending = false;
    // The answer arrives a tick after the query.
    void run(std::uint64_t ticks) {
        for (std::uint64_t end = tick + ticks; tick < end;) {
            // Timers run before delivery, so a timeout due in this tick comes ahead of an answer
            // that arrives in it.
            resolver.timers(++tick);
            if (pending) {
                pending = false;
                resolver.received(server_ip, port, last_port, last_answer, tick);
            }
        }
    }
    void SetUp() override {
        // The override hides the base SetUp, which adds the two records; without this call the
        // server would know no names.
        Names_served::SetUp();
        resolver.set_server(server_ip);
    }
};
} // namespace

TEST_F(Resolving, ANameResolvesAndIsCachedForItsTtlInTicks) {
    resolver.resolve(*parse_name("alice.lan"), 1, tick);
    run(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, Result::Status::found);
    EXPECT_EQ(results[0].address, alice_ip);
    EXPECT_EQ(results[0].tag, 1);
    EXPECT_STREQ(text(results[0]).data(), "alice.lan has address 10.0.0.2");

    // No run follows, so the second result has to come from inside resolve. The other spelling
    // finds the same cache entry.
    resolver.resolve(*parse_name("ALICE.lan"), 2, tick);
    ASSERT_EQ(results.size(), 2u) << "from the cache, at once";
    EXPECT_EQ(queries_at.size(), 1u);
    std::size_t cached = 0;
    resolver.for_each_cached(tick, [&](const Resolver::Cached& c) {
        ++cached;
        // The lifetime counts from the tick the answer arrived, 1, not from the query at tick 0.
        EXPECT_EQ(c.expiry, 1u + Server::ttl);
    });
    EXPECT_EQ(cached, 1u);

    // Takes tick from 1 to 1 + ttl, exactly the expiry: an entry is no longer used in the very
    // tick its expiry names.
    run(Server::ttl);
    resolver.resolve(*parse_name("alice.lan"), 3, tick);
    EXPECT_EQ(results.size(), 2u) << "the TTL ran out: asked again";
    EXPECT_EQ(queries_at.size(), 2u);
}

TEST_F(Resolving, FailuresReadAsTheFamiliarToolsReadThem) {
    resolver.resolve(*parse_name("carol.lan"), 1, tick);
    run(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_STREQ(text(results[0]).data(), "carol.lan: name not found");

    server_up = false;
    // Drops the query for carol.lan, so the list below holds the sends for alice.lan alone.
    queries_at.clear();
    resolver.resolve(*parse_name("alice.lan"), 1, tick);
    // The lookup starts at tick 1 and its third wait ends at 1 + 3 * timeout; the run stops one
    // tick later.
    run(Resolver::timeout * Resolver::attempts + 1);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].status, Result::Status::no_answer);
    EXPECT_STREQ(text(results[1]).data(), "no DNS server answered");
    EXPECT_EQ(queries_at, (std::vector<std::uint64_t>{1, 1 + Resolver::timeout, 1 + 2 * Resolver::timeout}))
        << "3 sends, a timeout apart";
    EXPECT_FALSE(resolver.running());

    resolver.set_server(std::nullopt);
    // Without a server the failure is reported from within resolve, so no run is needed.
    resolver.resolve(*parse_name("alice.lan"), 1, tick);
    EXPECT_STREQ(text(results.back()).data(), "alice.lan: no DNS server is set");
}

TEST_F(Resolving, AnswersNotForTheQueryOutAreCountedAndIgnored) {
    resolver.resolve(*parse_name("alice.lan"), 1, tick);
    // resolve sends the query before it returns, so the server's answer is already at hand.
    ASSERT_TRUE(pending);
    pending = false;
    const std::vector<std::uint8_t> answer = last_answer;
    std::vector<std::uint8_t> other_id = answer;
    other_id[1] ^= 1;
    const std::vector<std::uint8_t> junk(40, 0xC0);
    resolver.received(server_ip, port, last_port, other_id, tick);
    resolver.received(Address{0x0A000063}, port, last_port, answer, tick); // from another host
    resolver.received(server_ip, 5353, last_port, answer, tick);
    resolver.received(server_ip, port, last_port, junk, tick);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(resolver.bad_answers(), 4u);
    resolver.received(server_ip, port, last_port, answer, tick);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].address, alice_ip);
}

TEST_F(Resolving, ANewLookupForATagReplacesTheOneItHad) {
    server_up = false;
    resolver.resolve(*parse_name("alice.lan"), 1, tick);
    // Same tag, other name. Had both lookups stayed out, the run would end with two failures
    // instead of one.
    resolver.resolve(*parse_name("bob.lan"), 1, tick);
    run(Resolver::timeout * Resolver::attempts + 1);
    ASSERT_EQ(results.size(), 1u) << "the first was replaced";
    EXPECT_STREQ(to_text(results[0].name).data(), "bob.lan");
}
