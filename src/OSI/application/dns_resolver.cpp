// dns_resolver.cpp: a host's stub resolver.
//
// Index of this file:
// [SECTION] Lookups
// [SECTION] Answers
// [SECTION] The cache

#include "OSI/application/dns_resolver.h"

#include <algorithm>
#include <cstdio>

namespace Network::Dns {

// `found`, `no_answer` and `no_server` write a line of their own and return; the others only
// choose `why` for the shared last line. snprintf cuts a text that would not fit.
Result_text text(const Result& r) {
    Result_text text{};
    const Name_text name = to_text(r.name);
    const char* why = "";
    switch (r.status) {
    case Result::Status::found:
        std::snprintf(text.data(), text.size(), "%s has address %s", name.data(),
                      Network::to_text(r.address).data());
        return text;
    case Result::Status::not_found:
        why = "name not found";
        break;
    case Result::Status::no_address:
        why = "no address";
        break;
    case Result::Status::server_failure:
        why = "server failure";
        break;
    case Result::Status::no_answer:
        std::snprintf(text.data(), text.size(), "no DNS server answered");
        return text;
    case Result::Status::no_server:
        std::snprintf(text.data(), text.size(), "%s: no DNS server is set", name.data());
        return text;
    case Result::Status::busy:
        why = "too many lookups at once";
        break;
    }
    std::snprintf(text.data(), text.size(), "%s: %s", name.data(), why);
    return text;
}

Resolver::Resolver(Resolver_user& t_user) : user(t_user) {}

//-----------------------------------------------------------------------------
// [SECTION] Lookups
//-----------------------------------------------------------------------------

void Resolver::resolve(const Name& name, int tag, std::uint64_t tick) {
    // First, so that a cached answer or a refusal also ends the tag's earlier lookup, which could
    // otherwise still report later. Its slot is freed too, so replacing a running lookup never
    // ends as busy.
    cancel(tag);
    for (const Cached& c : cache)
        if (c.expiry > tick && c.name == name)
            return user.resolved({tag, name, Result::Status::found, c.address}, tick);
    if (!dns_server) return user.resolved({tag, name, Result::Status::no_server, {}}, tick);
    const auto free = std::find_if(lookups.begin(), lookups.end(), [](const Lookup& l) { return !l.active; });
    if (free == lookups.end()) return user.resolved({tag, name, Result::Status::busy, {}}, tick);
    *free = {true, tag, name, std::uint16_t(++ids * 0x9E37u + 1), 0, 0};
    send(std::size_t(free - lookups.begin()), tick);
}

void Resolver::cancel(int tag) {
    for (Lookup& l : lookups)
        if (l.active && l.tag == tag) l.active = false;
}

bool Resolver::running() const {
    return std::any_of(lookups.begin(), lookups.end(), [](const Lookup& l) { return l.active; });
}

std::uint64_t Resolver::due() const {
    std::uint64_t next = ~std::uint64_t(0);
    for (const Lookup& l : lookups)
        if (l.active) next = std::min(next, l.due);
    return next;
}

// Both callers have checked that a server is set, as `*dns_server` needs. A retry keeps the
// lookup's id and port, so a late answer to an earlier send still settles it.
void Resolver::send(std::size_t slot, std::uint64_t tick) {
    Lookup& l = lookups[slot];
    Message q;
    q.id = l.id;
    q.recursion_desired = true;
    q.questions = 1;
    q.question = Question{l.name, Type::a, class_in};
    // The query fits: 12 bytes of header, at most 255 of name and 4 of type and class make 271 of
    // the 512.
    std::array<std::uint8_t, max_udp_bytes> bytes;
    const std::size_t length = write(q, bytes);
    ++l.sent;
    l.due = tick + timeout;
    user.send_query(*dns_server, std::uint16_t(first_port + slot), std::span(bytes).first(length), tick);
}

void Resolver::timers(std::uint64_t tick) {
    for (std::size_t i = 0; i < lookups.size(); ++i) {
        Lookup& l = lookups[i];
        if (!l.active || tick < l.due) continue;
        // With timers run every tick, a lookup first sent at tick 0 is sent again at 40000 and
        // 80000 and fails at 120000, when `sent` is 3. If the server is unset meanwhile, it fails
        // at its next due tick.
        if (l.sent >= attempts || !dns_server)
            settle(i, Result::Status::no_answer, {}, tick);
        else
            send(i, tick);
    }
}

void Resolver::settle(std::size_t slot, Result::Status status, Address address, std::uint64_t tick) {
    Lookup& l = lookups[slot];
    // Before the report: the owner may call resolve() from within resolved() and be given this
    // very slot. The result holds its own copy of the name, which that does not change.
    l.active = false;
    user.resolved({l.tag, l.name, status, address}, tick);
}

//-----------------------------------------------------------------------------
// [SECTION] Answers
//-----------------------------------------------------------------------------

void Resolver::received(Address from, std::uint16_t from_port, std::uint16_t to_port,
                        std::span<const std::uint8_t> bytes, std::uint64_t tick) {
    // Keeps the index below in range: ports 53000 to 53003 are slots 0 to 3.
    if (!is_query_port(to_port)) return;
    const std::size_t slot = to_port - first_port;
    Lookup& l = lookups[slot];
    const Decoded d = decode(bytes);
    if (d.verdict != Verdict::ok) {
        ++bad;
        return;
    }
    const Message& m = d.message;
    // RFC 5452 4: from the server asked, with the query's id and question; anything else is no answer.
    if (!l.active || from != dns_server || from_port != port || !m.response || m.id != l.id || !m.question ||
        !(m.question->name == l.name)) {
        // The lookup stays active, so the true answer can still arrive before the timer runs out.
        // An unset `dns_server` equals no address, so nothing matches then.
        ++bad;
        return;
    }
    switch (m.rcode) {
    case Rcode::noerror:
        for (std::size_t i = 0; i < m.answer_count; ++i) {
            keep(m.answers[i].name, m.answers[i].address, m.answers[i].ttl, tick);
            // Settled after the record is kept, so an owner that looks the name up again from
            // within resolved() can find it in the cache. Later records only fill the cache.
            if (i == 0) settle(slot, Result::Status::found, m.answers[i].address, tick);
        }
        if (m.answer_count == 0) settle(slot, Result::Status::no_address, {}, tick);
        break;
    case Rcode::nxdomain:
        settle(slot, Result::Status::not_found, {}, tick);
        break;
    default:
        settle(slot, Result::Status::server_failure, {}, tick);
        break;
    }
}

//-----------------------------------------------------------------------------
// [SECTION] The cache
//-----------------------------------------------------------------------------

// Over the same name's entry, or one run out, or the one that would run out first.
void Resolver::keep(const Name& name, Address address, std::uint32_t ttl, std::uint64_t tick) {
    if (ttl == 0) return; // RFC 1035 3.2.1: for this transaction only
    // The search stops early only at a live entry of the same name, so a name has at most one live
    // row. Otherwise the smallest expiry wins, which takes rows never used (expiry 0) first. A TTL
    // of 3600 kept at tick 1000 expires at 4600: still found at 4599, asked again at 4600.
    Cached* row = &cache[0];
    for (Cached& c : cache) {
        if (c.expiry > tick && c.name == name) {
            row = &c;
            break;
        }
        if (c.expiry < row->expiry) row = &c;
    }
    *row = {name, address, tick + ttl};
}

} // namespace Network::Dns
