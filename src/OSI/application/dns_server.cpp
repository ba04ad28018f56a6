// dns_server.cpp: an authoritative DNS server of A records.
//
// Index of this file:
// [SECTION] Records
// [SECTION] Answers

#include "OSI/application/dns_server.h"

#include <algorithm>
#include <cstdio>

namespace Network::Dns {

namespace {
constexpr std::uint8_t badvers_high = 1; // BADVERS is 16: 1 in the OPT record's high bits, 0 in the header
constexpr std::uint16_t class_any = 255;
} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Records
//-----------------------------------------------------------------------------

Network::Message Server::add(std::string_view name, std::string_view address) {
    Network::Message m{};
    std::array<char, 96> why{};
    const std::optional<Name> n = parse_name(name, &why);
    if (!n) {
        std::snprintf(m.data(), m.size(), "%s", why.data());
        return m;
    }
    const std::optional<Address> a = parse_address(address);
    if (!a) return Network::message(Refusal::not_an_address, {});
    if (const Refusal r = next_hop_refusal(*a); r != Refusal::none) return Network::message(r, *a);
    for (Record& r : table)
        if (r.name == *n) {
            // Before the capacity test, so a full table still takes a new address for a name it
            // holds. This also keeps names unique, so find() can stop at the first match.
            r.address = *a;
            return m;
        }
    if (table.size() == capacity) {
        std::snprintf(m.data(), m.size(), "The server holds at most %zu records", capacity);
        return m;
    }
    // Erasing keeps a vector's capacity, so from here on push_back() has room for all 64 records
    // and never moves the table.
    if (table.empty()) table.reserve(capacity); // a user's action: no answer allocates
    table.push_back({*n, *a});
    return m;
}

// An index past the end is ignored. Records after the one removed move down by one, so indexes and
// find() pointers taken earlier no longer hold.
void Server::remove(std::size_t index) {
    if (index < table.size()) table.erase(table.begin() + std::ptrdiff_t(index));
}

const Server::Record* Server::find(const Name& n) const {
    const auto it = std::find_if(table.begin(), table.end(), [&](const Record& r) { return r.name == n; });
    return it == table.end() ? nullptr : &*it;
}

//-----------------------------------------------------------------------------
// [SECTION] Answers
//-----------------------------------------------------------------------------

std::size_t Server::answer(std::span<const std::uint8_t> query, std::span<std::uint8_t> out) {
    const Decoded d = decode(query);
    // Without a whole header there is no id to answer with, and answering a response could set two
    // servers answering each other without end.
    if (d.verdict == Verdict::too_short || d.message.response) {
        ++counts.dropped;
        return 0;
    }
    ++counts.queries;
    const Message& q = d.message;
    Message r;
    r.id = q.id;
    r.response = true;
    r.opcode = q.opcode;
    r.recursion_desired = q.recursion_desired;
    r.question = q.question;
    if (q.edns) r.edns = Message::Edns{payload_size, 0, 0};

    // Must come before the branches below, which read `q.question` without testing it. A readable
    // query of two questions gets FORMERR with its first question; an unreadable one gets back
    // neither question nor OPT record.
    if (d.verdict != Verdict::ok || q.questions != 1 || q.opt_records > 1) {
        ++counts.formerr;
        r.rcode = Rcode::formerr;
        if (d.verdict != Verdict::ok) r.question.reset(), r.edns.reset(); // what was read cannot be trusted
    } else if (q.opcode != 0) {
        ++counts.other;
        r.rcode = Rcode::notimp;
    } else if (q.edns && q.edns->version != 0) {
        ++counts.other;
        r.edns->extended_rcode = badvers_high;
    } else if (q.question->klass != class_in && q.question->klass != class_any) {
        ++counts.other;
        r.rcode = Rcode::refused; // a class this server holds nothing of
    } else if (const Record* found = find(q.question->name)) {
        r.authoritative = true;
        // A held name asked for another type, such as CNAME, leaves the answers empty with
        // NOERROR: the name exists, only that data does not. It still counts as answered.
        if (q.question->type == Type::a || q.question->type == Type::any) {
            r.answers[0] = {q.question->name, Type::a, class_in, ttl, found->address};
            r.answer_count = 1;
        }
        ++counts.answered;
    } else {
        r.authoritative = true;
        r.rcode = Rcode::nxdomain;
        ++counts.nxdomain;
    }
    // Capped even when `out` is larger. The longest reply fits: 12 bytes of header, 259 of
    // question, 16 of an answer whose name is a pointer and 11 of OPT record make 298.
    return write(r, out.first(std::min(out.size(), max_udp_bytes)));
}

} // namespace Network::Dns
