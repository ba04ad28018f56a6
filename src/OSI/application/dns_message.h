// dns_message.h: DNS messages (RFC 1035 4), as a stub resolver and a small authoritative server
// speak them, written and read in place.
//
// Names are kept in their wire form, uncompressed: labels of 1 to 63 bytes, each after its
// length, and the zero of the root; at most 255 bytes in all (RFC 1035 2.3.4), compared without
// regard to ASCII case (RFC 4343). Read: compression pointers followed, each to a place before
// the name that points (so no loop can form, RFC 1035 4.1.4); writing: every name after the
// first compressed against the names before it. EDNS (RFC 6891): an OPT record in the additional
// section is read for its payload size and version.
//
// A message is bad when it is shorter than its header, when a name runs past the message, has a
// label of the reserved kinds (the top bits 01 or 10), is over 255 bytes, or points forward or
// at itself, when a record runs past the message, or an A record's data is not 4 bytes.
#pragma once

#include "OSI/network/address.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace Network::Dns {
constexpr std::uint16_t port = 53;
constexpr std::size_t header_bytes = 12;
constexpr std::size_t max_udp_bytes = 512; // without EDNS (RFC 1035 4.2.1)
constexpr std::size_t max_name_bytes = 255, max_label_bytes = 63, max_text_bytes = 253;

namespace Type {
constexpr std::uint16_t a = 1, cname = 5, opt = 41, any = 255;
}
constexpr std::uint16_t class_in = 1;
enum class Rcode : std::uint8_t {
    noerror = 0,
    formerr = 1,
    servfail = 2,
    nxdomain = 3,
    notimp = 4,
    refused = 5
};

struct Name {
    std::array<std::uint8_t, max_name_bytes> wire{};
    std::size_t size = 1; // the root alone

    std::span<const std::uint8_t> bytes() const { return std::span(wire).first(size); }
    friend bool operator==(const Name& a, const Name& b); // ASCII case aside
};
// A host name as typed: labels of letters, digits and hyphens, 1 to 63 each, not beginning or
// ending with a hyphen, joined by dots (one may end it), at most 253 characters; nullopt
// otherwise. `why` says what is wrong.
std::optional<Name> parse_name(std::string_view text, std::array<char, 96>* why = nullptr);
// "alice.lan", "." for the root; a byte that is no letter, digit or hyphen as \DDD, as dig shows it.
using Name_text = std::array<char, max_name_bytes * 4 + 1>;
Name_text to_text(const Name& n);

struct Question {
    Name name;
    std::uint16_t type = Type::a, klass = class_in;
};
// An answer record as this host reads and writes them: A records carry an address; other kinds
// are read past.
struct Record {
    Name name;
    std::uint16_t type = Type::a, klass = class_in;
    std::uint32_t ttl = 0;
    Address address;
};

struct Message {
    static constexpr std::size_t max_answers = 8; // read: the rest are counted, not kept

    std::uint16_t id = 0;
    bool response = false;
    std::uint8_t opcode = 0;
    bool authoritative = false, truncated = false, recursion_desired = false, recursion_available = false;
    Rcode rcode = Rcode::noerror;
    std::uint16_t questions = 0;      // as counted in the header
    std::optional<Question> question; // the first
    std::array<Record, max_answers> answers{};
    std::size_t answer_count = 0; // kept in `answers`
    // EDNS: present when the message has an OPT record.
    struct Edns {
        std::uint16_t payload_size = max_udp_bytes;
        std::uint8_t version = 0;
        std::uint8_t extended_rcode = 0; // the high 8 bits of the 12-bit rcode
    };
    std::optional<Edns> edns;
    std::uint16_t opt_records = 0; // OPT records read: more than one is a format error
};

// Writes `m` (its question, its answers, and an OPT record when it has EDNS) into the front of
// `out`; returns the length, or 0 when it does not fit.
std::size_t write(const Message& m, std::span<std::uint8_t> out);

enum class Verdict : std::uint8_t {
    ok,
    too_short,    // no whole header
    bad_name,     // a reserved label kind, or over 255 bytes
    pointer_loop, // a pointer forward, or to itself
    truncated,    // a name or record runs past the message
    bad_record,   // an A record's data not 4 bytes
};
struct Decoded {
    Verdict verdict = Verdict::too_short;
    Message message; // its header whenever the verdict is not too_short
};
Decoded decode(std::span<const std::uint8_t> bytes);
} // namespace Network::Dns
