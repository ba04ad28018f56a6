// dns_message.cpp: DNS messages.
//
// Index of this file:
// [SECTION] Names
// [SECTION] Writing
// [SECTION] Reading

#include "OSI/application/dns_message.h"

#include "OSI/network/bytes.h"

#include <algorithm>
#include <cstdio>

namespace Network::Dns {

namespace {
// A length byte with both top bits set begins a two-byte pointer. A label's length is at most 63,
// so it has both clear.
constexpr std::uint8_t pointer_bits = 0xC0;
// A pointer has 14 bits left for its offset, so nothing beyond this can be pointed at.
constexpr std::size_t max_pointer = 0x3FFF;
constexpr std::size_t fixed_record_bytes = 10; // type, class, ttl, data length

std::uint8_t lower(std::uint8_t c) {
    return c >= 'A' && c <= 'Z' ? std::uint8_t(c + 32) : c;
}
// Label lengths are under 64, below every letter: lowering leaves them as they are.
bool same_bytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    // Both ends are given, so spans of different lengths compare unequal instead of one being read
    // past its end.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](std::uint8_t x, std::uint8_t y) { return lower(x) == lower(y); });
}
bool host_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}
} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Names
//-----------------------------------------------------------------------------

bool operator==(const Name& a, const Name& b) {
    // Case is ignored in comparing but kept in storage: Alice.LAN equals alice.lan, and each still
    // prints as it was written.
    return same_bytes(a.bytes(), b.bytes());
}

// `why` may be null, and is written only when the name is refused.
std::optional<Name> parse_name(std::string_view text, std::array<char, 96>* why) {
    const auto refuse = [&](const char* what) -> std::optional<Name> {
        if (why) std::snprintf(why->data(), why->size(), "%s", what);
        return std::nullopt;
    };
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // One closing dot is allowed, so "alice.lan." reads as "alice.lan". With two, the second
    // leaves an empty label and is refused, and "." alone counts as no name.
    if (!text.empty() && text.back() == '.') text.remove_suffix(1);
    if (text.empty()) return refuse("Not a name: write labels joined by dots, as alice.lan");
    // The wire form is two bytes longer than the text: a length byte before the first label and
    // the closing zero, the other lengths taking the places of the dots. The bytes below are
    // appended unchecked, so this test must come first.
    if (text.size() > max_text_bytes) return refuse("A name has at most 253 characters");
    Name n;
    n.size = 0;
    while (true) {
        // Without a further dot, find() gives npos and the minimum makes it the end of the text.
        // "alice.lan" gives 5 alice, 3 lan, 0: 11 bytes from 9 characters.
        const std::size_t dot = std::min(text.find('.'), text.size());
        const std::string_view label = text.substr(0, dot);
        if (label.empty()) return refuse("A name has no empty label: two dots in a row");
        if (label.size() > max_label_bytes) return refuse("A label has at most 63 characters");
        if (!std::all_of(label.begin(), label.end(), host_character))
            return refuse("A name holds letters, digits, hyphens and dots only");
        if (label.front() == '-' || label.back() == '-')
            return refuse("A label neither begins nor ends with a hyphen");
        n.wire[n.size++] = std::uint8_t(label.size());
        for (const char c : label) n.wire[n.size++] = std::uint8_t(c);
        // Leaving here matters: after the last label there is no dot to step over, and dot + 1
        // would go past the end.
        if (dot == text.size()) break;
        text.remove_prefix(dot + 1);
    }
    n.wire[n.size++] = 0;
    return n;
}

Name_text to_text(const Name& n) {
    Name_text text{};
    std::size_t out = 0;
    // Each length byte gives the step to the next label. This relies on the uncompressed form that
    // parse_name() and read_name() build, since a pointer would be taken for a length.
    for (std::size_t at = 0; at < n.size && n.wire[at] != 0; at += 1 + n.wire[at]) {
        if (out > 0) text[out++] = '.';
        for (std::size_t i = at + 1; i <= at + n.wire[at]; ++i) {
            const char c = char(n.wire[i]);
            // Other bytes become a backslash and three decimal digits, a space being \032. A dot
            // inside a label is written \046, so it cannot be mistaken for a separator.
            if (host_character(c) || c == '_')
                text[out++] = c;
            else
                out +=
                    std::size_t(std::snprintf(&text[out], text.size() - out, "\\%03u", unsigned(n.wire[i])));
        }
    }
    // The root has no labels and would otherwise print as nothing.
    if (out == 0) text[out++] = '.';
    text[out] = '\0';
    return text;
}

//-----------------------------------------------------------------------------
// [SECTION] Writing
//-----------------------------------------------------------------------------

namespace {
// Appends to a fixed buffer without reporting errors at each step. The position moves on even when
// bytes do not fit and are left out, so one look at length() at the end tells whether everything
// was written.
class Writer {
public:
    explicit Writer(std::span<std::uint8_t> t_out) : out(t_out) {}

    bool room(std::size_t n) const { return at + n <= out.size(); }
    void u16(std::uint16_t v) {
        if (room(2)) put16(out, at, v);
        at += 2;
    }
    void u32(std::uint32_t v) {
        if (room(4)) put32(out, at, v);
        at += 4;
    }
    // The name's labels up to the first suffix already written, then a pointer to that.
    void name(const Name& n) {
        std::size_t i = 0;
        // With alice.lan written at offset 12, its suffix lan stands at 18. A later bob.lan is
        // then written as 3 bob and the pointer 0xC012, with no closing zero, because the pointer
        // stands for the rest of the name.
        while (n.wire[i] != 0) {
            const std::span<const std::uint8_t> suffix = n.bytes().subspan(i);
            for (std::size_t s = 0; s < count; ++s)
                if (same_bytes(suffix, written[s].suffix))
                    return u16(std::uint16_t(0xC000 | written[s].offset));
            // When the table is full or the offset too high, the suffix is just not remembered:
            // later names come out longer but still right. The entry is a view into `n`, so a name
            // with labels must outlive the writer.
            if (count < written.size() && at <= max_pointer) written[count++] = {at, suffix};
            const std::size_t label = 1 + n.wire[i];
            if (room(label))
                std::copy_n(n.wire.begin() + std::ptrdiff_t(i), label, out.begin() + std::ptrdiff_t(at));
            at += label;
            i += label;
        }
        if (room(1)) out[at] = 0;
        ++at;
    }
    // Zero means the message did not fit, and what is in the buffer is then incomplete.
    std::size_t length() const { return room(0) ? at : 0; }

private:
    struct Suffix {
        std::size_t offset;
        std::span<const std::uint8_t> suffix; // in a name of the message being written
    };
    std::span<std::uint8_t> out;
    std::size_t at = 0;
    std::array<Suffix, 32> written{};
    std::size_t count = 0;
};
} // namespace

std::size_t write(const Message& m, std::span<std::uint8_t> out) {
    Writer w(out);
    w.u16(m.id);
    // A response with recursion desired and available and rcode 0 gives 0x8180. Only the rcode's
    // low four bits fit here; the rest travels in the OPT record.
    w.u16(std::uint16_t(m.response << 15 | (m.opcode & 0xF) << 11 | m.authoritative << 10 | m.truncated << 9 |
                        m.recursion_desired << 8 | m.recursion_available << 7 |
                        (std::uint8_t(m.rcode) & 0xF)));
    w.u16(m.question ? 1 : 0);
    w.u16(std::uint16_t(m.answer_count));
    // No authority records are written, and the additional section holds the OPT record or
    // nothing. These counts must match what follows.
    w.u16(0);
    w.u16(m.edns ? 1 : 0);
    if (m.question) {
        w.name(m.question->name);
        w.u16(m.question->type);
        w.u16(m.question->klass);
    }
    // Every answer goes out as an A record with four bytes of data, whatever r.type says.
    // answer_count must not exceed the size of `answers`.
    for (std::size_t i = 0; i < m.answer_count; ++i) {
        const Record& r = m.answers[i];
        w.name(r.name);
        w.u16(Type::a);
        w.u16(r.klass);
        w.u32(r.ttl);
        w.u16(4);
        w.u32(r.address.value);
    }
    if (m.edns) { // RFC 6891 6.1.2: the root's name, the payload size as the class, the rcode's high bits
        // The root has no label, so the writer remembers no view of this temporary Name.
        w.name(Name{});
        w.u16(Type::opt);
        w.u16(m.edns->payload_size);
        // The TTL field is split up: the top byte holds the rcode's high bits, the next the
        // version. An extended rcode of 1 with version 0 gives 0x01000000.
        w.u32(std::uint32_t(m.edns->extended_rcode) << 24 | std::uint32_t(m.edns->version) << 16);
        w.u16(0);
    }
    return w.length();
}

//-----------------------------------------------------------------------------
// [SECTION] Reading
//-----------------------------------------------------------------------------

namespace {
// The name at `at` into `n`; `at` moves past it where it stands (its pointer, if it has one).
Verdict read_name(std::span<const std::uint8_t> bytes, std::size_t& at, Name& n) {
    // `pos` follows pointers through the message, while `at` stays the caller's place in the
    // record.
    std::size_t pos = at;
    std::size_t run = at; // where the labels being read began: a pointer must go before it
    bool jumped = false;
    n.size = 0;
    while (true) {
        if (pos >= bytes.size()) return Verdict::truncated;
        const std::uint8_t length = bytes[pos];
        if ((length & pointer_bits) == pointer_bits) {
            if (pos + 1 >= bytes.size()) return Verdict::truncated;
            // The low six bits and the next byte make the offset: C0 12 gives 18.
            const std::size_t target = std::size_t(length & ~pointer_bits) << 8 | bytes[pos + 1];
            // Each pointer must land before the start of the run that led to it, so the targets
            // keep falling and the loop ends. One that points at itself or forward is refused.
            if (target >= run) return Verdict::pointer_loop;
            // Only the first pointer counts for the caller, as the record goes on right after its
            // two bytes.
            if (!jumped) at = pos + 2;
            jumped = true;
            pos = run = target;
            continue;
        }
        if (length & pointer_bits) return Verdict::bad_name; // 01 and 10: reserved (RFC 6891 5)
        // Tested before each copy, the closing zero included, so a name pieced together through
        // pointers cannot outgrow `wire`.
        if (n.size + 1 + length > max_name_bytes) return Verdict::bad_name;
        if (length == 0) {
            n.wire[n.size++] = 0;
            if (!jumped) at = pos + 1;
            return Verdict::ok;
        }
        if (pos + 1 + length > bytes.size()) return Verdict::truncated;
        // The length byte is copied along with its label, so the result is the plain form without
        // pointers.
        std::copy_n(bytes.begin() + std::ptrdiff_t(pos), 1 + length, n.wire.begin() + std::ptrdiff_t(n.size));
        n.size += 1 + length;
        pos += 1 + length;
    }
}

// `answer` is false for the authority and additional sections: their records are checked and
// stepped over, but their addresses are not kept.
Verdict read_record(std::span<const std::uint8_t> bytes, std::size_t& at, Message& m, bool answer) {
    Record r;
    if (const Verdict v = read_name(bytes, at, r.name); v != Verdict::ok) return v;
    if (at + fixed_record_bytes > bytes.size()) return Verdict::truncated;
    r.type = get16(bytes, at);
    r.klass = get16(bytes, at + 2);
    r.ttl = get32(bytes, at + 4);
    const std::size_t length = get16(bytes, at + 8);
    at += fixed_record_bytes;
    if (at + length > bytes.size()) return Verdict::truncated;
    const std::span<const std::uint8_t> data = bytes.subspan(at, length);
    // `at` moves past the data before the type is looked at, so records of other types do not stop
    // the walk.
    at += length;
    if (r.type == Type::opt) {
        // An OPT record is taken from whichever section it stands in. A later one replaces the
        // earlier in `edns`, and the count shows that there were several.
        ++m.opt_records;
        // The class field carries the payload size, raised to max_udp_bytes when it is smaller.
        // The TTL is taken apart as write() puts it together.
        m.edns = Message::Edns{std::max<std::uint16_t>(r.klass, max_udp_bytes), std::uint8_t(r.ttl >> 16),
                               std::uint8_t(r.ttl >> 24)};
        return Verdict::ok;
    }
    if (r.type != Type::a || r.klass != class_in) return Verdict::ok; // read past
    if (data.size() != 4) return Verdict::bad_record;
    r.address.value = get32(data, 0);
    // Answers beyond the array's size are dropped without an error, so answer_count is the number
    // kept, not the header's count.
    if (answer && m.answer_count < m.answers.size()) m.answers[m.answer_count++] = r;
    return Verdict::ok;
}
} // namespace

Decoded decode(std::span<const std::uint8_t> bytes) {
    Decoded d;
    // Too short for a header: the result keeps the verdict a new Decoded starts with.
    if (bytes.size() < header_bytes) return d;
    Message& m = d.message;
    m.id = get16(bytes, 0);
    const std::uint16_t flags = get16(bytes, 2);
    m.response = flags & 0x8000;
    m.opcode = std::uint8_t(flags >> 11 & 0xF);
    m.authoritative = flags & 0x0400;
    m.truncated = flags & 0x0200;
    m.recursion_desired = flags & 0x0100;
    m.recursion_available = flags & 0x0080;
    m.rcode = Rcode(flags & 0xF);
    m.questions = get16(bytes, 4);
    const std::size_t answers = get16(bytes, 6), authority = get16(bytes, 8), additional = get16(bytes, 10);

    std::size_t at = header_bytes;
    // From here the first failure ends the walk, and what was read before it stays in the message.
    d.verdict = Verdict::ok;
    for (std::size_t i = 0; i < m.questions && d.verdict == Verdict::ok; ++i) {
        Question q;
        d.verdict = read_name(bytes, at, q.name);
        if (d.verdict != Verdict::ok) break;
        if (at + 4 > bytes.size()) {
            d.verdict = Verdict::truncated;
            break;
        }
        q.type = get16(bytes, at);
        q.klass = get16(bytes, at + 2);
        at += 4;
        // Later questions are read only to find where the records begin. m.questions keeps the
        // header's count, so a caller can tell there were more.
        if (i == 0) m.question = q;
    }
    // Every record has ten bytes besides its name: the counts cannot make this walk long.
    const std::size_t records = answers + authority + additional;
    // The three sections are walked as one. With 2 answers, 1 authority and 1 additional record, 0
    // and 1 are read as answers, 2 and 3 are not.
    for (std::size_t i = 0; i < records && d.verdict == Verdict::ok; ++i)
        d.verdict = read_record(bytes, at, m, i < answers);
    // Bytes after the last counted record are not looked at and do not change the verdict.
    return d;
}

} // namespace Network::Dns
